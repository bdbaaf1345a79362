// Numbers to and from text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The decimal number at the start of the text after blanks: an optional sign, digits with an
// optional fraction and an optional exponent (E or D); 0 when the text does not start with one.
// A value too large for a double is infinite.
double TextToNumber(std::string_view text);

// The digits after "-", or after a blank when not negative.
std::string NumberToText(int32_t number);

}  // namespace host
