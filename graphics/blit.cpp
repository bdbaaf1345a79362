#include "graphics/blit.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "graphics/display.h"
#include "graphics/window.h"

namespace graphics {

namespace {

constexpr int kHeaderBytes = 4;

uint16_t HeaderWord(const uint8_t* image, int index) {
  return static_cast<uint16_t>(image[2 * index] | image[2 * index + 1] << 8);
}

void WriteHeaderWord(uint8_t* image, int index, uint16_t value) {
  image[2 * index] = static_cast<uint8_t>(value);
  image[2 * index + 1] = static_cast<uint8_t>(value >> 8);
}

// Visible rows of count pixels, the first at (x, y), from source rows stride bytes apart: copied
// whole when no pixel can be skipped, else pixel by pixel.
void PutRows(int32_t x, int32_t y, const uint8_t* source, uint32_t count, size_t stride,
             uint32_t rows, uint32_t keyMask) {
  const DriverState& state = Driver();
  const uint32_t address = PixelAddress(static_cast<int16_t>(x), static_cast<int16_t>(y));
  if (state.transparentColour == kNoColour) {
    CopyRowsToVideo(address, source, count * state.bytesPerPixel, stride, rows);
  } else {
    PutKeyedRows(address, source, count, stride, rows, state.transparentColour, keyMask);
  }
}

// The columns x1..x2 of the screen rows that lie on the screen, into rows stride bytes apart
// (each holding x1..x2), the first of them for row y1.
void GetRows(Span rows, int32_t y1, int32_t x1, int32_t x2, uint8_t* first, size_t stride) {
  const Span columns = Intersect({x1, x2}, ScreenColumns());
  if (columns.Empty() || rows.Empty()) return;
  const uint16_t bytes = Driver().bytesPerPixel;
  CopyRowsFromVideo(
      PixelAddress(static_cast<int16_t>(columns.first), static_cast<int16_t>(rows.first)),
      first + static_cast<size_t>(rows.first - y1) * stride +
          static_cast<size_t>(columns.first - x1) * bytes,
      columns.Count() * bytes, stride, rows.Count());
}

// The converters below pick their loop once per call, from the bytes per pixel (how much is
// stored) and, for RGB, the bits per pixel (how the channels are packed).

// Stores the low Bytes bytes of a pixel value.
template <unsigned Bytes>
void StoreLow(uint8_t* destination, uint32_t pixel) {
  std::memcpy(destination, &pixel, Bytes);
}

uint32_t TableEntry(const uint8_t* table, uint32_t index) {
  uint32_t entry;
  std::memcpy(&entry, table + 4 * index, 4);
  return entry;
}

// Pixel values as RgbToPixel makes them in each depth, from source pixels read as
// blue | green << 8 | red << 16. Word is uint32_t for one pixel, or uint64_t for two, one in
// the low 24 bits of each 32-bit half; bits above a pixel's 24 are ignored.
template <typename Word>
constexpr Word kLanes = static_cast<Word>(sizeof(Word) == 8 ? 0x100000001ull : 1ull);

struct PackBlue {
  template <typename Word>
  static Word Of(Word bgr) {
    return bgr & 0xFF * kLanes<Word>;
  }
};
// The top bits of each channel, at their places in the format's pixel (5:5:5 or 5:6:5).
template <PixelFormat Format>
struct PackNarrow {
  static constexpr PixelLayout kLayout = kPixelLayouts[Format];
  static constexpr int kRed = kLayout.redBits, kGreen = kLayout.greenBits, kBlue = kLayout.blueBits;
  template <typename Word>
  static Word Of(Word bgr) {
    constexpr Word kLane = kLanes<Word>;
    constexpr Word kRedMask = ((1u << kRed) - 1) << (kGreen + kBlue);
    constexpr Word kGreenMask = ((1u << kGreen) - 1) << kBlue;
    constexpr Word kBlueMask = (1u << kBlue) - 1;
    return (bgr >> (24 - kRed - kGreen - kBlue) & kRedMask * kLane) |
           (bgr >> (16 - kGreen - kBlue) & kGreenMask * kLane) |
           (bgr >> (8 - kBlue) & kBlueMask * kLane);
  }
};
struct PackRgb {
  template <typename Word>
  static Word Of(Word bgr) {
    return bgr & 0xFFFFFF * kLanes<Word>;
  }
};

uint64_t Load64(const uint8_t* source) {
  uint64_t word;
  std::memcpy(&word, source, 8);
  return word;
}

// 2-byte pixels take four source pixels (twelve bytes, read as two overlapping 8-byte words)
// at a time, packed two to a 64-bit word; the rest go one by one. No byte past the last source
// pixel is read.
template <unsigned Bytes, typename Pack>
void ConvertRgbPixels(uint8_t* destination, const uint8_t* source, uint16_t count) {
  uint32_t left = count;
  if constexpr (Bytes == 2) {
    for (; left >= 4; left -= 4, source += 12, destination += 8) {
      const uint64_t low = Load64(source), high = Load64(source + 4);
      const uint64_t pixels01 = Pack::Of((low & 0xFFFFFF) | (low << 8 & 0xFFFFFF00000000));
      const uint64_t pixels23 = Pack::Of((high >> 16 & 0xFFFFFF) | (high >> 8 & 0xFFFFFF00000000));
      const uint64_t words = (pixels01 & 0xFFFF) | (pixels01 >> 16 & 0xFFFF0000) |
                             (pixels23 & 0xFFFF) << 32 | (pixels23 >> 16 & 0xFFFF0000) << 32;
      std::memcpy(destination, &words, 8);
    }
  }
  for (; left > 0; --left, source += 3, destination += Bytes) {
    StoreLow<Bytes>(destination, Pack::Of(uint32_t{source[0]} | source[1] << 8 | source[2] << 16));
  }
}

template <unsigned Bytes>
void ConvertRgbAs(uint16_t bits, uint8_t* destination, const uint8_t* source, uint16_t count) {
  switch (FormatOfBits(bits)) {
    case kFormat8:
      ConvertRgbPixels<Bytes, PackBlue>(destination, source, count);
      break;
    case kFormat15:
      ConvertRgbPixels<Bytes, PackNarrow<kFormat15>>(destination, source, count);
      break;
    case kFormat16:
      ConvertRgbPixels<Bytes, PackNarrow<kFormat16>>(destination, source, count);
      break;
    default:
      ConvertRgbPixels<Bytes, PackRgb>(destination, source, count);
      break;
  }
}

// 2-byte pixels go four to one 8-byte store, the rest one by one.
template <unsigned Bytes>
void MapIndices(const uint8_t* table, uint8_t* destination, const uint8_t* source, uint16_t count) {
  uint32_t i = 0;
  if constexpr (Bytes == 2) {
    for (; i + 4 <= count; i += 4, destination += 8) {
      uint64_t words = 0;
      for (uint32_t k = 0; k < 4; ++k)
        words |= uint64_t{TableEntry(table, source[i + k]) & 0xFFFF} << 16 * k;
      std::memcpy(destination, &words, 8);
    }
  }
  for (; i < count; ++i, destination += Bytes) {
    StoreLow<Bytes>(destination, TableEntry(table, source[i]));
  }
}

// Two pixels per source byte, the high nibble first; 1-byte pixels are the indices themselves.
template <unsigned Bytes>
void MapNibbles(const uint8_t* table, uint8_t* destination, const uint8_t* source, uint16_t count) {
  for (uint32_t i = 0; i < count / 2u; ++i, destination += 2 * Bytes) {
    const uint32_t high = source[i] >> 4, low = source[i] & 15u;
    StoreLow<Bytes>(destination, Bytes == 1 ? high : TableEntry(table, high));
    StoreLow<Bytes>(destination + Bytes, Bytes == 1 ? low : TableEntry(table, low));
  }
}

}  // namespace

void SetTransparentColour(uint32_t colour) {
  DriverState& state = DriverForUpdate();
  if ((colour & 0x80000000u) != 0) {
    state.transparentColour = kNoColour;
    return;
  }
  const bool narrow = HasNarrowChannels(LayoutOfBits(GetBitsPerPixel()));
  state.transparentColour = narrow ? PackColour(colour) : colour;
}

namespace {

// What of an image buffer drawn with its top left at (x, y) lies inside the clip rectangle:
// the screen columns and rows, and where the first of their pixels is in the buffer.
struct ClippedImage {
  Span columns, rows;
  size_t stride;
  const uint8_t* source;
};

ClippedImage ClipImage(int16_t x, int16_t y, const uint8_t* image) {
  const uint16_t w0 = HeaderWord(image, 0), h0 = HeaderWord(image, 1);
  const uint16_t bytes = Driver().bytesPerPixel;
  ClippedImage clipped{Intersect({x, x + w0}, ClipColumns()), Intersect({y, y + h0}, ClipRows()),
                       (size_t{w0} + 1) * bytes, nullptr};
  clipped.source = image + kHeaderBytes +
                   static_cast<size_t>(clipped.rows.first - y) * clipped.stride +
                   static_cast<size_t>(clipped.columns.first - x) * bytes;
  return clipped;
}

}  // namespace

void PutImage(int16_t x, int16_t y, const uint8_t* image) {
  const ClippedImage c = ClipImage(x, y, image);
  if (c.columns.Empty() || c.rows.Empty()) return;
  PutRows(c.columns.first, c.rows.first, c.source, c.columns.Count(), c.stride, c.rows.Count(),
          0xFFFFFFFF);
}

void PutImageShown(int16_t x, int16_t y, const uint8_t* image, const uint64_t* shown) {
  const ClippedImage c = ClipImage(x, y, image);
  if (c.columns.Empty() || c.rows.Empty()) return;
  PutShownRows(
      PixelAddress(static_cast<int16_t>(c.columns.first), static_cast<int16_t>(c.rows.first)),
      c.source, c.columns.Count(), c.stride, c.rows.Count(), shown + (c.rows.first - y),
      static_cast<uint32_t>(c.columns.first - x));
}

void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x2 < 0 || y2 < 0) return;
  WriteHeaderWord(buffer, 0, static_cast<uint16_t>(x2 - x1));
  WriteHeaderWord(buffer, 1, static_cast<uint16_t>(y2 - y1));
  if (x1 >= GetScreenWidth() || y1 >= GetScreenHeight()) return;
  const size_t rowBytes = (static_cast<size_t>(x2 - x1) + 1) * Driver().bytesPerPixel;
  GetRows(Intersect({y1, y2}, ScreenRows()), y1, x1, x2, buffer + kHeaderBytes, rowBytes);
}

void PutSpan(int16_t y, int16_t x1, int16_t x2, const uint8_t* pixels) {
  if (x1 >= x2) std::swap(x1, x2);
  const Span columns = Intersect({x1, x2}, ClipColumns());
  if (columns.Empty() || !ClipRows().Holds(y)) return;
  PutRows(columns.first, y,
          pixels + static_cast<size_t>(columns.first - x1) * Driver().bytesPerPixel,
          columns.Count(), 0, 1, 0x00FFFFFF);
}

void GetSpan(int16_t y, int16_t x1, int16_t x2, uint8_t* pixels) {
  if (x1 > x2) std::swap(x1, x2);
  if (x2 < 0 || y < 0 || y >= GetScreenHeight()) return;
  GetRows({y, y}, y, x1, x2, pixels, 0);
}

void ConvertRgbRow(uint8_t* destination, const uint8_t* source, uint16_t count) {
  const uint16_t bits = GetBitsPerPixel();
  WithPixelBytes(Driver().bytesPerPixel, [&](auto bytes) {
    if constexpr (bytes > 1) ConvertRgbAs<bytes>(bits, destination, source, count);
  });
}

// 8-bit indices are already pixel values.
void MapIndexRow(const uint8_t* table, uint8_t* destination, const uint8_t* source,
                 uint16_t count) {
  WithPixelBytes(Driver().bytesPerPixel, [&](auto bytes) {
    if constexpr (bytes > 1) MapIndices<bytes>(table, destination, source, count);
  });
}

void MapNibbleRow(const uint8_t* table, uint8_t* destination, const uint8_t* source,
                  uint16_t count) {
  WithPixelBytes(Driver().bytesPerPixel,
                 [&](auto bytes) { MapNibbles<bytes>(table, destination, source, count); });
}

uint16_t RotateLeft16(uint16_t value, uint16_t count) { return std::rotl(value, count % 16); }

uint32_t ImageBufferSize(uint16_t width, uint16_t height) {
  const uint64_t size = uint64_t{width} * height * Driver().bytesPerPixel + kHeaderBytes;
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

void BlendImage(uint16_t level, uint8_t* first, const uint8_t* second) {
  const uint16_t bytes = Driver().bytesPerPixel;
  const uint32_t firstPixels = (uint32_t{HeaderWord(first, 0)} + 1) * (HeaderWord(first, 1) + 1u);
  const uint32_t secondPixels =
      (uint32_t{HeaderWord(second, 0)} + 1) * (HeaderWord(second, 1) + 1u);
  const uint32_t pixels = std::min(firstPixels, secondPixels);
  const int channels = std::min<int>(bytes, 3);
  uint8_t* mixed = first + kHeaderBytes;
  const uint8_t* other = second + kHeaderBytes;
  for (uint32_t i = 0; i < pixels; ++i, mixed += bytes, other += bytes) {
    if (ReadPixelValue(mixed) == 0) continue;
    for (int c = 0; c < channels; ++c) {
      const int64_t b1 = mixed[c], b2 = other[c];
      const int64_t value = b2 + (b1 - b2) * level / 256;
      mixed[c] = static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
    }
  }
}

}  // namespace graphics
