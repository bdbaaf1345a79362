// The ends of this program: orderly, after a failure it has reported, and by a fatal error.
#pragma once

#include <source_location>
#include <string_view>

namespace host {

// Stops the speaker, closes all files and ends the program with exit status 0.
[[noreturn]] void EndProgram();

// The same after a failure the program has reported itself (mode selection's and the image
// loaders' messages): the exit status is 1.
[[noreturn]] void EndAfterFailure();

// The line "zepa: MESSAGE" on the host's standard error: every fatal end writes it, so that the
// reason shows outside the machine too, in the window as in a headless run.
void ReportFatalEnd(std::string_view message);

// Ends the program as the signal that asked for it would (SIGTERM, SIGINT, SIGHUP: status
// 128 + its number) once one has arrived; for long steps between their slices.
void EndIfSignalled();

// Ends the program with a fatal error: closes all files, shows the text screen if a graphics
// mode is shown, writes on the console a line break, the message, " in module ", the caller's
// module name in eight characters, " at address ", the caller's address SSSS:OOOO and a line
// break, then "Hit any key to return to system"; reports the message with ReportFatalEnd; waits
// for a key (which stays waiting) and
// ends with exit status 1.
//
// The module is the folder of the caller's source file in capitals ("shell/desktop.cpp" gives
// "SHELL"). The address is stable from build to build: the segment is the CRC-16/CCITT
// (polynomial 1021h, start FFFFh) of the caller's folder and file name ("shell/desktop.cpp"),
// the offset is the line of the call.
[[noreturn]] void FatalError(std::string_view message,
                             std::source_location where = std::source_location::current());

}  // namespace host
