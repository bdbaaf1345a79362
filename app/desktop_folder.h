// The working folder the desktop runs in when none is named: the user's own desktop folder,
// $XDG_DATA_HOME/zepa/desktop (~/.local/share/zepa/desktop when XDG_DATA_HOME is not set),
// made as a copy of the bundled folder at the first start. There the user changes the
// wallpaper and the pictures, and the programs the desktop starts run in a folder the user
// owns.
#pragma once

#include <string>

namespace app {

// The bundled desktop folder: beside the executable in the build tree or where it is
// installed, else where the sources or the installation were at build time; empty when none
// is there.
std::string BundledDesktopFolder();

// Where the user's desktop folder is; empty when neither XDG_DATA_HOME nor HOME says.
std::string UserDesktopFolder();

// Makes folder as a copy of bundled unless it exists. Two starts at once are safe: the copy is
// made beside it and moved into place whole. False with error when it cannot be made.
bool MakeDesktopFolder(const std::string& bundled, const std::string& folder, std::string& error);

}  // namespace app
