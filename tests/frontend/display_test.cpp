// Rendering what the display shows. Expected colours follow the widening rule: a channel of
// n bits is repeated to fill 8 (5 bits: v << 3 | v >> 2; 6 bits: v << 2 | v >> 4).
#include "frontend/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace frontend {
namespace {

using Rgb = std::array<uint8_t, 3>;

Rgb PixelAt(const Picture& picture, int x, int y) {
  const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
  return {p[0], p[1], p[2]};
}

TEST(WidenChannel, RepeatsTheBitsOverTheWholeRange) {
  for (uint32_t v = 0; v < 32; ++v) EXPECT_EQ(WidenChannel(v, 5), (v << 3 | v >> 2)) << v;
  for (uint32_t v = 0; v < 64; ++v) EXPECT_EQ(WidenChannel(v, 6), (v << 2 | v >> 4)) << v;
  for (uint32_t v = 0; v < 256; ++v) EXPECT_EQ(WidenChannel(v, 8), v);
  EXPECT_EQ(WidenChannel(1, 1), 0xFF);
  EXPECT_EQ(WidenChannel(0b101, 3), 0b10110110);
}

// A graphics display over a small hand-filled VRAM.
struct FakeCard {
  std::vector<uint8_t> vram;
  std::array<uint8_t, 768> dac{};
  machine::Display display;

  FakeCard(int width, int height, int bits, int r, int g, int b, int bytesPerLine)
      : vram(static_cast<size_t>(bytesPerLine) * height) {
    display.graphics = true;
    display.width = static_cast<uint16_t>(width);
    display.height = static_cast<uint16_t>(height);
    display.bytesPerLine = static_cast<uint16_t>(bytesPerLine);
    display.bitsPerPixel = static_cast<uint8_t>(bits);
    display.redSize = static_cast<uint8_t>(r);
    display.greenSize = static_cast<uint8_t>(g);
    display.blueSize = static_cast<uint8_t>(b);
    display.vram = vram.data();
    display.vramBytes = static_cast<uint32_t>(vram.size());
    display.dac = &dac;
  }
  void Put(size_t offset, std::initializer_list<uint8_t> bytes) {
    for (uint8_t byte : bytes) vram[offset++] = byte;
  }
};

struct FormatCase {
  const char* what;
  int bits, r, g, b;
  std::vector<uint8_t> pixel;  // as stored, little-endian
  Rgb expected;
};

TEST(RenderDisplay, ReadsEveryDirectColourFormat) {
  const FormatCase cases[] = {
      {"16-bit red", 16, 5, 6, 5, {0x00, 0xF8}, {0xFF, 0x00, 0x00}},
      {"16-bit green", 16, 5, 6, 5, {0xE0, 0x07}, {0x00, 0xFF, 0x00}},
      {"16-bit blue", 16, 5, 6, 5, {0x1F, 0x00}, {0x00, 0x00, 0xFF}},
      // 8410h: red 10000b, green 100000b, blue 10000b.
      {"16-bit middle grey", 16, 5, 6, 5, {0x10, 0x84}, {0x84, 0x82, 0x84}},
      // 982Eh: red 10011b, green 000001b, blue 01110b.
      {"16-bit mixed", 16, 5, 6, 5, {0x2E, 0x98}, {0x9C, 0x04, 0x73}},
      {"15-bit red", 15, 5, 5, 5, {0x00, 0x7C}, {0xFF, 0x00, 0x00}},
      // 0421h: every channel 1; the top bit is not part of the colour.
      {"15-bit ones", 15, 5, 5, 5, {0x21, 0x84}, {0x08, 0x08, 0x08}},
      {"24-bit", 24, 8, 8, 8, {0x12, 0x34, 0x56}, {0x56, 0x34, 0x12}},
      {"32-bit", 32, 8, 8, 8, {0x9A, 0xBC, 0xDE, 0xFF}, {0xDE, 0xBC, 0x9A}},
      // A mode list may give a channel no bits: it shows none of that colour.
      {"16-bit without red", 16, 0, 6, 5, {0xFF, 0xFF}, {0x00, 0xFF, 0xFF}},
  };
  for (const FormatCase& c : cases) {
    int bytes = static_cast<int>(c.pixel.size());
    FakeCard card(2, 1, c.bits, c.r, c.g, c.b, 2 * bytes);
    for (int i = 0; i < bytes; ++i)
      card.vram[static_cast<size_t>(bytes + i)] = c.pixel[static_cast<size_t>(i)];
    Picture picture;
    RenderDisplay(card.display, picture);
    ASSERT_EQ(picture.width, 2) << c.what;
    ASSERT_EQ(picture.height, 1) << c.what;
    EXPECT_EQ(PixelAt(picture, 0, 0), (Rgb{0, 0, 0})) << c.what;
    EXPECT_EQ(PixelAt(picture, 1, 0), c.expected) << c.what;
  }
}

// Every 16- and 15-bit pixel value, against the widening rule worked out per channel.
TEST(RenderDisplay, ShowsEverySixteenAndFifteenBitValue) {
  const auto five = [](uint32_t v) { return static_cast<uint8_t>(v << 3 | v >> 2); };
  const auto six = [](uint32_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); };
  for (int bits : {16, 15}) {
    const int greenBits = bits == 16 ? 6 : 5;
    FakeCard card(256, 256, bits, 5, greenBits, 5, 512);
    for (uint32_t value = 0; value < 65536; ++value)
      card.Put(value * 2, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
    Picture picture;
    RenderDisplay(card.display, picture);
    for (uint32_t value = 0; value < 65536; ++value) {
      const uint32_t blue = value & 31, green = value >> 5 & ((1u << greenBits) - 1),
                     red = value >> (5 + greenBits) & 31;
      const Rgb expected = {five(red), greenBits == 6 ? six(green) : five(green), five(blue)};
      ASSERT_EQ(PixelAt(picture, value % 256, value / 256), expected) << bits << " " << value;
    }
  }
}

TEST(RenderDisplay, ShowsEightBitModesThroughTheDac) {
  FakeCard card(3, 1, 8, 0, 0, 0, 3);
  card.Put(0, {5, 200, 0});
  card.dac[5 * 3 + 0] = 63;
  card.dac[5 * 3 + 1] = 21;
  card.dac[5 * 3 + 2] = 0;
  card.dac[200 * 3 + 0] = 1;
  card.dac[200 * 3 + 1] = 32;
  card.dac[200 * 3 + 2] = 42;
  Picture picture;
  RenderDisplay(card.display, picture);
  EXPECT_EQ(PixelAt(picture, 0, 0), (Rgb{0xFF, 0x55, 0x00}));
  EXPECT_EQ(PixelAt(picture, 1, 0), (Rgb{0x04, 0x82, 0xAA}));
  EXPECT_EQ(PixelAt(picture, 2, 0), (Rgb{0x00, 0x00, 0x00}));
}

// The shown page begins at the display start, rows bytesPerLine apart (padding unseen).
TEST(RenderDisplay, ShowsThePageFromTheDisplayStart) {
  FakeCard card(2, 2, 8, 0, 0, 0, 4);
  card.vram.resize(16);
  card.display.vram = card.vram.data();
  card.display.vramBytes = 16;
  card.dac[1 * 3] = 63;
  card.dac[2 * 3 + 1] = 63;
  card.Put(4, {1, 2, 1, 1});  // line 1 (padding 1, 1)
  card.Put(8, {2, 1});        // line 2
  card.display.startOffset = 4;
  Picture picture;
  RenderDisplay(card.display, picture);
  EXPECT_EQ(PixelAt(picture, 0, 0), (Rgb{0xFF, 0, 0}));
  EXPECT_EQ(PixelAt(picture, 1, 0), (Rgb{0, 0xFF, 0}));
  EXPECT_EQ(PixelAt(picture, 0, 1), (Rgb{0, 0xFF, 0}));
  EXPECT_EQ(PixelAt(picture, 1, 1), (Rgb{0xFF, 0, 0}));
}

TEST(RenderDisplay, ShowsBlackPastTheEndOfVram) {
  FakeCard card(2, 2, 16, 5, 6, 5, 4);
  card.Put(4, {0xFF, 0xFF, 0xFF, 0xFF});
  card.display.startOffset = 4;  // line 2 of the page would lie past the end
  Picture picture;
  RenderDisplay(card.display, picture);
  EXPECT_EQ(PixelAt(picture, 1, 0), (Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(PixelAt(picture, 0, 1), (Rgb{0, 0, 0}));
  EXPECT_EQ(PixelAt(picture, 1, 1), (Rgb{0, 0, 0}));
}

TEST(RenderDisplay, ShowsPlanarModesBlack) {
  FakeCard card(4, 2, 4, 0, 0, 0, 1);
  std::fill(card.vram.begin(), card.vram.end(), 0xFF);
  card.display.planar = true;
  Picture picture;
  RenderDisplay(card.display, picture);
  EXPECT_EQ(picture.width, 4);
  EXPECT_EQ(std::vector<uint8_t>(picture.rgb.begin(), picture.rgb.end()),
            std::vector<uint8_t>(4 * 2 * 3, 0));
}

// The text screen: 8 × 16 glyphs of the ROM font on a 640 × 400 canvas in the text colours.
class TextRendering : public ::testing::Test {
 protected:
  void SetUp() override {
    display.text = &text;
    font = machine::RomFont(0x06);
    ASSERT_EQ(font.height, 16);
  }
  bool GlyphBit(uint8_t character, int line, int column) const {
    return font.glyphs[character * 16 + line] & (0x80 >> column);
  }
  machine::TextScreen text;
  machine::Display display;
  machine::FontTable font;
};

TEST_F(TextRendering, DrawsGlyphsInTheAttributeColours) {
  text.cells.fill(0x0720);
  text.cells[0] = 0x1E00 | 'A';                // yellow on blue
  text.cells[80 * 24 + 79] = 0xC7 << 8 | 'W';  // light grey on bright red: blinking is off
  text.cursorColumn = 5;
  text.cursorRow = 2;
  Picture picture;
  RenderDisplay(display, picture);
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 400);
  const Rgb yellow{0xFF, 0xFF, 0x55}, blue{0x00, 0x00, 0xAA};
  const Rgb grey{0xAA, 0xAA, 0xAA}, red{0xFF, 0x55, 0x55}, black{0, 0, 0};
  for (int line = 0; line < 16; ++line) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(PixelAt(picture, x, line), GlyphBit('A', line, x) ? yellow : blue);
      EXPECT_EQ(PixelAt(picture, 632 + x, 384 + line), GlyphBit('W', line, x) ? grey : red);
    }
  }
  // The cursor: scan lines 13 and 14 of its cell in the cell's foreground colour.
  EXPECT_EQ(PixelAt(picture, 5 * 8, 2 * 16 + 12), black);
  EXPECT_EQ(PixelAt(picture, 5 * 8, 2 * 16 + 13), grey);
  EXPECT_EQ(PixelAt(picture, 5 * 8 + 7, 2 * 16 + 14), grey);
  EXPECT_EQ(PixelAt(picture, 5 * 8, 2 * 16 + 15), black);
  text.cursorShown = false;  // hidden: the cell alone
  RenderDisplay(display, picture);
  EXPECT_EQ(PixelAt(picture, 5 * 8, 2 * 16 + 13), black);
}

TEST_F(TextRendering, WidensGlyphsOfFortyColumnScreens) {
  text.columns = 40;
  text.cells.fill(0x0700);
  text.cells[1] = 0x0F00 | 'M';  // column 1 of row 0
  text.cursorRow = 24;
  text.cursorColumn = 39;
  Picture picture;
  RenderDisplay(display, picture);
  ASSERT_EQ(picture.width, 640);
  const Rgb white{0xFF, 0xFF, 0xFF}, black{0, 0, 0};
  for (int line = 0; line < 16; ++line) {
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(PixelAt(picture, 16 + x, line), GlyphBit('M', line, x / 2) ? white : black);
    }
  }
  EXPECT_EQ(PixelAt(picture, 639, 399 - 2), (Rgb{0xAA, 0xAA, 0xAA}));  // cursor, line 14
}

// An underlined cell has its bottom scan line, which no glyph uses, in its foreground colour.
TEST_F(TextRendering, UnderlinesOnTheBottomLine) {
  text.cells.fill(0x0720);
  text.cells[1] = 0x1E00 | 'g';  // yellow on blue
  text.underlined[1] = true;
  text.cursorRow = 24;
  Picture picture;
  RenderDisplay(display, picture);
  const Rgb yellow{0xFF, 0xFF, 0x55}, blue{0x00, 0x00, 0xAA}, black{0, 0, 0};
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(PixelAt(picture, 8 + x, 15), yellow) << x;
    EXPECT_EQ(PixelAt(picture, x, 15), black) << x;  // the cell before is not underlined
    for (int line = 0; line < 15; ++line) {
      EXPECT_EQ(PixelAt(picture, 8 + x, line), GlyphBit('g', line, x) ? yellow : blue);
    }
  }
}

// Looked back by n rows, the scrollback's newest n rows come first and the screen's rows
// follow, the cursor's cell with its row; the cursor moved out of view is not drawn.
TEST_F(TextRendering, ShowsTheScrollbackAboveTheScreen) {
  text.cells.fill(0x0720);
  for (int row = 0; row < 25; ++row)
    text.cells[row * 80] = static_cast<uint16_t>(0x0700 | ('a' + row));
  for (char c : {'X', 'Y', 'Z'}) {
    machine::TextRow kept;
    kept.cells.fill(0x0720);
    kept.cells[0] = static_cast<uint16_t>(0x0700 | c);
    kept.underlined[0] = c == 'Z';
    text.scrollback.push_back(kept);
  }
  text.cursorColumn = 3;
  text.cursorRow = 1;
  const Rgb grey{0xAA, 0xAA, 0xAA}, black{0, 0, 0};
  auto characterAt = [this, grey](const Picture& picture, int row) {
    for (int code = 32; code < 127; ++code) {
      bool all = true;
      for (int line = 0; line < 15 && all; ++line) {
        for (int x = 0; x < 8 && all; ++x) {
          all = (PixelAt(picture, x, row * 16 + line) == grey) == GlyphBit(code, line, x);
        }
      }
      if (all) return static_cast<char>(code);
    }
    return '?';
  };
  const struct {
    uint16_t viewBack;
    const char* firstColumn;  // rows 0 to 3
    int cursorRow;
  } cases[] = {{0, "abcd", 1}, {2, "YZab", 3}, {3, "XYZa", 4}, {9, "XYZa", 4}};
  for (const auto& c : cases) {
    text.viewBack = c.viewBack;
    Picture picture;
    RenderDisplay(display, picture);
    for (int row = 0; row < 4; ++row) {
      EXPECT_EQ(characterAt(picture, row), c.firstColumn[row]) << c.viewBack << " " << row;
      const bool underlined = c.firstColumn[row] == 'Z';
      EXPECT_EQ(PixelAt(picture, 0, row * 16 + 15), underlined ? grey : black) << c.viewBack;
    }
    EXPECT_EQ(PixelAt(picture, 3 * 8, c.cursorRow * 16 + 13), grey) << c.viewBack;
    EXPECT_EQ(characterAt(picture, 24), "yxwv"[std::min<int>(c.viewBack, 3)]) << c.viewBack;
  }
  text.viewBack = 25;
  text.cursorRow = 24;
  for (int i = 0; i < 22; ++i) text.scrollback.push_back(text.scrollback.front());
  Picture picture;
  RenderDisplay(display, picture);
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(PixelAt(picture, 3 * 8, row * 16 + 13), black) << row;  // no cursor anywhere
  }
}

// The 400-line text screen stretched to the lines it takes in a window at scale 2 (960) and 3
// (1440): line y shows row y * 400 / lines, so each row takes 2.4 or 3.6 lines on average,
// 2 or 3 (3 or 4) each, evenly: 3 2 3 2 2 and 4 4 3 4 3 for every five rows (by hand from
// floor(y / 2.4) and floor(y / 3.6)), and each text row of 16 lines 38 or 39 (57 or 58) lines.
TEST(StretchRows, SpreadsTheTextScreensRowsEvenlyOverTheWindowsLines) {
  Picture tall;
  tall.width = 1;
  tall.height = 400;
  for (int y = 0; y < 400; ++y) {
    tall.rgb.insert(tall.rgb.end(), {static_cast<uint8_t>(y & 0xFF), static_cast<uint8_t>(y >> 8), 0});
  }
  const struct {
    uint16_t lines;
    std::vector<int> firstFive;
    int fewest, most, fewestPerTextRow, mostPerTextRow;
  } cases[] = {{960, {3, 2, 3, 2, 2}, 2, 3, 38, 39}, {1440, {4, 4, 3, 4, 3}, 3, 4, 57, 58}};
  for (const auto& c : cases) {
    Picture shown;
    StretchRows(tall, c.lines, shown);
    ASSERT_EQ(shown.height, c.lines);
    std::vector<int> linesOfRow(400, 0);
    for (int y = 0; y < c.lines; ++y) ++linesOfRow[PixelAt(shown, 0, y)[0] | PixelAt(shown, 0, y)[1] << 8];
    EXPECT_EQ(std::vector<int>(linesOfRow.begin(), linesOfRow.begin() + 5), c.firstFive);
    for (int row = 0; row < 400; ++row) {
      EXPECT_GE(linesOfRow[row], c.fewest) << row;
      EXPECT_LE(linesOfRow[row], c.most) << row;
    }
    for (int textRow = 0; textRow < 25; ++textRow) {
      int lines = 0;
      for (int row = textRow * 16; row < textRow * 16 + 16; ++row) lines += linesOfRow[row];
      EXPECT_GE(lines, c.fewestPerTextRow) << textRow;
      EXPECT_LE(lines, c.mostPerTextRow) << textRow;
    }
  }
}

// 400 rows shown at 480: row y shows row y * 5 / 6, so of each six rows the first repeats
// (0 0 1 2 3 4, 5 5 6 7 8 9, ...); the last row is shown once.
TEST(StretchRows, RepeatsEveryFifthRowFrom400To480) {
  Picture tall;
  tall.width = 2;
  tall.height = 400;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 2; ++x) {
      tall.rgb.insert(tall.rgb.end(), {static_cast<uint8_t>(y & 0xFF), static_cast<uint8_t>(y >> 8),
                                       static_cast<uint8_t>(x)});
    }
  }
  Picture shown;
  StretchRows(tall, 480, shown);
  ASSERT_EQ(shown.width, 2);
  ASSERT_EQ(shown.height, 480);
  ASSERT_EQ(shown.rgb.size(), 2u * 480 * 3);
  auto row = [&shown](int y) { return PixelAt(shown, 1, y)[0] | PixelAt(shown, 1, y)[1] << 8; };
  const int expected[] = {0, 0, 1, 2, 3, 4, 5, 5, 6, 7, 8, 9};
  for (int y = 0; y < 12; ++y) EXPECT_EQ(row(y), expected[y]) << y;
  EXPECT_EQ(row(479), 399);
  EXPECT_EQ(row(478), 398);
  EXPECT_EQ(PixelAt(shown, 0, 479), (Rgb{399 & 0xFF, 1, 0}));
}

}  // namespace
}  // namespace frontend
