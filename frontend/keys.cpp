#include "frontend/keys.h"

#include <iterator>

namespace frontend {

namespace {

// The main block of the US keyboard: unshifted and shifted characters with their scan codes.
struct MainKey {
  char plain;
  char shifted;
  uint8_t scan;
};

constexpr MainKey kMainKeys[] = {
    {'`', '~', 0x29},  {'1', '!', 0x02},  {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05},
    {'5', '%', 0x06},  {'6', '^', 0x07},  {'7', '&', 0x08}, {'8', '*', 0x09}, {'9', '(', 0x0A},
    {'0', ')', 0x0B},  {'-', '_', 0x0C},  {'=', '+', 0x0D}, {'q', 'Q', 0x10}, {'w', 'W', 0x11},
    {'e', 'E', 0x12},  {'r', 'R', 0x13},  {'t', 'T', 0x14}, {'y', 'Y', 0x15}, {'u', 'U', 0x16},
    {'i', 'I', 0x17},  {'o', 'O', 0x18},  {'p', 'P', 0x19}, {'[', '{', 0x1A}, {']', '}', 0x1B},
    {'\\', '|', 0x2B}, {'a', 'A', 0x1E},  {'s', 'S', 0x1F}, {'d', 'D', 0x20}, {'f', 'F', 0x21},
    {'g', 'G', 0x22},  {'h', 'H', 0x23},  {'j', 'J', 0x24}, {'k', 'K', 0x25}, {'l', 'L', 0x26},
    {';', ':', 0x27},  {'\'', '"', 0x28}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F},  {'b', 'B', 0x30},  {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34},  {'/', '?', 0x35},  {' ', ' ', 0x39},
};

// Control codes of the keys that have one besides the letters (Ctrl+2 gives NUL, stored as
// an extended key).
struct ControlKey {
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

// Codes of the other keys alone and with Shift, Ctrl or Alt, indexed from Key::kEscape.
struct SpecialKey {
  uint16_t plain, shift, ctrl, alt;
};
constexpr SpecialKey kSpecialKeys[] = {
    {0x011B, 0x011B, 0x011B, 0x0100},  // Esc
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // Enter
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
    {0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x4900, 0x4900, 0x8400, 0x9900},  // PgUp
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x5100, 0x5100, 0x7600, 0xA100},  // PgDn
    {0x5200, 0x5200, 0x9200, 0xA200},  // Ins
    {0x5300, 0x5300, 0x9300, 0xA300},  // Del
};

static_assert(std::size(kSpecialKeys) ==
              static_cast<int>(Key::kDelete) - static_cast<int>(Key::kEscape) + 1);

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

const MainKey* FindMainKey(char plain) {
  for (const MainKey& key : kMainKeys) {
    if (key.plain == plain) return &key;
  }
  return nullptr;
}

bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

// Alt with a key of the main block: letters and the other keys give their scan code alone,
// except the digit row, which has codes of its own (Alt+1 78h to Alt+= 83h), and the space bar.
uint16_t AltCode(const MainKey& key) {
  if (key.plain == ' ') return 0x3920;
  if (key.scan >= 0x02 && key.scan <= 0x0D) return static_cast<uint16_t>((key.scan + 0x76) << 8);
  return static_cast<uint16_t>(key.scan << 8);
}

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
  if (stroke.alt) return AltCode(*key);
  if (stroke.ctrl) return ControlCode(*key);
  bool shifted = stroke.shift;
  if (IsLetter(key->plain) && stroke.capsLock) shifted = !shifted;
  return static_cast<uint16_t>(key->scan << 8 |
                               static_cast<uint8_t>(shifted ? key->shifted : key->plain));
}

uint16_t KeypadCode(const KeyStroke& stroke) {
  if (stroke.alt || stroke.ctrl) return 0;
  for (const KeypadKey& key : kKeypadKeys) {
    if (key.character == stroke.character)
      return static_cast<uint16_t>(key.scan << 8 | static_cast<uint8_t>(key.character));
  }
  return 0;
}

}  // namespace

uint16_t BiosKeyCode(const KeyStroke& stroke) {
  if (stroke.key == Key::kCharacter) return MainBlockCode(stroke);
  if (stroke.key == Key::kKeypad) return KeypadCode(stroke);
  const SpecialKey& codes =
      kSpecialKeys[static_cast<int>(stroke.key) - static_cast<int>(Key::kEscape)];
  if (stroke.alt) return codes.alt;
  if (stroke.ctrl) return codes.ctrl;
  if (stroke.shift) return codes.shift;
  return codes.plain;
}

bool StrokeForCharacter(char c, KeyStroke& stroke) {
  for (const MainKey& key : kMainKeys) {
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

}  // namespace frontend
