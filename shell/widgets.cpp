/*
 * Builds each widget from back to front out of lines and boxes, so that later parts cover the
 * edges of earlier ones, and tests clicks against the pointer's current position and buttons.
 */
#include "shell/widgets.h"

#include "graphics/display.h"
#include "graphics/primitives.h"
#include "import/import.h"
#include "mouse/pointer.h"
#include "shell/look.h"
#include "svga/svga.h"

namespace shell {
namespace {

constexpr int16_t kBarHeight = 20;
constexpr int16_t kTitleBarHeight = 20;

constexpr uint16_t kBodyGrey = 55;

}  // namespace

bool ClickedIn(const int16_t& x1, const int16_t& y1, const int16_t& x2, const int16_t& y2) {
  if ((mouse::MouseButtons() & 1) == 0) return false;
  // Strict on both sides: with x1 = 105 and x2 = 185 only 106 to 184 count.
  if (!(x1 < mouse::MouseX()) || !(mouse::MouseX() < x2)) return false;
  if (!(y1 < mouse::MouseY()) || !(mouse::MouseY() < y2)) return false;
  return true;
}

void DrawBar(const int16_t& x, const int16_t& y, const int16_t& width, const int16_t& fill) {
  // Rows start at 1 because the frame drawn last covers row 0.
  for (int16_t i = 1; i <= kBarHeight; ++i) {
    graphics::DrawLine(x, y + i, x + width, y + i, BevelGrey(i), kSolidLine);
  }
  for (int16_t i = 1; i <= kBarHeight; ++i) {
    // With fill 0 both ends lie on column x, where the frame's left side follows, so an empty bar
    // shows only grey.
    graphics::DrawLine(x, y + i, x + fill, y + i, BevelBlue(i), kSolidLine);
  }
  graphics::DrawBox(x, y, x + width, y + kBarHeight, Black());
}

void DrawWindow(const int16_t& x1, const int16_t& y1, const int16_t& x2, const int16_t& y2,
                const std::string& title) {
  const uint32_t black = Black();
  graphics::FillBox(x1, y1, x2, y2, graphics::MakeColour(kBodyGrey, kBodyGrey, kBodyGrey));
  for (int16_t i = 1; i <= kTitleBarHeight; ++i) {
    graphics::DrawLine(x1, y1 + i, x2, y1 + i, BevelGrey(i), kSolidLine);
  }
  // Replaces the gradient's last row, 20, with a black line between title bar and body.
  graphics::DrawLine(x1, y1 + kTitleBarHeight, x2, y1 + kTitleBarHeight, black, kSolidLine);
  std::string closeButton = "xbut.bmp";
  import::LoadImage(closeButton, x2 - 15, y1 + 3);
  // The outline comes after the picture so that it lies on top where the two meet.
  graphics::DrawBox(x1, y1, x2, y2, black);
  svga::PrintText(x1 + 6, y1 + 3, title, black, graphics::kNoColour);
}

}  // namespace shell
