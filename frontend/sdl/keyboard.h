// The host's keyboard as the PC's. Typed characters come from the window system's text input,
// so they follow the host's keyboard layout (German, French, ...), and enter the BIOS buffer
// with the code a PC gives them (code page 437; a character the US keyboard lacks with scan
// code 0, as the PC's Alt+keypad entry gives it). Keys without a character (arrows, function
// keys, Home, End, the keypad, ...) and keys with Ctrl or Alt held are taken by their position
// on a US keyboard, except that Ctrl and Alt with a key the layout gives a Latin letter type
// that letter (Ctrl+Z on a German keyboard is ^Z, with the scan code of the key's position).
// Right Alt is AltGr when the layout makes another character of the key with it (AltGr+Q gives
// "@" on a German layout), else Alt. Held keys repeat as the host repeats them (its delay and
// rate): each repeated press is typed again.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "frontend/keys.h"

namespace frontend {

// The PC key press for a key going down with these modifiers, by position; false for keys the
// PC keyboard has no code for (the shift keys themselves, keys PCs lack).
bool StrokeForSdlKey(SDL_Scancode scancode, uint16_t modifiers, KeyStroke& stroke);

// The buffer entries for text typed on the host (UTF-8); characters code page 437 lacks are
// left out.
std::vector<uint16_t> KeyCodesForText(const char* utf8);

class KeyboardInput {
 public:
  // A key went down, or the host repeats a held key.
  void KeyDown(const SDL_Keysym& keysym);
  void KeyUp();
  // Text the host's layout made of the last key press (or its input method composed).
  void TextInput(const char* utf8);
  // Text awaited from a key pressed before the window lost the focus is not typed.
  void FocusLost();

 private:
  // What becomes of the text that follows a key press.
  enum class Awaiting : uint8_t { kNothing, kText, kAltGrText };

  void PushByPosition(const SDL_Keysym& keysym);
  void ResolveAltGr();

  Awaiting awaiting_ = Awaiting::kNothing;
  bool dropText_ = false;  // the last key press was taken by position: its text is not typed
  SDL_Keysym pressed_{};   // kText, kAltGrText: the key whose text is awaited
};

}  // namespace frontend
