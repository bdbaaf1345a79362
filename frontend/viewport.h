// Where the picture of the display lies in a window: shown at 4:3, as a VGA monitor showed
// every mode (the 640 × 400 text screen at the height of the 480-line desktop), scaled by a
// whole factor, nearest neighbour, centred with black bars where the window's shape differs.
#pragma once

namespace frontend {

struct Viewport {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The height a canvas width is shown at: three quarters of it.
constexpr int ShownHeight(int canvasWidth) { return canvasWidth * 3 / 4; }

// The largest whole scale at which a canvas fits into the area, at least 1.
int LargestScale(int canvasWidth, int canvasHeight, int areaWidth, int areaHeight);

// The canvas at the largest whole scale that fits the window, centred. A window smaller than
// the canvas gets the canvas shrunk to fit, keeping its shape.
Viewport FitCanvas(int canvasWidth, int canvasHeight, int windowWidth, int windowHeight);

// The canvas pixel under a window position, clamped to the canvas.
void WindowToCanvas(const Viewport& viewport, int canvasWidth, int canvasHeight, int windowX,
                    int windowY, int& canvasX, int& canvasY);

}  // namespace frontend
