// Running other programs: the command interpreter on a pseudo-terminal whose screen is the
// machine's text screen.
#pragma once

#include <source_location>
#include <string_view>

namespace host {

// Runs "$COMSPEC /C text", or "/bin/sh -c text" when COMSPEC is not set, and returns when it
// has ended; an empty text starts the interpreter alone, for interactive use. As in a DOS
// command tail, the text ends at its first carriage return (or zero byte); up to there it is
// passed whole up to the length the system takes for one argument; a longer one does not start
// and "Command line too long" is written on the text screen. An interpreter that cannot be
// started is "File not found".
void RunCommand(std::string_view text,
                std::source_location where = std::source_location::current());

}  // namespace host
