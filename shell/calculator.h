// The built-in calculator for whole numbers: a window with a one-line display and a keypad of
// sixteen keys, worked by clicks and typed keys alike. Its state lasts for the whole run; closing
// the window empties only the entry.
#pragma once

#include <cstdint>
#include <string>

namespace shell {

// The calculator's state, for the whole run.
struct CalculatorState {
  std::string entry;         // the number being entered, as its digits
  std::string operand;       // the entry as it was when an operator was chosen
  std::string pendingOp;     // "+", "-", "x" (multiply), "/" or ""
  int16_t result = 0;        // the result of the last "=", before it is shown
  std::string calcKey;       // the key read in the current pass, "" when none
  bool leftWasDown = false;  // the left button as the previous pass saw it
};

// The one calculator state.
CalculatorState& Calculator();

// Draws the window and runs its loop until the close button is clicked; the desktop is to be
// painted next. A clicked key acts once, in the pass in which the left button goes down over
// it; a typed key acts as it comes. A division by zero shows "Division by zero", a result beyond
// -32768 to 32767 "Overflow"; both then empty the state as a shown result does.
void CalculatorWindow();

}  // namespace shell
