// The window's keyboard: SDL's key and text events as the host's layouts send them (the events
// as SDL reports them under X11 with German, French and US layouts), and the BIOS buffer
// entries they give. Expected codes are the IBM PC BIOS INT 16h values.
#include <gtest/gtest.h>

#include "frontend/sdl/keyboard.h"
#include "machine/keyboard.h"
#include "machine/power.h"

namespace frontend {
namespace {

struct Event {
  enum Kind { kDown, kUp, kText, kRepeatDown } kind;
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  SDL_Keycode sym = 0;
  uint16_t mod = 0;
  const char* text = "";
};

Event Down(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod = 0) {
  return {Event::kDown, scancode, sym, mod};
}
Event Text(const char* text) { return {Event::kText, SDL_SCANCODE_UNKNOWN, 0, 0, text}; }

struct TypingCase {
  const char* what;
  std::vector<Event> events;
  std::vector<uint16_t> codes;
};

std::vector<uint16_t> Feed(KeyboardInput& input, const std::vector<Event>& events) {
  for (const Event& event : events) {
    SDL_Keysym keysym{};
    keysym.scancode = event.scancode;
    keysym.sym = event.sym;
    keysym.mod = event.mod;
    switch (event.kind) {
      case Event::kDown:
      case Event::kRepeatDown:
        input.KeyDown(keysym, event.kind == Event::kRepeatDown, 0);
        break;
      case Event::kUp:
        input.KeyUp(event.scancode, 0);
        break;
      case Event::kText:
        input.TextInput(event.text, 0);
        break;
    }
  }
  std::vector<uint16_t> codes;
  while (machine::KeyWaiting()) codes.push_back(machine::ReadKey());
  return codes;
}

TEST(SdlKeyboard, TypesWhatTheHostLayoutMakesAndTakesTheRestByPosition) {
  const TypingCase cases[] = {
      // German: the key in the US "y" position types "z", Shift+7 types "/", AltGr+Q "@".
      {"de z", {Down(SDL_SCANCODE_Y, 'z'), Text("z")}, {0x2C7A}},
      {"de Shift+7", {Down(SDL_SCANCODE_7, '7', KMOD_LSHIFT), Text("/")}, {0x352F}},
      {"de AltGr+q", {Down(SDL_SCANCODE_Q, 'q', KMOD_RALT), Text("@")}, {0x0340}},
      {"de AltGr+<", {Down(SDL_SCANCODE_NONUSBACKSLASH, '<', KMOD_RALT), Text("|")}, {0x2B7C}},
      {"de \xC3\xBC", {Down(SDL_SCANCODE_LEFTBRACKET, 0xFC), Text("\xC3\xBC")}, {0x0081}},
      {"de \xC3\x9F", {Down(SDL_SCANCODE_MINUS, 0xDF), Text("\xC3\x9F")}, {0x00E1}},
      // French: "é" and "&" on the digit row unshifted; "½" from an input method.
      {"fr \xC3\xA9", {Down(SDL_SCANCODE_2, '2'), Text("\xC3\xA9")}, {0x0082}},
      {"fr &", {Down(SDL_SCANCODE_1, '1'), Text("&")}, {0x0826}},
      {"text without a key", {Text("\xC2\xBD")}, {0x00AB}},
      {"text after a shift key",
       {Down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), Text("\xC2\xA3")},
       {0x009C}},
      {"more text of a key that has typed",
       {Down(SDL_SCANCODE_A, 'a'), Text("a"), Text("b")},
       {0x1E61}},
      {"a character code page 437 lacks", {Down(SDL_SCANCODE_E, 0x20AC), Text("\xE2\x82\xAC")}, {}},
      // A dead key types nothing; the key after it types the composed character.
      {"dead key",
       {Down(SDL_SCANCODE_LEFTBRACKET, 0x40000000 | 0xFE52), Down(SDL_SCANCODE_E, 'e'),
        Text("\xC3\xAA")},
       {0x0088}},
      // Ctrl and left Alt: the key's position; the text the host adds is not typed.
      {"de Ctrl+z", {Down(SDL_SCANCODE_Y, 'z', KMOD_LCTRL)}, {0x1519}},
      {"Alt+z", {Down(SDL_SCANCODE_Z, 'z', KMOD_LALT), Text("z")}, {0x2C00}},
      // Right Alt on a layout without AltGr is Alt.
      {"us right Alt+q", {Down(SDL_SCANCODE_Q, 'q', KMOD_RALT), Text("q")}, {0x1000}},
      {"right Alt+key without text",
       {Down(SDL_SCANCODE_Q, 'q', KMOD_RALT), {Event::kUp, SDL_SCANCODE_Q}},
       {0x1000}},
      // Keys without a character, and the keypad, by position.
      {"F5", {Down(SDL_SCANCODE_F5, SDLK_F5)}, {0x3F00}},
      {"Shift+Tab", {Down(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT)}, {0x0F00}},
      {"keypad 7", {Down(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM), Text("7")}, {0x4737}},
      {"Enter", {Down(SDL_SCANCODE_RETURN, SDLK_RETURN)}, {0x1C0D}},
      // The host's own repeat is not typed: the PC's typematic repeats instead.
      {"host repeat",
       {Down(SDL_SCANCODE_A, 'a'), Text("a"), {Event::kRepeatDown, SDL_SCANCODE_A, 'a'}, Text("a")},
       {0x1E61}},
  };
  for (const TypingCase& c : cases) {
    machine::PowerOn(machine::MachineConfig{});
    KeyboardInput input;
    EXPECT_EQ(Feed(input, c.events), c.codes) << c.what;
  }
}

// The key pressed last repeats what it typed after 500 ms, then about 11 times a second, until
// it is let go.
TEST(SdlKeyboard, TheHeldKeyRepeatsWhatItTyped) {
  machine::PowerOn(machine::MachineConfig{});
  KeyboardInput input;
  SDL_Keysym keysym{};
  keysym.scancode = SDL_SCANCODE_LEFTBRACKET;
  keysym.sym = 0xFC;
  input.KeyDown(keysym, false, 0);
  input.TextInput("\xC3\xBC", 0);
  input.RepeatHeldKey(0, 499999);
  input.RepeatHeldKey(0, 500000);
  input.RepeatHeldKey(0, 500000 + 91743);
  std::vector<uint16_t> codes;
  while (machine::KeyWaiting()) codes.push_back(machine::ReadKey());
  EXPECT_EQ(codes, (std::vector<uint16_t>{0x0081, 0x0081, 0x0081}));
  input.KeyUp(SDL_SCANCODE_LEFTBRACKET, 600000);
  input.RepeatHeldKey(0, 2000000);
  EXPECT_FALSE(machine::KeyWaiting());
}

}  // namespace
}  // namespace frontend
