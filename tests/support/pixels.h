// Pixels as the card holds them in video memory, read and written through its own display
// description and independent of the driver's addressing, and the stored 5:6:5 value of a
// colour.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/video_card.h"

namespace test_support {

// The stored value of MakeColour(r, g, b) at 16 bits per pixel: r>>3, g>>2, b>>3 as 5:6:5.
constexpr uint16_t Pack565(int r, int g, int b) {
  return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}
constexpr uint16_t Grey565(int n) { return Pack565(n, n, n); }

uint32_t BytesPerPixel(const machine::Display& display);

// The byte offset of (x, y) from the start of a page.
size_t PixelOffset(const machine::Display& display, int x, int y);

// The stored value of the pixel whose first byte is at this offset of video memory.
uint32_t PixelValue(const machine::Display& display, size_t offset);

// The stored value at (x, y) of a page of the current mode: page p starts p screens of rows
// into video memory, whatever the display start.
uint32_t VramPixel(int x, int y, int page = 0);

// The stored value at (x, y) of the screen shown, which starts at the display start.
uint32_t ShownPixel(int x, int y);
void StoreShownPixel(int x, int y, uint32_t value);

}  // namespace test_support
