// The video BIOS's character tables: code page 437 order, rows from the top, bit 7 leftmost.
#include "machine/rom_fonts.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

struct FontCase {
  const uint8_t* glyphs;
  uint8_t height;
};

std::vector<uint8_t> Glyph(const FontCase& font, int code) {
  const uint8_t* first = font.glyphs + code * font.height;
  return {first, first + font.height};
}

bool HasInk(const std::vector<uint8_t>& glyph) {
  for (uint8_t row : glyph) {
    if (row != 0) return true;
  }
  return false;
}

int FirstInkRow(const std::vector<uint8_t>& glyph) {
  for (int row = 0; row < static_cast<int>(glyph.size()); ++row) {
    if (glyph[row] != 0) return row;
  }
  return -1;
}

int LastInkRow(const std::vector<uint8_t>& glyph) {
  for (int row = static_cast<int>(glyph.size()) - 1; row >= 0; --row) {
    if (glyph[row] != 0) return row;
  }
  return -1;
}

int InkCount(const std::vector<uint8_t>& glyph) {
  int count = 0;
  for (uint8_t row : glyph) count += std::popcount(row);
  return count;
}

class RomFontTest : public testing::TestWithParam<FontCase> {};

// The null, the space and the non-breaking space show nothing; every other code has a picture
// of its own, so no code was left out or filled with another character's glyph.
TEST_P(RomFontTest, OnlyTheBlankCodesAreBlankAndNoTwoCodesLookAlike) {
  const FontCase& font = GetParam();
  std::set<std::string> seen;  // each glyph's rows as bytes
  for (int code = 0; code < 256; ++code) {
    std::vector<uint8_t> glyph = Glyph(font, code);
    if (code == 0 || code == 32 || code == 255) {
      EXPECT_FALSE(HasInk(glyph)) << "code " << code;
      continue;
    }
    EXPECT_TRUE(HasInk(glyph)) << "code " << code;
    EXPECT_TRUE(seen.emplace(glyph.begin(), glyph.end()).second) << "code " << code << " repeats an earlier glyph";
  }
}

// The block elements follow from their names: rows run from the top and bit 7 is the left edge.
TEST_P(RomFontTest, BlockElementsFillTheirPartOfTheCell) {
  const FontCase& font = GetParam();
  const int half = font.height / 2;
  for (int row = 0; row < font.height; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(Glyph(font, 219)[row], 0xFF);                       // full block
    EXPECT_EQ(Glyph(font, 220)[row], row >= half ? 0xFF : 0x00);  // lower half
    EXPECT_EQ(Glyph(font, 221)[row], 0xF0);                       // left half
    EXPECT_EQ(Glyph(font, 222)[row], 0x0F);                       // right half
    EXPECT_EQ(Glyph(font, 223)[row], row < half ? 0xFF : 0x00);   // upper half
  }
}

// Light, medium and dark shade: every row mixes ink and paper, and each is darker than the last.
TEST_P(RomFontTest, ShadesGetDarkerAndMixEveryRow) {
  const FontCase& font = GetParam();
  for (int code = 176; code <= 178; ++code) {
    for (uint8_t row : Glyph(font, code)) {
      EXPECT_NE(row, 0x00) << "code " << code;
      EXPECT_NE(row, 0xFF) << "code " << code;
    }
  }
  EXPECT_LT(InkCount(Glyph(font, 176)), InkCount(Glyph(font, 177)));
  EXPECT_LT(InkCount(Glyph(font, 177)), InkCount(Glyph(font, 178)));
}

// Single box-drawing lines reach the cell's edges, so neighbouring cells join up, and the cross
// is exactly the horizontal and the vertical line laid over each other.
TEST_P(RomFontTest, BoxLinesReachTheEdgesAndCross) {
  const FontCase& font = GetParam();
  const std::vector<uint8_t> horizontal = Glyph(font, 196);
  const std::vector<uint8_t> vertical = Glyph(font, 179);
  const std::vector<uint8_t> cross = Glyph(font, 197);
  for (int row = 0; row < font.height; ++row) {
    EXPECT_TRUE(horizontal[row] == 0x00 || horizontal[row] == 0xFF) << "row " << row;
    EXPECT_EQ(vertical[row], vertical[0]) << "row " << row;
    EXPECT_EQ(cross[row], horizontal[row] | vertical[row]) << "row " << row;
  }
  EXPECT_TRUE(HasInk(horizontal));
  EXPECT_NE(vertical[0], 0);
}

// Letters stand where text expects them: capitals and digits start above the small letters,
// the tail of 'p' and 'g' hangs below the baseline that 'A' and '0' sit on, and the top row
// stays free as line spacing in the taller fonts.
TEST_P(RomFontTest, LettersSitOnOneBaselineWithDescendersBelow) {
  const FontCase& font = GetParam();
  const int baseline = LastInkRow(Glyph(font, 'A'));
  EXPECT_EQ(LastInkRow(Glyph(font, '0')), baseline);
  EXPECT_EQ(LastInkRow(Glyph(font, 'a')), baseline);
  EXPECT_EQ(LastInkRow(Glyph(font, 'x')), baseline);
  EXPECT_GT(LastInkRow(Glyph(font, 'p')), baseline);
  EXPECT_GT(LastInkRow(Glyph(font, 'g')), baseline);
  EXPECT_LT(FirstInkRow(Glyph(font, 'A')), FirstInkRow(Glyph(font, 'a')));
  EXPECT_LT(FirstInkRow(Glyph(font, '0')), FirstInkRow(Glyph(font, 'x')));
  if (font.height > 8) {
    EXPECT_GT(FirstInkRow(Glyph(font, 'A')), 0);
  }
  // 'A' is wider at its foot than at its apex.
  const std::vector<uint8_t> a = Glyph(font, 'A');
  EXPECT_LT(std::popcount(a[FirstInkRow(a)]), std::popcount(a[baseline]));
}

INSTANTIATE_TEST_SUITE_P(AllHeights, RomFontTest,
                         testing::Values(FontCase{machine::kRomFont8x8, 8},
                                         FontCase{machine::kRomFont8x14, 14},
                                         FontCase{machine::kRomFont8x16, 16}),
                         [](const testing::TestParamInfo<FontCase>& info) {
                           return "Height" + std::to_string(info.param.height);
                         });

}  // namespace
