/*
 * Runs the mode search, the pixel formats, the mode descriptions, the return to text and the text
 * output against a simulated machine whose video card offers the modes a test lists. A test powers
 * the machine on, calls into svga, and then reads the outcome from the card, the graphics driver
 * or the text screen. Machine and driver are shared state, so powering on comes first and wipes
 * what an earlier test left. Searches that fail end the program, which EndStatus turns into a
 * status to compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/display.h"
#include "graphics/text.h"
#include "machine/clock.h"
#include "machine/keyboard.h"
#include "machine/mode_list.h"
#include "machine/mouse_driver.h"
#include "machine/power.h"
#include "machine/text_screen.h"
#include "machine/video_card.h"
#include "support/end_status.h"
#include "support/key_answer.h"
#include "svga/svga.h"

namespace {

using machine::VbeMode;

// Memory model 6 is VBE's direct colour; the channel sizes tell 5:5:5 from 5:6:5 when the depth
// alone does not.
VbeMode Direct(uint16_t number, uint16_t w, uint16_t h, uint8_t bits, uint8_t r, uint8_t g,
               uint8_t b) {
  return VbeMode{number, w, h, bits, r, g, b, 6};
}
// Palette modes have no channel sizes. Model 4, packed pixels, is the one an 8-bit search takes; a
// case below passes 3, planar, to see it refused.
VbeMode Palette(uint16_t number, uint16_t w, uint16_t h, uint8_t model = 4) {
  return VbeMode{number, w, h, 8, 0, 0, 0, model};
}

// The list is given in the order the test wants, which need not be the order of the mode numbers.
void PowerOnWith(std::vector<VbeMode> modes, bool hasVbe = true) {
  machine::MachineConfig config;
  config.modes = std::move(modes);
  config.hasVbe = hasVbe;
  machine::PowerOn(config);
  graphics::ResetDriver();  // a fresh program: the block preset again
}

// The low byte of a cell is its character; the attribute in the high byte is masked off. Trailing
// blanks and zeros go, so that a message can be compared without padding it to the screen's width.
std::string TextRow(int row) {
  const machine::TextScreen& text = machine::Text();
  std::string line;
  for (int column = 0; column < text.columns; ++column) {
    line += static_cast<char>(text.cells[row * text.columns + column] & 0xFF);
  }
  while (!line.empty() && (line.back() == ' ' || line.back() == '\0')) line.pop_back();
  return line;
}

using test_support::EndStatus;

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct SearchCase {
  const char* name;
  std::vector<VbeMode> modes;
  int16_t width, height, bits;
  uint16_t expectedMode;
};

// The cases run under the suite name Cases/ModeSearch, which keeps them apart from the plain
// ModeSearch tests further down.
class ModeSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(ModeSearch, SetsTheLowestMatchingMode) {
  const SearchCase& c = GetParam();
  PowerOnWith(c.modes);
  // A copy, because the case is const and the depth is compared with it after the call.
  int16_t bits = c.bits;
  svga::FindAndSetMode(c.width, c.height, bits);
  EXPECT_EQ(machine::VbeCurrentMode(), c.expectedMode);
  EXPECT_EQ(graphics::GetScreenWidth(), c.width);
  EXPECT_EQ(graphics::GetScreenHeight(), c.height);
  EXPECT_EQ(bits, c.bits);
  EXPECT_EQ(graphics::Driver().font.height, 16);
}

// Several lists pair the expected mode with a near miss. Mode 110h states 16 bits but has channels
// of 5 + 5 + 5 = 15, so it suits neither a 16-bit nor a 15-bit search. In the first case the
// higher number comes first in the list, so taking the first match would give 150h. Mode 400h is
// the last number searched; a test below shows 401h left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModeSearch,
    testing::Values(
        SearchCase{"lowest_number_wins",
                   {Direct(0x150, 640, 480, 16, 5, 6, 5), Direct(0x120, 640, 480, 16, 5, 6, 5)},
                   640,
                   480,
                   16,
                   0x120},
        SearchCase{"sixteen_skips_555",
                   {Direct(0x110, 640, 480, 16, 5, 5, 5), Direct(0x111, 640, 480, 16, 5, 6, 5)},
                   640,
                   480,
                   16,
                   0x111},
        SearchCase{"fifteen_needs_15_bits",
                   {Direct(0x110, 640, 480, 16, 5, 5, 5), Direct(0x112, 640, 480, 15, 5, 5, 5)},
                   640,
                   480,
                   15,
                   0x112},
        SearchCase{"planar_8_bit_refused",
                   {Palette(0x101, 640, 480, 3), Palette(0x105, 640, 480, 4)},
                   640,
                   480,
                   8,
                   0x105},
        SearchCase{
            "memory_model_above_4_accepted", {Palette(0x101, 640, 480, 6)}, 640, 480, 8, 0x101},
        SearchCase{"true_colour_24", {Direct(0x112, 640, 480, 24, 8, 8, 8)}, 640, 480, 24, 0x112},
        SearchCase{"highest_number_searched",
                   {Direct(0x400, 800, 600, 32, 8, 8, 8)},
                   800,
                   600,
                   32,
                   0x400}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// The 21 resolution entries: each sets its own geometry with the depth it is given, and the
// three low 320-pixel-wide ones switch to the 8 × 8 font.
struct ResolutionCase {
  // The depth goes by reference, because an entry may write it back: an unsupported one returns as
  // -1.
  void (*entry)(int16_t&);
  uint16_t width, height, fontHeight;
};

TEST(ModeSearch, EachResolutionEntrySetsItsGeometryAndFont) {
  // Width alone does not decide the font: 320 x 400 gets 8 lines, while 320 x 480 keeps 16.
  const ResolutionCase cases[] = {
      {svga::Mode1024x768, 1024, 768, 16},   {svga::Mode1152x864, 1152, 864, 16},
      {svga::Mode1280x1024, 1280, 1024, 16}, {svga::Mode1280x960, 1280, 960, 16},
      {svga::Mode1600x1200, 1600, 1200, 16}, {svga::Mode1920x1080, 1920, 1080, 16},
      {svga::Mode1920x1200, 1920, 1200, 16}, {svga::Mode1920x1440, 1920, 1440, 16},
      {svga::Mode2048x1536, 2048, 1536, 16}, {svga::Mode320x200, 320, 200, 8},
      {svga::Mode320x240, 320, 240, 8},      {svga::Mode320x400, 320, 400, 8},
      {svga::Mode320x480, 320, 480, 16},     {svga::Mode400x300, 400, 300, 16},
      {svga::Mode512x384, 512, 384, 16},     {svga::Mode640x350, 640, 350, 16},
      {svga::Mode640x400, 640, 400, 16},     {svga::Mode640x480, 640, 480, 16},
      {svga::Mode720x480, 720, 480, 16},     {svga::Mode720x576, 720, 576, 16},
      {svga::Mode800x600, 800, 600, 16},
  };
  // Powering on again for each entry keeps the mode and font set by the one before from passing
  // for its result.
  for (const ResolutionCase& c : cases) {
    // A 32-bit mode of the size at 120h, after a 16-bit one of it that must not be taken.
    PowerOnWith({Direct(0x110, c.width, c.height, 16, 5, 6, 5),
                 Direct(0x120, c.width, c.height, 32, 8, 8, 8)});
    int16_t bits = 32;
    c.entry(bits);
    EXPECT_EQ(machine::VbeCurrentMode(), 0x120) << c.width << "x" << c.height;
    EXPECT_EQ(graphics::GetScreenWidth(), c.width);
    EXPECT_EQ(graphics::GetScreenHeight(), c.height);
    EXPECT_EQ(graphics::GetBitsPerPixel(), 32);
    EXPECT_EQ(bits, 32);
    EXPECT_EQ(graphics::Driver().font.height, c.fontHeight) << c.width << "x" << c.height;
  }
}

TEST(ModeSearch, FallsBackToMode13hFor320x200x8) {
  PowerOnWith(machine::DefaultModes());
  int16_t bits = 8;
  svga::Mode320x200(bits);
  // The fallback is a standard BIOS mode, so it shows here and not as a VBE number. Its 320 bytes
  // a line are one byte for each pixel.
  EXPECT_EQ(machine::StandardMode(), 0x13);
  EXPECT_EQ(graphics::GetScreenWidth(), 320);
  EXPECT_EQ(graphics::GetScreenHeight(), 200);
  EXPECT_EQ(graphics::GetBytesPerLine(), 320);
  EXPECT_EQ(graphics::Driver().font.height, 8);  // the low 320-wide modes use the 8 × 8 font
}

TEST(ModeSearch, ASecondSearchIgnoresTheFirstOnesAnswer) {
  // No mode 100h: its failed query must not be judged on the block of the mode found before.
  PowerOnWith({Direct(0x111, 640, 480, 16, 5, 6, 5)});
  int16_t bits = 16;
  svga::Mode640x480(bits);
  svga::LeaveGraphics();
  // A block left from the first search would still describe 640 x 480 at 16 bits, and a search
  // judging by it would settle on 100h instead of 111h.
  svga::Mode640x480(bits);
  EXPECT_EQ(machine::VbeCurrentMode(), 0x111);
  EXPECT_EQ(graphics::GetScreenWidth(), 640);
}

TEST(ModeSearch, ModesBeyond400hAreNotSearched) {
  // Size, depth and channels all fit, so the number alone can rule the mode out.
  PowerOnWith({Direct(0x401, 640, 480, 16, 5, 6, 5)});
  int16_t bits = 16;
  EXPECT_EQ(EndStatus([&] { svga::Mode640x480(bits); }), 1);
  EXPECT_EQ(TextRow(0), "VESA: Mode not found");
}

TEST(ModeSearch, UnsupportedDepthBecomesMinusOneAndFails) {
  PowerOnWith(machine::DefaultModes());
  int16_t bits = 12;
  EXPECT_EQ(EndStatus([&] { svga::Mode640x480(bits); }), 1);
  // The -1 reaches the caller through the reference even though the call ends by an exception.
  EXPECT_EQ(bits, -1);
  EXPECT_EQ(TextRow(0), "VESA: Mode not found");
  EXPECT_EQ(machine::StandardMode(), 0x03);
  EXPECT_EQ(machine::Text().columns, 80);
}

TEST(ModeSearch, NoMatchFor320x200x16EndsWithoutWaiting) {
  PowerOnWith(machine::DefaultModes());
  int16_t bits = 16;
  // The clock is virtual and moves when the program waits, so an equal reading afterwards shows
  // that no time was spent.
  const uint64_t before = machine::NowMicros();
  EXPECT_EQ(EndStatus([&] { svga::Mode320x200(bits); }), 1);
  EXPECT_EQ(TextRow(0), "VESA: Mode not found");
  EXPECT_EQ(machine::NowMicros(), before);  // no wait for a key
}

TEST(ModeSearch, NoVesaReportsAndWaitsForAKey) {
  PowerOnWith(machine::DefaultModes(), /*hasVbe=*/false);
  // Installs itself as the front end on construction, so it must exist before the call. Without it
  // the same wait ends with status 124, as in the next test.
  const test_support::KeyAnswer person;
  int16_t bits = 16;
  EXPECT_EQ(EndStatus([&] { svga::Mode640x480(bits); }), 1);
  EXPECT_EQ(TextRow(0), "VESA not supported");
  EXPECT_TRUE(machine::KeyWaiting());  // the key that ended the wait stays in the buffer
}

TEST(ModeSearch, NoVesaWithoutAKeyWaitsForever) {
  PowerOnWith(machine::DefaultModes(), /*hasVbe=*/false);
  int16_t bits = 16;
  // Status 124 comes from the machine when a wait can no longer end; the program's own failure
  // would give 1.
  EXPECT_EQ(EndStatus([&] { svga::Mode640x480(bits); }), 124);  // only a key could end it
}

TEST(PixelFormat, FollowsTheDepthAndIgnoresOthers) {
  PowerOnWith(machine::DefaultModes());
  // Formats do not rise with the depth: 24 bits is 4 and 32 bits is 3. Depths 15 and 16 share two
  // bytes a pixel and differ in format only.
  const struct {
    int16_t bits, format, bytesPerPixel;
  } cases[] = {{8, 0, 1}, {15, 1, 2}, {16, 2, 2}, {24, 4, 3}, {32, 3, 4}};
  for (const auto& c : cases) {
    svga::SetPixelFormatForBits(c.bits);
    EXPECT_EQ(svga::GetPixelFormat(), c.format) << c.bits;
    EXPECT_EQ(graphics::Driver().bytesPerPixel, c.bytesPerPixel) << c.bits;
  }
  // The expected 3 is the format of the 32-bit case, so that case must stay last in the table.
  svga::SetPixelFormatForBits(12);
  EXPECT_EQ(svga::GetPixelFormat(), 3);  // unchanged from the last supported depth
}

TEST(DescribeMode, DescribesUsableModesInNumberOrder) {
  // Listed out of order on purpose of the check below: the index counts usable modes by rising
  // number, so 102h takes no place and index 1 is 103h. An index past the last usable mode gives
  // an empty string.
  PowerOnWith({Direct(0x111, 640, 480, 16, 5, 6, 5), Palette(0x100, 640, 400),
               VbeMode{0x102, 800, 600, 1, 0, 0, 0, 3}, VbeMode{0x103, 800, 600, 4, 0, 0, 0, 3}});
  EXPECT_EQ(svga::DescribeMode(0), "640x400 8 Bits (100h)");
  EXPECT_EQ(svga::DescribeMode(1), "800x600 4 Bits (103h)");  // 1 bit per pixel is not usable
  EXPECT_EQ(svga::DescribeMode(2), "640x480 16 Bits (111h)");
  EXPECT_EQ(svga::DescribeMode(3), "");
}

TEST(LeaveGraphics, RemovesTheEventRoutineAndReturnsToText) {
  PowerOnWith(machine::DefaultModes());
  int16_t bits = 16;
  svga::Mode640x480(bits);
  svga::LeaveGraphics();
  EXPECT_EQ(machine::StandardMode(), 0x03);
  EXPECT_EQ(machine::Text().columns, 80);
  // A press reported after leaving would show up in the driver's buttons if its event routine were
  // still installed.
  machine::MouseReport(100, 100, 1);
  EXPECT_EQ(graphics::Driver().pointer.buttons, 0);  // nobody listens any more
}

TEST(PrintText, StopsAtAZeroByteAndLeavesTheTextAlone) {
  PowerOnWith(machine::DefaultModes());
  int16_t bits = 16;
  svga::Mode640x480(bits);
  const uint32_t white = graphics::MakeColour(255, 255, 255);
  // The length is given because construction from the literal alone would stop at the zero byte.
  const std::string text("I\0I", 3);
  svga::PrintText(0, 0, text, white, 0);
  EXPECT_EQ(text, std::string("I\0I", 3));
  const graphics::Font& font = graphics::Driver().font;
  for (int16_t y = 0; y < 16; ++y) {
    // A glyph is one byte a row, font.height bytes in all: 'I' is 73, so at 16 lines its rows
    // start at 73 * 16 = 1168. The top bit is the leftmost pixel.
    const uint8_t row = font.glyphs['I' * font.height + y];
    for (int16_t x = 0; x < 8; ++x) {
      ASSERT_EQ(graphics::GetPixel(x, y), (row & (0x80 >> x)) ? white : 0u) << x << "," << y;
    }
  }
  for (int16_t y = 0; y < 16; ++y) {
    for (int16_t x = 8; x < 24; ++x) ASSERT_EQ(graphics::GetPixel(x, y), 0u) << x << "," << y;
  }
  svga::PrintText(100, 100, "", white, white);  // a drawn cell would show its white background
  for (int16_t x = 100; x < 108; ++x) EXPECT_EQ(graphics::GetPixel(x, 100), 0u);
}

}  // namespace
