// Video memory seen through the banked 64 KB window, for the driver's own modules: pixel
// addresses, the bank switch, and stores and loads that step to the next bank whenever the
// window offset wraps. Addresses are 32-bit byte offsets into video memory; pixel values are
// the packed bytes of the current mode.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace graphics {

struct DriverState;

// The driver state, for the driver's own operations to change.
DriverState& DriverForUpdate();

// Runs step with bytes, the bytes per pixel of a mode (1 to 4), as a compile-time constant,
// so that a loop over pixels costs a few fixed-size loads and stores and no call.
template <typename Step>
void WithPixelBytes(uint16_t bytes, Step step) {
  switch (bytes) {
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

// A run of columns or rows, both ends inclusive; empty when first > last. Wide ends let
// coordinates beyond the 16-bit range clip like any other.
struct Span {
  int32_t first;
  int32_t last;

  bool Empty() const { return first > last; }
  bool Holds(int32_t v) const { return v >= first && v <= last; }
  uint32_t Count() const { return Empty() ? 0 : static_cast<uint32_t>(last - first + 1); }
};

// The part of a that lies inside b.
constexpr Span Intersect(Span a, Span b) {
  return {std::max(a.first, b.first), std::min(a.last, b.last)};
}

// The clip rectangle's columns and rows.
Span ClipColumns();
Span ClipRows();
// The columns and rows of the screen.
Span ScreenColumns();
Span ScreenRows();

// A 16-bit field of the driver's mode info block.
uint16_t ModeField(int offset);
// Whether (x, y) lies inside the clip rectangle.
bool InsideClip(int32_t x, int32_t y);
// The byte address of pixel (x, y) of the draw page.
uint32_t PixelAddress(int16_t x, int16_t y);
// Moves both windows to a 64 KB block unless they are there already.
void SetBank(uint16_t block);
// The pixel value of a device colour in the current mode.
uint32_t PackColour(uint32_t colour);
// The bytes-per-pixel bytes at source, little-endian, zero-extended.
uint32_t ReadPixelValue(const uint8_t* source);

void StorePixel(uint32_t address, uint32_t pixel);
uint32_t LoadPixel(uint32_t address);
// count pixels of one value from address on, with wide stores inside each window.
void FillPixels(uint32_t address, uint32_t pixel, uint32_t count);
// rows of count pixels of one value, the first at address, one scan line apart.
void FillRows(uint32_t address, uint32_t pixel, uint32_t count, uint32_t rows);
// rows of bytes each, one scan line apart from address on, to or from rows stride bytes apart in
// memory; the rows that lie inside one window go as one group.
void CopyRowsToVideo(uint32_t address, const uint8_t* source, uint32_t bytes, size_t stride,
                     uint32_t rows);
void CopyRowsFromVideo(uint32_t address, uint8_t* destination, uint32_t bytes, size_t stride,
                       uint32_t rows);
// The same for rows of count pixels, skipping those whose value masked with keyMask equals
// key.
void PutKeyedRows(uint32_t address, const uint8_t* source, uint32_t count, size_t stride,
                  uint32_t rows, uint32_t key, uint32_t keyMask);
// The same for rows of count pixels (at most 64) of which only those whose bit is set in the
// row's shown word are copied, bit firstColumn for the first pixel.
void PutShownRows(uint32_t address, const uint8_t* source, uint32_t count, size_t stride,
                  uint32_t rows, const uint64_t* shown, uint32_t firstColumn);

}  // namespace graphics
