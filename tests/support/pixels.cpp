/*
 * Turns coordinates into byte offsets from the display's line length and depth, and moves a
 * pixel's value byte by byte, lowest first. The current display is fetched anew on each access by
 * coordinates, so a change of mode or display start is followed.
 */
#include "support/pixels.h"

namespace test_support {
size_t PixelOffset(const machine::Display& display, int x, int y) {
  return static_cast<size_t>(y) * display.bytesPerLine +
         static_cast<size_t>(x) * BytesPerPixel(display);
}

// Rounds up, so 15 bits take 2 bytes.
uint32_t BytesPerPixel(const machine::Display& display) { return (display.bitsPerPixel + 7) / 8u; }

uint32_t PixelValue(const machine::Display& display, size_t offset) {
  const uint8_t* at = display.vram + offset;
  uint32_t value = 0;
  for (uint32_t i = 0; i < BytesPerPixel(display); ++i) value |= uint32_t{at[i]} << 8 * i;
  return value;
}

uint32_t VramPixel(int x, int y, int page) {
  const machine::Display display = machine::CurrentDisplay();
  // Pages are whole screens of rows: at height 480, row 10 of page 1 is row 490.
  return PixelValue(display, PixelOffset(display, x, y + page * display.height));
}

uint32_t ShownPixel(int x, int y) {
  const machine::Display display = machine::CurrentDisplay();
  return PixelValue(display, display.startOffset + PixelOffset(display, x, y));
}

void StoreShownPixel(int x, int y, uint32_t value) {
  const machine::Display display = machine::CurrentDisplay();
  uint8_t* at =
      const_cast<uint8_t*>(display.vram) + display.startOffset + PixelOffset(display, x, y);
  for (uint32_t i = 0; i < BytesPerPixel(display); ++i)
    at[i] = static_cast<uint8_t>(value >> 8 * i);
}

}  // namespace test_support
