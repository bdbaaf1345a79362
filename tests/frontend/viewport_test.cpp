// The picture's place in the window and window positions back to screen pixels.
#include "frontend/viewport.h"

#include <gtest/gtest.h>

namespace frontend {
namespace {

TEST(ShownHeight, IsFourByThree) {
  EXPECT_EQ(ShownHeight(640), 480);  // the text screen's 400 lines and the desktop's 480
  EXPECT_EQ(ShownHeight(320), 240);  // mode 13h's 200 lines
  EXPECT_EQ(ShownHeight(800), 600);
  EXPECT_EQ(ShownHeight(1280), 960);  // 1280 x 1024 too
}

TEST(LargestScale, IsTheWholeFactorThatFits) {
  EXPECT_EQ(LargestScale(640, 480, 1920, 1080), 2);  // 1080 / 480 = 2.25
  EXPECT_EQ(LargestScale(640, 480, 1920, 1440), 3);
  EXPECT_EQ(LargestScale(640, 480, 1279, 2000), 1);
  EXPECT_EQ(LargestScale(640, 480, 320, 200), 1);  // never below 1
}

struct MappingCase {
  const char* what;
  int canvasWidth, canvasHeight, windowWidth, windowHeight;
  Viewport viewport;
  int windowX, windowY, canvasX, canvasY;
};

// Each window pixel of a scale-s picture covers an s × s block of window pixels; positions
// outside the picture clamp to its edge.
const MappingCase kMappings[] = {
    {"scale 1, origin", 640, 480, 640, 480, {0, 0, 640, 480}, 0, 0, 0, 0},
    {"scale 1, far corner", 640, 480, 640, 480, {0, 0, 640, 480}, 639, 479, 639, 479},
    {"scale 2, inside a block", 640, 480, 1280, 960, {0, 0, 1280, 960}, 3, 5, 1, 2},
    {"scale 2, far corner", 640, 480, 1280, 960, {0, 0, 1280, 960}, 1279, 959, 639, 479},
    {"scale 3, block edges", 640, 480, 1920, 1440, {0, 0, 1920, 1440}, 5, 6, 1, 2},
    {"scale 3, last block", 640, 480, 1920, 1440, {0, 0, 1920, 1440}, 1917, 1437, 639, 479},
    {"scale 3 letterboxed left", 640, 480, 2000, 1440, {40, 0, 1920, 1440}, 40, 0, 0, 0},
    {"scale 3 in the left bar", 640, 480, 2000, 1440, {40, 0, 1920, 1440}, 10, 700, 0, 233},
    {"scale 3 in the right bar", 640, 480, 2000, 1440, {40, 0, 1920, 1440}, 1999, 3, 639, 1},
    {"text canvas at scale 2", 640, 400, 1280, 960, {0, 80, 1280, 800}, 2, 81, 1, 0},
    {"text canvas above its top", 640, 400, 1280, 960, {0, 80, 1280, 800}, 100, 0, 50, 0},
    {"text canvas, last line", 640, 400, 1280, 960, {0, 80, 1280, 800}, 1279, 879, 639, 399},
    {"800x600 mode at scale 1", 800, 600, 1280, 960, {240, 180, 800, 600}, 240, 779, 0, 599},
    {"window smaller than the canvas", 640, 480, 320, 300, {0, 30, 320, 240}, 319, 269, 638, 478},
};

TEST(WindowToCanvas, MapsWindowPositionsToScreenPixels) {
  for (const MappingCase& c : kMappings) {
    Viewport viewport = FitCanvas(c.canvasWidth, c.canvasHeight, c.windowWidth, c.windowHeight);
    EXPECT_EQ(viewport.x, c.viewport.x) << c.what;
    EXPECT_EQ(viewport.y, c.viewport.y) << c.what;
    EXPECT_EQ(viewport.width, c.viewport.width) << c.what;
    EXPECT_EQ(viewport.height, c.viewport.height) << c.what;
    int x = -1, y = -1;
    WindowToCanvas(viewport, c.canvasWidth, c.canvasHeight, c.windowX, c.windowY, x, y);
    EXPECT_EQ(x, c.canvasX) << c.what;
    EXPECT_EQ(y, c.canvasY) << c.what;
  }
}

// The text screen is placed at its shown size, 640 × 480, and its 400 lines spread over the
// picture's 480 (at scale 2, 960): window row y is line y * 400 / shown height.
TEST(WindowToCanvas, MapsTheTextScreenShownAtFourByThree) {
  struct TextCase {
    int windowWidth, windowHeight;
    Viewport viewport;
    int windowX, windowY, canvasX, canvasY;
  };
  const TextCase cases[] = {
      {640, 480, {0, 0, 640, 480}, 0, 479, 0, 399},
      {640, 480, {0, 0, 640, 480}, 639, 6, 639, 5},
      {1280, 960, {0, 0, 1280, 960}, 0, 3, 0, 1},
      {1400, 1000, {60, 20, 1280, 960}, 60, 20, 0, 0},
      {1400, 1000, {60, 20, 1280, 960}, 1339, 979, 639, 399},
  };
  for (const TextCase& c : cases) {
    Viewport viewport = FitCanvas(640, ShownHeight(640), c.windowWidth, c.windowHeight);
    EXPECT_EQ(viewport.x, c.viewport.x) << c.windowWidth;
    EXPECT_EQ(viewport.y, c.viewport.y) << c.windowWidth;
    EXPECT_EQ(viewport.width, c.viewport.width) << c.windowWidth;
    EXPECT_EQ(viewport.height, c.viewport.height) << c.windowWidth;
    int x = -1, y = -1;
    WindowToCanvas(viewport, 640, 400, c.windowX, c.windowY, x, y);
    EXPECT_EQ(x, c.canvasX) << c.windowX;
    EXPECT_EQ(y, c.canvasY) << c.windowY;
  }
}

}  // namespace
}  // namespace frontend
