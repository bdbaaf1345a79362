// The view command: one image file drawn with the system's loaders on a 640 × 480 screen, or
// the images of a GIF file played one after another.
#pragma once

#include <string>
#include <vector>

#include "app/options.h"

namespace app {

// Arguments [--animate] FILE [X Y], checked before anything is shown: a bad position is a bad
// command line (2); a name no loader takes, --animate of a name with another extension than
// .gif, and a file that is missing, not a regular file or cannot be opened end with 1
// ("zepa: FILE: reason"), all with the reason on standard error; 0 lets the command run. The
// file checked is the one the loader will open, by its own name rule (a FILE without any "."
// is FILE.bmp, or FILE.GIF with --animate); nothing is read from it.
int CheckView(const std::vector<std::string>& arguments);

// Sets 640 × 480, clears it to black and draws FILE with its top left at (X, Y) (default 0, 0)
// with the loader its extension names, in any letter case: ".gif" the first image of a GIF,
// ".pcx" a PCX image, anything else a BMP, ICO or CUR file. With --animate FILE is a GIF whose
// images are drawn one after another as browsers play them, each shown as long as its delay
// (hundredths of a second; 0 and 1 count as 10) and then disposed of as it asks (2: its
// rectangle in the background colour, 3: what was there before it, otherwise left); each pass
// starts from the background; a NETSCAPE2.0 loop count n plays the file n + 1 times (0: for
// ever), a file without one once, and the last image stays. A key ends the images at once.
// Then waits for a key and returns to text mode: 0.
int RunView(const Options& options, const std::vector<std::string>& arguments);

}  // namespace app
