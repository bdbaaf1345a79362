// The text screen as DOS console output sees it: teletype writing at the cursor.
#include <algorithm>
#include <cstdio>

#include "machine/machine_state.h"

namespace machine {

namespace {

constexpr uint16_t kBlankCell = 0x0700 | ' ';
constexpr uint16_t kTextAttribute = 0x07;

TextScreen& Screen() { return theMachine.text; }

void ScrollUp() {
  TextScreen& text = Screen();
  size_t rowCells = text.columns;
  size_t screenCells = rowCells * text.rows;
  std::copy(text.cells.begin() + rowCells, text.cells.begin() + screenCells, text.cells.begin());
  std::fill(text.cells.begin() + (screenCells - rowCells), text.cells.begin() + screenCells,
            kBlankCell);
}

void NewLine() {
  TextScreen& text = Screen();
  text.cursorColumn = 0;
  if (text.cursorRow + 1 < text.rows)
    ++text.cursorRow;
  else
    ScrollUp();
}

void PutCharacter(uint8_t c) {
  TextScreen& text = Screen();
  switch (c) {
    case '\r':
      text.cursorColumn = 0;
      return;
    case '\n':
      NewLine();
      return;
    case '\b':
      if (text.cursorColumn > 0) --text.cursorColumn;
      return;
  }
  text.cells[text.cursorRow * text.columns + text.cursorColumn] =
      static_cast<uint16_t>(kTextAttribute << 8 | c);
  if (++text.cursorColumn == text.columns) NewLine();
}

}  // namespace

void ConsoleWrite(std::string_view bytes) {
  for (char c : bytes) PutCharacter(static_cast<uint8_t>(c));
  MarkDisplayChanged();
  if (theMachine.wiring.consoleEcho) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
  }
}

void SetConsoleEcho(bool on) { theMachine.wiring.consoleEcho = on; }

void ClearTextScreen() {
  TextScreen& text = Screen();
  text.cells.fill(kBlankCell);
  text.cursorColumn = 0;
  text.cursorRow = 0;
  MarkDisplayChanged();
}

const TextScreen& Text() { return theMachine.text; }

}  // namespace machine
