// Where the window's screenshots (Ctrl+F5) and speaker recordings (Ctrl+F6) go: the user's
// pictures folder, $XDG_PICTURES_DIR, else the home folder, under names of their own time.
#pragma once

#include <ctime>
#include <string>

namespace frontend {

// The folder; "." when neither XDG_PICTURES_DIR nor HOME names one.
std::string CaptureFolder();

// A file name in folder that is not taken: zepa-YYYY-MM-DD-HHMMSS.EXTENSION at the host's
// local time when, with -2, -3, ... before the extension when that is taken.
std::string NewCaptureName(const std::string& folder, std::time_t when, const char* extension);

}  // namespace frontend
