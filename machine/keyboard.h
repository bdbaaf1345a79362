// The keyboard: the BIOS buffer of 16 entries, each scan code << 8 | character, and the codes
// the BIOS gives the keys of the US keyboard. An extended key has character 0.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace machine {

constexpr int kKeyBufferEntries = 16;
bool PushKey(uint16_t code);  // false when the buffer is full (the key is lost, as on a PC)
// Called with every code pushed from now on, lost ones included (the window's recording of a
// session); an empty function calls nothing.
void ObserveKeys(std::function<void(uint16_t code)> observer);
bool KeyWaiting();
// Keys pressed since power-on, lost ones included: a wait that a new key ends compares it with
// the count at its start, so a key already waiting in the buffer does not end it.
uint32_t KeyPresses();
uint16_t ReadKey();  // removes and returns the oldest key; 0 when none is waiting
uint16_t PeekKey();  // the oldest key, left in the buffer; 0 when none is waiting

// The BIOS shift flags (the byte at 0040:0017h) for the modifier keys held, as the front end
// last saw the keyboard. They tell keys apart whose codes Shift leaves alike (PgUp, PgDn).
enum ShiftFlag : uint8_t {
  kRightShiftHeld = 0x01,
  kLeftShiftHeld = 0x02,
  kCtrlHeld = 0x04,
  kAltHeld = 0x08,
};
void SetShiftFlags(uint8_t flags);
uint8_t ShiftFlags();

// A key of the main block: its unshifted and shifted character and its scan code.
struct MainKey {
  char plain;
  char shifted;
  uint8_t scan;
};
std::span<const MainKey> MainKeys();

// Alt with a key of the main block: letters and the other keys give their scan code alone,
// except the digit row, which has codes of its own (Alt+1 7800h to Alt+= 8300h), and the space
// bar.
uint16_t AltKeyCode(const MainKey& key);

// A key of the PC keyboard: a key of the main block or of the numeric keypad, named by its
// character elsewhere, or one of the special keys from kEscape on.
enum class Key : uint8_t {
  kCharacter,
  kKeypad,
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
constexpr int kSpecialKeyCount =
    static_cast<int>(Key::kDelete) - static_cast<int>(Key::kEscape) + 1;

// The special keys in order: index 0 is kEscape.
constexpr Key SpecialKeyAt(int index) {
  return static_cast<Key>(static_cast<int>(Key::kEscape) + index);
}

// A special key's codes alone and with Shift, Ctrl or Alt.
struct KeyCodes {
  uint16_t plain, shift, ctrl, alt;
};
const KeyCodes& SpecialKeyCodes(Key special);

}  // namespace machine
