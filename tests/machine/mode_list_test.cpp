// The card's mode lists: the default one and lists given as text.
#include "machine/mode_list.h"

#include <gtest/gtest.h>

#include <array>

#include "machine/power.h"
#include "machine/video_card.h"

namespace machine {
namespace {

// Checks the card's mode lists field by field: first the built-in one, then what ParseModeList
// makes of text. An accepted text must give its modes in the order written; a refused one must
// give an error message and leave the caller's list alone. One parsed list also travels through
// MachineConfig and PowerOn to the card, whose VBE calls must then answer from it. The granularity
// check is tested on its own at the end.
void ExpectMode(const VbeMode& got, const VbeMode& want) {
  SCOPED_TRACE(testing::Message() << std::hex << "mode " << want.number);
  EXPECT_EQ(got.number, want.number);
  EXPECT_EQ(got.width, want.width);
  EXPECT_EQ(got.height, want.height);
  EXPECT_EQ(got.bitsPerPixel, want.bitsPerPixel);
  EXPECT_EQ(got.redSize, want.redSize);
  EXPECT_EQ(got.greenSize, want.greenSize);
  EXPECT_EQ(got.blueSize, want.blueSize);
  EXPECT_EQ(got.memoryModel, want.memoryModel);
}

TEST(DefaultModes, HasTheCommonModesAndNo320x200) {
  std::vector<VbeMode> modes = DefaultModes();
  EXPECT_EQ(modes.size(), 20u);
  struct Want {
    // The last field is the VBE memory model: 4 for packed pixels, 6 for direct colour.
    VbeMode mode;
    bool found = false;
  } wants[] = {
      {{0x101, 640, 480, 8, 0, 0, 0, 4}},    {{0x110, 640, 480, 15, 5, 5, 5, 6}},
      {{0x111, 640, 480, 16, 5, 6, 5, 6}},   {{0x112, 640, 480, 24, 8, 8, 8, 6}},
      {{0x128, 640, 480, 32, 8, 8, 8, 6}},   {{0x107, 1280, 1024, 8, 0, 0, 0, 4}},
      {{0x11A, 1280, 1024, 16, 5, 6, 5, 6}}, {{0x12A, 1024, 768, 32, 8, 8, 8, 6}},
  };
  for (const VbeMode& mode : modes) {
    EXPECT_FALSE(mode.width == 320 && mode.height == 200) << std::hex << mode.number;
    for (Want& want : wants)
      if (mode.number == want.mode.number) {
        ExpectMode(mode, want.mode);
        want.found = true;
      }
  }
  // The loop above compares only modes that are present, so a missing one shows up here alone.
  for (const Want& want : wants) EXPECT_TRUE(want.found) << std::hex << want.mode.number;
}

TEST(ParseModeList, ReadsEntriesWithAndWithoutMaskSizes) {
  std::vector<VbeMode> modes;
  std::string error;
  ASSERT_TRUE(
      ParseModeList("111:640x480x16:565,101:640x480x8,7ff:1x1x32,120:800x600x15,121:800x600x16:555,"
                    "102:800x600x4,130:640x480x24:000",
                    modes, error))
      << error;
  // Without mask sizes the depth chooses them: 5:5:5 at 15 bits, 8:8:8 at 32, zeros at 8 and 4.
  // Sizes that are given win, even 000 at 24 bits.
  ASSERT_EQ(modes.size(), 7u);
  ExpectMode(modes[0], {0x111, 640, 480, 16, 5, 6, 5, 6});
  ExpectMode(modes[1], {0x101, 640, 480, 8, 0, 0, 0, 4});
  ExpectMode(modes[2], {0x7FF, 1, 1, 32, 8, 8, 8, 6});
  ExpectMode(modes[3], {0x120, 800, 600, 15, 5, 5, 5, 6});
  ExpectMode(modes[4], {0x121, 800, 600, 16, 5, 5, 5, 6});
  ExpectMode(modes[5], {0x102, 800, 600, 4, 0, 0, 0, 3});
  ExpectMode(modes[6], {0x130, 640, 480, 24, 0, 0, 0, 6});
}

TEST(ParseModeList, RejectsMalformedLists) {
  // Besides broken syntax, the list holds values just outside the ranges (0FF and 800 around 100
  // to 7FF), numbers that would pass if cut to 16 bits (70000 to 4464, 10000111h to 0111h), and a
  // mode number used twice.
  const char* bad[] = {
      "",
      "111",
      "111:640x480",
      "111:640x480x",
      "111:640X480x16",
      "111;640x480x16",
      " 111:640x480x16",
      "111:640x480x16 ",
      "0x111:640x480x16",
      "111:+640x480x16",
      "111:640x480x16,",
      ",111:640x480x16",
      "111:640x480x12",
      "111:640x480x0",
      "111:0x480x16",
      "111:640x0x16",
      "111:70000x480x16",
      "111:20000x480x32",  // 80000 bytes a line
      "0FF:640x480x16",
      "800:640x480x16",
      "10000111:640x480x16",
      "111:640x480x16:",
      "111:640x480x16:56",
      "111:640x480x16:5656",
      "111:640x480x16:5a5",
      "111:640x480x16:666",  // 18 bits of channels in 16
      "110:640x480x15:565",
      "111:640x480x16,101:640x480x8,111:800x600x16",
  };
  for (const char* text : bad) {
    // A mode already in the list shows that a refused text neither clears it nor adds the entries
    // read before the error.
    std::vector<VbeMode> modes = {{0x100, 1, 1, 8, 0, 0, 0, 4}};
    std::string error;
    EXPECT_FALSE(ParseModeList(text, modes, error)) << '"' << text << '"';
    EXPECT_FALSE(error.empty()) << '"' << text << '"';
    ASSERT_EQ(modes.size(), 1u) << '"' << text << '"';
    EXPECT_EQ(modes[0].number, 0x100);
  }
}

TEST(ParseModeList, TheParsedListIsTheCardsList) {
  MachineConfig config;
  std::string error;
  ASSERT_TRUE(ParseModeList("111:640x480x16:555,101:640x480x8", config.modes, error));
  PowerOn(config);
  std::array<uint8_t, 256> block{};
  ASSERT_EQ(VbeModeInfo(0x111, block.data()), 0x004F);
  // 5:5:5 in 16 bits: red at 10, and the top bit unused.
  EXPECT_EQ(block[0x1F], 5);
  EXPECT_EQ(block[0x20], 10);
  EXPECT_EQ(block[0x21], 5);
  EXPECT_EQ(block[0x25], 1);
  EXPECT_EQ(block[0x26], 15);
  // 110h and 112h are in the default list but not in this text, so 014Fh, the VBE code for a
  // failed call, shows that the parsed list replaces the default one.
  EXPECT_EQ(VbeModeInfo(0x110, block.data()), 0x014F);
  EXPECT_EQ(VbeSetMode(0x112), 0x014F);
}

TEST(Granularity, PowersOfTwoUpTo64) {
  // The range takes in zero, a negative value and 128, a power of two that is too large.
  for (int kb = -1; kb <= 130; ++kb) {
    bool valid = kb == 1 || kb == 2 || kb == 4 || kb == 8 || kb == 16 || kb == 32 || kb == 64;
    EXPECT_EQ(IsValidGranularity(kb), valid) << kb;
  }
}

}  // namespace
}  // namespace machine
