// Text Viewer: a text file in a window with a scroll bar and a status line, read as it is
// shown (a file of any size opens at once), searched without regard to letter case; without a
// file, a list of the working folder's files to choose from.
#pragma once

#include <string_view>

namespace programs {

// tv.exe [FILE]
void RunTextViewer(std::string_view arguments);

}  // namespace programs
