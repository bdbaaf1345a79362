// The command line: options first, then the command and its arguments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/clock.h"
#include "machine/power.h"

namespace app {

struct Options {
  std::string dir;  // the working folder; empty: the user's desktop folder
  bool headless = false;
  std::string inputPath;  // headless input script; empty: no input
  std::string wavPath;    // headless: where the speaker is recorded; empty: nowhere
  std::string recordPath;  // window: where the session is written as an input script
  bool hasClock = false;  // false: the host's local time
  machine::DateTime clock;
  int scale = 0;  // window scale; 0: the largest that fits the screen
  bool fullscreen = false;
  int16_t bitsPerPixel = 16;  // view and script: depth of the 640 × 480 mode
  machine::MachineConfig machine;
  bool help = false;
  bool version = false;
  std::vector<std::string> command;  // the command word and its arguments; empty: none given
  // The options given that shape the machine and what it shows (--dir, --bpp, --no-vbe,
  // --modes, --granularity), as words of the command line: a recording's replay repeats them.
  std::vector<std::string> machineWords;
};

constexpr int kMaxScale = 16;

// Fills options from the arguments after the program name. On failure returns false with
// error saying what was wrong.
bool ParseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error);

// Reads "YYYY-MM-DD HH:MM:SS" with a date DOS can hold (1980 to 2099).
bool ParseClock(std::string_view text, machine::DateTime& clock);

// The command line that replays a recording named name of a session started with these
// options, its machine's clock having started at clock: zepa --headless --input NAME, --clock
// and the machine's options, then the command; words quoted for the shell where needed.
std::string ReplayCommand(const Options& options, const machine::DateTime& clock,
                          const std::string& name);

// The options part of the usage text, one option a line.
std::string OptionsHelp();

}  // namespace app
