#include "frontend/shown_frame.h"

#include <algorithm>
#include <cstring>

#include "frontend/viewport.h"

namespace frontend {

namespace {

size_t RowBytes(const Picture& picture) { return static_cast<size_t>(picture.width) * 3; }

uint8_t* CanvasLine(Picture& picture, int y) {
  return &picture.rgb[static_cast<size_t>(y) * RowBytes(picture)];
}

std::vector<TextRowLook> LooksOf(const machine::TextScreen& text) {
  std::vector<TextRowLook> looks(std::min<int>(text.rows, 25));
  for (size_t row = 0; row < looks.size(); ++row)
    looks[row] = TextRowLookAt(text, static_cast<int>(row));
  return looks;
}

}  // namespace

// Each row takes the pixels of the row of the same look in the last present, wherever it was;
// a row of a new look is drawn.
void ShownFrame::RedrawText(std::vector<TextRowLook> looks, std::vector<bool>& changed) {
  std::swap(canvas_, previous_);
  canvas_ = previous_;
  const size_t bandBytes = RowBytes(canvas_) * machine::kTextCellHeight;
  for (size_t row = 0; row < looks.size(); ++row) {
    if (looks[row] == looks_[row]) continue;
    const int top = static_cast<int>(row) * machine::kTextCellHeight;
    const auto from = std::find(looks_.begin(), looks_.end(), looks[row]);
    if (from != looks_.end()) {
      const int source = static_cast<int>(from - looks_.begin()) * machine::kTextCellHeight;
      std::memcpy(CanvasLine(canvas_, top), CanvasLine(previous_, source), bandBytes);
    } else {
      RenderTextRow(looks[row], static_cast<int>(row), canvas_);
    }
    std::fill_n(changed.begin() + top, machine::kTextCellHeight, true);
  }
  looks_ = std::move(looks);
}

void ShownFrame::RedrawGraphics(const machine::Display& display, std::vector<bool>& changed) {
  looks_.clear();
  std::swap(canvas_, previous_);
  RenderDisplay(display, canvas_);
  for (int y = 0; y < canvas_.height; ++y) {
    changed[y] = std::memcmp(CanvasLine(canvas_, y), CanvasLine(previous_, y),
                             RowBytes(canvas_)) != 0;
  }
}

LineRange ShownFrame::Update(const machine::Display& display, int shownLines) {
  const uint16_t width = display.graphics ? display.width : kTextCanvasWidth;
  const uint16_t height = display.graphics ? display.height : kTextCanvasHeight;
  const bool sameShape = width == canvas_.width && height == canvas_.height;
  std::vector<TextRowLook> looks;
  if (!display.graphics) looks = LooksOf(*display.text);
  const bool sameText = !display.graphics && sameShape && !looks_.empty() &&
                        looks_.size() == looks.size() && looks_[0].columns == looks[0].columns;
  std::vector<bool> changed(height, !sameShape);
  if (sameText) {
    std::fill(changed.begin(), changed.end(), false);
    RedrawText(std::move(looks), changed);
  } else if (display.graphics && sameShape) {
    looks_.clear();
    RedrawGraphics(display, changed);
  } else {
    RenderDisplay(display, canvas_);
    previous_ = canvas_;
    looks_ = std::move(looks);
    std::fill(changed.begin(), changed.end(), true);
  }

  const int shownHeight =
      height == ShownHeight(width) || shownLines <= 0 ? ShownHeight(width) : shownLines;
  if (width_ != width || height_ != shownHeight) {
    width_ = width;
    height_ = shownHeight;
    pixels_.assign(static_cast<size_t>(width_) * height_, 0);
    std::fill(changed.begin(), changed.end(), true);
  }
  LineRange range{height_, 0};
  for (int y = 0; y < height_; ++y) {
    const int from = static_cast<int>(static_cast<int64_t>(y) * height / height_);
    if (!changed[from]) continue;
    const uint8_t* rgb = CanvasLine(canvas_, from);
    uint32_t* to = &pixels_[static_cast<size_t>(y) * width_];
    for (int x = 0; x < width_; ++x, rgb += 3)
      to[x] = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
    range.first = std::min(range.first, y);
    range.end = y + 1;
  }
  if (range.end == 0) range.first = 0;
  return range;
}

// Line by line: a line that shows the same frame line as the one above it is a copy of it.
LineRange DrawScaled(const ShownFrame& frame, LineRange lines, const Viewport& viewport,
                     uint32_t* pixels, size_t pitch) {
  // The frame pixel under the centre of pixel `at` of `shown` pixels over `size` of the frame.
  auto under = [](int at, int shown, int size) {
    return static_cast<int>((2 * static_cast<int64_t>(at) + 1) * size / (2 * int64_t{shown}));
  };
  std::vector<int> columns(viewport.width);
  for (int x = 0; x < viewport.width; ++x) columns[x] = under(x, viewport.width, frame.Width());
  const bool sameWidth = viewport.width == frame.Width();
  const size_t lineBytes = static_cast<size_t>(viewport.width) * sizeof(uint32_t);
  LineRange drawn{viewport.height, 0};
  int above = -1;  // the frame line the viewport line above shows
  for (int y = 0; y < viewport.height; ++y) {
    const int from = under(y, viewport.height, frame.Height());
    uint32_t* to = pixels + static_cast<size_t>(viewport.y + y) * pitch + viewport.x;
    if (from < lines.first || from >= lines.end) {
      above = -1;
      continue;
    }
    if (from == above) {
      std::memcpy(to, to - pitch, lineBytes);
    } else if (sameWidth) {
      std::memcpy(to, frame.Line(from), lineBytes);
    } else {
      const uint32_t* line = frame.Line(from);
      for (int x = 0; x < viewport.width; ++x) to[x] = line[columns[x]];
    }
    above = from;
    drawn.first = std::min(drawn.first, y);
    drawn.end = y + 1;
  }
  if (drawn.end == 0) drawn.first = 0;
  return drawn;
}

}  // namespace frontend
