// The terminal a running program writes to: its output, with the escape sequences of an
// xterm, drawn into the machine's text screen; the keys typed, as the bytes such a terminal
// sends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace host {

struct Terminal;
struct TerminalCloser {
  void operator()(Terminal* terminal) const;
};
using TerminalHandle = std::unique_ptr<Terminal, TerminalCloser>;

// The TERM a program is given: the xterm's control sequences (cursor motion, erasing,
// scrolling regions, eight colours with bold as the bright ones) are what this terminal
// understands, and every Debian system describes it.
constexpr const char* kTerminalType = "xterm";

// A terminal the size of the text screen, with its cursor where the console's is. Text the
// program does not overwrite stays on the screen.
TerminalHandle OpenTerminal();

// Output of the program (UTF-8 text and control sequences) onto the text screen: characters
// in code page 437 ("?" for one it lacks), colours as attributes, the cursor. Any bytes are
// taken: they pass the output filter (terminal_filter.h) first.
void WriteToTerminal(Terminal& terminal, std::string_view output);

// A BIOS key (scan code << 8 | character) as the terminal sends it: characters in UTF-8,
// Enter as CR, Backspace as DEL, control keys as their control codes, arrows, editing and
// function keys as xterm sequences, Alt with a letter or digit as ESC and the character.
// Keys a terminal has no bytes for send nothing.
void TypeOnTerminal(Terminal& terminal, uint16_t key);

// The bytes the terminal has to send to the program since the last call: typed keys and its
// answers to the program's queries.
std::string TakeTerminalInput(Terminal& terminal);

}  // namespace host
