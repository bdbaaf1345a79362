// The script command: the script window over the desktop, as no menu of the shell opens it.
#pragma once

#include <string>
#include <vector>

#include "app/options.h"

namespace app {

// Argument FILE, checked before anything is shown: a file that cannot be read ends with 1
// ("zepa: FILE: reason" on standard error); 0 lets the command run.
int CheckScript(const std::vector<std::string>& arguments);

// Argument FILE, a script file (the caller's, by its full name). Sets 640 × 480 at --bpp bits, paints the
// desktop with its taskbar as at start-up, runs the script window on FILE, then waits for a key
// while music in the background plays on, and ends the program with status 0. The script's
// failures end it with the host's fatal errors (status 1).
int RunScriptCommand(const Options& options, const std::vector<std::string>& arguments);

}  // namespace app
