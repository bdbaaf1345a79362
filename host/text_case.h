// The letter case of text as DOS treats names: only the ASCII letters A-Z and a-z change; every
// other byte, code page 437 letters included, stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace host {

std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);

}  // namespace host
