// The "Run DOS App" dialog: a one-line command field with the buttons Ok and Cancel. Every key
// read goes into the command line; Ok runs it through the command interpreter in text mode and
// waits for a key before the desktop returns, Cancel goes straight back.
#pragma once

#include <string>

namespace shell {

// The dialog's state, for the whole run; the command line is emptied whenever it closes.
struct RunDialogState {
  std::string commandLine;  // the command line typed so far
  bool open = false;        // drawn, its loop still to run or running
};

// The one dialog state.
RunDialogState& RunDialog();

// Draws the dialog and marks it open. The desktop pass that opened it goes on with its
// remaining launch tests, then runs RunDosDialog instead of its typed-code steps.
void OpenRunDosDialog();

// Runs the open dialog's loop until Ok or Cancel closes it; the desktop is to be painted next.
// The keys it reads are its own and not the desktop's. After Ok the key that ended the wait is
// still waiting, and the button state recorded before the command reads as released.
void RunDosDialog();

}  // namespace shell
