#include "graphics/text.h"

#include <bit>

#include "graphics/display.h"
#include "graphics/window.h"

namespace graphics {

namespace {

// A colour with its top bit set stays as it is: those pixels are not drawn.
uint32_t PackOrSkip(uint32_t colour) {
  return (colour & 0x80000000u) != 0 ? colour : PackColour(colour);
}

}  // namespace

void DrawText(int16_t x, int16_t y, const char* text, uint32_t colour, uint32_t background) {
  const DriverState& state = Driver();
  const Font& font = state.font;
  if (font.glyphs == nullptr) return;
  const uint32_t ink = PackOrSkip(colour);
  const uint32_t paper = PackOrSkip(background);
  int32_t cellX = x;
  const int32_t clipLast = ClipColumns().last;
  for (const char* next = text; *next != 0 && cellX <= clipLast; ++next, cellX += 8) {
    const uint8_t* glyph = font.glyphs + static_cast<uint8_t>(*next) * font.height;
    for (int32_t row = 0; row < font.height; ++row) {
      // The glyph row sits in the upper byte; each rotation left carries its next bit, from
      // bit 7 (the leftmost pixel) on, round to bit 0.
      auto bits = static_cast<uint16_t>(glyph[row] << 8);
      for (int32_t column = 0; column < 8; ++column) {
        bits = std::rotl(bits, 1);
        const uint32_t pixel = (bits & 1) != 0 ? ink : paper;
        const int32_t px = cellX + column, py = y + row;
        if ((pixel & 0x80000000u) == 0 && InsideClip(px, py)) {
          StorePixel(PixelAddress(static_cast<int16_t>(px), static_cast<int16_t>(py)), pixel);
        }
      }
    }
  }
}

}  // namespace graphics
