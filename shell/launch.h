// Starting what a command line names. The line's first word decides what runs, here and nowhere
// else, for the desktop's program icons and the run dialog alike.
#pragma once

#include <span>
#include <string_view>

namespace shell {

// A program that ZEPA ships itself. It runs in the same machine, as a program of the PC would:
// it sets the mode it needs, and the caller sets the desktop's mode again after it returns.
// `arguments` is the rest of the command line after the program's name.
struct Companion {
  std::string_view name;  // the DOS name the shell starts it by, lower case ("paint.exe")
  void (*run)(std::string_view arguments);
};

// Hands the companion programs down from above at start-up, as the mouse's event routine is
// installed: the shell calls them only through this table. The table must outlive the run.
void InstallCompanions(std::span<const Companion> companions);

// Runs a command line and returns when what it started has ended; the caller has left graphics
// mode and sets the desktop's mode again afterwards. True when a DOS program could not run (or
// DOSBox failed) and the text screen says why: a caller that would return to the desktop at once
// lets the user read it first.
bool StartCommand(std::string_view commandLine);

// Says "Press any key to return to ZEPA..." under what the program left on the text screen and
// waits for a key, which stays waiting for the desktop; meanwhile the screen's scrollback can be
// paged and its text selected.
void WaitToReturn();

}  // namespace shell
