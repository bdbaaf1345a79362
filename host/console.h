// Text on the DOS console and the text screen's geometry.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

namespace host {

// The text at the console cursor, then a line break.
void PrintLine(std::string_view text);

// The standard 80 × 25 text screen, when a graphics mode is shown.
void SelectTextScreen();

// 40 or 80 columns of 25 rows; when that differs from the screen shown, switches to it and
// clears the screen. Any other geometry is the fatal "Illegal function call".
void SetTextSize(int16_t columns, int16_t rows,
                 std::source_location where = std::source_location::current());

}  // namespace host
