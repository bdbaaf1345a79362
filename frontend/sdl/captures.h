// Where the window's screenshots (Ctrl+F5) and speaker recordings (Ctrl+F6) go: the user's
// pictures folder as the desktop names it, under names of their own time.
#pragma once

#include <ctime>
#include <string>

namespace frontend {

// The folder: $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR line of the user's
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config by default; "$HOME/..." or a full path, as
// xdg-user-dir reads it), else ~/Pictures when it exists, else the home folder; "." when no
// HOME is set either.
std::string CaptureFolder();

// A file name in folder that is not taken: zepa-YYYY-MM-DD-HHMMSS.EXTENSION at the host's
// local time when, with -2, -3, ... before the extension when that is taken.
std::string NewCaptureName(const std::string& folder, std::time_t when, const char* extension);

}  // namespace frontend
