// The clipboard is the front end's; the pastes waiting for the running program are the
// machine's.
#include "machine/clipboard.h"

#include <utility>

#include "machine/machine_state.h"

namespace machine {

void CopyTextSelection() {
  if (theMachine.wiring.frontEnd != nullptr) theMachine.wiring.frontEnd->CopyTextSelection();
}

std::string ClipboardText() {
  if (theMachine.wiring.frontEnd == nullptr) return {};
  return theMachine.wiring.frontEnd->ClipboardText();
}

void PasteText(std::string_view utf8) { theMachine.pasted += utf8; }

std::string TakePastedText() { return std::exchange(theMachine.pasted, {}); }

}  // namespace machine
