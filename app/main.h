// The command line, shared by the two programs: zepa, which runs everything headless and hands
// a window over to zepa-window, the same program with the window front end. So a headless run
// loads none of the window's libraries.
#pragma once

#include <memory>
#include <string>

#include "frontend/sdl/window.h"
#include "machine/front_end.h"

namespace app {

using WindowOpener = std::unique_ptr<machine::FrontEnd> (*)(const frontend::WindowOptions& options,
                                                            std::string& error);

// The program's main. openWindow: how a window opens, or nullptr (zepa) to run zepa-window
// with the same arguments instead, once they are known to ask for one.
int Main(int argc, char** argv, WindowOpener openWindow);

}  // namespace app
