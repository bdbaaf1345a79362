/*
 * Turns each shape into horizontal spans or single points, clips them and writes them to video
 * memory through the window helpers. Colours are packed once per shape, so FillSpan and PlotPixel
 * expect a ready pixel value, not a device colour. Coordinates are carried in 32 bits until
 * clipping has passed. Every drawing call reads the clip rectangle that SetClip stores in the
 * shared driver state, and PixelAddress then adds the draw origin, so clipping works in page
 * coordinates.
 */
#include "graphics/primitives.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>
#include <vector>

#include "graphics/display.h"
#include "graphics/window.h"

namespace graphics {

namespace {

struct CirclePoint {
  int32_t x;
  int32_t y;
};

// One span of a packed pixel value; circle rows and half-widths may lie beyond the 16-bit
// range.
void FillSpan(int32_t y, int32_t x1, int32_t x2, uint32_t pixel) {
  if (x1 >= x2) std::swap(x1, x2);
  const Span columns = Intersect({x1, x2}, ClipColumns());
  if (columns.Empty() || !ClipRows().Holds(y)) return;
  // Narrowing is harmless only after the clip test: a circle centred at x 32767 reaches column
  // 32768, which as 16 bits would turn into -32768.
  FillPixels(PixelAddress(static_cast<int16_t>(columns.first), static_cast<int16_t>(y)), pixel,
             columns.Count());
}

void PlotPixel(int32_t x, int32_t y, uint32_t pixel) {
  if (InsideClip(x, y))
    StorePixel(PixelAddress(static_cast<int16_t>(x), static_cast<int16_t>(y)), pixel);
}

// The points of one octant from (0, r) until the first with x >= y.
std::vector<CirclePoint> CirclePoints(int32_t r) {
  std::vector<CirclePoint> points;
  // The sign of d decides whether y steps down. Radius 3 starts with d = -6 and gives (0,3),
  // (1,3), (2,3), (3,2); the last point may lie past the diagonal, but x never exceeds r.
  int32_t x = 0, y = r, d = -2 * r;
  points.push_back({x, y});
  while (x < y) {
    ++x;
    if (d < 0) {
      d += 4 * x;
    } else {
      // Uses y before it is decremented, so these two statements cannot change places.
      d += 4 * (x - y);
      --y;
    }
    points.push_back({x, y});
  }
  return points;
}

}  // namespace

void DrawHLine(int16_t y, int16_t x1, int16_t x2, uint32_t colour) {
  FillSpan(y, x1, x2, PackColour(colour));
}

void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t colour) {
  if (y1 > y2) std::swap(y1, y2);
  // Clipping the rows first keeps a tall box from looping over rows that are not visible; FillSpan
  // orders and clips the columns.
  const Span rows = Intersect({y1, y2}, ClipRows());
  const uint32_t pixel = PackColour(colour);
  for (int32_t y = rows.first; y <= rows.last; ++y) FillSpan(y, x1, x2, pixel);
}

void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const uint32_t pixel = PackColour(colour);
  FillSpan(y1, x1, x2, pixel);
  // The top and bottom spans already hold the corners, so the sides run strictly between them.
  for (int32_t y = y1 + 1; y < y2; ++y) {
    PlotPixel(x1, y, pixel);
    if (x2 != x1) PlotPixel(x2, y, pixel);
  }
  if (y2 != y1) FillSpan(y2, x1, x2, pixel);
}

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t colour, uint16_t pattern) {
  // A solid line along a row is one span (the taskbar's bevels are 42 of them).
  if (y1 == y2 && pattern == 0xFFFF) {
    FillSpan(y1, x1, x2, PackColour(colour));
    return;
  }
  const int32_t dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const int32_t sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  const bool xMajor = dy < dx;
  const int32_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  const uint32_t pixel = PackColour(colour);
  int32_t x = x1, y = y1;
  // A negative d steps along the major axis alone, otherwise both axes move. From (0,0) to (5,2) d
  // starts at -1 and the pixels are (0,0), (1,0), (2,1), (3,1), (4,2), (5,2).
  int32_t d = 2 * minor - major;
  for (int32_t i = 0; i <= major; ++i) {
    const bool draw = (pattern & 0x8000) != 0;
    // The pattern advances for clipped and skipped pixels too, so the dashes stay in place
    // whatever the clip rectangle.
    pattern = std::rotl(pattern, 1);
    if (draw) PlotPixel(x, y, pixel);
    if (d < 0) {
      (xMajor ? x += sx : y += sy);
      d += 2 * minor;
    } else {
      x += sx;
      y += sy;
      d += 2 * (minor - major);
    }
  }
}

void FillCircle(int16_t cx, int16_t cy, int16_t r, uint32_t colour) {
  if (r <= 0) return;
  // Half-width of each row offset k: the widest point on row k, or on column k mirrored.
  std::vector<int32_t> halfWidth(static_cast<size_t>(r) + 1, 0);
  for (const CirclePoint& point : CirclePoints(r)) {
    halfWidth[point.y] = std::max(halfWidth[point.y], point.x);
    // The mirrored entry fills the rows near the centre, which the octant itself does not reach.
    // Radius 3 ends with half-widths 3, 3, 3, 2 for offsets 0 to 3.
    halfWidth[point.x] = std::max(halfWidth[point.x], point.y);
  }
  const uint32_t pixel = PackColour(colour);
  for (int32_t k = -r; k <= r; ++k) {
    const int32_t w = halfWidth[std::abs(k)];
    FillSpan(cy + k, cx - w, cx + w, pixel);
  }
}

void DrawCircle(int16_t cx, int16_t cy, int16_t r, uint32_t colour) {
  if (r <= 0) return;
  // The eight mirror images of the octant overlap on the axes and the diagonal; each
  // outline pixel is plotted once.
  std::vector<std::pair<int32_t, int32_t>> offsets;
  for (const CirclePoint& p : CirclePoints(r)) {
    for (const auto& [a, b] : {std::pair{p.x, p.y}, std::pair{p.y, p.x}}) {
      offsets.insert(offsets.end(), {{a, b}, {-a, b}, {a, -b}, {-a, -b}});
    }
  }
  // std::unique drops only adjacent duplicates, hence the sort. Radius 1 yields 16 offsets, of
  // which 8 remain.
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  const uint32_t pixel = PackColour(colour);
  for (const auto& [ox, oy] : offsets) PlotPixel(cx + ox, cy + oy, pixel);
}

void ClearScreen(uint32_t colour) {
  const Span columns = ClipColumns(), rows = ClipRows();
  if (columns.Empty() || rows.Empty()) return;
  FillRows(PixelAddress(static_cast<int16_t>(columns.first), static_cast<int16_t>(rows.first)),
           PackColour(colour), columns.Count(), rows.Count());
}

void SetClip(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const auto width = static_cast<int16_t>(GetScreenWidth());
  const auto height = static_cast<int16_t>(GetScreenHeight());
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
  auto limitX = [&](int16_t x) { return std::clamp<int16_t>(x, 0, std::max<int16_t>(width, 0)); };
  auto limitY = [&](int16_t y) {
    if (y > height) y = static_cast<int16_t>(height - 1);
    return std::max<int16_t>(y, 0);
  };
  x1 = limitX(x1), x2 = limitX(x2), y1 = limitY(y1), y2 = limitY(y2);
  DriverState& state = DriverForUpdate();
  // Right and bottom are exclusive: x from 10 to 20 admits columns 10 to 19, and equal values
  // leave nothing to draw on.
  state.clipLeft = std::min(x1, x2);
  state.clipRight = std::max(x1, x2);
  state.clipTop = std::min(y1, y2);
  state.clipBottom = std::max(y1, y2);
}

}  // namespace graphics
