// The command that runs when none is given: the desktop shell.
#pragma once

#include <string>
#include <vector>

#include "app/options.h"

namespace app {

// Runs the desktop in the working folder until the program ends; the status travels in
// machine::Halt.
int RunDesktop(const Options& options, const std::vector<std::string>& arguments);

}  // namespace app
