// Text between the PC's character set, code page 437, and the host's, UTF-8: text from outside
// (files, names) shown as code page 437, UTF-8 characters as their codes and every other byte as
// the character it already is; and the machine's names and command lines handed to the host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The code shown for the character at position, and how many bytes it took: a whole UTF-8
// sequence of two to four bytes becomes its code page 437 code, else the text screen's stand-in
// for it when that is one character ("…" as "."), else "?"; any other byte (ASCII, or one that
// starts no whole sequence) is its own code.
uint8_t NextCp437Character(std::string_view text, size_t position, size_t& length);

// The whole text so, character by character: a name the host lists, for the machine.
std::string Utf8ToCp437(std::string_view text);

// The machine's text (a command line, a file name) for the host: each byte as the character code
// page 437 shows, 01h to 1Fh as their symbols.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace host
