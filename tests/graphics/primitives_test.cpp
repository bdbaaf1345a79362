// Drawing primitives, checked as sets of painted pixels in video memory, plus the invariants
// that hold across bank layouts: the same picture at every window granularity and with
// 8-byte stores.
#include "graphics/primitives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/blit.h"
#include "graphics/display.h"
#include "graphics/text.h"
#include "graphics_test_support.h"

namespace {

using graphics_test::Painted;
using graphics_test::Points;
using graphics_test::Rectangle;
using graphics_test::StartMode;
using graphics_test::VramPixel;

// Has to be stored as something other than 0, because Painted() knows drawn pixels from blank ones
// only by their value.
constexpr uint32_t kInk = 0x1F;  // pure blue at 16 bits

// The row comes first and the two end columns follow, so (3, 10, 5) is row 3 given from right to
// left, both ends included.
TEST(DrawHLine, EitherOrderAndClipping) {
  StartMode(16);
  graphics::DrawHLine(3, 10, 5, kInk);
  EXPECT_EQ(Painted(), Rectangle(5, 3, 10, 3));

  StartMode(16);
  // These four spans lie wholly off the left, top, bottom and right edges in turn. The screen
  // stays blank, so the spans below can go on it without a new StartMode.
  graphics::DrawHLine(3, -20, -1, kInk);
  graphics::DrawHLine(-1, 0, 639, kInk);
  graphics::DrawHLine(480, 0, 639, kInk);
  graphics::DrawHLine(3, 640, 700, kInk);
  EXPECT_EQ(Painted(), Points{});

  // Spans running off either side stop at the clip edges, with nothing wrapped into a
  // neighbouring row.
  graphics::DrawHLine(7, 630, 1000, kInk);
  graphics::DrawHLine(9, -100, 4, kInk);
  Points expected = Rectangle(630, 7, 639, 7);
  expected.merge(Rectangle(0, 9, 4, 9));
  EXPECT_EQ(Painted(), expected);
}

TEST(FillBox, CornersInAnyOrder) {
  StartMode(16);
  graphics::FillBox(50, 60, 10, 20, kInk);
  EXPECT_EQ(Painted(), Rectangle(10, 20, 50, 60));
  StartMode(16);
  // Columns 630 to 700 are cut at 639 and rows -5 to 3 at 0, which leaves a block of 10 × 4 pixels
  // in the top right corner.
  graphics::FillBox(630, -5, 700, 3, kInk);
  EXPECT_EQ(Painted(), Rectangle(630, 0, 639, 3));
}

TEST(DrawBox, OutlinesAndDegenerateBoxes) {
  struct Case {
    int16_t x1, y1, x2, y2;
    Points expected;
  };
  // The top and bottom rows own the corners, so the sides need only rows 11 to 14: 11 + 11 + 4 + 4
  // = 30 pixels.
  Points outline = Rectangle(10, 10, 20, 10);
  outline.merge(Rectangle(10, 15, 20, 15));
  outline.merge(Rectangle(10, 11, 10, 14));
  outline.merge(Rectangle(20, 11, 20, 14));
  const Case kCases[] = {
      {20, 15, 10, 10, outline},
      {7, 3, 7, 9, Rectangle(7, 3, 7, 9)},  // x1 = x2: a vertical line
      {3, 7, 9, 7, Rectangle(3, 7, 9, 7)},  // y1 = y2: a horizontal line
      {5, 5, 5, 5, Rectangle(5, 5, 5, 5)},
  };
  for (const Case& c : kCases) {
    // Painted() looks at the whole page, so every case needs a blank machine or it would see the
    // boxes before it.
    StartMode(16);
    graphics::DrawBox(c.x1, c.y1, c.x2, c.y2, kInk);
    EXPECT_EQ(Painted(), c.expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST(DrawLine, BresenhamPointsAndPatterns) {
  struct Case {
    int16_t x1, y1, x2, y2;
    uint16_t pattern;
    Points expected;
  };
  // Pattern AAAAh has its odd bits set, bit 15 among them, so it draws pixels 0, 2, 4 and so on,
  // and pixel 16 begins again at bit 15. Pattern 0001h has only bit 0, which is pixel 15; pixel 16
  // is back at bit 15 and stays blank.
  Points everyOther, onlyFifteenth = {{15, 0}};
  for (int x = 0; x < 20; x += 2) everyOther.insert({x, 0});
  // From (0, 0) to (5, 2) the exact y at columns 1 to 5 is 0.4, 0.8, 1.2, 1.6 and 2, which rounds
  // to 0, 1, 1, 2 and 2. No value falls halfway, so the line drawn from its other end has the same
  // points.
  const Case kCases[] = {
      {0, 0, 5, 2, 0xFFFF, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {5, 2, 0, 0, 0xFFFF, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {0, 0, 2, 5, 0xFFFF, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      {0, 0, 3, 3, 0xFFFF, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {3, 3, 3, 3, 0xFFFF, {{3, 3}}},
      {0, 0, 19, 0, 0xAAAA, everyOther},
      {0, 0, 16, 0, 0x0001, onlyFifteenth},  // pixel i takes bit 15 - (i mod 16)
      {-3, 0, 2, 0, 0xFFFF, Rectangle(0, 0, 2, 0)},
      {645, 1, 636, 1, 0xFFFF, Rectangle(636, 1, 639, 1)},  // right to left, off the right edge
      {2, 480, 8, 480, 0xFFFF, {}},                         // below the screen
  };
  for (const Case& c : kCases) {
    StartMode(16);
    graphics::DrawLine(c.x1, c.y1, c.x2, c.y2, kInk, c.pattern);
    EXPECT_EQ(Painted(), c.expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

// The disc as spans of the given half-widths, row offset 0 first.
Points Disc(int cx, int cy, const std::vector<int>& halfWidths) {
  Points points;
  // The list includes row offset 0, so 31 half-widths describe a radius of 30.
  const int r = static_cast<int>(halfWidths.size()) - 1;
  for (int k = -r; k <= r; ++k) {
    const int w = halfWidths[std::abs(k)];
    // Rows k above and below the centre share one half-width. Rectangle drops pixels off the
    // screen, so the same list also describes a disc cut by an edge.
    points.merge(Rectangle(cx - w, cy + k, cx + w, cy + k));
  }
  return points;
}

TEST(FillCircle, RadiusOneAndNothingAtZeroOrBelow) {
  StartMode(16);
  graphics::FillCircle(10, 10, 0, kInk);
  graphics::FillCircle(10, 10, -4, kInk);
  EXPECT_EQ(Painted(), Points{});
  // Radius 1 has half-width 1 on all three rows, so the disc is a full 3 × 3 square. It can use
  // the same screen because the two calls above left it blank.
  graphics::FillCircle(10, 10, 1, kInk);
  EXPECT_EQ(Painted(), Rectangle(9, 9, 11, 11));
}

TEST(FillCircle, RadiusThirtyHalfWidths) {
  // Entry k is the half-width k rows from the centre: rows 0 to 5 reach 30 columns to each side,
  // and the last row, 30 away, reaches 5 and so has 11 pixels.
  const std::vector<int> kHalfWidths = {30, 30, 30, 30, 30, 30, 29, 29, 29, 29, 28,
                                        28, 28, 27, 27, 26, 26, 25, 25, 24, 23, 22,
                                        21, 20, 19, 18, 16, 14, 12, 9,  5};
  StartMode(16);
  graphics::FillCircle(100, 200, 30, kInk);
  EXPECT_EQ(Painted(), Disc(100, 200, kHalfWidths));
  // Cut by the top left corner: only the on-screen part, nothing wrapped.
  StartMode(16);
  graphics::FillCircle(5, 5, 30, kInk);
  EXPECT_EQ(Painted(), Disc(5, 5, kHalfWidths));
}

TEST(DrawCircle, TheEightMirrorImagesOfTheOctant) {
  // Radius 3: the octant is (0, 3), (1, 3), (2, 3), (3, 2).
  Points expected;
  const int kOctant[][2] = {{0, 3}, {1, 3}, {2, 3}, {3, 2}};
  for (const auto& [x, y] : kOctant) {
    for (const int sx : {-1, 1}) {
      for (const int sy : {-1, 1}) {
        // The set drops images that coincide. (0, 3) has only 4 different ones, (1, 3) has 8, (2,
        // 3) has 8, and (3, 2) repeats those of (2, 3), which makes the 20 asserted below.
        expected.insert({20 + sx * x, 20 + sy * y});
        expected.insert({20 + sx * y, 20 + sy * x});
      }
    }
  }
  ASSERT_EQ(expected.size(), 20u);
  StartMode(16);
  graphics::DrawCircle(20, 20, 3, kInk);
  EXPECT_EQ(Painted(), expected);
  StartMode(16);
  graphics::DrawCircle(20, 20, 0, kInk);
  EXPECT_EQ(Painted(), Points{});
}

// Every byte of the screen holds the packed colour, across every window edge.
TEST(ClearScreen, FillsEveryPixelInEveryDepth) {
  for (const graphics_test::Depth& depth : graphics_test::kDepths) {
    for (const uint16_t wide : {0, 1}) {
      SCOPED_TRACE(depth.bits);
      StartMode(depth.bits);
      // Has to follow StartMode, which puts the driver back at its initial state.
      graphics::SetMmx(wide);
      const uint32_t colour = graphics::MakeColour(0x12, 0x34, 0x56);
      const uint32_t pixel = graphics::RgbToPixel(0x12, 0x34, 0x56);
      graphics::ClearScreen(colour);
      const std::vector<uint8_t> screen = graphics_test::VramScreen();
      size_t wrong = 0;
      for (size_t i = 0; i < screen.size(); ++i) {
        // The low byte of a pixel is stored first. At 24 bits, offsets 0, 1 and 2 of each pixel
        // hold bits 0-7, 8-15 and 16-23. Mismatches are counted so that a bad fill gives one
        // failure, not one for each byte.
        wrong += screen[i] != static_cast<uint8_t>(pixel >> 8 * (i % depth.bytes));
      }
      EXPECT_EQ(wrong, 0u);
      EXPECT_EQ(VramPixel(639, 479), pixel);
    }
  }
}

TEST(SetClip, LimitsOrdersAndConfinesDrawing) {
  StartMode(16);
  // The corners come in reverse, so 100 and 50 end up as left and top. The 700 is cut to 640, the
  // width itself.
  graphics::SetClip(700, 500, 100, 50);  // y above the height becomes the height minus one
  // Fetched once and read again after the next SetClip, so it has to refer to the live state and
  // not to a copy.
  const graphics::DriverState& state = graphics::Driver();
  EXPECT_EQ(state.clipLeft, 100);
  EXPECT_EQ(state.clipTop, 50);
  EXPECT_EQ(state.clipRight, 640);
  EXPECT_EQ(state.clipBottom, 479);
  graphics::SetClip(-5, -9, 20, 10);  // negative values become 0
  EXPECT_EQ(state.clipLeft, 0);
  EXPECT_EQ(state.clipTop, 0);
  graphics::SetClip(100, 100, 200, 150);
  graphics::ClearScreen(kInk);
  graphics::DrawLine(0, 0, 639, 479, kInk, 0xFFFF);
  // The right and bottom clip edges are exclusive: 200 and 150 let drawing reach column 199 and
  // row 149.
  EXPECT_EQ(Painted(), Rectangle(100, 100, 199, 149));
  // An empty clip rectangle draws nothing.
  StartMode(16);
  // Left equals right, so no column remains although the rows run from 30 to 60.
  graphics::SetClip(30, 30, 30, 60);
  graphics::ClearScreen(kInk);
  EXPECT_EQ(Painted(), Points{});
}

// At 24 bits a row of 1920 bytes meets a 64 KB edge inside pixel 85 of row 34.
TEST(Spans, A24BitSpanAcrossAWindowEdgeMatchesOneInside) {
  StartMode(24);
  const uint32_t colour = 0x123456;
  // Row 34 starts at byte 34 × 1920 = 65280, 256 bytes before the edge. Pixel 85 starts 255 bytes
  // in, so its first byte lies before the edge and the other two after it. Row 10 gives the same
  // span well inside the first 64 KB.
  graphics::DrawHLine(34, 70, 100, colour);
  graphics::DrawHLine(10, 70, 100, colour);
  const std::vector<uint8_t> screen = graphics_test::VramScreen();
  const size_t bytes = 31 * 3;
  EXPECT_EQ(0, std::memcmp(&screen[34 * 1920 + 70 * 3], &screen[10 * 1920 + 70 * 3], bytes));
  EXPECT_EQ(VramPixel(85, 34), colour);
  EXPECT_EQ(Painted(), [] {
    Points points = Rectangle(70, 34, 100, 34);
    points.merge(Rectangle(70, 10, 100, 10));
    return points;
  }());
}

// A picture that touches every primitive, many of them across window edges.
void DrawScene() {
  // Static, so the glyph bytes are still there after the function returns with this font selected.
  static uint8_t glyphs[256 * 4];
  for (int i = 0; i < 256 * 4; ++i) glyphs[i] = static_cast<uint8_t>(i * 37);
  graphics::UseFont({glyphs, 8, 4});
  const uint32_t a = graphics::MakeColour(200, 100, 50), b = graphics::MakeColour(10, 250, 90);
  graphics::ClearScreen(graphics::MakeColour(1, 2, 3));
  graphics::FillBox(13, 20, 600, 400, a);
  graphics::DrawBox(5, 5, 634, 470, b);
  graphics::DrawLine(0, 479, 639, 0, b, 0xFFFF);
  graphics::DrawLine(3, 0, 200, 479, a, 0xF0F0);
  graphics::FillCircle(320, 240, 90, b);
  graphics::DrawCircle(320, 240, 120, a);
  // At 16 bits, with 1280 bytes a row, row 51 starts at byte 65280 and the 64 KB edge falls at
  // column 128, inside this span.
  graphics::DrawHLine(51, 600, 20, b);
  graphics::PutPixel(85, 34, a);
  graphics::DrawText(70, 30, "Banks \r and windows", a, b);
  std::vector<uint8_t> image(graphics::ImageBufferSize(40, 30));
  // The image starts with two words, low byte first, holding the last column and last row: 39 and
  // 29 for 40 × 30. Pixel data follows from byte 4.
  image[0] = 39, image[1] = 0, image[2] = 29, image[3] = 0;
  for (size_t i = 4; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 11);
  graphics::PutImage(60, 25, image.data());
  graphics::SetTransparentColour(graphics::PixelToColour(graphics::RgbToPixel(44, 44, 44)));
  graphics::PutImage(300, 100, image.data());
  // Takes 640 pixels from the 1200 of the image, so it stays inside the buffer. At 8 bits, with
  // 640 bytes a row, row 102 meets the 64 KB edge at column 256.
  graphics::PutSpan(102, 0, 639, image.data() + 4);
  graphics::SetTransparentColour(graphics::kNoColour);
}

TEST(Banks, EveryPrimitiveGivesTheSamePictureAtEveryGranularityAndStoreWidth) {
  for (const uint16_t bits : {8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    StartMode(bits, 64);
    DrawScene();
    // The picture at 64 KB granularity without 8-byte stores is the yardstick. Each later run
    // changes just one of the two settings.
    const std::vector<uint8_t> reference = graphics_test::VramScreen();
    for (const uint16_t granularity : {4, 1}) {
      StartMode(bits, granularity);
      DrawScene();
      EXPECT_TRUE(graphics_test::VramScreen() == reference) << granularity << " KB";
    }
    StartMode(bits, 64);
    graphics::SetMmx(1);
    DrawScene();
    EXPECT_TRUE(graphics_test::VramScreen() == reference) << "8-byte stores";
  }
}

}  // namespace
