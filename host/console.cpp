/*
 * Writes console lines and switches the display to a standard text mode only where the one shown
 * does not already serve.
 */
#include "host/console.h"

#include "host/program.h"
#include "machine/text_screen.h"
#include "machine/video_card.h"

namespace host {

void PrintLine(std::string_view text) {
  machine::ConsoleWrite(text);
  machine::ConsoleWrite("\r\n");
}

void SelectTextScreen() {
  if (machine::CurrentDisplay().graphics) machine::SetStandardMode(0x03);
}

void SetTextSize(int16_t columns, int16_t rows, std::source_location where) {
  if (rows != 25 || (columns != 40 && columns != 80)) FatalError("Illegal function call", where);
  const machine::TextScreen& text = machine::Text();
  // The graphics test is needed as well, since matching columns and rows alone do not prove that a
  // text mode is shown.
  if (!machine::CurrentDisplay().graphics && text.columns == columns && text.rows == rows) return;
  machine::SetStandardMode(columns == 40 ? 0x01 : 0x03);
}

}  // namespace host
