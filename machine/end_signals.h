// The signals that ask the program to end (SIGTERM, SIGINT, SIGHUP): caught, and turned into
// an orderly end at the next poll or wait, so that a running program's processes are ended
// and the display is given back as after any end. The status is the shell's for a death by
// that signal, 128 + its number.
#pragma once

namespace machine {

// Catches the three signals from now on.
void CatchEndSignals();

// Ends the program (Halt{128 + the signal's number}) once one of them has arrived.
void EndIfSignalled();

}  // namespace machine
