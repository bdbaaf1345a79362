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
// scrolling regions, eight colours with bold as the bright ones, mouse reporting) are what
// this terminal understands, and every Debian system describes it.
constexpr const char* kTerminalType = "xterm";
// The COLORFGBG a program is given: light grey on black, so that it picks colours for a dark
// background. The terminal answers the colour queries (OSC 10 and 11) alike.
constexpr const char* kTerminalColours = "7;0";

// A terminal the size of the text screen, with its cursor where the console's is. Text the
// program does not overwrite stays on the screen. Closed, it returns the view to the screen.
TerminalHandle OpenTerminal();

// Output of the program (UTF-8 text and control sequences) onto the text screen: characters
// in code page 437 ("?" for one it lacks), colours as attributes, underlining, the cursor.
// Any bytes are taken: they pass the output filter (terminal_filter.h) first. Rows that
// scroll off the top of the whole screen go into the text screen's scrollback.
void WriteToTerminal(Terminal& terminal, std::string_view output);

// A BIOS key (scan code << 8 | character) as the terminal sends it: characters in UTF-8,
// Enter as CR, Backspace as DEL, control keys as their control codes, arrows, editing and
// function keys as xterm sequences, Alt with a letter or digit as ESC and the character.
// Keys a terminal has no bytes for send nothing. Shift+PgUp and Shift+PgDn page through the
// scrollback instead and send nothing; any other key returns the view to the screen.
void TypeOnTerminal(Terminal& terminal, uint16_t key);

// The mouse (position in the text screen's pixels; buttons bit 0 left, 1 right, 2 middle) as
// the terminal reports it to a program that asked for it (xterm modes 1000, 1002, 1003, in
// the encoding of mode 1006 when asked): a press or release, or a move to another cell.
void PointOnTerminal(Terminal& terminal, int16_t x, int16_t y, uint16_t buttons);

// Whether the program has asked to be told of the mouse (xterm modes 1000, 1002, 1003).
bool TerminalReportsMouse(const Terminal& terminal);

// The mouse wheel turned by notches (away from the user positive), as xterm sends it: to a
// program that asked for the mouse, as presses of buttons 4 and 5 (64 and 65 on the wire); on
// the second screen, as many cursor keys up or down, three a notch. False when neither holds,
// and nothing is sent.
bool TurnWheelOnTerminal(Terminal& terminal, int notches);

// Text (UTF-8) pasted into the program: between the markers of bracketed paste when the
// program asked for them (mode 2004); line ends sent as CR, as Enter sends them. Control
// characters other than tab and the line ends are left out, so that a pasted text cannot end
// the bracketing early or send the program commands of its own.
void PasteOnTerminal(Terminal& terminal, std::string_view utf8);

// Shift+PgUp and Shift+PgDn (told by the shift flags) page the text screen's scrollback by a
// screen less one row; true when the key was one of them.
bool LookThroughScrollback(uint16_t key);

// The bytes the terminal has to send to the program since the last call: typed keys and its
// answers to the program's queries.
std::string TakeTerminalInput(Terminal& terminal);

}  // namespace host
