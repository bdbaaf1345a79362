// Text in the current font: every byte up to the terminating zero is one 8-pixel-wide glyph
// cell, control codes included; there is no wrapping.
#pragma once

#include <cstdint>

namespace graphics {

// The first cell's top left at (x, y). Glyph bits take the colour, clear bits the background;
// kNoColour leaves those pixels as they are. Any other value is packed for the mode, and a
// packed value with its top bit set (a 32-bit colour above 7FFFFFFFh) is not drawn either.
// Without a font nothing is drawn.
void DrawText(int16_t x, int16_t y, const char* text, uint32_t colour, uint32_t background);

}  // namespace graphics
