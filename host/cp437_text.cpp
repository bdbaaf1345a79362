/*
 * Converts text between UTF-8 and code page 437; Utf8ToCp437 moves on by the length
 * NextCp437Character reports, so a malformed byte costs one step and the text after it is still
 * decoded.
 */
#include "host/cp437_text.h"

#include "machine/text_screen.h"

namespace host {

uint8_t NextCp437Character(std::string_view text, size_t position, size_t& length) {
  size_t next = position;
  char32_t character;
  // A one-byte character skips the cell lookup, so a tab stays 09h.
  if (!machine::DecodeUtf8(text, next, character) || next - position == 1) {
    length = 1;
    return static_cast<uint8_t>(text[position]);
  }
  length = next - position;
  return machine::Cp437CellCode(character);
}

std::string Utf8ToCp437(std::string_view text) {
  std::string out;
  for (size_t position = 0, length = 0; position < text.size(); position += length) {
    out += static_cast<char>(NextCp437Character(text, position, length));
  }
  return out;
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  for (char byte : text) machine::AppendUtf8(machine::Cp437ToUnicode(static_cast<uint8_t>(byte)), out);
  return out;
}

}  // namespace host
