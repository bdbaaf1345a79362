// Where the picture of the display lies in a window: scaled by a whole factor, nearest
// neighbour, centred with black bars where the window's shape differs.
#pragma once

namespace frontend {

struct Viewport {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The largest whole scale at which a canvas fits into the area, at least 1.
int LargestScale(int canvasWidth, int canvasHeight, int areaWidth, int areaHeight);

// The canvas at the largest whole scale that fits the window, centred. A window smaller than
// the canvas gets the canvas shrunk to fit, keeping its shape.
Viewport FitCanvas(int canvasWidth, int canvasHeight, int windowWidth, int windowHeight);

// The canvas pixel under a window position, clamped to the canvas.
void WindowToCanvas(const Viewport& viewport, int canvasWidth, int canvasHeight, int windowX,
                    int windowY, int& canvasX, int& canvasY);

}  // namespace frontend
