/*
 * Reads the text screen's shown rows as UTF-8, either whole or just the selected cells. Both ways
 * hand each row's column range to one helper, which drops trailing blanks and converts the
 * characters, while the callers place the line feeds.
 */
#include "frontend/cp437.h"

#include <algorithm>

namespace frontend {

namespace {

// The attribute byte is ignored, so a space on a coloured background is blank too.
bool IsBlank(uint16_t cell) {
  uint8_t character = cell & 0xFF;
  return character == 0x00 || character == 0x20;
}

}  // namespace

namespace {

int ShownColumns(const machine::TextScreen& text) { return text.columns == 40 ? 40 : 80; }

// Cells from..to (columns) of a row the screen shows, trailing blanks dropped.
void AppendShownCells(const machine::TextScreen& text, int row, int from, int to,
                      std::string& out) {
  const uint16_t* cells = machine::ShownRowAt(text, row).cells;
  while (to >= from && IsBlank(cells[to])) --to;
  for (int column = from; column <= to; ++column) {
    AppendUtf8(Cp437ToUnicode(cells[column] & 0xFF), out);
  }
}

}  // namespace

std::string TextScreenToUtf8(const machine::TextScreen& text) {
  const int columns = ShownColumns(text);
  const int rows = text.rows < 25 ? text.rows : 25;
  std::string out;
  for (int row = 0; row < rows; ++row) {
    AppendShownCells(text, row, 0, columns - 1, out);
    out += '\n';
  }
  return out;
}

std::string TextSelectionToUtf8(const machine::TextScreen& text) {
  const int columns = ShownColumns(text);
  const int last = std::min(static_cast<int>(text.selectionLast), columns * 25 - 1);
  std::string out;
  if (text.selectionFirst < 0 || last < text.selectionFirst) return out;
  const int firstRow = text.selectionFirst / columns;
  // Positions count cells row by row, both ends included: with 80 columns, 70 to 165 takes columns
  // 70 to 79 of row 0, all of row 1 and 0 to 5 of row 2.
  for (int row = firstRow; row <= last / columns; ++row) {
    if (row > firstRow) out += '\n';
    const int from = row == firstRow ? text.selectionFirst % columns : 0;
    const int to = row == last / columns ? last % columns : columns - 1;
    AppendShownCells(text, row, from, to, out);
  }
  return out;
}

}  // namespace frontend
