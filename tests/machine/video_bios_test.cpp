// The video BIOS and VESA extension: information blocks, mode sets, the window, display start.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "machine/ports.h"
#include "machine/power.h"
#include "machine/rom_fonts.h"
#include "machine/text_screen.h"
#include "machine/video_card.h"
#include "support/bytes.h"

namespace machine {
namespace {

using test_support::Word;

// Drives the card through its BIOS calls and compares the answers, the registers' effects and the
// raw bytes of VRAM with worked values. A test powers on with a chosen memory size and window
// granularity, sets a mode, writes through the pointer from VideoWindow, and then looks at the
// same memory through CurrentDisplay. That second path is independent of the window, which is what
// makes a wrong window base visible. PowerOn comes first in each case, except in the
// display-change test, whose cases share one machine. VBE calls answer 004Fh for success and 014Fh
// for refusal.
MachineConfig ConfigWith(uint32_t vramBytes, uint16_t granularityKB = 64) {
  MachineConfig config;
  config.vramBytes = vramBytes;
  config.granularityKB = granularityKB;
  return config;
}

// The page field is the highest page number, so it is one less than the screens that fit: 13
// screens of 640 × 480 × 2 bytes in 8 MB give 12.
struct ModeInfoCase {
  uint16_t mode;
  uint32_t vramBytes;
  uint16_t bytesPerLine, width, height;
  uint8_t bits, memoryModel, highestPage;
  std::array<uint8_t, 8> layout;  // red, green, blue, reserved: size then position
};

// Pages: whole screens in VRAM, less one. 8 MB = 8388608 bytes; 640 × 480 × 2 = 614400 bytes
// gives 13 pages, × 3 = 921600 gives 9, × 4 = 1228800 gives 6, × 1 = 307200 gives 27.
const ModeInfoCase kModeInfoCases[] = {
    {0x111, 8u << 20, 1280, 640, 480, 16, 6, 12, {5, 11, 6, 5, 5, 0, 0, 0}},
    {0x110, 8u << 20, 1280, 640, 480, 15, 6, 12, {5, 10, 5, 5, 5, 0, 1, 15}},
    {0x112, 8u << 20, 1920, 640, 480, 24, 6, 8, {8, 16, 8, 8, 8, 0, 0, 0}},
    {0x128, 8u << 20, 2560, 640, 480, 32, 6, 5, {8, 16, 8, 8, 8, 0, 8, 24}},
    {0x101, 8u << 20, 640, 640, 480, 8, 4, 26, {0, 0, 0, 0, 0, 0, 0, 0}},
    // 64 MB hold 262 screens of 640 × 400 × 8; the field stops at 255.
    {0x100, 64u << 20, 640, 640, 400, 8, 4, 255, {0, 0, 0, 0, 0, 0, 0, 0}},
    // 1024 × 768 × 4 bytes do not fit in 2 MB at all: page 0 only.
    {0x12A, 2u << 20, 4096, 1024, 768, 32, 6, 0, {8, 16, 8, 8, 8, 0, 8, 24}},
};

TEST(VbeModeInfo, FieldsOfListedModes) {
  for (const ModeInfoCase& c : kModeInfoCases) {
    SCOPED_TRACE(testing::Message() << std::hex << "mode " << c.mode);
    PowerOn(ConfigWith(c.vramBytes));
    std::array<uint8_t, 256> block;
    // A filler that is neither zero nor an expected value, so a byte the call leaves unwritten
    // shows up, above all the last one, which must come back as 0.
    block.fill(0xEE);
    ASSERT_EQ(VbeModeInfo(c.mode, block.data()), 0x004F);
    EXPECT_EQ(block[0x00], 0x1B);
    EXPECT_EQ(block[0x02], 0x07);
    EXPECT_EQ(block[0x03], 0x07);
    EXPECT_EQ(Word(block, 0x04), 64);
    EXPECT_EQ(Word(block, 0x06), 64);
    EXPECT_EQ(Word(block, 0x08), 0xA000);
    EXPECT_EQ(Word(block, 0x0A), 0xA000);
    EXPECT_EQ(Word(block, 0x10), c.bytesPerLine);
    EXPECT_EQ(Word(block, 0x12), c.width);
    EXPECT_EQ(Word(block, 0x14), c.height);
    EXPECT_EQ(block[0x16], 8);
    EXPECT_EQ(block[0x17], 16);
    EXPECT_EQ(block[0x18], 1);
    EXPECT_EQ(block[0x19], c.bits);
    EXPECT_EQ(block[0x1A], 1);
    EXPECT_EQ(block[0x1B], c.memoryModel);
    EXPECT_EQ(block[0x1D], c.highestPage);
    EXPECT_EQ(block[0x1E], 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(block[0x1F + i], c.layout[i]) << "byte " << 0x1F + i;
    EXPECT_EQ(block[0xFF], 0);  // the whole block is the BIOS's answer
  }
}

// The field at 04h follows the configuration, unlike the 64 KB window size at 06h, which the other
// test finds next to it.
TEST(VbeModeInfo, ReportsTheConfiguredGranularity) {
  PowerOn(ConfigWith(8u << 20, 4));
  std::array<uint8_t, 256> block{};
  VbeModeInfo(0x111, block.data());
  EXPECT_EQ(Word(block, 0x04), 4);
}

TEST(VbeModeInfo, UnknownModeOrNoVbeLeavesBlockUntouched) {
  MachineConfig noVbe;
  noVbe.hasVbe = false;
  // Mode 13h is in the list although VbeSetMode accepts it: information blocks exist for VBE
  // modes, not for standard ones.
  struct Case {
    MachineConfig config;
    uint16_t mode;
  } cases[] = {{MachineConfig(), 0x102}, {MachineConfig(), 0x13}, {noVbe, 0x111}};
  for (const Case& c : cases) {
    PowerOn(c.config);
    std::array<uint8_t, 256> block;
    block.fill(0x5A);
    EXPECT_EQ(VbeModeInfo(c.mode, block.data()), 0x014F);
    EXPECT_EQ(block[0x12], 0x5A);
    EXPECT_EQ(block[0x00], 0x5A);
  }
}

TEST(VbeControllerInfo, SignatureVersionAndMemory) {
  PowerOn(ConfigWith(4u << 20));
  std::array<uint8_t, 256> block{};
  // The caller's bytes differ from the answer, so finding "VESA" afterwards proves that the call
  // wrote the signature.
  std::memcpy(block.data(), "ASEV", 4);
  ASSERT_EQ(VbeControllerInfo(block.data()), 0x004F);
  EXPECT_EQ(std::memcmp(block.data(), "VESA", 4), 0);
  EXPECT_EQ(Word(block, 0x04), 0x0200);
  EXPECT_EQ(Word(block, 0x12), 64);  // 4 MB in 64 KB units

  MachineConfig noVbe;
  noVbe.hasVbe = false;
  PowerOn(noVbe);
  std::array<uint8_t, 256> preset{};
  std::memcpy(preset.data(), "ASEV", 4);
  preset[4] = 0x00;
  preset[5] = 0x02;
  // The preset already holds version 0200h, so the whole block is compared: without VBE the return
  // value and the unchanged signature are what tell the caller, not the version word.
  std::array<uint8_t, 256> answer = preset;
  EXPECT_EQ(VbeControllerInfo(answer.data()), 0x014F);
  EXPECT_EQ(answer, preset);
}

// The byte written at window offset 1234h lands at position × granularity + 1234h in VRAM.
TEST(VideoWindow, MapsWindowPositionAtEachGranularity) {
  // Position 3 at 64 KB gives base 196608, position 5 at 4 KB gives 20480 and position 70 at 1 KB
  // gives 71680. The position counts granules, not windows, so neighbouring positions overlap when
  // the granularity is below 64 KB.
  struct Case {
    uint16_t granularityKB, position;
    uint32_t base;
  } cases[] = {{64, 3, 3 * 65536}, {4, 5, 5 * 4096}, {1, 70, 70 * 1024}, {16, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.granularityKB << " KB, position " << c.position);
    PowerOn(ConfigWith(1u << 20, c.granularityKB));
    ASSERT_EQ(VbeSetMode(0x111), 0x004F);
    VbeSetWindow(0, c.position);
    // Window B is moved along with A, and each keeps a position of its own that can be read back.
    VbeSetWindow(1, c.position);
    EXPECT_EQ(VbeGetWindow(0), c.position);
    EXPECT_EQ(VbeGetWindow(1), c.position);
    VideoWindow()[0x1234] = 0xAB;
    EXPECT_EQ(CurrentDisplay().vram[c.base + 0x1234], 0xAB);
    EXPECT_EQ(VideoWindowForRead()[0x1234], 0xAB);
  }
}

TEST(VideoWindow, WindowBIsTrackedButAccessGoesThroughA) {
  PowerOn(ConfigWith(1u << 20));
  VbeSetMode(0x101);
  VbeSetWindow(0, 2);
  VbeSetWindow(1, 5);
  EXPECT_EQ(VbeGetWindow(1), 5);
  VideoWindow()[7] = 1;
  // Window A at position 2 puts the byte at 131079; had B at position 5 been used, it would be at
  // 327687.
  EXPECT_EQ(CurrentDisplay().vram[2 * 65536 + 7], 1);
}

// A window overlapping the end of VRAM is a full 64 KB; one wholly beyond it loses writes.
TEST(VideoWindow, WindowsAtTheEndOfVram) {
  constexpr uint32_t kVram = 256 * 1024;
  PowerOn(ConfigWith(kVram, 4));
  VbeSetMode(0x101);
  VbeSetWindow(0, 63);  // base 258048: 4096 bytes of VRAM, then the rest of the window
  uint8_t* window = VideoWindow();
  window[4095] = 0x11;
  // This offset is 61439 bytes past the end of VRAM. The window pointer must still cover it,
  // because callers write a full 64 KB without asking where VRAM ends.
  window[0xFFFF] = 0x22;
  EXPECT_EQ(CurrentDisplay().vram[kVram - 1], 0x11);

  VbeSetWindow(0, 64);  // base 262144 = the end of VRAM
  std::memset(VideoWindow(), 0x33, kWindowBytes);
  const Display display = CurrentDisplay();
  // The loop stops one byte short because the last byte still holds the 0x11 written above.
  for (uint32_t i = 0; i < kVram - 1; ++i) ASSERT_EQ(display.vram[i], 0) << "offset " << i;

  // The farthest position, 65535 × 4096, lies far beyond VRAM. The write must not wrap round to
  // offset 0.
  VbeSetWindow(0, 0xFFFF);
  VideoWindow()[0] = 0x44;
  EXPECT_EQ(display.vram[0], 0);
}

TEST(VbeSetMode, ClearsVramUnlessBit15IsSet) {
  PowerOn(ConfigWith(1u << 20));
  ASSERT_EQ(VbeSetMode(0x111), 0x004F);
  VbeSetWindow(0, 2);
  VideoWindow()[100] = 0x77;
  // The display start and window are moved away from zero first, so that the checks after the next
  // mode set can tell a reset from a value that was zero already.
  VbeSetDisplayStart(0, 10);

  // 8111h is mode 111h with bit 15 set. The bit keeps the memory but nothing else: windows and
  // display start still go back to zero, and the current mode is reported without the bit.
  ASSERT_EQ(VbeSetMode(0x8111), 0x004F);
  Display display = CurrentDisplay();
  EXPECT_EQ(display.vram[2 * 65536 + 100], 0x77);
  EXPECT_EQ(VbeCurrentMode(), 0x111);
  EXPECT_EQ(VbeGetWindow(0), 0);
  EXPECT_EQ(VbeGetWindow(1), 0);
  EXPECT_EQ(display.startOffset, 0u);

  ASSERT_EQ(VbeSetMode(0x111), 0x004F);
  EXPECT_EQ(CurrentDisplay().vram[2 * 65536 + 100], 0);
}

// A clearing mode set leaves every byte of VRAM and its guard zero, whatever was written
// before it and through whichever window, page or mode.
TEST(VbeSetMode, ClearsEveryByteWrittenBeforeIt) {
  constexpr uint32_t kVram = 1u << 20;  // 256 window positions of 4 KB
  struct Case {
    const char* what;
    void (*write)();
  } cases[] = {
      {"a high page through window A",
       [] {
         // Base 240 × 4096 = 983040, and 64 KB more is exactly 1048576, so this is the last
         // position whose window lies wholly in VRAM.
         VbeSetWindow(0, 240);
         std::memset(VideoWindow(), 0x5A, kWindowBytes);
       }},
      {"window B moved, then A",
       [] {
         VbeSetWindow(1, 144);
         // B is moved to 589824 but the write goes through A, to 458752 + 65535 = 524287. A clear
         // that followed the last window moved would miss it.
         VbeSetWindow(0, 112);
         VideoWindow()[0xFFFF] = 1;
       }},
      {"the guard past the end of VRAM",
       [] {
         VbeSetMode(0x101);
         VbeSetWindow(0, 255);
         // Base 1044480 leaves 4096 bytes of VRAM, so the last window offset falls in the guard,
         // 61439 bytes past the end.
         VideoWindow()[0xFFFF] = 2;
       }},
      {"the shown page at a high display start",
       [] {
         VbeSetDisplayStart(0, 700);
         const Display display = CurrentDisplay();
         uint8_t* page = const_cast<uint8_t*>(display.vram) + display.startOffset;
         // Writes without going through the window at all: row 700 starts at 700 × 1280 = 896000,
         // and 99 lines further is 1022720, still inside 1 MB. Asking for the window cannot be the
         // sole sign that memory was touched.
         page[display.bytesPerLine * 99u] = 3;
       }},
      {"a mode set that keeps VRAM after writing",
       [] {
         VbeSetWindow(0, 192);
         VideoWindow()[1] = 4;
         // The memory is kept but the window returns to 0, so the two marks lie at 786433 and at
         // 2. What was written before the keeping mode set has to be remembered until a clearing
         // one.
         VbeSetMode(0x8101);
         VideoWindow()[2] = 5;
       }},
      {"a text mode set after writing",
       [] {
         VbeSetWindow(0, 176);
         VideoWindow()[3] = 6;
         SetStandardMode(0x03);
         SetStandardMode(0x13);
         // Mode 13h has its window fixed at offset 0, so this mark lands at byte 4, whereas the
         // one before the text mode went to 720899.
         VideoWindow()[4] = 7;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PowerOn(ConfigWith(kVram, 4));
    ASSERT_EQ(VbeSetMode(0x111), 0x004F);
    c.write();
    // The call under test: the same mode as before the write, so a mode set that skips the clear
    // for an unchanged mode fails too.
    ASSERT_EQ(VbeSetMode(0x111), 0x004F);
    const Display display = CurrentDisplay();
    for (uint32_t i = 0; i < kVram; ++i) ASSERT_EQ(display.vram[i], 0) << "offset " << i;
    // Base 1044480: the first 4096 bytes read are VRAM and the other 61440 are the guard, which
    // the loop over display.vram does not reach.
    VbeSetWindow(0, 255);  // the last 4 KB of VRAM and the guard
    for (uint32_t i = 0; i < kWindowBytes; ++i)
      ASSERT_EQ(VideoWindowForRead()[i], 0) << "window offset " << i;
  }
}

TEST(VbeSetMode, UnknownModeChangesNothing) {
  PowerOn(ConfigWith(1u << 20));
  VbeSetMode(0x111);
  VideoWindow()[5] = 9;
  // 4111h is mode 111h with bit 14 set, the VBE request for a linear frame buffer. It is refused
  // like an unknown number, not taken as 111h.
  for (uint16_t mode : {0x102, 0x4111, 0x7FF, 0x14}) {
    EXPECT_EQ(VbeSetMode(mode), 0x014F) << std::hex << mode;
    EXPECT_EQ(VbeCurrentMode(), 0x111);
    EXPECT_EQ(CurrentDisplay().vram[5], 9);
  }

  MachineConfig noVbe;
  noVbe.hasVbe = false;
  PowerOn(noVbe);
  EXPECT_EQ(VbeSetMode(0x111), 0x014F);
  // The refused call leaves the machine in the text mode it powers on with.
  EXPECT_FALSE(CurrentDisplay().graphics);
}

// Standard modes go through 4F02h too: the driver sets 12h before each VBE mode and 13h as
// its fallback.
TEST(VbeSetMode, DisplayDescribesTheMode) {
  // At 15 bits a pixel still takes 2 bytes, hence 1280 a line. Mode 12h is planar: a line holds
  // one bit per pixel in each plane, 640 / 8 = 80 bytes, although the depth is 4. Channel sizes
  // are zero where pixels are palette indexes.
  struct Case {
    uint16_t mode, width, height, bytesPerLine;
    uint8_t bits, red, green, blue;
    bool planar;
  } cases[] = {
      {0x111, 640, 480, 1280, 16, 5, 6, 5, false}, {0x110, 640, 480, 1280, 15, 5, 5, 5, false},
      {0x112, 640, 480, 1920, 24, 8, 8, 8, false}, {0x105, 1024, 768, 1024, 8, 0, 0, 0, false},
      {0x12, 640, 480, 80, 4, 0, 0, 0, true},      {0x13, 320, 200, 320, 8, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "mode " << c.mode);
    PowerOn(MachineConfig());
    ASSERT_EQ(VbeSetMode(c.mode), 0x004F);
    EXPECT_EQ(VbeCurrentMode(), c.mode);
    Display d = CurrentDisplay();
    EXPECT_TRUE(d.graphics);
    EXPECT_EQ(d.planar, c.planar);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.bytesPerLine, c.bytesPerLine);
    EXPECT_EQ(d.bitsPerPixel, c.bits);
    EXPECT_EQ(d.redSize, c.red);
    EXPECT_EQ(d.greenSize, c.green);
    EXPECT_EQ(d.blueSize, c.blue);
    EXPECT_EQ(d.vramBytes, 8u << 20);
  }
}

TEST(StandardModes, Mode13hHasAFixedWindowAtOffsetZero) {
  for (bool throughVbe : {false, true}) {
    PowerOn(MachineConfig());
    if (throughVbe)
      ASSERT_EQ(VbeSetMode(0x13), 0x004F);
    else
      SetStandardMode(0x13);
    EXPECT_EQ(StandardMode(), 0x13);
    EXPECT_EQ(CurrentDisplay().bytesPerLine, 320);
    // A position of 3 would move a VBE window by 196608 bytes at the default granularity; in mode
    // 13h it has no effect on where the write lands.
    VbeSetWindow(0, 3);
    VideoWindow()[10] = 0x42;
    EXPECT_EQ(CurrentDisplay().vram[10], 0x42);
  }
}

TEST(StandardModes, TextModesClearTheScreenAndHomeTheCursor) {
  struct Case {
    uint8_t mode, columns;
  } cases[] = {{0x01, 40}, {0x03, 80}};
  for (const Case& c : cases) {
    PowerOn(MachineConfig());
    VbeSetMode(0x111);
    // Text written while a VBE mode is active gives the following mode set something to clear and
    // moves the cursor away from home.
    ConsoleWrite("hello\r\nthere");
    SetStandardMode(c.mode);
    const TextScreen& text = Text();
    EXPECT_EQ(StandardMode(), c.mode);
    EXPECT_EQ(VbeCurrentMode(), c.mode);
    EXPECT_FALSE(CurrentDisplay().graphics);
    EXPECT_EQ(text.columns, c.columns);
    EXPECT_EQ(text.rows, 25);
    EXPECT_EQ(text.cursorColumn, 0);
    EXPECT_EQ(text.cursorRow, 0);
    EXPECT_EQ(text.cells[0], 0x0720);
    // Cell 81 is column 1 of row 1 at 80 columns and column 1 of row 2 at 40.
    EXPECT_EQ(text.cells[80 + 1], 0x0720);
  }
}

TEST(StandardModes, PowerOnTextModeAndVbeModeAnswers) {
  PowerOn(MachineConfig());
  EXPECT_EQ(StandardMode(), 0x03);
  EXPECT_EQ(Text().columns, 80);
  VbeSetMode(0x111);
  // A VBE mode has no standard number, so the standard query answers FFh.
  EXPECT_EQ(StandardMode(), 0xFF);
  // The call returns no status, so that it was ignored can be seen only from the mode staying as
  // it was.
  SetStandardMode(0x07);  // no such mode on this card
  EXPECT_EQ(VbeCurrentMode(), 0x111);
}

TEST(VbeSetDisplayStart, OffsetFromColumnAndRow) {
  // The column counts pixels, so its bytes depend on the depth: column 1 at 24 bits adds 3, column
  // 3 at 32 bits adds 12. Row 65535 × 2560 is about 168 million, far past 8388608, and is held
  // there.
  struct Case {
    uint16_t mode, column, row;
    uint32_t offset;
  } cases[] = {
      {0x111, 10, 480, 480 * 1280 + 20}, {0x112, 1, 2, 2 * 1920 + 3}, {0x128, 3, 1, 2560 + 12},
      {0x101, 5, 100, 100 * 640 + 5},    {0x128, 0, 65535, 8u << 20},  // past the end of VRAM: held
                                                                       // at the end
  };
  for (const Case& c : cases) {
    PowerOn(MachineConfig());
    VbeSetMode(c.mode);
    VbeSetDisplayStart(c.column, c.row);
    EXPECT_EQ(CurrentDisplay().startOffset, c.offset) << std::hex << c.mode;
  }
}

TEST(RomFont, RequestsNameTheBiosTables) {
  // The address itself is compared, so the answer must be the shared table and not a copy. Other
  // requests give a null pointer with height 0.
  struct Case {
    uint8_t request;
    const uint8_t* glyphs;
    uint16_t height;
  } cases[] = {{0x02, kRomFont8x14, 14}, {0x03, kRomFont8x8, 8}, {0x06, kRomFont8x16, 16},
               {0x00, nullptr, 0},       {0x04, nullptr, 0},     {0x07, nullptr, 0}};
  for (const Case& c : cases) {
    FontTable table = RomFont(c.request);
    EXPECT_EQ(table.glyphs, c.glyphs) << int{c.request};
    EXPECT_EQ(table.height, c.height) << int{c.request};
  }
}

TEST(DisplayChanged, RaisedByWhatChangesThePicture) {
  PowerOn(MachineConfig());
  // The flag tells a front end when to redraw. Asking for the writable window counts as a change
  // by itself, since later writes through a plain pointer cannot be noticed; the read-only call
  // exists to avoid that. Moving the window changes what the program reaches, not what is shown.
  struct Case {
    const char* what;
    void (*action)();
    bool changes;
  } cases[] = {
      {"mode set", [] { VbeSetMode(0x101); }, true},
      {"window for reading", [] { (void)VideoWindowForRead(); }, false},
      {"window for writing", [] { (void)VideoWindow(); }, true},
      {"window position", [] { VbeSetWindow(0, 1); }, false},
      {"display start", [] { VbeSetDisplayStart(0, 1); }, true},
      {"DAC write",
       [] {
         // Port 3C8h selects the entry for writing and 3C9h takes its components. One component
         // out of three is already enough to raise the flag.
         OutPort(0x3C8, 4);
         OutPort(0x3C9, 1);
       },
       true},
      {"DAC read",
       [] {
         OutPort(0x3C7, 4);
         (void)InPort(0x3C9);
       },
       false},
      {"console", [] { ConsoleWrite("x"); }, true},
      {"text clear", [] { ClearTextScreen(); }, true},
      {"standard mode", [] { SetStandardMode(0x03); }, true},
  };
  for (const Case& c : cases) {
    // Taking the flag also clears it. This drops what PowerOn or the previous case raised, so the
    // next answer belongs to this action alone.
    TakeDisplayChanged();
    c.action();
    EXPECT_EQ(TakeDisplayChanged(), c.changes) << c.what;
    EXPECT_FALSE(TakeDisplayChanged()) << c.what << " (once only)";
  }
}

}  // namespace
}  // namespace machine
