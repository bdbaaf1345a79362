// The host's clipboard as the machine reaches it, through the front end: the text screen's
// selection is copied there, and what it holds is pasted into the running program.
#pragma once

#include <string>
#include <string_view>

namespace machine {

// The host's clipboard holds the cells the text screen has marked as its selection from now on
// (TextScreen::selectionFirst to selectionLast).
void CopyTextSelection();

// What the host's clipboard holds, as UTF-8 ("" when it holds no text).
std::string ClipboardText();

// Front end input: text (UTF-8) to be typed into the running program as a paste.
void PasteText(std::string_view utf8);

// The pasted text that has not been taken yet, taken now.
std::string TakePastedText();

}  // namespace machine
