// DrawText with a small font of our own (height 4), so every expected pixel follows from
// the glyph bytes below.
#include "graphics/text.h"

#include <gtest/gtest.h>

#include <array>

#include "graphics/display.h"
#include "graphics/primitives.h"
#include "graphics_test_support.h"

namespace {

using graphics_test::Painted;
using graphics_test::Points;
using graphics_test::StartMode;
using graphics_test::VramPixel;

constexpr int kHeight = 4;
// Bit 7 is the leftmost column: 80h sets column 0, 01h column 7, FFh the whole row and 00h none.
constexpr uint8_t kGlyphA[kHeight] = {0x80, 0x01, 0xFF, 0x00};
constexpr uint8_t kGlyphB[kHeight] = {0xF0, 0x0F, 0xAA, 0x55};
constexpr uint8_t kGlyphCR[kHeight] = {0x18, 0x3C, 0x3C, 0x18};

// The table holds kHeight bytes per character code, so 'A' (65) starts at byte 260. It starts
// zeroed, which leaves every character but the three filled in here blank.
const std::array<uint8_t, 256 * kHeight>& TestFont() {
  static const auto font = [] {
    std::array<uint8_t, 256 * kHeight> table{};
    for (int row = 0; row < kHeight; ++row) {
      table['A' * kHeight + row] = kGlyphA[row];
      table['B' * kHeight + row] = kGlyphB[row];
      table[13 * kHeight + row] = kGlyphCR[row];
    }
    return table;
  }();
  return font;
}

void StartWithTestFont(uint16_t bits) {
  StartMode(bits);
  // Selected after StartMode, which resets the driver.
  graphics::UseFont({TestFont().data(), 8, kHeight});
}

// The set bits of a glyph in the cell at (x, y), kept to the screen.
Points GlyphPixels(const uint8_t (&glyph)[kHeight], int x, int y) {
  // Only columns are checked against the screen, so callers have to pass rows that lie on it.
  Points points;
  for (int row = 0; row < kHeight; ++row)
    for (int column = 0; column < 8; ++column)
      if ((glyph[row] & (0x80 >> column)) != 0 && x + column >= 0 && x + column < 640)
        points.insert({x + column, y + row});
  return points;
}

TEST(DrawText, WithoutBackgroundOnlyTheGlyphBitsChange) {
  for (const uint16_t bits : {16, 24}) {
    SCOPED_TRACE(bits);
    StartWithTestFont(bits);
    const uint32_t colour = graphics::MakeColour(255, 0, 0);
    graphics::DrawText(0, 0, "AB", colour, graphics::kNoColour);
    Points expected = GlyphPixels(kGlyphA, 0, 0);
    expected.merge(GlyphPixels(kGlyphB, 8, 0));
    EXPECT_EQ(Painted(), expected);
    EXPECT_EQ(VramPixel(0, 0), graphics::RgbToPixel(255, 0, 0));
  }
}

TEST(DrawText, WithBackgroundEveryCellPixelIsWritten) {
  StartWithTestFont(16);
  const uint32_t colour = 0x1F, background = graphics::MakeColour(0, 4, 0);  // packed 0020h
  graphics::DrawText(100, 50, "BA", colour, background);
  const Points ink = [] {
    Points points = GlyphPixels(kGlyphB, 100, 50);
    points.merge(GlyphPixels(kGlyphA, 108, 50));
    return points;
  }();
  // The loops go one pixel beyond the 16 × 4 cells on every side, to show that the background
  // doesn't spill over: those pixels must still be 0.
  for (int y = 49; y <= 50 + kHeight; ++y) {
    for (int x = 99; x <= 116; ++x) {
      const bool inCell = x >= 100 && x < 116 && y >= 50 && y < 50 + kHeight;
      const uint32_t expected = !inCell ? 0u : ink.count({x, y}) != 0 ? 0x1Fu : 0x20u;
      EXPECT_EQ(VramPixel(x, y), expected) << x << "," << y;
    }
  }
}

// Only -1 means "no colour": another value with the top bit set is packed like any colour and
// drawn, unless its packed value still has the top bit set (32 bits keep the whole colour).
TEST(DrawText, OnlyMinusOneIsNoColour) {
  // Packing to 15, 16 or 24 bits drops the top bit of 8000001Fh and leaves 1Fh. At 32 bits the bit
  // survives, so nothing is drawn and the stored value isn't looked at.
  const struct {
    uint16_t bits;
    bool drawn;
    uint32_t stored;
  } kCases[] = {{15, true, 0x001F}, {16, true, 0x001F}, {24, true, 0x00001F}, {32, false, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bits);
    StartWithTestFont(c.bits);
    graphics::DrawText(0, 0, "A", 0x8000001F, graphics::kNoColour);
    EXPECT_EQ(Painted(), c.drawn ? GlyphPixels(kGlyphA, 0, 0) : Points{});
    if (c.drawn) {
      EXPECT_EQ(VramPixel(0, 0), c.stored);
    }
    // As the background: the clear bits of the cell take it.
    StartWithTestFont(c.bits);
    graphics::DrawText(0, 0, "A", graphics::kNoColour, 0x8000001F);
    // The cell has 32 pixels and the glyph sets 1 + 1 + 8 + 0 of them, which leaves 22 for the
    // background. (1, 0) is one, as the top row sets only column 0.
    Points paper = graphics_test::Rectangle(0, 0, 7, kHeight - 1);
    for (const auto& point : GlyphPixels(kGlyphA, 0, 0)) paper.erase(point);
    EXPECT_EQ(Painted(), c.drawn ? paper : Points{});
    if (c.drawn) {
      EXPECT_EQ(VramPixel(1, 0), c.stored);
    }
  }
}

TEST(DrawText, ClippedPixelByPixelAtBothEdges) {
  StartWithTestFont(16);
  // Starting at -4, the first glyph shows only its columns 4 to 7, on screen columns 0 to 3, and
  // the second starts at 4.
  graphics::DrawText(-4, 10, "AB", 0x1F, graphics::kNoColour);
  // Here 'B' shows its left half on columns 636 to 639. 'A' would start at 644, wholly off the
  // screen, so it adds nothing to the expected set.
  graphics::DrawText(636, 20, "BA", 0x1F, graphics::kNoColour);
  Points expected = GlyphPixels(kGlyphA, -4, 10);
  expected.merge(GlyphPixels(kGlyphB, 4, 10));
  expected.merge(GlyphPixels(kGlyphB, 636, 20));
  EXPECT_EQ(Painted(), expected);
}

TEST(DrawText, ACarriageReturnIsAGlyphOnTheSameLine) {
  StartWithTestFont(16);
  // Code 13 takes a cell like any character, so 'B' starts at column 16 and not back at 0.
  graphics::DrawText(0, 0, "A\rB", 0x1F, graphics::kNoColour);
  Points expected = GlyphPixels(kGlyphA, 0, 0);
  expected.merge(GlyphPixels(kGlyphCR, 8, 0));
  expected.merge(GlyphPixels(kGlyphB, 16, 0));
  EXPECT_EQ(Painted(), expected);
}

TEST(DrawText, NothingForAnEmptyTextOrWithoutAFont) {
  StartWithTestFont(16);
  // Text and background colour are both given, so any cell drawn by mistake would show as a solid
  // block.
  graphics::DrawText(0, 0, "", 0x1F, 0x1F);
  graphics::UseFont({});
  graphics::DrawText(0, 0, "AB", 0x1F, 0x1F);
  EXPECT_EQ(Painted(), Points{});
}

}  // namespace
