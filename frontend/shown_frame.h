// The picture a window shows, kept from one present to the next in the texture format renderers
// take natively (XRGB8888: 0x00RRGGBB) and at 4:3 (StretchRows), so that each present redraws and
// converts only what changed: text rows whose look changed (a row that moved, as in a scroll,
// takes its pixels from where it was), graphics rows whose pixels changed. The frame's lines are
// the picture's lines, repeated where it is stretched.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/display.h"
#include "frontend/viewport.h"
#include "machine/video_card.h"

namespace frontend {

struct LineRange {
  int first = 0;
  int end = 0;  // one past the last; first == end: nothing changed
};

class ShownFrame {
 public:
  // Brings the frame up to what the display shows; returns the frame lines that changed. A
  // picture at 4:3 keeps its own lines; one of another shape (the 400-line text screen) is
  // stretched to shownLines, the lines it takes in the window (0: three quarters of its width),
  // so that its rows spread evenly over the window's lines (at scale 2 each row 2 or 3 lines)
  // rather than being stretched to 4:3 first and then scaled (one row in five twice as high).
  LineRange Update(const machine::Display& display, int shownLines = 0);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Frame line y: the picture's line that the line shows, Width() pixels. Lines that show the same
  // line of the picture are the same memory.
  const uint32_t* Line(int y) const;

 private:
  void UpdateText(std::vector<TextRowLook> looks, bool kept, std::vector<bool>& changed);
  void UpdateGraphics(const machine::Display& display, bool kept, std::vector<bool>& changed);
  void ConvertGraphics(const std::vector<bool>& changed);

  // The text screen: each row's pixels (kTextCellHeight lines of kTextCanvasWidth, 25 rows, the
  // ones past looks_ black), kept from one update to the next and moved with the rows.
  std::vector<TextRowLook> looks_;  // the text rows the last update showed; empty: none
  std::vector<std::vector<uint32_t>> bands_;
  // A graphics mode: its picture at its own size, now and as the last update showed it, and as
  // XRGB8888.
  Picture canvas_;
  Picture previous_;
  std::vector<uint32_t> pixels_;
  uint16_t canvasWidth_ = 0;  // the display's picture as the last update had it
  uint16_t canvasHeight_ = 0;
  bool graphics_ = false;
  int width_ = 0;  // the frame's
  int height_ = 0;
};

// Draws the frame's lines [lines.first, lines.end) scaled into the viewport of a picture of
// XRGB8888 pixels, pitch pixels a line, each pixel there showing the frame pixel under its
// centre, as a renderer's nearest-neighbour scaling does; returns the viewport's lines drawn
// (counted from its top).
LineRange DrawScaled(const ShownFrame& frame, LineRange lines, const Viewport& viewport,
                     uint32_t* pixels, size_t pitch);

}  // namespace frontend
