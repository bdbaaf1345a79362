// Text in the current font: every byte up to the terminating zero is one 8-pixel-wide glyph
// cell, control codes included; there is no wrapping.
#pragma once

#include <cstdint>

namespace graphics {

// The first cell's top left at (x, y). Glyph bits take the colour, clear bits the background;
// kNoColour (any value with the top bit set) leaves those pixels as they are. Without a font
// nothing is drawn.
void DrawText(int16_t x, int16_t y, const char* text, uint32_t colour, uint32_t background);

}  // namespace graphics
