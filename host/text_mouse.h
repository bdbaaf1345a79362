// The mouse on the text screen of running programs, as a terminal window treats it: a pointer
// drawn as the PC's mouse driver draws it in text mode, the wheel, selecting and copying text
// with the left button, pasting with the middle button and Shift+Insert.
#pragma once

#include "host/terminal.h"
#include "machine/mouse_driver.h"

namespace host {

// How long the pointer stays in view after the mouse last moved, while no program asked for
// the mouse (while one does, it stays).
constexpr uint64_t kPointerShownMicros = 3000000;

// A command starts: no selection, the pointer hidden until the mouse moves.
void ResetTextMouse();

// While one lives, the mouse driver's events go to the text screen (its event routine is
// swapped for the text screen's, and swapped back at the end), so that FollowTextMouse sees
// every press and move however fast they came.
class TextMouseEvents {
 public:
  TextMouseEvents();
  ~TextMouseEvents();
  TextMouseEvents(const TextMouseEvents&) = delete;
  TextMouseEvents& operator=(const TextMouseEvents&) = delete;

 private:
  uint16_t savedMask_;
  machine::MouseEventRoutine savedRoutine_;
};

// One look at the mouse and the pasted text, terminal the running program's (nullptr once it
// has ended). The pointer shows as the cell under it inverted. For a program that asked for
// the mouse, its moves and buttons go to the program (PointOnTerminal). Otherwise the left
// button dragged selects cells (inverted), from the cell pressed to the cell under the
// pointer, in reading order; let go, the selection goes to the host's clipboard, and a press
// without a drag clears it. The middle button pastes the clipboard into the program. The
// wheel goes to the program as TurnWheelOnTerminal says, else looks through the scrollback,
// three rows a notch. Text pasted into the machine (machine::PasteText) goes to the program.
void FollowTextMouse(Terminal* terminal);

// A key typed for the running program: Shift+Insert pastes the clipboard into it, and true
// says the key is taken; any key clears the selection.
bool TakeTextScreenKey(Terminal& terminal, uint16_t key);

// Waits for a key after a command has ended: Shift+PgUp and Shift+PgDn and the wheel page
// through the scrollback meanwhile, the mouse selects and copies, and only another key ends
// the wait; it stays in the buffer. The view then returns to the screen.
void WaitForKeyLookingBack();

}  // namespace host
