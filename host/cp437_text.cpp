#include "host/cp437_text.h"

#include "machine/text_screen.h"

namespace host {

uint8_t NextCp437Character(std::string_view text, size_t position, size_t& length) {
  const auto first = static_cast<uint8_t>(text[position]);
  length = 1;
  const size_t expected = first >= 0xF0 && first <= 0xF4 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 1;
  if (first < 0xC2 || first > 0xF4 || position + expected > text.size()) return first;
  char32_t character = first & (0x7F >> expected);
  for (size_t i = 1; i < expected; ++i) {
    const auto next = static_cast<uint8_t>(text[position + i]);
    if ((next & 0xC0) != 0x80) return first;
    character = character << 6 | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past the last character are no characters.
  const char32_t lowest = expected == 2 ? 0x80 : expected == 3 ? 0x800 : 0x10000;
  if (character < lowest || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
    return first;
  }
  length = expected;
  return machine::Cp437CellCode(character);
}

}  // namespace host
