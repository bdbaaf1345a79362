#include "graphics/blit.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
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

// One visible row: copied whole when no pixel can be skipped, else pixel by pixel.
void PutRow(int32_t x, int32_t y, const uint8_t* source, uint32_t count, uint32_t keyMask) {
  const DriverState& state = Driver();
  const uint32_t address = PixelAddress(static_cast<int16_t>(x), static_cast<int16_t>(y));
  if (state.transparentColour == kNoColour) {
    CopyToVideo(address, source, count * state.bytesPerPixel);
  } else {
    PutKeyedPixels(address, source, count, state.transparentColour, keyMask);
  }
}

// The columns x1..x2 of row y that lie on the screen, into row (which holds x1..x2).
void GetRow(int32_t y, int32_t x1, int32_t x2, uint8_t* row) {
  const Span columns = Intersect({x1, x2}, ScreenColumns());
  if (columns.Empty()) return;
  const uint16_t bytes = Driver().bytesPerPixel;
  CopyFromVideo(PixelAddress(static_cast<int16_t>(columns.first), static_cast<int16_t>(y)),
                row + static_cast<size_t>(columns.first - x1) * bytes, columns.Count() * bytes);
}

// The converters below pick their loop once per call, from the bytes per pixel (how much is
// stored) and, for RGB, the bits per pixel (how the channels are packed), so each pixel costs
// a few fixed-size loads and stores and no call.

// Runs step with the bytes per pixel of the current mode as a compile-time constant.
template <typename Step>
void WithPixelBytes(Step step) {
  switch (Driver().bytesPerPixel) {
    case 1:
      step(std::integral_constant<unsigned, 1>{});
      break;
    case 2:
      step(std::integral_constant<unsigned, 2>{});
      break;
    case 3:
      step(std::integral_constant<unsigned, 3>{});
      break;
    default:
      step(std::integral_constant<unsigned, 4>{});
      break;
  }
}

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
struct Pack555 {
  template <typename Word>
  static Word Of(Word bgr) {
    constexpr Word kLane = kLanes<Word>;
    return (bgr >> 9 & 0x7C00 * kLane) | (bgr >> 6 & 0x03E0 * kLane) | (bgr >> 3 & 0x001F * kLane);
  }
};
struct Pack565 {
  template <typename Word>
  static Word Of(Word bgr) {
    constexpr Word kLane = kLanes<Word>;
    return (bgr >> 8 & 0xF800 * kLane) | (bgr >> 5 & 0x07E0 * kLane) | (bgr >> 3 & 0x001F * kLane);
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
  switch (bits) {
    case 8:
      ConvertRgbPixels<Bytes, PackBlue>(destination, source, count);
      break;
    case 15:
      ConvertRgbPixels<Bytes, Pack555>(destination, source, count);
      break;
    case 16:
      ConvertRgbPixels<Bytes, Pack565>(destination, source, count);
      break;
    default:
      ConvertRgbPixels<Bytes, PackRgb>(destination, source, count);
      break;
  }
}

template <unsigned Bytes>
void MapIndices(const uint8_t* table, uint8_t* destination, const uint8_t* source, uint16_t count) {
  for (uint32_t i = 0; i < count; ++i, destination += Bytes) {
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
  const uint16_t bits = GetBitsPerPixel();
  state.transparentColour = bits == 15 || bits == 16 ? PackColour(colour) : colour;
}

void PutImage(int16_t x, int16_t y, const uint8_t* image) {
  const uint16_t w0 = HeaderWord(image, 0), h0 = HeaderWord(image, 1);
  const uint16_t bytes = Driver().bytesPerPixel;
  const size_t stride = (size_t{w0} + 1) * bytes;
  const Span columns = Intersect({x, x + w0}, ClipColumns());
  const Span rows = Intersect({y, y + h0}, ClipRows());
  if (columns.Empty() || rows.Empty()) return;
  const uint8_t* source = image + kHeaderBytes + static_cast<size_t>(rows.first - y) * stride +
                          static_cast<size_t>(columns.first - x) * bytes;
  for (int32_t row = rows.first; row <= rows.last; ++row, source += stride) {
    PutRow(columns.first, row, source, columns.Count(), 0xFFFFFFFF);
  }
}

void GetImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x2 < 0 || y2 < 0) return;
  WriteHeaderWord(buffer, 0, static_cast<uint16_t>(x2 - x1));
  WriteHeaderWord(buffer, 1, static_cast<uint16_t>(y2 - y1));
  if (x1 >= GetScreenWidth() || y1 >= GetScreenHeight()) return;
  const size_t rowBytes = (static_cast<size_t>(x2 - x1) + 1) * Driver().bytesPerPixel;
  const Span rows = Intersect({y1, y2}, ScreenRows());
  for (int32_t y = rows.first; y <= rows.last; ++y) {
    GetRow(y, x1, x2, buffer + kHeaderBytes + static_cast<size_t>(y - y1) * rowBytes);
  }
}

void PutSpan(int16_t y, int16_t x1, int16_t x2, const uint8_t* pixels) {
  if (x1 >= x2) std::swap(x1, x2);
  const Span columns = Intersect({x1, x2}, ClipColumns());
  if (columns.Empty() || !ClipRows().Holds(y)) return;
  PutRow(columns.first, y,
         pixels + static_cast<size_t>(columns.first - x1) * Driver().bytesPerPixel, columns.Count(),
         0x00FFFFFF);
}

void GetSpan(int16_t y, int16_t x1, int16_t x2, uint8_t* pixels) {
  if (x1 > x2) std::swap(x1, x2);
  if (x2 < 0 || y < 0 || y >= GetScreenHeight()) return;
  GetRow(y, x1, x2, pixels);
}

void ConvertRgbRow(uint8_t* destination, const uint8_t* source, uint16_t count) {
  const uint16_t bits = GetBitsPerPixel();
  WithPixelBytes([&](auto bytes) {
    if constexpr (bytes > 1) ConvertRgbAs<bytes>(bits, destination, source, count);
  });
}

// 8-bit indices are already pixel values.
void MapIndexRow(const uint8_t* table, uint8_t* destination, const uint8_t* source,
                 uint16_t count) {
  WithPixelBytes([&](auto bytes) {
    if constexpr (bytes > 1) MapIndices<bytes>(table, destination, source, count);
  });
}

void MapNibbleRow(const uint8_t* table, uint8_t* destination, const uint8_t* source,
                  uint16_t count) {
  WithPixelBytes([&](auto bytes) { MapNibbles<bytes>(table, destination, source, count); });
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
