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
        input.KeyDown(keysym);
        break;
      case Event::kUp:
        input.KeyUp();
        break;
      case Event::kText:
        input.TextInput(event.text);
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
      // Ctrl and left Alt with a key the layout gives a Latin letter: that letter's control
      // code (with the scan code of the key's position) or Alt code; the text the host adds is
      // not typed. German z is on the US y key (15h), French w on the US z key (2Ch), French
      // a on the US q key (10h), French m on the US ; key (27h).
      {"de Ctrl+z", {Down(SDL_SCANCODE_Y, 'z', KMOD_LCTRL)}, {0x151A}},
      {"fr Ctrl+w", {Down(SDL_SCANCODE_Z, 'w', KMOD_LCTRL), Text("w")}, {0x2C17}},
      {"fr Ctrl+a", {Down(SDL_SCANCODE_Q, 'a', KMOD_LCTRL)}, {0x1001}},
      {"fr Ctrl+m", {Down(SDL_SCANCODE_SEMICOLON, 'm', KMOD_LCTRL)}, {0x270D}},
      {"de Alt+z", {Down(SDL_SCANCODE_Y, 'z', KMOD_LALT), Text("z")}, {0x2C00}},
      {"de right Alt+z typing z", {Down(SDL_SCANCODE_Y, 'z', KMOD_RALT), Text("z")}, {0x2C00}},
      // A layout without Latin letters (Russian: "я" on the US z key): by position.
      {"ru Ctrl+\xD1\x8F", {Down(SDL_SCANCODE_Z, 0x44F, KMOD_LCTRL)}, {0x2C1A}},
      {"ru Alt+\xD1\x8F", {Down(SDL_SCANCODE_Z, 0x44F, KMOD_LALT)}, {0x2C00}},
      // Ctrl with a key that is no letter stays by position: Ctrl+[ is Esc.
      {"Ctrl+[", {Down(SDL_SCANCODE_LEFTBRACKET, '[', KMOD_LCTRL)}, {0x1A1B}},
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
      // Held keys repeat as the host repeats them: each repeated press types again.
      {"host repeat",
       {Down(SDL_SCANCODE_A, 'a'), Text("a"), {Event::kRepeatDown, SDL_SCANCODE_A, 'a'}, Text("a")},
       {0x1E61, 0x1E61}},
      {"host repeat of a key taken by position",
       {Down(SDL_SCANCODE_LEFT, SDLK_LEFT), {Event::kRepeatDown, SDL_SCANCODE_LEFT, SDLK_LEFT},
        {Event::kRepeatDown, SDL_SCANCODE_LEFT, SDLK_LEFT}},
       {0x4B00, 0x4B00, 0x4B00}},
  };
  for (const TypingCase& c : cases) {
    machine::PowerOn(machine::MachineConfig{});
    KeyboardInput input;
    EXPECT_EQ(Feed(input, c.events), c.codes) << c.what;
  }
}

}  // namespace
}  // namespace frontend
