// The BIOS keyboard buffer, a ring of 16 key codes, oldest first, and the shift flags.
#include <utility>

#include "machine/machine_state.h"

namespace machine {

bool PushKey(uint16_t code) {
  KeyBuffer& keys = theMachine.keys;
  ++keys.presses;
  // The observer runs before the code is stored, so a KeyWaiting call inside it does not count
  // this key yet.
  if (theMachine.wiring.keyObserver) theMachine.wiring.keyObserver(code);
  if (keys.count == kKeyBufferEntries) return false;
  // The free slot follows the newest key, wrapping round: head 14 with 3 keys waiting gives slot
  // 1.
  keys.codes[(keys.head + keys.count) % kKeyBufferEntries] = code;
  ++keys.count;
  return true;
}

void ObserveKeys(std::function<void(uint16_t code)> observer) {
  // Replaces the previous observer; there is one at a time.
  theMachine.wiring.keyObserver = std::move(observer);
}

bool KeyWaiting() { return theMachine.keys.count > 0; }

uint32_t KeyPresses() { return theMachine.keys.presses; }

uint16_t ReadKey() {
  KeyBuffer& keys = theMachine.keys;
  if (keys.count == 0) return 0;
  uint16_t code = keys.codes[keys.head];
  keys.head = (keys.head + 1) % kKeyBufferEntries;
  --keys.count;
  return code;
}

uint16_t PeekKey() {
  const KeyBuffer& keys = theMachine.keys;
  // A stored code of 0 looks the same as an empty buffer here; KeyWaiting tells them apart.
  return keys.count == 0 ? 0 : keys.codes[keys.head];
}

void SetShiftFlags(uint8_t flags) { theMachine.keys.shiftFlags = flags; }

uint8_t ShiftFlags() { return theMachine.keys.shiftFlags; }

}  // namespace machine
