#include "graphics/text.h"

#include <bit>

#include "graphics/display.h"
#include "graphics/window.h"

namespace graphics {

namespace {

// kNoColour stays as it is; every other colour is packed, whatever its top byte.
uint32_t PackUnlessNone(uint32_t colour) {
  return colour == kNoColour ? colour : PackColour(colour);
}

}  // namespace

void DrawText(int16_t x, int16_t y, const char* text, uint32_t colour, uint32_t background) {
  const DriverState& state = Driver();
  const Font& font = state.font;
  if (font.glyphs == nullptr) return;
  const uint32_t ink = PackUnlessNone(colour);
  const uint32_t paper = PackUnlessNone(background);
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
        // A value with its top bit set, as kNoColour has, is not drawn.
        if ((pixel & 0x80000000u) == 0 && InsideClip(px, py)) {
          StorePixel(PixelAddress(static_cast<int16_t>(px), static_cast<int16_t>(py)), pixel);
        }
      }
    }
  }
}

}  // namespace graphics
