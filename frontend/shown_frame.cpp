/*
 * Keeps the pixels of the last display between updates, so that an update redraws and reports just
 * what differs. Update works out which canvas lines changed, by comparing row looks for text and
 * rendered bytes for graphics, and turns them into a range of shown lines. DrawScaled then takes
 * that range, fetches the pixels through ShownFrame::Line and copies them into the viewport, so
 * Update has to come first.
 */
#include "frontend/shown_frame.h"

#include <algorithm>
#include <cstring>

#include "frontend/viewport.h"

namespace frontend {

namespace {

constexpr int kTextRows = kTextCanvasHeight / machine::kTextCellHeight;
constexpr size_t kBandPixels = size_t{kTextCanvasWidth} * machine::kTextCellHeight;

size_t RowBytes(const Picture& picture) { return static_cast<size_t>(picture.width) * 3; }

const uint8_t* CanvasLine(const Picture& picture, int y) {
  return &picture.rgb[static_cast<size_t>(y) * RowBytes(picture)];
}

std::vector<TextRowLook> LooksOf(const machine::TextScreen& text) {
  // Capped at the number of bands; with fewer rows, the bands below them stay at zero.
  std::vector<TextRowLook> looks(std::min<int>(text.rows, kTextRows));
  for (size_t row = 0; row < looks.size(); ++row)
    looks[row] = TextRowLookAt(text, static_cast<int>(row));
  return looks;
}

}  // namespace

// Kept, a row of the same look as in the last update takes that row's pixels, wherever it was
// (a scroll moves every row's pixels and draws only the new one); a row of a new look is drawn.
void ShownFrame::UpdateText(std::vector<TextRowLook> looks, bool kept,
                            std::vector<bool>& changed) {
  if (!kept) {
    bands_.assign(kTextRows, std::vector<uint32_t>(kBandPixels, 0));
    for (size_t row = 0; row < looks.size(); ++row)
      RenderTextRowXrgb(looks[row], bands_[row].data(), kTextCanvasWidth);
    looks_ = std::move(looks);
    return;
  }
  std::fill(changed.begin(), changed.end(), false);
  std::vector<std::vector<uint32_t>> next(kTextRows);
  std::vector<int> takenBy(kTextRows, -1);  // the row each old row's pixels went to
  // Rows that stay in place claim their pixels first, so that no moved row can take them away.
  for (int row = 0; row < kTextRows; ++row) {
    if (static_cast<size_t>(row) >= looks.size() || looks[row] == looks_[row]) {
      next[row] = std::move(bands_[row]);
      takenBy[row] = row;
    }
  }
  // Drawing waits until the moved rows are served, as it would overwrite a band that a later row
  // still needs. Looks A B C becoming B C D: row 0 takes band 1, row 1 takes band 2, and D is
  // drawn into the left-over band 0.
  std::vector<int> drawn;
  for (int row = 0; row < static_cast<int>(looks.size()); ++row) {
    if (takenBy[row] == row) continue;
    std::fill_n(changed.begin() + row * machine::kTextCellHeight, machine::kTextCellHeight, true);
    const int from = static_cast<int>(std::find(looks_.begin(), looks_.end(), looks[row]) -
                                      looks_.begin());
    if (from == static_cast<int>(looks_.size())) {
      drawn.push_back(row);
    } else if (takenBy[from] < 0) {
      next[row] = std::move(bands_[from]);
      takenBy[from] = row;
    } else {
      // The old band is already moved out, so its pixels are copied from the row that got it: A B
      // becoming A A copies row 0 to row 1.
      next[row] = next[takenBy[from]];
    }
  }
  // The rows drawn anew reuse the pixels no row took.
  auto spare = bands_.begin();
  for (int row : drawn) {
    // A band moved from is empty, which is how the taken ones are told apart; the search can go on
    // from the same place because the band just used is empty too.
    spare = std::find_if(spare, bands_.end(), [](const auto& band) { return !band.empty(); });
    if (spare != bands_.end()) {
      next[row] = std::move(*spare);
    } else {
      next[row].resize(kBandPixels);
    }
    RenderTextRowXrgb(looks[row], next[row].data(), kTextCanvasWidth);
  }
  bands_ = std::move(next);
  looks_ = std::move(looks);
}

void ShownFrame::UpdateGraphics(const machine::Display& display, bool kept,
                                std::vector<bool>& changed) {
  // The last picture becomes the one to compare with, without a copy, and the older one is drawn
  // over.
  std::swap(canvas_, previous_);
  RenderDisplay(display, canvas_);
  if (!kept) return;
  for (int y = 0; y < canvas_.height; ++y) {
    changed[y] = std::memcmp(CanvasLine(canvas_, y), CanvasLine(previous_, y),
                             RowBytes(canvas_)) != 0;
  }
}

void ShownFrame::ConvertGraphics(const std::vector<bool>& changed) {
  pixels_.resize(static_cast<size_t>(canvas_.width) * canvas_.height);
  for (int y = 0; y < canvas_.height; ++y) {
    // An unchanged line still has its converted pixels from an earlier update; after a change of
    // shape every line is marked, so none is left stale.
    if (!changed[y]) continue;
    const uint8_t* rgb = CanvasLine(canvas_, y);
    uint32_t* to = &pixels_[static_cast<size_t>(y) * canvas_.width];
    for (int x = 0; x < canvas_.width; ++x, rgb += 3)
      to[x] = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
  }
}

const uint32_t* ShownFrame::Line(int y) const {
  const int from = static_cast<int>(static_cast<int64_t>(y) * canvasHeight_ / height_);
  if (graphics_) return &pixels_[static_cast<size_t>(from) * canvasWidth_];
  const size_t row = static_cast<size_t>(from) / machine::kTextCellHeight;
  const size_t within = static_cast<size_t>(from) % machine::kTextCellHeight;
  return &bands_[row][within * kTextCanvasWidth];
}

LineRange ShownFrame::Update(const machine::Display& display, int shownLines) {
  const uint16_t width = display.graphics ? display.width : kTextCanvasWidth;
  const uint16_t height = display.graphics ? display.height : kTextCanvasHeight;
  // Compared before the members take the new values. When it is false, the kept pixels are not
  // reused and changed stays true throughout.
  const bool sameShape =
      width == canvasWidth_ && height == canvasHeight_ && display.graphics == graphics_;
  canvasWidth_ = width;
  canvasHeight_ = height;
  graphics_ = display.graphics;
  std::vector<bool> changed(height, true);
  if (display.graphics) {
    looks_.clear();
    UpdateGraphics(display, sameShape, changed);
    ConvertGraphics(changed);
  } else {
    std::vector<TextRowLook> looks = LooksOf(*display.text);
    // The size checks come before looks_[0] and looks[0] are read; a text screen without rows
    // therefore starts over each time.
    const bool sameText = sameShape && !looks_.empty() && looks_.size() == looks.size() &&
                          looks_[0].columns == looks[0].columns;
    UpdateText(std::move(looks), sameText, changed);
  }

  const int shownHeight =
      height == ShownHeight(width) || shownLines <= 0 ? ShownHeight(width) : shownLines;
  // A new shown size makes the whole frame due, whatever changed says.
  if (width_ != width || height_ != shownHeight) {
    width_ = width;
    height_ = shownHeight;
    return {0, height_};
  }
  LineRange range{height_, 0};
  for (int y = 0; y < height_; ++y) {
    if (!changed[static_cast<int>(static_cast<int64_t>(y) * height / height_)]) continue;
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
    // Doubling keeps the half-pixel centre in whole numbers: 2 frame pixels over 3 shown ones give
    // 0, 1, 1.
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
    // Lines outside the range are left as they are, so the target must still hold what was drawn
    // there before.
    if (from < lines.first || from >= lines.end) {
      above = -1;
      continue;
    }
    if (from == above) {
      // pitch counts pixels, not bytes.
      std::memcpy(to, to - pitch, lineBytes);
    } else if (sameWidth) {
      // At equal widths columns[x] is x itself, so the line can be copied whole.
      std::memcpy(to, frame.Line(from), lineBytes);
    } else {
      const uint32_t* line = frame.Line(from);
      for (int x = 0; x < viewport.width; ++x) to[x] = line[columns[x]];
    }
    above = from;
    // Counted from the top of the viewport, without viewport.y: frame lines {10, 12} of 400, shown
    // over 800, give {20, 24}.
    drawn.first = std::min(drawn.first, y);
    drawn.end = y + 1;
  }
  if (drawn.end == 0) drawn.first = 0;
  return drawn;
}

}  // namespace frontend
