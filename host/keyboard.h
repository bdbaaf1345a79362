// Keys from the BIOS keyboard buffer, and the wait that a key can end.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Never waits: runs the event pump once, then takes the oldest key. "" when none is waiting,
// one character for an ordinary key, the character 0 and the scan code for an extended key.
std::string PollKey();

// Waits 18 × seconds clock ticks plus seconds / 5 to the nearest tick, or until a key is pressed
// during the wait (the key stays in the buffer for PollKey; a key that was already waiting
// does not end the wait). Zero or fewer seconds: until a key only.
void WaitOrKey(int16_t seconds);

}  // namespace host
