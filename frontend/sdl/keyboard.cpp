#include "frontend/sdl/keyboard.h"

#include <string_view>

#include "frontend/cp437.h"
#include "machine/keyboard.h"

namespace frontend {

namespace {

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

// The letter the layout puts on the key (its unshifted keysym), 0 when that is no Latin letter.
char LayoutLetter(SDL_Keycode sym) {
  if (sym >= 'a' && sym <= 'z') return static_cast<char>(sym);
  return 0;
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

void KeyboardInput::KeyDown(const SDL_Keysym& keysym) {
  ResolveAltGr();
  awaiting_ = Awaiting::kNothing;
  dropText_ = true;
  KeyStroke stroke;
  bool special =
      StrokeForSdlKey(keysym.scancode, keysym.mod, stroke) && stroke.key != Key::kCharacter;
  if (special || (keysym.mod & (KMOD_CTRL | KMOD_LALT))) {
    PushByPosition(keysym);
    return;
  }
  dropText_ = false;
  if (IsModifierKey(keysym.scancode)) return;
  awaiting_ = keysym.mod & KMOD_RALT ? Awaiting::kAltGrText : Awaiting::kText;
  pressed_ = keysym;
}

void KeyboardInput::KeyUp() { ResolveAltGr(); }

void KeyboardInput::TextInput(const char* utf8) {
  Awaiting awaiting = awaiting_;
  awaiting_ = Awaiting::kNothing;
  if (awaiting == Awaiting::kAltGrText && IsKeysOwnCharacter(pressed_, utf8)) {
    PushByPosition(pressed_);
    return;
  }
  // Text of no key press of its own, such as an input method's, is typed once.
  if (awaiting == Awaiting::kNothing && dropText_) return;
  dropText_ = awaiting != Awaiting::kNothing;
  PushAll(KeyCodesForText(utf8));
}

void KeyboardInput::FocusLost() { awaiting_ = Awaiting::kNothing; }

// The key by its position; with Ctrl or Alt a key the layout gives a Latin letter types that
// letter's control code or Alt code, as terminals do, while Ctrl's scan code stays the key's
// own.
void KeyboardInput::PushByPosition(const SDL_Keysym& keysym) {
  KeyStroke stroke;
  if (!StrokeForSdlKey(keysym.scancode, keysym.mod, stroke)) return;
  uint16_t code = BiosKeyCode(stroke);
  const char letter = LayoutLetter(keysym.sym);
  if (stroke.key == Key::kCharacter && (stroke.ctrl || stroke.alt) && letter != 0) {
    KeyStroke plain;
    plain.character = stroke.character;
    const uint16_t scan = BiosKeyCode(plain) & 0xFF00;
    stroke.character = letter;
    code = BiosKeyCode(stroke);
    if (!stroke.alt) code = static_cast<uint16_t>(scan | (code & 0xFF));
  }
  if (code != 0) machine::PushKey(code);
}

// A key pressed with right Alt that made no text of its own is Alt with that key.
void KeyboardInput::ResolveAltGr() {
  if (awaiting_ != Awaiting::kAltGrText) return;
  awaiting_ = Awaiting::kNothing;
  PushByPosition(pressed_);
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
