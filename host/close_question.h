// The question asked when the window is closed while a program runs, as terminal windows ask
// it: "A program is still running. Close ZEPA?" with Close and Cancel, in a box over the
// program's text screen.
#pragma once

#include <cstdint>

#include "machine/mouse_driver.h"
#include "machine/text_screen.h"

namespace host {

enum class CloseAnswer { kNone, kClose, kCancel };

// While one lives the question shows: drawn over the text screen (the screen itself shown, not
// the scrollback), the cursor hidden, the mouse's presses its own. Ended, it puts the screen
// back as it was.
class CloseQuestion {
 public:
  CloseQuestion();
  ~CloseQuestion();
  CloseQuestion(const CloseQuestion&) = delete;
  CloseQuestion& operator=(const CloseQuestion&) = delete;

  // One look at the keys and the mouse: Enter or a press on Close closes, Esc or a press on
  // Cancel cancels; other keys are dropped. The pointer shows as the cell under it inverted.
  CloseAnswer Answer();

 private:
  machine::TextScreen saved_;
  uint16_t savedMask_;
  machine::MouseEventRoutine savedRoutine_;
};

}  // namespace host
