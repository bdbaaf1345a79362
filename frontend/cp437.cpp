#include "frontend/cp437.h"

#include <algorithm>

namespace frontend {

namespace {

bool IsBlank(uint16_t cell) {
  uint8_t character = cell & 0xFF;
  return character == 0x00 || character == 0x20;
}

}  // namespace

bool DecodeUtf8(std::string_view text, size_t& position, char32_t& character) {
  if (position >= text.size()) return false;
  uint8_t lead = static_cast<uint8_t>(text[position]);
  int length = lead < 0x80             ? 1
               : (lead & 0xE0) == 0xC0 ? 2
               : (lead & 0xF0) == 0xE0 ? 3
               : (lead & 0xF8) == 0xF0 ? 4
                                       : 0;
  if (length == 0 || text.size() - position < static_cast<size_t>(length)) return false;
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    uint8_t next = static_cast<uint8_t>(text[position + i]);
    if ((next & 0xC0) != 0x80) return false;
    value = value << 6 | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are not characters.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return false;
  }
  position += length;
  character = value;
  return true;
}

void AppendUtf8(char32_t character, std::string& out) {
  if (character < 0x80) {
    out += static_cast<char>(character);
  } else if (character < 0x800) {
    out += static_cast<char>(0xC0 | character >> 6);
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    out += static_cast<char>(0xE0 | character >> 12);
    out += static_cast<char>(0x80 | (character >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | character >> 18);
    out += static_cast<char>(0x80 | (character >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (character >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  }
}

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
  for (int row = firstRow; row <= last / columns; ++row) {
    if (row > firstRow) out += '\n';
    const int from = row == firstRow ? text.selectionFirst % columns : 0;
    const int to = row == last / columns ? last % columns : columns - 1;
    AppendShownCells(text, row, from, to, out);
  }
  return out;
}

}  // namespace frontend
