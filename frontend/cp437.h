// Code page 437, the PC's character set, against Unicode: for writing the text screen as
// UTF-8 and for typing UTF-8 text on the machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/machine.h"

namespace frontend {

// The Unicode character a code page 437 character shows: the graphic symbols for 01h to 1Fh
// and 7Fh, a blank for 00h.
char32_t Cp437ToUnicode(uint8_t code);

// The code page 437 character for a Unicode character, or -1 when it has none.
int UnicodeToCp437(char32_t character);

// Decodes one UTF-8 character at position, moving position past it. False (position
// unchanged) for a malformed or cut sequence.
bool DecodeUtf8(std::string_view text, size_t& position, char32_t& character);

void AppendUtf8(char32_t character, std::string& out);

// The text screen's rows as UTF-8 lines, each ending in a line feed, trailing blanks dropped.
std::string TextScreenToUtf8(const machine::TextScreen& text);

}  // namespace frontend
