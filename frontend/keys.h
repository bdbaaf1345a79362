// The PC keyboard as the BIOS sees it: a key press on a US keyboard, with the shift keys held,
// becomes one entry of the BIOS keyboard buffer, scan code << 8 | character. Extended keys
// (arrows, function keys, Home, End, PgUp, PgDn, Ins, Del) have character 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/keyboard.h"

namespace frontend {

using machine::Key;

struct KeyStroke {
  Key key = Key::kCharacter;
  char character = 0;  // for kCharacter and kKeypad
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool capsLock = false;
};

// The buffer entry the BIOS stores for this key press; 0 when the PC makes no key of it
// (Ctrl with a key that has no control code, an unknown character).
uint16_t BiosKeyCode(const KeyStroke& stroke);

// The key press that types character c on a US keyboard, Shift held where needed. False when
// no single key types it.
bool StrokeForCharacter(char c, KeyStroke& stroke);

// A key by name: "esc", "enter", "backspace", "tab", "space", "f1" to "f12", "up", "down",
// "left", "right", "home", "end", "pgup", "pgdn", "ins", "del", or one typable character;
// "ctrl+", "alt+" and "shift+" in front (in any order) hold those keys with it.
bool StrokeForName(std::string_view name, KeyStroke& stroke);

// The buffer entry for typing character: a character of the US keyboard (and tab) comes with
// its key's scan code, any other character of code page 437 as the PC's Alt+keypad entry
// gives it, with scan code 0. False for a character code page 437 lacks.
bool KeyCodeForCharacter(char32_t character, uint16_t& code);

}  // namespace frontend
