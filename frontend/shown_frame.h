// The picture a window shows, kept from one present to the next in the texture format renderers
// take natively (XRGB8888: 0x00RRGGBB) and at 4:3 (StretchRows), so that each present redraws and
// converts only what changed: text rows whose look changed (a row that moved, as in a scroll,
// is copied from where it was), graphics rows whose pixels changed.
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
  const uint32_t* Line(int y) const { return &pixels_[static_cast<size_t>(y) * width_]; }

 private:
  void RedrawText(std::vector<TextRowLook> looks, std::vector<bool>& changed);
  void RedrawGraphics(const machine::Display& display, std::vector<bool>& changed);

  Picture canvas_;    // the display's picture at its own size
  Picture previous_;  // canvas_ as the last present showed it
  std::vector<TextRowLook> looks_;  // the text rows the last present showed; empty: none
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
};

// Draws the frame's lines [lines.first, lines.end) scaled into the viewport of a picture of
// XRGB8888 pixels, pitch pixels a line, each pixel there showing the frame pixel under its
// centre, as a renderer's nearest-neighbour scaling does; returns the viewport's lines drawn
// (counted from its top).
LineRange DrawScaled(const ShownFrame& frame, LineRange lines, const Viewport& viewport,
                     uint32_t* pixels, size_t pitch);

}  // namespace frontend
