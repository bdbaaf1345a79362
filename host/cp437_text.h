// Text from outside (files, names) shown in the PC's character set: UTF-8 characters as their
// code page 437 codes, every other byte as the code page 437 character it already is.
#pragma once

#include <cstdint>
#include <string_view>

namespace host {

// The code shown for the character at position, and how many bytes it took: a whole UTF-8
// sequence of two to four bytes becomes its code page 437 code, else the text screen's stand-in
// for it when that is one character ("…" as "."), else "?"; any other byte (ASCII, or one that starts no whole sequence) is its own code.
uint8_t NextCp437Character(std::string_view text, size_t position, size_t& length);

}  // namespace host
