// What the display shows, as a picture of 8-bit red, green and blue: the shown page of a
// graphics mode at its size, or the text screen on a 640 × 400 canvas. Both the window and the
// headless machine's screenshots are made from it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "machine/fresh_memory.h"
#include "machine/text_screen.h"
#include "machine/video_card.h"

namespace frontend {

struct Picture {
  uint16_t width = 0;
  uint16_t height = 0;
  // Rows top to bottom, three bytes per pixel; a screen's worth on large pages.
  std::vector<uint8_t, machine::LargeBlockAllocator<uint8_t>> rgb;
};

constexpr uint16_t kTextCanvasWidth = machine::kTextScreenWidth;
constexpr uint16_t kTextCanvasHeight = machine::kTextScreenHeight;

// Widens a channel of bits bits (1 to 8) to 8 bits by repeating its bits, so 0 stays 0, the
// largest value becomes 255 and the stored value is the top bits of the result.
uint8_t WidenChannel(uint32_t value, int bits);

// What one row of the text screen shows (looked back or not, the pointer, the selection and
// the cursor included): two rows of the same look have the same pixels.
struct TextRowLook {
  int columns = 80;  // 40 or 80
  std::array<uint16_t, 80> cells{};  // as drawn: the pointer's cell and the selection inverted
  std::array<bool, 80> underlined{};
  int cursorColumn = -1;  // -1: the cursor is not on this row
  bool operator==(const TextRowLook&) const = default;
};
TextRowLook TextRowLookAt(const machine::TextScreen& text, int row);
// Draws a row of that look at text row `row` (0 to 24) of a text canvas of kTextCanvasWidth ×
// kTextCanvasHeight.
void RenderTextRow(const TextRowLook& look, int row, Picture& picture);
// Draws a row of that look as XRGB8888 pixels (0x00RRGGBB): kTextCellHeight lines of
// kTextCanvasWidth pixels, pitch pixels from one line to the next.
void RenderTextRowXrgb(const TextRowLook& look, uint32_t* pixels, size_t pitch);

// Renders the display into picture, resizing it as needed.
void RenderDisplay(const machine::Display& display, Picture& picture);

// The picture at another height, each row y of out the row y * picture.height / height of
// picture (a 400-line picture at 480 lines shows every fifth row twice).
void StretchRows(const Picture& picture, uint16_t height, Picture& out);

}  // namespace frontend
