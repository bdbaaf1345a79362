#include "frontend/cp437.h"

namespace frontend {

namespace {

bool IsBlank(uint16_t cell) {
  uint8_t character = cell & 0xFF;
  return character == 0x00 || character == 0x20;
}

}  // namespace

std::string TextScreenToUtf8(const machine::TextScreen& text) {
  int columns = text.columns == 40 ? 40 : 80;
  int rows = text.rows < 25 ? text.rows : 25;
  std::string out;
  for (int row = 0; row < rows; ++row) {
    const uint16_t* cells = machine::ShownRowAt(text, row).cells;
    int length = columns;
    while (length > 0 && IsBlank(cells[length - 1])) --length;
    for (int column = 0; column < length; ++column) {
      AppendUtf8(Cp437ToUnicode(cells[column] & 0xFF), out);
    }
    out += '\n';
  }
  return out;
}

}  // namespace frontend
