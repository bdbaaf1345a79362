#include "frontend/sdl/keyboard.h"

#include <algorithm>
#include <string_view>

#include "frontend/cp437.h"
#include "machine/keyboard.h"

namespace frontend {

namespace {

// The PC keyboard's power-on typematic setting: 500 ms delay, 10.9 repeats a second.
constexpr uint64_t kRepeatDelayMicros = 500000;
constexpr uint64_t kRepeatPeriodMicros = 91743;

struct CharacterKey {
  SDL_Scancode scancode;
  char character;
};
constexpr CharacterKey kCharacterKeys[] = {
    {SDL_SCANCODE_GRAVE, '`'},        {SDL_SCANCODE_MINUS, '-'},
    {SDL_SCANCODE_EQUALS, '='},       {SDL_SCANCODE_LEFTBRACKET, '['},
    {SDL_SCANCODE_RIGHTBRACKET, ']'}, {SDL_SCANCODE_BACKSLASH, '\\'},
    {SDL_SCANCODE_SEMICOLON, ';'},    {SDL_SCANCODE_APOSTROPHE, '\''},
    {SDL_SCANCODE_COMMA, ','},        {SDL_SCANCODE_PERIOD, '.'},
    {SDL_SCANCODE_SLASH, '/'},        {SDL_SCANCODE_SPACE, ' '},
};

struct NamedKey {
  SDL_Scancode scancode;
  Key key;
};
constexpr NamedKey kNamedKeys[] = {
    {SDL_SCANCODE_ESCAPE, Key::kEscape},
    {SDL_SCANCODE_RETURN, Key::kEnter},
    {SDL_SCANCODE_KP_ENTER, Key::kEnter},
    {SDL_SCANCODE_BACKSPACE, Key::kBackspace},
    {SDL_SCANCODE_TAB, Key::kTab},
    {SDL_SCANCODE_F11, Key::kF11},
    {SDL_SCANCODE_F12, Key::kF12},
    {SDL_SCANCODE_HOME, Key::kHome},
    {SDL_SCANCODE_UP, Key::kUp},
    {SDL_SCANCODE_PAGEUP, Key::kPageUp},
    {SDL_SCANCODE_LEFT, Key::kLeft},
    {SDL_SCANCODE_RIGHT, Key::kRight},
    {SDL_SCANCODE_END, Key::kEnd},
    {SDL_SCANCODE_DOWN, Key::kDown},
    {SDL_SCANCODE_PAGEDOWN, Key::kPageDown},
    {SDL_SCANCODE_INSERT, Key::kInsert},
    {SDL_SCANCODE_DELETE, Key::kDelete},
};

// The keypad's keys: the character with Num Lock on, the cursor key with it off (the 5 has
// none).
struct KeypadKey {
  SDL_Scancode scancode;
  char character;
  Key cursorKey;
  bool hasCursorKey;
};
constexpr KeypadKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_7, '7', Key::kHome, true},        {SDL_SCANCODE_KP_8, '8', Key::kUp, true},
    {SDL_SCANCODE_KP_9, '9', Key::kPageUp, true},      {SDL_SCANCODE_KP_4, '4', Key::kLeft, true},
    {SDL_SCANCODE_KP_5, '5', Key::kCharacter, false},  {SDL_SCANCODE_KP_6, '6', Key::kRight, true},
    {SDL_SCANCODE_KP_1, '1', Key::kEnd, true},         {SDL_SCANCODE_KP_2, '2', Key::kDown, true},
    {SDL_SCANCODE_KP_3, '3', Key::kPageDown, true},    {SDL_SCANCODE_KP_0, '0', Key::kInsert, true},
    {SDL_SCANCODE_KP_PERIOD, '.', Key::kDelete, true},
};

// The keypad's operator keys type their character whatever Num Lock says.
constexpr CharacterKey kKeypadOperators[] = {
    {SDL_SCANCODE_KP_DIVIDE, '/'},
    {SDL_SCANCODE_KP_MULTIPLY, '*'},
    {SDL_SCANCODE_KP_MINUS, '-'},
    {SDL_SCANCODE_KP_PLUS, '+'},
};

bool FindKey(SDL_Scancode scancode, bool numLock, bool shift, KeyStroke& stroke) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    stroke.character = static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
    return true;
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    stroke.character =
        scancode == SDL_SCANCODE_0 ? '0' : static_cast<char>('1' + (scancode - SDL_SCANCODE_1));
    return true;
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    stroke.key = Key(static_cast<int>(Key::kF1) + (scancode - SDL_SCANCODE_F1));
    return true;
  }
  for (const CharacterKey& key : kCharacterKeys) {
    if (key.scancode == scancode) {
      stroke.character = key.character;
      return true;
    }
  }
  for (const NamedKey& key : kNamedKeys) {
    if (key.scancode == scancode) {
      stroke.key = key.key;
      return true;
    }
  }
  for (const CharacterKey& key : kKeypadOperators) {
    if (key.scancode == scancode) {
      stroke.key = Key::kKeypad;
      stroke.character = key.character;
      return true;
    }
  }
  // Shift turns Num Lock round for the duration of the key, as on a PC.
  for (const KeypadKey& key : kKeypadKeys) {
    if (key.scancode != scancode) continue;
    if (numLock != shift) {
      stroke.key = Key::kKeypad;
      stroke.character = key.character;
      return true;
    }
    stroke.key = key.cursorKey;
    return key.hasCursorKey;
  }
  return false;
}

bool IsModifierKey(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
         scancode == SDL_SCANCODE_CAPSLOCK || scancode == SDL_SCANCODE_NUMLOCKCLEAR ||
         scancode == SDL_SCANCODE_SCROLLLOCK;
}

// Whether text is the character the key gives without AltGr (in either case): then right Alt
// was Alt, as on a layout without AltGr.
bool IsKeysOwnCharacter(const SDL_Keysym& keysym, const char* text) {
  if (keysym.sym <= 0 || keysym.sym >= 0x80 || text[0] == 0 || text[1] != 0) return false;
  char own = static_cast<char>(keysym.sym);
  char typed = text[0];
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(typed) == lower(own);
}

void PushAll(const std::vector<uint16_t>& codes) {
  for (uint16_t code : codes) machine::PushKey(code);
}

}  // namespace

std::vector<uint16_t> KeyCodesForText(const char* utf8) {
  std::string_view text(utf8);
  std::vector<uint16_t> codes;
  size_t position = 0;
  while (position < text.size()) {
    char32_t character;
    if (!DecodeUtf8(text, position, character)) {
      ++position;
      continue;
    }
    uint16_t code;
    if (KeyCodeForCharacter(character, code)) codes.push_back(code);
  }
  return codes;
}

void KeyboardInput::KeyDown(const SDL_Keysym& keysym, bool repeat, uint64_t nowMicros) {
  ResolveAltGr(nowMicros);
  awaiting_ = Awaiting::kNothing;
  dropText_ = true;
  if (repeat) return;
  KeyStroke stroke;
  bool special =
      StrokeForSdlKey(keysym.scancode, keysym.mod, stroke) && stroke.key != Key::kCharacter;
  if (special || (keysym.mod & (KMOD_CTRL | KMOD_LALT))) {
    PushByPosition(keysym, nowMicros);
    return;
  }
  held_ = false;
  dropText_ = false;
  if (IsModifierKey(keysym.scancode)) return;
  awaiting_ = keysym.mod & KMOD_RALT ? Awaiting::kAltGrText : Awaiting::kText;
  pressed_ = keysym;
}

void KeyboardInput::KeyUp(SDL_Scancode scancode, uint64_t nowMicros) {
  ResolveAltGr(nowMicros);
  if (held_ && scancode == heldScancode_) held_ = false;
}

void KeyboardInput::TextInput(const char* utf8, uint64_t nowMicros) {
  Awaiting awaiting = awaiting_;
  awaiting_ = Awaiting::kNothing;
  if (awaiting == Awaiting::kAltGrText && IsKeysOwnCharacter(pressed_, utf8)) {
    PushByPosition(pressed_, nowMicros);
    return;
  }
  std::vector<uint16_t> codes = KeyCodesForText(utf8);
  if (awaiting == Awaiting::kNothing) {
    // Text of no key press of its own, such as an input method's: typed once.
    if (!dropText_) PushAll(codes);
    return;
  }
  dropText_ = true;
  PushAll(codes);
  Hold(pressed_.scancode, std::move(codes), nowMicros);
}

void KeyboardInput::FocusLost() {
  held_ = false;
  awaiting_ = Awaiting::kNothing;
}

void KeyboardInput::RepeatHeldKey(uint16_t modifiers, uint64_t nowMicros) {
  if (!held_ || nowMicros < nextRepeatMicros_) return;
  if (heldByPosition_) {
    KeyStroke stroke;
    if (StrokeForSdlKey(heldScancode_, modifiers, stroke)) {
      uint16_t code = BiosKeyCode(stroke);
      if (code != 0) machine::PushKey(code);
    }
  } else {
    PushAll(heldCodes_);
  }
  // A program that stopped polling for a while gets one repeat, not a burst.
  nextRepeatMicros_ = std::max(nextRepeatMicros_ + kRepeatPeriodMicros, nowMicros);
}

void KeyboardInput::PushByPosition(const SDL_Keysym& keysym, uint64_t nowMicros) {
  held_ = false;
  KeyStroke stroke;
  if (!StrokeForSdlKey(keysym.scancode, keysym.mod, stroke)) return;
  uint16_t code = BiosKeyCode(stroke);
  if (code == 0) return;
  machine::PushKey(code);
  held_ = true;
  heldByPosition_ = true;
  heldScancode_ = keysym.scancode;
  nextRepeatMicros_ = nowMicros + kRepeatDelayMicros;
}

void KeyboardInput::Hold(SDL_Scancode scancode, std::vector<uint16_t> codes, uint64_t nowMicros) {
  held_ = !codes.empty();
  heldByPosition_ = false;
  heldScancode_ = scancode;
  heldCodes_ = std::move(codes);
  nextRepeatMicros_ = nowMicros + kRepeatDelayMicros;
}

// A key pressed with right Alt that made no text of its own is Alt with that key.
void KeyboardInput::ResolveAltGr(uint64_t nowMicros) {
  if (awaiting_ != Awaiting::kAltGrText) return;
  awaiting_ = Awaiting::kNothing;
  PushByPosition(pressed_, nowMicros);
}

bool StrokeForSdlKey(SDL_Scancode scancode, uint16_t modifiers, KeyStroke& stroke) {
  stroke = KeyStroke{};
  stroke.shift = modifiers & KMOD_SHIFT;
  stroke.ctrl = modifiers & KMOD_CTRL;
  stroke.alt = modifiers & KMOD_ALT;
  stroke.capsLock = modifiers & KMOD_CAPS;
  return FindKey(scancode, modifiers & KMOD_NUM, stroke.shift, stroke);
}

}  // namespace frontend
