/*
 * Places a canvas in a window and maps window positions back to canvas pixels. FitCanvas picks a
 * whole scale when the canvas fits and otherwise shrinks it along the tighter side; WindowToCanvas
 * undoes the offset and scale of such a viewport. Proportions are computed in 64 bits, so their
 * products cannot overflow int.
 */
#include "frontend/viewport.h"

#include <algorithm>
#include <cstdint>

namespace frontend {

int LargestScale(int canvasWidth, int canvasHeight, int areaWidth, int areaHeight) {
  return std::max(1, std::min(areaWidth / canvasWidth, areaHeight / canvasHeight));
}

Viewport FitCanvas(int canvasWidth, int canvasHeight, int windowWidth, int windowHeight) {
  Viewport viewport;
  if (windowWidth >= canvasWidth && windowHeight >= canvasHeight) {
    int scale = LargestScale(canvasWidth, canvasHeight, windowWidth, windowHeight);
    viewport.width = canvasWidth * scale;
    viewport.height = canvasHeight * scale;
  } else if (static_cast<int64_t>(windowWidth) * canvasHeight <=
             static_cast<int64_t>(windowHeight) * canvasWidth) {
    // The width is the tighter side: 640 × 480 in a 320 × 400 window becomes 320 × 240, with y at
    // 80.
    viewport.width = windowWidth;
    viewport.height = std::max(
        1, static_cast<int>(static_cast<int64_t>(windowWidth) * canvasHeight / canvasWidth));
  } else {
    viewport.height = windowHeight;
    viewport.width = std::max(
        1, static_cast<int>(static_cast<int64_t>(windowHeight) * canvasWidth / canvasHeight));
  }
  viewport.x = (windowWidth - viewport.width) / 2;
  viewport.y = (windowHeight - viewport.height) / 2;
  return viewport;
}

void WindowToCanvas(const Viewport& viewport, int canvasWidth, int canvasHeight, int windowX,
                    int windowY, int& canvasX, int& canvasY) {
  auto map = [](int position, int start, int shown, int size) {
    int64_t pixel = static_cast<int64_t>(position - start) * size / shown;
    // Positions in the black bars fall outside the canvas and land on its nearest edge pixel.
    return static_cast<int>(std::clamp<int64_t>(pixel, 0, size - 1));
  };
  canvasX = map(windowX, viewport.x, viewport.width, canvasWidth);
  canvasY = map(windowY, viewport.y, viewport.height, canvasHeight);
}

}  // namespace frontend
