// The desktop: start-up, the painting of the desktop and its taskbar, and the desktop loop
// that polls keys, clock and mouse and starts what the user clicks.
//
// Every screen that leaves the desktop comes back to it by painting it anew. RunShell is the one
// cycle that does that: the desktop loop returns whenever the desktop has to be painted again,
// so no number of returns nests anything. The program ends only by machine::Halt (EndProgram
// or a fatal error).
#pragma once

#include <cstdint>
#include <string>

namespace shell {

// The shell's state, for the whole run.
struct ShellState {
  uint32_t desktopColour = 0;  // background of the normal desktop, made once the mode is set
  bool altDesktop = false;     // the pink desktop without wallpaper, set by "zebrafy" for good
  std::string wallpaperName;   // the first item of "bkrnd.ini" at the last repaint
  std::string clockText;       // hours and minutes when the taskbar was last drawn
  std::string keyText;         // the key read in the current pass, "" when none
  std::string typedKeys;       // every key read on the desktop since "zebrafy" last matched
};

// The one shell state.
ShellState& Shell();

// Sets 640 × 480 at 16 bits per pixel through StartUp, then paints the desktop and runs its
// loop for the rest of the program. Never returns.
[[noreturn]] void RunShell();

// Sets 640 × 480 at bits per pixel, makes the desktop colour and clears the screen.
void StartUp(const int16_t& bits);

// Paints the whole desktop from scratch: background or wallpaper, the eight labelled icons and
// the remark for years after 2020. Empties clockText, so the next loop pass draws the taskbar.
void PaintDesktop();

// The strip along the bottom edge with tray, edge, clock, title and system button. Leaves the
// pointer shown.
void DrawTaskbar();

// Runs passes of the desktop loop until the desktop has to be painted anew: after "zebrafy", a
// program started from an icon, or a closed calculator, run dialog or system menu. The escape
// key ends the program, and so does the shut-down of the system menu.
void DesktopLoop();

// Leaves graphics mode, runs the program as StartCommand does and sets the mode again; the
// desktop is to be painted next. A DOS program that could not run leaves its reason on the text
// screen until a key. The button state recorded before the program
// reads as released until the mouse reports again.
void LaunchProgram(const std::string& name);

// Sets 640 × 480 at 16 bits per pixel again after a program ran in text mode. The button state
// recorded before the program reads as released until the mouse reports again.
void RestoreDesktopMode();

}  // namespace shell
