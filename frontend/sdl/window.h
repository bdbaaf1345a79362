// The machine in an SDL window titled "ZEPA" with the ZEPA logo as its icon: the display shown
// at 4:3 and scaled by the largest whole factor that fits the window, centred (in full screen
// too); the PC keyboard and mouse; presentation only when the display changed. Closing the
// window ends the program with status 0; Alt+Enter toggles full screen; Ctrl+F5 saves a PNG of
// what the machine shows (the headless "shot") in the capture folder, Ctrl+F6 starts and stops
// a WAV recording of the speaker there (the headless --wav's), and the title says where for a
// few seconds ("ZEPA - recording" while it records). Ctrl+F7 starts and stops a recording of
// the session as an input script there (input_recording.h), as --record does from the start
// ("ZEPA - recording input" while it records).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "machine/front_end.h"

namespace frontend {

struct WindowOptions {
  int scale = 0;  // 0, or larger than fits: the largest whole scale at which 640 × 480 fits
  bool fullscreen = false;
  // --record: where the session is written as an input script from the start; empty: not.
  std::string recordPath;
  // The first line of a recording (without "# ") for the name it is replayed by.
  std::function<std::string(const std::string& name)> recordingHeader;
};

// Opens the window; nullptr with error set when there is no display to open it on.
std::unique_ptr<machine::FrontEnd> OpenWindow(const WindowOptions& options, std::string& error);

}  // namespace frontend
