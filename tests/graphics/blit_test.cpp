// Blits between image buffers and the screen, the row converters, and the buffer helpers.
// Buffers are sized exactly, so any read or write past them shows under the sanitizers.
#include "graphics/blit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "graphics/display.h"
#include "graphics/primitives.h"
#include "graphics_test_support.h"

namespace {

using graphics_test::Painted;
using graphics_test::Points;
using graphics_test::StartMode;
using graphics_test::VramPixel;

using Bytes = std::vector<uint8_t>;

// Four bytes are a case of their own because shifting a 32-bit 1 by 32 is undefined; 2 bytes give
// (1 << 16) - 1 = FFFFh.
uint32_t Mask(uint16_t bytes) { return bytes == 4 ? 0xFFFFFFFF : (1u << 8 * bytes) - 1; }

// A recognisable, non-zero pixel value for (i, j), cut to the depth's bytes.
uint32_t PatternPixel(int i, int j, uint16_t bytes) {
  // From the low byte up: column + 1, row + 1, column + row + 1, 40h. (9, 9) gives 40130A0Ah,
  // which is 0A0Ah in 2 bytes. At 1 byte just column + 1 is left, so there the rows of an image
  // look alike.
  const uint32_t value = static_cast<uint32_t>(i + 1) | static_cast<uint32_t>(j + 1) << 8 |
                         static_cast<uint32_t>(i + j + 1) << 16 | 0x40u << 24;
  return value & Mask(bytes);
}

// Stores the low byte first, the order the pixels have in video memory and in image buffers.
// Exactly the given number of bytes is written, so neighbouring pixels and guard bytes survive.
void PutValue(uint8_t* at, uint32_t value, uint16_t bytes) {
  for (int k = 0; k < bytes; ++k) at[k] = static_cast<uint8_t>(value >> 8 * k);
}

// The inverse of PutValue. It also reads image headers: 2 bytes for one size field, 4 for both at
// once.
uint32_t GetValue(const uint8_t* at, uint16_t bytes) {
  uint32_t value = 0;
  for (int k = 0; k < bytes; ++k) value |= uint32_t{at[k]} << 8 * k;
  return value;
}

// Builds the image format the blits take: two little-endian 16-bit fields holding width - 1 and
// height - 1, then the rows top down without padding. A 16 × 16 image at 2 bytes starts 0F 00 0F
// 00 and is 4 + 512 = 516 bytes long. Width and height must be at least 1.
Bytes MakeImage(int width, int height, uint16_t bytes) {
  Bytes image(4 + static_cast<size_t>(width) * height * bytes);
  image[0] = static_cast<uint8_t>(width - 1), image[1] = static_cast<uint8_t>((width - 1) >> 8);
  image[2] = static_cast<uint8_t>(height - 1), image[3] = static_cast<uint8_t>((height - 1) >> 8);
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i)
      PutValue(&image[4 + (static_cast<size_t>(j) * width + i) * bytes], PatternPixel(i, j, bytes),
               bytes);
  return image;
}

// Writes the pattern onto the screen pixel by pixel (16 and 24 bits, where packing is exact).
void PaintPattern(int x1, int y1, int x2, int y2) {
  // The pattern is a stored pixel value while PutPixel takes a colour, hence the conversion. The
  // depth comes from the driver state, so the mode must be set first.
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      graphics::PutPixel(
          x, y, graphics::PixelToColour(PatternPixel(x, y, graphics::Driver().bytesPerPixel)));
}

// Five columns and rows hang off the screen, so image pixel (5, 5) lands at (0, 0) and 16 - 5 = 11
// columns and rows stay visible, 0 to 10.
TEST(PutImage, ClippedAtTheTopLeftInEveryDepth) {
  for (const graphics_test::Depth& depth : graphics_test::kDepths) {
    SCOPED_TRACE(depth.bits);
    StartMode(depth.bits);
    const Bytes image = MakeImage(16, 16, depth.bytes);
    graphics::PutImage(-5, -5, image.data());
    // Running to 13 also covers three columns and rows past the image's visible edge, which must
    // still be 0.
    for (int y = 0; y < 14; ++y) {
      for (int x = 0; x < 14; ++x) {
        const uint32_t expected = x <= 10 && y <= 10 ? PatternPixel(x + 5, y + 5, depth.bytes) : 0;
        ASSERT_EQ(VramPixel(x, y), expected) << x << "," << y;
      }
    }
    EXPECT_EQ(Painted(), graphics_test::Rectangle(0, 0, 10, 10));
  }
}

TEST(PutImage, ClippedAtTheBottomRightAndWhollyOutside) {
  StartMode(16);
  const Bytes image = MakeImage(16, 16, 2);
  // Of the 16 columns and rows, 10 fit before the edges at 640 and 480, so the screen's last pixel
  // shows image pixel (9, 9).
  graphics::PutImage(630, 470, image.data());
  // These four just miss the screen: at x = -16 the image ends in column -1, and at x = 640 it
  // starts one past the last column. The same holds for y, and none may add to the painted points.
  graphics::PutImage(-16, 0, image.data());
  graphics::PutImage(0, -16, image.data());
  graphics::PutImage(640, 0, image.data());
  graphics::PutImage(0, 480, image.data());
  EXPECT_EQ(Painted(), graphics_test::Rectangle(630, 470, 639, 479));
  EXPECT_EQ(VramPixel(639, 479), PatternPixel(9, 9, 2));
}

TEST(PutImage, TheTransparentColourLeavesTheScreenInEveryDepth) {
  for (const graphics_test::Depth& depth : graphics_test::kDepths) {
    SCOPED_TRACE(depth.bits);
    StartMode(depth.bits);
    const uint32_t key = graphics::RgbToPixel(10, 20, 30),
                   other = graphics::RgbToPixel(200, 100, 50);
    // A background that is neither 0 nor one of the image's values tells a skipped pixel from one
    // written as 0.
    const uint32_t under = graphics::RgbToPixel(80, 80, 80);
    Bytes image = MakeImage(4, 1, depth.bytes);
    // The four pixels become key, other, key and the untouched pattern, so skipped and drawn
    // pixels alternate within one row.
    PutValue(&image[4], key, depth.bytes);
    PutValue(&image[4 + depth.bytes], other, depth.bytes);
    PutValue(&image[4 + 2 * depth.bytes], key, depth.bytes);
    graphics::ClearScreen(graphics::PixelToColour(under));
    // The transparent colour is given as a colour, not as a stored pixel value, so the key is
    // converted back from its packed form.
    graphics::SetTransparentColour(graphics::PixelToColour(key));
    graphics::PutImage(10, 10, image.data());
    EXPECT_EQ(VramPixel(10, 10), under);
    EXPECT_EQ(VramPixel(11, 10), other);
    EXPECT_EQ(VramPixel(12, 10), under);
    EXPECT_EQ(VramPixel(13, 10), PatternPixel(3, 0, depth.bytes));
    // With kNoColour set nothing is transparent, and the same image now overwrites the background
    // with the key pixels too.
    graphics::SetTransparentColour(graphics::kNoColour);
    graphics::PutImage(10, 10, image.data());
    EXPECT_EQ(VramPixel(10, 10), key);
    EXPECT_EQ(VramPixel(12, 10), key);
  }
}

// The low byte of 11Eh equals the pixel 1Eh. The pixel is drawn all the same, so the key is
// compared whole and not cut to 8 bits first.
TEST(PutImage, InAn8BitModeOnlyAValueBelow100hMatches) {
  StartMode(8);
  Bytes image = MakeImage(1, 1, 1);
  image[4] = 0x1E;
  graphics::SetTransparentColour(0x11E);
  graphics::PutImage(0, 0, image.data());
  EXPECT_EQ(VramPixel(0, 0), 0x1Eu);
}

// PutImage compares a 4-byte pixel whole, PutSpan only its low 24 bits.
TEST(PutImage, FourBytePixelsAgainstTheTransparentColour) {
  StartMode(32);
  Bytes image = MakeImage(2, 1, 4);
  PutValue(&image[4], 0xAA0000FF, 4);
  PutValue(&image[8], 0x000000FF, 4);
  // The key equals the low 24 bits of both pixels, which differ in the top byte alone: PutImage
  // draws the first and skips the second.
  graphics::SetTransparentColour(0xFF);
  graphics::PutImage(0, 0, image.data());
  EXPECT_EQ(VramPixel(0, 0), 0xAA0000FFu);
  EXPECT_EQ(VramPixel(1, 0), 0u);
  // PutSpan takes the row first, then the two x ends, then bare pixels without a header, hence the
  // + 4. Both pixels count as transparent here, so row 1 stays 0.
  graphics::PutSpan(1, 0, 1, image.data() + 4);
  EXPECT_EQ(VramPixel(0, 1), 0u);
  EXPECT_EQ(VramPixel(1, 1), 0u);
}

// Rows cross a 64 KB edge at (128, 51) at 16 bits and inside pixel (85, 34) at 24 bits.
TEST(Blits, GetAndPutAcrossAWindowEdgeRestoreTheScreen) {
  // The two depths meet the edge differently. At 16 bits (51 × 640 + 128) × 2 = 65536 falls
  // between two pixels; at 24 bits (34 × 640 + 85) × 3 = 65535 leaves one byte of the pixel before
  // the edge and two after it.
  for (const uint16_t bits : {16, 24}) {
    // No pixel has the colour 123h: at 16 bits its blue, 23h, exceeds the 5-bit maximum of 31, and
    // at 24 bits the pattern's third byte is at least 60 + 20 + 1 = 81, not 0.
    for (const uint32_t key : {graphics::kNoColour, 0x123u}) {
      SCOPED_TRACE(bits);
      StartMode(bits);
      PaintPattern(60, 20, 170, 60);
      const Bytes before = graphics_test::VramScreen();
      // The box includes both ends: 170 - 60 + 1 = 111 columns and 60 - 20 + 1 = 41 rows.
      Bytes saved(graphics::ImageBufferSize(111, 41));
      // The corners are passed bottom right first; GetImage has to put them in order, since the
      // image is drawn back from the top left.
      graphics::GetImage(170, 60, 60, 20, saved.data());
      // Without wiping the box, a PutImage that drew nothing would pass as well.
      graphics::FillBox(60, 20, 170, 60, 0);
      graphics::SetTransparentColour(key);  // a key no pixel has: the pixel-by-pixel path
      graphics::PutImage(60, 20, saved.data());
      EXPECT_TRUE(graphics_test::VramScreen() == before);
    }
  }
}

// A key that one pixel has, on the row that crosses the 64 KB edge (the pixel at the edge or
// the one before it) or on a row inside a window: only that pixel keeps the box's 0.
TEST(Blits, AKeyedPutAcrossAWindowEdgeSkipsOnlyTheKeyPixel) {
  struct Case {
    uint16_t bits;
    int x, y;
  };
  // At 16 bits, (128, 51) is the first pixel after the edge and (127, 51) the last before it. At
  // 24 bits, (85, 34) is split by the edge and (84, 34) ends just before it. Row 40 lies whole
  // inside one 64 KB block at both depths.
  constexpr Case kCases[] = {{16, 128, 51}, {16, 127, 51}, {16, 100, 40},
                             {24, 85, 34},  {24, 84, 34},  {24, 100, 40}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits at " << c.x << ", " << c.y);
    StartMode(c.bits);
    PaintPattern(60, 20, 170, 60);
    const uint16_t bytes = graphics::Driver().bytesPerPixel;
    Bytes expected = graphics_test::VramScreen();
    // The expected screen is the painted one with the key pixel's bytes cleared. Rows are 640
    // pixels without padding, so (128, 51) at 16 bits clears bytes 65536 and 65537.
    std::fill_n(expected.begin() + (c.y * 640 + c.x) * bytes, bytes, 0);
    Bytes saved(graphics::ImageBufferSize(111, 41));
    graphics::GetImage(60, 20, 170, 60, saved.data());
    graphics::FillBox(60, 20, 170, 60, 0);
    // Inside the box column + 1 is at most 171 and row + 1 at most 61, so each fits its own byte
    // and no two pixels share a value: the key matches exactly one.
    graphics::SetTransparentColour(graphics::PixelToColour(PatternPixel(c.x, c.y, bytes)));
    graphics::PutImage(60, 20, saved.data());
    EXPECT_TRUE(graphics_test::VramScreen() == expected);
  }
}

TEST(GetImage, OverTheRightAndBottomEdges) {
  for (const uint16_t bits : {16, 24}) {
    SCOPED_TRACE(bits);
    StartMode(bits);
    const uint16_t bytes = graphics::Driver().bytesPerPixel;
    PaintPattern(630, 470, 639, 479);
    Bytes buffer(graphics::ImageBufferSize(16, 16), 0xEE);
    // Asks for 16 × 16 pixels from (630, 470), of which 10 × 10 are on the screen.
    graphics::GetImage(630, 470, 645, 485, buffer.data());
    // The header records the size asked for, 16 - 1 in each direction, not the clipped size.
    EXPECT_EQ(GetValue(&buffer[0], 2), 15u);
    EXPECT_EQ(GetValue(&buffer[2], 2), 15u);
    for (int j = 0; j < 16; ++j) {
      for (int i = 0; i < 16; ++i) {
        const uint32_t got = GetValue(&buffer[4 + (j * 16 + i) * bytes], bytes);
        // Rows keep the full stride of 16 pixels. The places of pixels off the screen are skipped
        // rather than zeroed, so they still hold the EEh fill.
        const uint32_t expected =
            i < 10 && j < 10 ? PatternPixel(630 + i, 470 + j, bytes) : 0xEEEEEEEE & Mask(bytes);
        ASSERT_EQ(got, expected) << i << "," << j;
      }
    }
  }
}

TEST(GetImage, NothingAtAllLeftOfOrAboveTheScreen) {
  StartMode(16);
  // Gives the top left corner non-zero pixels, so a read that strays onto the screen changes the
  // buffer.
  graphics::FillBox(0, 0, 30, 30, 0x1F);
  // The boxes end at x = -1 and at y = -1, one short of the screen. In contrast to the box beyond
  // the right edge below, not even a header is written.
  for (const auto& box : {std::array<int16_t, 4>{-20, 0, -1, 15}, {0, -20, 15, -1}}) {
    Bytes buffer(graphics::ImageBufferSize(20, 20), 0xEE);
    graphics::GetImage(box[0], box[1], box[2], box[3], buffer.data());
    EXPECT_EQ(buffer, Bytes(buffer.size(), 0xEE));
  }
  // Starting beyond the right edge writes the header only.
  Bytes buffer(graphics::ImageBufferSize(5, 5), 0xEE);
  graphics::GetImage(640, 0, 644, 4, buffer.data());
  // Both size fields read at once: 5 - 1 = 4 in the low and in the high half.
  EXPECT_EQ(GetValue(&buffer[0], 4), 0x00040004u);
  EXPECT_EQ(Bytes(buffer.begin() + 4, buffer.end()), Bytes(buffer.size() - 4, 0xEE));
}

TEST(PutSpan, SwappedEndsAndClipping) {
  StartMode(16);
  const Bytes row = MakeImage(20, 1, 2);
  const uint8_t* pixels = row.data() + 4;
  // With the ends swapped the span still runs left to right: source pixel 0 goes to x = 5, the
  // smaller end, and pixel 5 to x = 10.
  graphics::PutSpan(3, 10, 5, pixels);
  // Clipping on the left also skips source pixels: x = -3 to -1 use up pixels 0 to 2, so x = 0
  // shows pixel 3.
  graphics::PutSpan(6, -3, 4, pixels);
  // The span is 71 pixels wide but the source holds 20. That is enough because clipping ends the
  // copy at x = 639, source pixel 9.
  graphics::PutSpan(8, 630, 700, pixels);
  // Rows -1 and 480 and a span ending at x = -1 draw nothing, so the expected points come from the
  // first three calls alone.
  graphics::PutSpan(-1, 0, 5, pixels);
  graphics::PutSpan(480, 0, 5, pixels);
  graphics::PutSpan(9, -10, -1, pixels);
  Points expected = graphics_test::Rectangle(5, 3, 10, 3);
  expected.merge(graphics_test::Rectangle(0, 6, 4, 6));
  expected.merge(graphics_test::Rectangle(630, 8, 639, 8));
  EXPECT_EQ(Painted(), expected);
  EXPECT_EQ(VramPixel(5, 3), PatternPixel(0, 0, 2));
  EXPECT_EQ(VramPixel(10, 3), PatternPixel(5, 0, 2));
  EXPECT_EQ(VramPixel(0, 6), PatternPixel(3, 0, 2));
  EXPECT_EQ(VramPixel(639, 8), PatternPixel(9, 0, 2));
}

TEST(GetSpan, EitherOrderClippedToTheScreen) {
  StartMode(16);
  PaintPattern(0, 7, 5, 7);
  Bytes row(8 * 2, 0xEE);
  // The ends -2 and 5 make 8 pixels. The buffer starts at the smaller end even when that is off
  // the screen, so screen column x is found at pixel x + 2.
  graphics::GetSpan(7, 5, -2, row.data());
  EXPECT_EQ(GetValue(&row[0], 4), 0xEEEEEEEEu);  // x = -2 and -1
  for (int x = 0; x <= 5; ++x) EXPECT_EQ(GetValue(&row[(x + 2) * 2], 2), PatternPixel(x, 7, 2));
  Bytes untouched(4, 0xEE);
  // One row below, one row above and a span wholly to the left: the 2-pixel buffer must come back
  // unchanged from all three.
  graphics::GetSpan(480, 0, 1, untouched.data());
  graphics::GetSpan(-1, 0, 1, untouched.data());
  graphics::GetSpan(0, -5, -4, untouched.data());
  EXPECT_EQ(untouched, Bytes(4, 0xEE));
}

// Expected output of the three converters at one depth, without the guard bytes. An empty list
// means that the converter leaves its destination alone, as the RGB and index converters do at 8
// bits.
struct ConverterCase {
  uint16_t bits;
  Bytes rgb;      // ConvertRgbRow of (B 56h, G 34h, R 12h) and white
  Bytes indexed;  // MapIndexRow of indices 3, 0, 255
  Bytes nibbles;  // MapNibbleRow of 12h, 34h with count 5
};

// Table entry i holds the bytes i, C0h, B0h, A0h; nibble entry i the bytes i, 10h+i, 20h+i, 30h+i.
const ConverterCase kConverterCases[] = {
    {8, {}, {}, {1, 2, 3, 4}},
    {15,
     {0xCA, 0x08, 0xFF, 0x7F},
     {3, 0xC0, 0, 0xC0, 255, 0xC0},
     {1, 0x11, 2, 0x12, 3, 0x13, 4, 0x14}},
    {16,
     {0xAA, 0x11, 0xFF, 0xFF},
     {3, 0xC0, 0, 0xC0, 255, 0xC0},
     {1, 0x11, 2, 0x12, 3, 0x13, 4, 0x14}},
    {24,
     {0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF},
     {3, 0xC0, 0xB0, 0, 0xC0, 0xB0, 255, 0xC0, 0xB0},
     {1, 0x11, 0x21, 2, 0x12, 0x22, 3, 0x13, 0x23, 4, 0x14, 0x24}},
    {32,
     {0x56, 0x34, 0x12, 0, 0xFF, 0xFF, 0xFF, 0},
     {3, 0xC0, 0xB0, 0xA0, 0, 0xC0, 0xB0, 0xA0, 255, 0xC0, 0xB0, 0xA0},
     {1, 0x11, 0x21, 0x31, 2, 0x12, 0x22, 0x32, 3, 0x13, 0x23, 0x33, 4, 0x14, 0x24, 0x34}},
};

TEST(RowConverters, EveryDepth) {
  Bytes table(256 * 4), nibbleTable(16 * 4);
  // Entries are 4 bytes apart at every depth, and a converter copies the first bytesPerPixel bytes
  // of each. Index 3 thus gives 3, C0h at 16 bits and 3, C0h, B0h at 24.
  for (int i = 0; i < 256; ++i) PutValue(&table[4 * i], 0xA0B0C000u | i, 4);
  // The index is added to each of the four bytes; as it is at most 15, nothing carries into the
  // next byte.
  for (int i = 0; i < 16; ++i) PutValue(&nibbleTable[4 * i], 0x30201000u + 0x01010101u * i, 4);
  // With a count of 5 the last pixel would come from 56h. It has no partner and is dropped, so 5
  // must not turn up in the output.
  const Bytes rgb = {0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF}, indices = {3, 0, 255},
              nibbles = {0x12, 0x34, 0x56};
  for (const ConverterCase& c : kConverterCases) {
    SCOPED_TRACE(c.bits);
    StartMode(c.bits);
    const uint16_t bytes = graphics::Driver().bytesPerPixel;
    // Each destination has two spare bytes that must keep their value.
    Bytes out(2 * bytes + 2, 0xEE);
    graphics::ConvertRgbRow(out.data(), rgb.data(), 2);
    Bytes expected = c.rgb.empty() ? Bytes(out.size(), 0xEE) : c.rgb;
    // Pads the expected row with the guard value, so one comparison checks both the pixels and the
    // two bytes after them. At 8 bits that makes all 4 bytes EEh.
    expected.resize(out.size(), 0xEE);
    EXPECT_EQ(out, expected);

    out.assign(3 * bytes + 2, 0xEE);
    graphics::MapIndexRow(table.data(), out.data(), indices.data(), 3);
    expected = c.indexed;
    expected.resize(out.size(), 0xEE);
    EXPECT_EQ(out, expected);

    out.assign(4 * bytes + 2, 0xEE);
    graphics::MapNibbleRow(nibbleTable.data(), out.data(), nibbles.data(), 5);
    expected = c.nibbles;
    expected.resize(out.size(), 0xEE);
    EXPECT_EQ(out, expected);
    // Nibbles are converted in pairs, so neither 0 nor 1 pixels write anything.
    for (const uint16_t count : {0, 1}) {
      out.assign(4, 0xEE);
      graphics::MapNibbleRow(nibbleTable.data(), out.data(), nibbles.data(), count);
      EXPECT_EQ(out, Bytes(4, 0xEE));
    }
  }
}

// Pixel value of 8-bit r, g, b after the channel widths and layouts of each depth.
uint32_t ReferencePixel(uint16_t bits, uint32_t r, uint32_t g, uint32_t b) {
  // 12h, 34h, 56h give 2, 6, 10 and so 08CAh at 15 bits; at 16 bits green keeps 6 bits, giving 2,
  // 13, 10 and 11AAh. There is no 8-bit layout here: the caller skips that depth.
  switch (bits) {
    case 15:
      return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case 16:
      return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    default:
      return r << 16 | g << 8 | b;
  }
}

// Rows long enough for the converters' inner loops, with a few pixels over a round length;
// each RGB channel runs through all 256 values. Destinations are sized exactly.
TEST(RowConverters, LongRowsInEveryDepth) {
  // 256 values plus 3 left over. The count is odd, so the nibble row ends in an unpaired pixel.
  constexpr int kCount = 259;
  Bytes rgb, indices, nibbles, table(256 * 4);
  for (int i = 0; i < kCount; ++i) {
    // The casts wrap at 256, and the offsets of 85 and 170 keep the three channels of a pixel
    // different, so mixed-up channels show.
    rgb.insert(rgb.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i + 85),
                           static_cast<uint8_t>(i + 170)});
    indices.push_back(static_cast<uint8_t>(255 - i));
  }
  rgb.push_back(0);  // the byte after the last source pixel is readable
  for (int i = 0; i < (kCount + 1) / 2; ++i) nibbles.push_back(static_cast<uint8_t>(i * 0x17));
  for (int i = 0; i < 256; ++i) PutValue(&table[4 * i], 0xA0B0C000u | i, 4);
  for (const graphics_test::Depth& depth : graphics_test::kDepths) {
    if (depth.bits == 8) continue;
    SCOPED_TRACE(depth.bits);
    StartMode(depth.bits);
    Bytes out(kCount * depth.bytes), expected(out.size());
    graphics::ConvertRgbRow(out.data(), rgb.data(), kCount);
    for (int i = 0; i < kCount; ++i) {
      // The source has blue first and red last, while ReferencePixel takes red, green, blue.
      const uint8_t* bgr = &rgb[3 * i];
      PutValue(&expected[i * depth.bytes], ReferencePixel(depth.bits, bgr[2], bgr[1], bgr[0]),
               depth.bytes);
    }
    EXPECT_EQ(out, expected);

    graphics::MapIndexRow(table.data(), out.data(), indices.data(), kCount);
    for (int i = 0; i < kCount; ++i)
      PutValue(&expected[i * depth.bytes], 0xA0B0C000u | indices[i], depth.bytes);
    EXPECT_EQ(out, expected);

    // The unpaired last pixel is dropped, so there is room for 258 pixels and not one byte more.
    out.assign((kCount - 1) * depth.bytes, 0);
    expected.resize(out.size());
    graphics::MapNibbleRow(table.data(), out.data(), nibbles.data(), kCount);
    for (int i = 0; i < kCount - 1; ++i) {
      // The high nibble is the left pixel: nibbles[1] is 17h, so pixels 2 and 3 take table entries
      // 1 and 7.
      const int index = i % 2 == 0 ? nibbles[i / 2] >> 4 : nibbles[i / 2] & 15;
      PutValue(&expected[i * depth.bytes], 0xA0B0C000u | index, depth.bytes);
    }
    EXPECT_EQ(out, expected);
  }
}

TEST(RotateLeft16, CountTakenModSixteen) {
  // Bits leaving at the top come back at the bottom: 8001h by 1 is 0002h | 1. A count of 16
  // changes nothing and 20 acts as 4.
  const uint16_t kCases[][3] = {
      {0x8001, 1, 0x0003}, {0x1234, 16, 0x1234}, {0x1234, 0, 0x1234},
      {0x1234, 4, 0x2341}, {0x1234, 20, 0x2341}, {0x8000, 15, 0x4000},
  };
  for (const auto& [value, count, expected] : kCases)
    EXPECT_EQ(graphics::RotateLeft16(value, count), expected);
}

// The size is 4 + width × height × bytes per pixel of the current mode, so each StartMode changes
// the answer: 16 × 16 needs 4 + 256 × 3 = 772 bytes at 24 bits. A width of 0 leaves the bare
// header.
TEST(ImageBufferSize, HeaderPlusPixels) {
  StartMode(8);
  EXPECT_EQ(graphics::ImageBufferSize(16, 16), 260u);
  StartMode(16);
  EXPECT_EQ(graphics::ImageBufferSize(16, 16), 516u);
  EXPECT_EQ(graphics::ImageBufferSize(0, 9), 4u);
  StartMode(24);
  EXPECT_EQ(graphics::ImageBufferSize(16, 16), 772u);
  StartMode(32);
  EXPECT_EQ(graphics::ImageBufferSize(640, 480), 1228804u);
  EXPECT_EQ(graphics::ImageBufferSize(65535, 65535), 0xFFFFFFFFu);  // does not fit: no wrap
}

// b2 + (b1 - b2) × level / 256, rounded toward zero and limited to 0-255.
TEST(BlendImage, Arithmetic) {
  struct Case {
    uint16_t level;
    uint8_t b1, b2, expected;
  };
  // Half of 10 - 3 is 3.5, cut to 3, giving 6; half of 3 - 10 is -3.5, cut to -3, giving 7. Levels
  // above 256 overshoot: 10 and 200 at 512 make 200 - 380 = -180, limited to 0. No b1 is 0, since
  // a zero pixel in the first image would not be blended.
  constexpr Case kCases[] = {
      {0, 200, 100, 100}, {256, 200, 100, 200}, {128, 10, 3, 6},   {128, 3, 10, 7},
      {64, 255, 0, 63},   {512, 200, 0, 255},   {512, 10, 200, 0}, {65535, 255, 0, 255},
  };
  StartMode(24);
  for (const Case& c : kCases) {
    Bytes first = MakeImage(1, 1, 3), second = MakeImage(1, 1, 3);
    std::memset(&first[4], c.b1, 3);
    std::memset(&second[4], c.b2, 3);
    graphics::BlendImage(c.level, first.data(), second.data());
    // The result replaces the first image's pixels; the four zeros are the header of a 1 × 1
    // image.
    EXPECT_EQ(first, (Bytes{0, 0, 0, 0, c.expected, c.expected, c.expected}))
        << c.level << " " << static_cast<int>(c.b1) << " " << static_cast<int>(c.b2);
  }
}

TEST(BlendImage, ZeroPixelsStayAndOnlyThePixelsOwnBytesChange) {
  StartMode(16);
  Bytes first = MakeImage(2, 1, 2), second = MakeImage(2, 1, 2);
  PutValue(&first[4], 0x1234, 2);
  PutValue(&first[6], 0x0000, 2);
  PutValue(&second[4], 0x5678, 2);
  PutValue(&second[6], 0xFFFF, 2);
  // Level 0 takes the second image's value entirely, yet the first image's zero pixel stays 0
  // against FFFFh.
  graphics::BlendImage(0, first.data(), second.data());
  EXPECT_EQ(GetValue(&first[4], 2), 0x5678u);
  EXPECT_EQ(GetValue(&first[6], 2), 0u);
  // A second image smaller than the first: only the pixels both hold.
  first = MakeImage(2, 1, 2);
  Bytes small = MakeImage(1, 1, 2);
  PutValue(&small[4], 0x5678, 2);
  const Bytes untouched = first;
  graphics::BlendImage(0, first.data(), small.data());
  EXPECT_EQ(GetValue(&first[4], 2), 0x5678u);
  EXPECT_EQ(GetValue(&first[6], 2), GetValue(&untouched[6], 2));
}

}  // namespace
