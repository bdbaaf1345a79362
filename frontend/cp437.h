// UTF-8 against code page 437, the PC's character set: for writing the text screen as UTF-8
// and for typing UTF-8 text on the machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/text_screen.h"

namespace frontend {

// The code page itself belongs to the machine's text screen.
using machine::Cp437ToUnicode;
using machine::UnicodeToCp437;

using machine::AppendUtf8;
using machine::DecodeUtf8;

// The rows the text screen shows (looked back or not) as UTF-8 lines, each ending in a line
// feed, trailing blanks dropped.
std::string TextScreenToUtf8(const machine::TextScreen& text);

// The cells of the text screen's selection (TextScreen::selectionFirst to selectionLast) as
// UTF-8, a line feed where a row ends, each row's trailing blanks dropped; "" for none.
std::string TextSelectionToUtf8(const machine::TextScreen& text);

}  // namespace frontend
