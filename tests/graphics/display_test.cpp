// The display core: colour packing in every depth, single pixels in banked video memory,
// bank shifts, mode setting, draw pages and fonts.
#include "graphics/display.h"

#include <gtest/gtest.h>

#include <array>

#include "graphics/primitives.h"
#include "graphics_test_support.h"
#include "machine/mouse_driver.h"
#include "machine/power.h"
#include "machine/video_card.h"

namespace {

using graphics_test::StartMode;
using graphics_test::VramPixel;

// One row per depth. A colour keeps red, green and blue in separate bytes, each cut to its
// channel's width, while a pixel is the packed value in video memory; at 15 and 16 bits the two
// differ.
struct ColourCase {
  uint16_t bits;
  uint32_t whiteColour;   // MakeColour(255, 255, 255)
  uint32_t whitePixel;    // RgbToPixel(255, 255, 255)
  uint32_t sample;        // RgbToPixel(12h, 34h, 56h), worked out from the channel layouts
  uint32_t sampleColour;  // MakeColour(12h, 34h, 56h)
};

// 12h, 34h, 56h lose 3 bits each at 15 bits, leaving 2, 6, 10. At 16 bits green loses just 2 and
// becomes 13. At 8 bits the pixel is the low byte of the colour, 56h.
constexpr ColourCase kColourCases[] = {
    {8, 0x00FFFFFF, 0xFF, 0x56, 0x123456},
    {15, 0x001F1F1F, 0x7FFF, 2 * 1024 + 6 * 32 + 10, 0x02060A},
    {16, 0x001F3F1F, 0xFFFF, 2 * 2048 + 13 * 32 + 10, 0x020D0A},
    {24, 0x00FFFFFF, 0x00FFFFFF, 0x123456, 0x123456},
    {32, 0x00FFFFFF, 0x00FFFFFF, 0x123456, 0x123456},
};

TEST(ColourPacking, WhiteAndASampleInEveryDepth) {
  for (const ColourCase& c : kColourCases) {
    SCOPED_TRACE(c.bits);
    StartMode(c.bits);
    EXPECT_EQ(graphics::MakeColour(255, 255, 255), c.whiteColour);
    EXPECT_EQ(graphics::RgbToPixel(255, 255, 255), c.whitePixel);
    EXPECT_EQ(graphics::MakeColour(0x12, 0x34, 0x56), c.sampleColour);
    EXPECT_EQ(graphics::RgbToPixel(0x12, 0x34, 0x56), c.sample);
    // Only the low byte of a channel counts: 300 is 44.
    EXPECT_EQ(graphics::MakeColour(300, 0, 0), graphics::MakeColour(44, 0, 0));
    // An 8-bit pixel has lost the upper two bytes of the colour, so it cannot be turned back into
    // it.
    if (c.bits != 8) {
      EXPECT_EQ(graphics::PixelToColour(c.sample), c.sampleColour);
    }
  }
}

// Bits above the pixel's channels are dropped: the top byte at 32 bits, all but the low byte at 8.
TEST(ColourPacking, PixelToColourKeepsOnlyTheChannels) {
  StartMode(32);
  EXPECT_EQ(graphics::PixelToColour(0xAB123456), 0x123456u);
  StartMode(8);
  EXPECT_EQ(graphics::PixelToColour(0x1234), 0x34u);
}

// Splits the colour under the current mode and compares red, green and blue in that order. Narrow
// channels come back shifted up to 8 bits, so a full 5-bit 31 reads 248, not 255.
void ExpectSplit(uint32_t colour, const std::array<int16_t, 3>& expected) {
  std::array<int16_t, 3> got{};
  graphics::SplitColour(colour, got[0], got[1], got[2]);
  EXPECT_EQ(got, expected) << std::hex << colour;
}

// The whole 5- and 6-bit ranges against the channel layouts.
TEST(ColourPacking, SweepOfTheFiveAndSixBitRanges) {
  StartMode(15);
  for (uint32_t v = 0; v < 32; ++v) {
    // The 7 and the 4 fill bits below the 5-bit channel, which must be cut off and not rounded up.
    EXPECT_EQ(graphics::MakeColour(v << 3 | 7, v << 3, v << 3 | 4), v << 16 | v << 8 | v);
    EXPECT_EQ(graphics::RgbToPixel(v << 3, 0, 0), v << 10);
    EXPECT_EQ(graphics::RgbToPixel(0, v << 3, 0), v << 5);
    // Green runs against red and blue; v and 31 - v are never equal, so green taken from the wrong
    // place shows.
    EXPECT_EQ(graphics::PixelToColour(v << 10 | (31 - v) << 5 | v), v << 16 | (31 - v) << 8 | v);
    ExpectSplit(v << 16 | v << 8 | v, {static_cast<int16_t>(v << 3), static_cast<int16_t>(v << 3),
                                       static_cast<int16_t>(v << 3)});
  }
  StartMode(16);
  for (uint32_t v = 0; v < 64; ++v) {
    // Green has 64 steps and red and blue 32, so halving v takes the narrow channels through their
    // whole range twice.
    const uint32_t five = v >> 1;
    EXPECT_EQ(graphics::MakeColour(five << 3, v << 2 | 3, five << 3), five << 16 | v << 8 | five);
    EXPECT_EQ(graphics::RgbToPixel(0, v << 2, 0), v << 5);
    EXPECT_EQ(graphics::RgbToPixel(five << 3, 0, five << 3), five << 11 | five);
    EXPECT_EQ(graphics::PixelToColour(five << 11 | v << 5 | (31 - five)),
              five << 16 | v << 8 | (31 - five));
    ExpectSplit(five << 16 | v << 8 | five,
                {static_cast<int16_t>(five << 3), static_cast<int16_t>(v << 2),
                 static_cast<int16_t>(five << 3)});
  }
  StartMode(24);
  ExpectSplit(0x123456, {0x12, 0x34, 0x56});
}

TEST(SetPixelFormat, SetsShiftAndBytesAndIgnoresOtherCodes) {
  struct Layout {
    uint16_t format;
    uint8_t shift;
    uint16_t bytes;
  };
  // Format code, shift, bytes per pixel. The shift is not always the power of two behind the size:
  // 3 bytes have shift 1, like 2 bytes. Codes 3 and 4 stand for 4 and 3 bytes, in that order.
  constexpr Layout kLayouts[] = {{0, 0, 1}, {1, 1, 2}, {2, 1, 2}, {3, 2, 4}, {4, 1, 3}};
  for (const Layout& layout : kLayouts) {
    graphics::SetPixelFormat(layout.format);
    // An unknown code must leave the layout just set in place, so it follows each valid one.
    graphics::SetPixelFormat(5);
    EXPECT_EQ(graphics::Driver().pixelShift, layout.shift);
    EXPECT_EQ(graphics::Driver().bytesPerPixel, layout.bytes);
  }
}

TEST(Pixels, PutPixelStoresThePackedValueAndGetPixelReadsIt) {
  for (const ColourCase& c : kColourCases) {
    SCOPED_TRACE(c.bits);
    StartMode(c.bits);
    graphics::PutPixel(3, 2, c.sampleColour);
    EXPECT_EQ(VramPixel(3, 2), c.sample);
    // The pixels on both sides must stay 0: the write covers exactly the bytes of its own depth.
    EXPECT_EQ(VramPixel(2, 2), 0u);
    EXPECT_EQ(VramPixel(4, 2), 0u);
    // At 8 bits GetPixel can return just the stored byte; at the other depths it rebuilds the
    // colour.
    EXPECT_EQ(graphics::GetPixel(3, 2), c.bits == 8 ? 0x56 : c.sampleColour);
  }
}

// At 32 bits PutPixel and GetPixel pass all four bytes through, unlike PixelToColour, which drops
// the top one.
TEST(Pixels, GetPixelKeepsTheTopByteAt32Bits) {
  StartMode(32);
  graphics::PutPixel(1, 1, 0xAB123456);
  EXPECT_EQ(VramPixel(1, 1), 0xAB123456u);
  EXPECT_EQ(graphics::GetPixel(1, 1), 0xAB123456u);
}

TEST(Pixels, OutsideTheClipNothingIsWrittenAndNoBankMoves) {
  StartMode(16);
  graphics::PutPixel(0, 0, 0x1F);  // leaves the window at block 0
  // 640 and 480 are the first column and row outside. At 1280 bytes a line, rows 100 and 300 lie
  // beyond the first 64 KB, so an access to them would move the window away from 0.
  const int16_t outside[][2] = {{640, 100}, {-1, 100}, {100, 480}, {100, -1}, {-32768, 300}};
  for (const auto& at : outside) {
    graphics::PutPixel(at[0], at[1], 0xFFFF);
    EXPECT_EQ(graphics::GetPixel(at[0], at[1]), 0xFFFFFFFFu);
  }
  EXPECT_EQ(graphics_test::Painted(), (graphics_test::Points{{0, 0}}));
  EXPECT_EQ(machine::VbeGetWindow(0), 0);
}

// At 640 × 480 × 24 with 1920 bytes per line, pixel (85, 34) starts at offset 65535.
TEST(Pixels, A24BitPixelStraddlesTwoBanks) {
  StartMode(24);
  graphics::PutPixel(85, 34, 0x123456);
  const machine::Display display = machine::CurrentDisplay();
  EXPECT_EQ(display.vram[65535], 0x56);
  EXPECT_EQ(display.vram[65536], 0x34);
  EXPECT_EQ(display.vram[65537], 0x12);
  // The last two bytes lie in the second 64 KB, so the write leaves the window there.
  EXPECT_EQ(machine::VbeGetWindow(0), 1);
  graphics::PutPixel(0, 0, 0);  // back to block 0 before reading
  EXPECT_EQ(graphics::GetPixel(85, 34), 0x123456u);
}

TEST(Banks, BankShiftFromTheGranularity) {
  const uint16_t kShifts[][2] = {{64, 0},
                                 {32, 1},
                                 {16, 2},
                                 {8, 3},
                                 {4, 4},
                                 {2, 5},
                                 {1, 6},
                                 // a granularity the card cannot report is taken as 64 KB
                                 {0, 0},
                                 {3, 0},
                                 {48, 0},
                                 {128, 0},
                                 {65535, 0}};
  // The shift turns a 64 KB block number into a window position and is the power of two in 64 /
  // granularity: 4 KB gives 16, a shift of 4.
  for (const auto& [granularity, shift] : kShifts) {
    EXPECT_EQ(graphics::BankShiftForGranularity(granularity), shift) << granularity;
  }
}

// Row 100 at 1280 bytes per line lies in the second 64 KB block: both windows move to it,
// in granularity units.
TEST(Banks, BothWindowsMoveToTheBlockInGranularityUnits) {
  // Granularity in KB and the window position expected for block 1, which is 64 / granularity.
  const uint16_t kCases[][2] = {{64, 1}, {4, 16}, {1, 64}};
  for (const auto& [granularity, position] : kCases) {
    SCOPED_TRACE(granularity);
    StartMode(16, granularity);
    graphics::PutPixel(7, 100, graphics::PixelToColour(0x1234));
    EXPECT_EQ(machine::VbeGetWindow(0), position);
    EXPECT_EQ(machine::VbeGetWindow(1), position);
    EXPECT_EQ(graphics::Driver().currentBank, position);
    EXPECT_EQ(VramPixel(7, 100), 0x1234u);
    EXPECT_EQ(graphics::GetPixel(7, 100), graphics::PixelToColour(0x1234));
  }
}

// A BIOS mode set puts the window back at 0; the driver must not trust its old bank.
TEST(Banks, TheFirstAccessAfterAModeSetMovesTheWindow) {
  machine::MachineConfig config;
  // Two modes of the same shape, so the same pixel needs the same bank in both.
  config.modes = {graphics_test::ModeOf(0x101, 640, 480, 16),
                  graphics_test::ModeOf(0x102, 640, 480, 16)};
  machine::PowerOn(config);
  graphics::ResetDriver();
  graphics::SetPixelFormat(graphics::kFormat16);
  graphics::SetMode(0x101);
  // Row 100 starts at byte 128000, in block 1, so the driver now remembers bank 1.
  graphics::PutPixel(0, 100, graphics::PixelToColour(0x1111));
  graphics::SetMode(0x102);
  ASSERT_EQ(machine::VbeGetWindow(0), 0);
  // If the driver still took bank 1 as set, this write would go through window 0 to byte 128000 -
  // 65536 = 62464, which is pixel (512, 48).
  graphics::PutPixel(0, 100, graphics::PixelToColour(0x2222));
  EXPECT_EQ(VramPixel(0, 100), 0x2222u);
  EXPECT_EQ(graphics_test::Painted(), (graphics_test::Points{{0, 100}}));
}

TEST(SetMode, RecordsTheModeAndSetsUpTheMouse) {
  StartMode(16, 64, 800, 600);
  EXPECT_EQ(machine::VbeCurrentMode(), graphics_test::kTestMode);
  EXPECT_EQ(graphics::GetScreenWidth(), 800);
  EXPECT_EQ(graphics::GetScreenHeight(), 600);
  EXPECT_EQ(graphics::GetBytesPerLine(), 1600);
  EXPECT_EQ(graphics::GetBitsPerPixel(), 16);
  // A reference to the live state, so the pointer fields checked at the end show the mouse report
  // made after the mode was set.
  const graphics::DriverState& state = graphics::Driver();
  EXPECT_EQ(state.modeChanged, 1);
  EXPECT_EQ(state.clipLeft, 0);
  EXPECT_EQ(state.clipTop, 0);
  // The right and bottom clip limits are one past the last pixel.
  EXPECT_EQ(state.clipRight, 800);
  EXPECT_EQ(state.clipBottom, 600);
  const machine::MouseLimits limits = machine::MouseGetLimits();
  EXPECT_EQ(limits.minX, 0);
  EXPECT_EQ(limits.maxX, 800);
  EXPECT_EQ(limits.minY, 0);
  EXPECT_EQ(limits.maxY, 600);
  machine::MouseReport(120, 45, 3);
  EXPECT_EQ(state.pointer.x, 120);
  EXPECT_EQ(state.pointer.y, 45);
  EXPECT_EQ(state.pointer.buttons, 3);
}

TEST(SetMode, Mode13hHasFixedValues) {
  StartMode(16);
  // The driver still has the 16-bit layout from StartMode; mode 13h needs one byte per pixel for
  // the PutPixel below.
  graphics::SetPixelFormat(graphics::kFormat8);
  graphics::SetMode(0x13);
  EXPECT_EQ(machine::StandardMode(), 0x13);
  EXPECT_EQ(graphics::GetScreenWidth(), 320);
  EXPECT_EQ(graphics::GetScreenHeight(), 200);
  EXPECT_EQ(graphics::GetBytesPerLine(), 320);
  EXPECT_EQ(graphics::GetBitsPerPixel(), 8);
  EXPECT_EQ(graphics::GetLastPage(), 0);
  EXPECT_EQ(graphics::Driver().clipRight, 320);
  EXPECT_EQ(graphics::Driver().clipBottom, 200);
  EXPECT_EQ(machine::MouseGetLimits().maxX, 320);
  graphics::PutPixel(319, 199, 7);
  EXPECT_EQ(machine::CurrentDisplay().vram[199 * 320 + 319], 7);
}

TEST(SetMode, RequestingTheCurrentModeKeepsTheScreen) {
  StartMode(16);
  graphics::PutPixel(10, 10, graphics::PixelToColour(0x1234));
  // Taking the flag also clears it, as the second call shows. Only then does the later check for 1
  // prove that SetMode raised it again.
  ASSERT_TRUE(graphics::TakeModeChanged());
  ASSERT_FALSE(graphics::TakeModeChanged());
  // Narrows the clip, so that finding 640 afterwards shows that SetMode resets it even when the
  // mode stays the same.
  graphics::SetClip(0, 0, 5, 480);
  graphics::SetMode(graphics_test::kTestMode);
  EXPECT_EQ(VramPixel(10, 10), 0x1234u);
  EXPECT_EQ(graphics::Driver().modeChanged, 1);
  EXPECT_EQ(graphics::Driver().clipRight, 640);
  // Another mode does clear it: the check above is not vacuous.
  graphics::SetMode(0x13);
  graphics::SetMode(graphics_test::kTestMode);
  EXPECT_EQ(VramPixel(10, 10), 0u);
}

TEST(SetDrawPage, TakesTheLowByteSignedAndClamps) {
  // 320 × 200 × 8 in 8 MB has far more than 44 pages.
  StartMode(8, 64, 320, 200);
  ASSERT_GE(graphics::GetLastPage(), 100);
  // 300 is 12Ch; its low byte 2Ch is page 44.
  graphics::SetDrawPage(300);
  EXPECT_EQ(graphics::GetDrawPage(), 44);
  // The page is reached through the origin: y = 0 now means row 44 × 200 = 8800 of video memory,
  // at 320 bytes a row.
  EXPECT_EQ(graphics::Driver().drawOriginY, 44 * 200);
  graphics::PutPixel(1, 0, 9);
  EXPECT_EQ(machine::CurrentDisplay().vram[44 * 200 * 320 + 1], 9);
  graphics::SetDrawPage(200);  // low byte C8h is -56
  EXPECT_EQ(graphics::GetDrawPage(), 0);

  // A page now takes 640 × 480 × 2 = 614400 bytes, so fewer than 14 fit in 8 MB and page 44 is cut
  // to the last one.
  StartMode(16);
  const uint16_t last = graphics::GetLastPage();
  ASSERT_LT(last, 44);
  graphics::SetDrawPage(300);
  EXPECT_EQ(graphics::GetDrawPage(), last);
  EXPECT_EQ(graphics::Driver().drawOriginY, last * 480);
}

TEST(SetMode, ResetsTheOriginsAndKeepsThePageNumbers) {
  StartMode(16);
  // Two different pages, neither of them 0, so that the reset of each origin can be seen.
  graphics::SetDrawPage(2);
  graphics::SetShownPage(3);
  ASSERT_EQ(graphics::Driver().drawOriginY, 2 * 480);
  ASSERT_EQ(graphics::Driver().shownOriginY, 3 * 480);
  graphics::SetMode(graphics_test::kTestMode);
  const graphics::DriverState& state = graphics::Driver();
  // The page numbers survive the mode set while the origins go to 0, so until a page is set again
  // the number does not tell where drawing lands.
  EXPECT_EQ(graphics::GetDrawPage(), 2);
  EXPECT_EQ(state.shownPage, 3);
  EXPECT_EQ(state.drawOriginX, 0);
  EXPECT_EQ(state.drawOriginY, 0);
  EXPECT_EQ(state.shownOriginX, 0);
  EXPECT_EQ(state.shownOriginY, 0);
  graphics::PutPixel(3, 1, graphics::PixelToColour(0x4321));  // lands on page 0
  EXPECT_EQ(VramPixel(3, 1), 0x4321u);
}

TEST(DetectVesa, ReadsTheSignatureAndTheMemory) {
  StartMode(16);
  // -1 means that VESA support was found, 0 that it was not.
  EXPECT_EQ(graphics::DetectVesa(), -1);
  EXPECT_EQ(graphics::GetVideoMemory(), 8u << 20);

  machine::MachineConfig config;
  config.hasVbe = false;
  machine::PowerOn(config);
  graphics::ResetDriver();
  EXPECT_EQ(graphics::DetectVesa(), 0);
}

TEST(SetFont, SelectsTheRomTables) {
  // Font size, ROM font request and glyph height. Sizes are not in order of height: 1 is the
  // 16-line font and 2 the 14-line one.
  const int16_t kSizes[][3] = {{0, 0x03, 8}, {1, 0x06, 16}, {2, 0x02, 14}};
  for (const auto& [size, request, height] : kSizes) {
    graphics::SetFont(size);
    EXPECT_EQ(graphics::Driver().font.glyphs,
              machine::RomFont(static_cast<uint8_t>(request)).glyphs);
    EXPECT_EQ(graphics::Driver().font.height, height);
    EXPECT_EQ(graphics::Driver().font.width, 8);
  }
  // Sizes outside 0 to 2 change nothing, so the font of the last pass, 14 lines high, stays
  // selected.
  graphics::SetFont(3);
  graphics::SetFont(-1);
  EXPECT_EQ(graphics::Driver().font.height, 14);
}

TEST(Processor, MmxIsReportedOnThisProcessor) {
#if defined(__x86_64__)
  EXPECT_EQ(graphics::HasMmx(), -1);  // every x86-64 processor has MMX
#else
  GTEST_SKIP();
#endif
}

}  // namespace
