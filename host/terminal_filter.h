// What a running program writes, made fit for the terminal library's parser before it reads
// it. Every well-formed sequence a terminal program sends passes unchanged; the rest is
// dropped, clamped or replaced, so that the parser only ever reads what it can hold:
//
// - Text is whole UTF-8 characters. A byte that is not part of one becomes U+FFFD, and the
//   C1 controls U+0080 to U+009F are dropped: they are controls, not characters to show.
// - A control sequence (CSI) holds at most 16 parameters, the library's limit; each is at most
//   65535. Longer ones are split where their meaning allows it (SGR attributes, set and reset
//   modes) and cut after the 16th parameter otherwise.
// - REP (CSI b) passes only right after a printable ASCII character, as curses sends it: after
//   anything else what it repeats is not a character the program just wrote.
// - A sequence broken off by a malformed byte, by ESC, CAN or SUB is dropped whole; a control
//   character inside a sequence is passed before it, where the library would act on it too.
// - An OSC keeps its printable characters and ends with ST or BEL; it is held until it ends and
//   passes whole, and one of over 256 bytes, longer than any the terminal acts on, is dropped. Of the DCS strings only
//   the status requests the terminal answers pass.
//   APC, PM and SOS, which no terminal shows, are dropped. So is an escape sequence that has
//   intermediates before '[', ']', 'P', 'X', '^', '_' or '\': the library starts the string
//   or control sequence anyway.
//
// A sequence or character cut at the end of one piece of output waits for the next.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

struct OutputFilter {
  enum class State : uint8_t { kText, kEscape, kControlSequence, kString, kStringEscape };
  State state = State::kText;
  char introducer = 0;          // of the string being read: ']' OSC, 'P' DCS, 'X', '^' or '_'
  std::string sequence;         // the escape or control sequence (or DCS text) read so far
  bool overlong = false;        // it grew past what any terminal sends, and is dropped when it ends
  bool afterCharacter = false;  // the last bytes passed were a printable ASCII character
  std::string character;        // the bytes of a UTF-8 character read so far
  int characterLength = 0;      // how many bytes that character has
  uint8_t nextLow = 0x80;       // the range its next byte must be in
  uint8_t nextHigh = 0xBF;
};

// The part of the program's output that is complete so far, as the parser may read it;
// appended to `out` by the second form.
std::string FilterOutput(OutputFilter& filter, std::string_view output);
void FilterOutput(OutputFilter& filter, std::string_view output, std::string& out);

}  // namespace host
