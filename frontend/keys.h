// The PC keyboard as the BIOS sees it: a key press on a US keyboard, with the shift keys held,
// becomes one entry of the BIOS keyboard buffer, scan code << 8 | character. Extended keys
// (arrows, function keys, Home, End, PgUp, PgDn, Ins, Del) have character 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace frontend {

enum class Key : uint8_t {
  kCharacter,  // a key of the main block, named by its unshifted US character (' ' for space)
  kKeypad,     // a key of the numeric keypad with Num Lock on, named by its character
  kEscape,
  kEnter,
  kBackspace,
  kTab,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kHome,
  kUp,
  kPageUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPageDown,
  kInsert,
  kDelete,
};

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
// "left", "right", "home", "end", "pgup", "pgdn", "ins", "del", or one typable character.
bool StrokeForName(std::string_view name, KeyStroke& stroke);

}  // namespace frontend
