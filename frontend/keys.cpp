/*
 * Translates key names and characters into BIOS keyboard buffer entries, which hold the scan code
 * in the high byte and the character in the low one. Names and ASCII characters first become a
 * KeyStroke, a key with its modifiers, and BiosKeyCode then picks the entry that stroke gives; 0
 * means it gives none. Characters without a keystroke fall back to their code page 437 value with
 * no scan code.
 */
#include "frontend/keys.h"

#include "frontend/cp437.h"
#include "machine/keyboard.h"

namespace frontend {

namespace {

// Control codes of the keys that have one besides the letters (Ctrl+2 gives NUL, stored as
// an extended key).
struct ControlKey {
  // '[' gives 0x1A1B, for example: scan code 0x1A with character 0x1B.
  char plain;
  uint16_t code;
};
constexpr ControlKey kControlKeys[] = {
    {'[', 0x1A1B}, {']', 0x1B1D}, {'\\', 0x2B1C}, {'-', 0x0C1F},
    {'6', 0x071E}, {'2', 0x0300}, {' ', 0x3920},
};

// The numeric keypad with Num Lock on: the character with the keypad key's scan code.
struct KeypadKey {
  char character;
  uint8_t scan;
};
constexpr KeypadKey kKeypadKeys[] = {
    {'7', 0x47}, {'8', 0x48}, {'9', 0x49}, {'-', 0x4A}, {'4', 0x4B},
    {'5', 0x4C}, {'6', 0x4D}, {'+', 0x4E}, {'1', 0x4F}, {'2', 0x50},
    {'3', 0x51}, {'0', 0x52}, {'.', 0x53}, {'*', 0x37}, {'/', 0x35},
};

using machine::MainKey;

struct NamedKey {
  const char* name;
  Key key;
};
constexpr NamedKey kNamedKeys[] = {
    {"esc", Key::kEscape}, {"enter", Key::kEnter}, {"backspace", Key::kBackspace},
    {"tab", Key::kTab},    {"f1", Key::kF1},       {"f2", Key::kF2},
    {"f3", Key::kF3},      {"f4", Key::kF4},       {"f5", Key::kF5},
    {"f6", Key::kF6},      {"f7", Key::kF7},       {"f8", Key::kF8},
    {"f9", Key::kF9},      {"f10", Key::kF10},     {"f11", Key::kF11},
    {"f12", Key::kF12},    {"up", Key::kUp},       {"down", Key::kDown},
    {"left", Key::kLeft},  {"right", Key::kRight}, {"home", Key::kHome},
    {"end", Key::kEnd},    {"pgup", Key::kPageUp}, {"pgdn", Key::kPageDown},
    {"ins", Key::kInsert}, {"del", Key::kDelete},
};

// Matches unshifted characters only; StrokeForCharacter is what turns 'A' into 'a' with shift.
const MainKey* FindMainKey(char plain) {
  for (const MainKey& key : machine::MainKeys()) {
    if (key.plain == plain) return &key;
  }
  return nullptr;
}

bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

// Ctrl with a letter gives its place in the alphabet: 'a', scan code 0x1E, becomes 0x1E01.
uint16_t ControlCode(const MainKey& key) {
  if (IsLetter(key.plain)) return static_cast<uint16_t>(key.scan << 8 | (key.plain - 'a' + 1));
  for (const ControlKey& control : kControlKeys) {
    if (control.plain == key.plain) return control.code;
  }
  return 0;
}

uint16_t MainBlockCode(const KeyStroke& stroke) {
  const MainKey* key = FindMainKey(stroke.character);
  if (!key) return 0;
  // Alt outranks Ctrl, and Ctrl outranks Shift, when several are held.
  if (stroke.alt) return machine::AltKeyCode(*key);
  if (stroke.ctrl) return ControlCode(*key);
  bool shifted = stroke.shift;
  // Caps Lock reverses Shift for letters alone, so with both a letter comes out small.
  if (IsLetter(key->plain) && stroke.capsLock) shifted = !shifted;
  return static_cast<uint16_t>(key->scan << 8 |
                               static_cast<uint8_t>(shifted ? key->shifted : key->plain));
}

// Shift makes no difference here. '7' gives 0x4737.
uint16_t KeypadCode(const KeyStroke& stroke) {
  if (stroke.alt || stroke.ctrl) return 0;
  for (const KeypadKey& key : kKeypadKeys) {
    if (key.character == stroke.character)
      return static_cast<uint16_t>(key.scan << 8 | static_cast<uint8_t>(key.character));
  }
  return 0;
}

// The key alone, without the modifiers in front.
bool StrokeForKeyName(std::string_view name, KeyStroke& stroke) {
  // Blanks separate words in a script, so the space bar needs a name.
  if (name == "space") return StrokeForCharacter(' ', stroke);
  for (const NamedKey& named : kNamedKeys) {
    if (name == named.name) {
      stroke = KeyStroke{};
      stroke.key = named.key;
      return true;
    }
  }
  return name.size() == 1 && StrokeForCharacter(name[0], stroke);
}

// Takes "ctrl+", "alt+" and "shift+" off the front of name, in any order, setting those flags
// of held.
void TakeModifiers(std::string_view& name, KeyStroke& held) {
  struct Prefix {
    std::string_view text;
    bool KeyStroke::*flag;
  };
  static constexpr Prefix kPrefixes[] = {
      {"ctrl+", &KeyStroke::ctrl}, {"alt+", &KeyStroke::alt}, {"shift+", &KeyStroke::shift}};
  // Repeats until a pass takes nothing, which allows shift+ctrl+a, where ctrl+ comes to the front
  // only after its turn in kPrefixes.
  for (bool taken = true; taken;) {
    taken = false;
    for (const Prefix& prefix : kPrefixes) {
      // Something must remain after the prefix: ctrl++ leaves the plus key, while ctrl+ alone is
      // not stripped.
      if (name.size() > prefix.text.size() && name.starts_with(prefix.text)) {
        name.remove_prefix(prefix.text.size());
        held.*prefix.flag = true;
        taken = true;
      }
    }
  }
}

}  // namespace

uint16_t BiosKeyCode(const KeyStroke& stroke) {
  if (stroke.key == Key::kCharacter) return MainBlockCode(stroke);
  if (stroke.key == Key::kKeypad) return KeypadCode(stroke);
  const machine::KeyCodes& codes = machine::SpecialKeyCodes(stroke.key);
  if (stroke.alt) return codes.alt;
  if (stroke.ctrl) return codes.ctrl;
  if (stroke.shift) return codes.shift;
  return codes.plain;
}

// 'A' yields character 'a' with shift set, the form MainBlockCode looks up.
bool StrokeForCharacter(char c, KeyStroke& stroke) {
  for (const MainKey& key : machine::MainKeys()) {
    if (key.plain == c || key.shifted == c) {
      stroke = KeyStroke{};
      stroke.character = key.plain;
      stroke.shift = key.plain != c;
      return true;
    }
  }
  return false;
}

bool StrokeForName(std::string_view name, KeyStroke& stroke) {
  KeyStroke held;
  TakeModifiers(name, held);
  if (!StrokeForKeyName(name, stroke)) return false;
  // The held keys are applied last because StrokeForKeyName overwrites stroke. Its own shift is
  // kept, as a capital such as 'A' has already set it.
  stroke.shift = stroke.shift || held.shift;
  stroke.ctrl = held.ctrl;
  stroke.alt = held.alt;
  return true;
}

bool KeyCodeForCharacter(char32_t character, uint16_t& code) {
  KeyStroke stroke;
  if (character == '\t') {
    stroke.key = Key::kTab;
    code = BiosKeyCode(stroke);
    return true;
  }
  if (character < 0x80 && StrokeForCharacter(static_cast<char>(character), stroke)) {
    code = BiosKeyCode(stroke);
    return true;
  }
  int cp437 = UnicodeToCp437(character);
  if (cp437 < 0) return false;
  // The high byte stays 0: é is 0x82 in code page 437 and becomes 0x0082.
  code = static_cast<uint16_t>(cp437);
  return true;
}

}  // namespace frontend
