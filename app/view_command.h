// The view command: one image file drawn with the system's loaders on a 640 × 480 screen.
#pragma once

#include <string>
#include <vector>

#include "app/options.h"

namespace app {

// Arguments FILE [X Y]. Sets 640 × 480, clears it to black, draws FILE with its top left at
// (X, Y) (default 0, 0), waits for a key and returns to text mode: 0. A bad position is a bad
// command line: 2, with the reason on standard error.
int RunView(const Options& options, const std::vector<std::string>& arguments);

}  // namespace app
