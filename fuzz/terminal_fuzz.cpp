// The terminal of running programs on hostile output: the bytes pass the output filter, the
// terminal library's parser and the terminal's own state onto the text screen, with keys typed between the
// pieces. The input is a list of records: a byte whose bits 0-6 are the length of a piece of
// output that follows, and whose bit 7 says that a key (character, then scan code) follows the
// piece. The same two bytes also give the Shift keys held for the key (bits 0-1 of the scan
// code) and then the mouse: at (3 × character - 64, 2 × scan code - 32) with the buttons of
// the character's bits 0-2. Scan code bit 2 pastes the piece as well, bit 3 turns the wheel a
// notch (up when the character's bit 4 is set).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/terminal.h"
#include "host/terminal_filter.h"
#include "machine/keyboard.h"
#include "machine/power.h"
#include "machine/text_screen.h"

namespace {

struct Setup {
  bool done = false;
};

Setup setup;

// Coverage of what the output did, seen in its effects: libFuzzer counts these beside the
// edges of our own code, since the library's parser is not instrumented.
constexpr size_t kCursorCounters = 80 * 25, kAttributeCounters = 256;
__attribute__((used, section("__libfuzzer_extra_counters")))
uint8_t effectCounters[kCursorCounters + kAttributeCounters];

void BlankScreen() {
  const machine::TextScreen& text = machine::Text();
  for (uint8_t row = 0; row < text.rows; ++row) {
    for (uint8_t column = 0; column < text.columns; ++column) {
      machine::PutTextCell(column, row, 0x0720);
    }
  }
  machine::SetTextCursor(0, 0);
}

// What the screen shows: cells, underlines and the cursor.
struct Shown {
  decltype(machine::TextScreen::cells) cells;
  decltype(machine::TextScreen::underlined) underlined;
  uint8_t cursorColumn;
  uint8_t cursorRow;
  bool operator==(const Shown&) const = default;
};

Shown Showing() {
  const machine::TextScreen& text = machine::Text();
  return {text.cells, text.underlined, text.cursorColumn, text.cursorRow};
}

void CountEffects() {
  const machine::TextScreen& text = machine::Text();
  ++effectCounters[(text.cursorRow * text.columns + text.cursorColumn) % kCursorCounters];
  for (const uint16_t cell : text.cells) ++effectCounters[kCursorCounters + (cell >> 8)];
}

// A paste sends no control character but tab and CR, between the bracketing markers at most.
void PasteAndCheck(host::Terminal& terminal, std::string_view text) {
  host::TakeTerminalInput(terminal);
  host::PasteOnTerminal(terminal, text);
  const std::string input = host::TakeTerminalInput(terminal);
  std::string_view sent = input;
  constexpr std::string_view kStart = "\x1b[200~", kEnd = "\x1b[201~";
  if (sent.starts_with(kStart) && sent.ends_with(kEnd)) {
    sent = sent.substr(kStart.size(), sent.size() - kStart.size() - kEnd.size());
  }
  for (const char c : sent) {
    const auto byte = static_cast<unsigned char>(c);
    fuzz::Require(byte == '\t' || byte == '\r' || (byte >= 0x20 && byte != 0x7F),
                  "a paste sends no control character but tab and CR");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!setup.done) {
    machine::PowerOn(machine::MachineConfig());
    setup.done = true;
  }
  // Each input starts on a blank screen, so that a finding replays alone.
  const machine::TextScreen& text = machine::Text();
  BlankScreen();
  host::TerminalHandle terminal = host::OpenTerminal();
  host::OutputFilter pieces;
  std::string whole, filteredPieces;
  // The output again in longer pieces: joined wherever the filter had nothing of a sequence or
  // character held back, so that the library reads them cut in the same places.
  std::vector<std::string> joined(1);
  size_t at = 0;
  while (at < size) {
    const uint8_t record = data[at++];
    const size_t length = std::min<size_t>(record & 0x7F, size - at);
    const std::string_view piece(reinterpret_cast<const char*>(data + at), length);
    at += length;
    host::WriteToTerminal(*terminal, piece);
    whole += piece;
    filteredPieces += host::FilterOutput(pieces, piece);
    joined.back() += piece;
    if (pieces.state != host::OutputFilter::State::kText || !pieces.character.empty()) {
      joined.emplace_back();
    }
    if (record & 0x80 && at + 2 <= size) {
      const uint8_t character = data[at], scan = data[at + 1];
      machine::SetShiftFlags(scan & 3);
      host::TypeOnTerminal(*terminal, static_cast<uint16_t>(character | scan << 8));
      host::PointOnTerminal(*terminal, static_cast<int16_t>(3 * character - 64),
                            static_cast<int16_t>(2 * scan - 32), character & 7);
      if (scan & 4) PasteAndCheck(*terminal, piece);
      if (scan & 8) host::TurnWheelOnTerminal(*terminal, character & 0x10 ? 1 : -1);
      at += 2;
    }
    host::TakeTerminalInput(*terminal);
    CountEffects();
    fuzz::Require(text.scrollback.size() <= static_cast<size_t>(machine::kScrollbackRows) &&
                      text.viewBack <= text.scrollback.size(),
                  "the view looks back within the rows kept, which are bounded");
  }

  // The filter reads byte by byte: where the output was cut does not change what it passes.
  host::OutputFilter all;
  const std::string filtered = host::FilterOutput(all, whole);
  fuzz::Require(filtered == filteredPieces, "the filter passes the same however output is cut");
  // What it passes is already fit for the library, so a second pass changes nothing.
  host::OutputFilter again;
  fuzz::Require(host::FilterOutput(again, filtered) == filtered,
                "the filter passes its own output unchanged");
  // The screen is brought up to date after each piece: the same output in longer pieces leaves
  // it the same (keys and the mouse change nothing on it).
  const Shown afterPieces = Showing();
  terminal.reset();
  BlankScreen();
  terminal = host::OpenTerminal();
  for (const std::string& longer : joined) host::WriteToTerminal(*terminal, longer);
  fuzz::Require(Showing() == afterPieces, "the screen is the same in longer pieces");
  return 0;
}
