#include "frontend/cp437.h"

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
