// The machine in an SDL window titled "ZEPA": the display scaled by a whole factor, the PC
// keyboard and mouse, presentation only when the display changed. Closing the window ends the
// program with status 0; Alt+Enter toggles full screen.
#pragma once

#include <memory>
#include <string>

#include "machine/front_end.h"

namespace frontend {

struct WindowOptions {
  int scale = 0;  // 0: the largest whole scale at which 640 × 480 fits the screen
  bool fullscreen = false;
};

// Opens the window; nullptr with error set when there is no display to open it on.
std::unique_ptr<machine::FrontEnd> OpenWindow(const WindowOptions& options, std::string& error);

}  // namespace frontend
