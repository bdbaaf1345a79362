// Drawing primitives: spans, boxes, lines, circles and whole-area fills on the draw page, in a
// device colour, clipped to the clip rectangle.
#pragma once

#include <cstdint>

namespace graphics {

// Pixels x1..x2 of row y, either order, both inclusive.
void DrawHLine(int16_t y, int16_t x1, int16_t x2, uint32_t colour);
// Every pixel of the rectangle, corners inclusive and in any order.
void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t colour);
// The one-pixel outline of that rectangle, each pixel written once.
void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t colour);
// Both end points included; pixel i is drawn when bit 15 - (i mod 16) of pattern is set.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t colour, uint16_t pattern);
// Nothing for a radius of 0 or less.
void FillCircle(int16_t cx, int16_t cy, int16_t r, uint32_t colour);
void DrawCircle(int16_t cx, int16_t cy, int16_t r, uint32_t colour);
// Every pixel of the clip rectangle.
void ClearScreen(uint32_t colour);
// x is limited to the screen width, y above the height becomes the height minus one, a
// negative value becomes 0; each pair is put in order.
void SetClip(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

}  // namespace graphics
