// DOS programs: the .COM, .EXE and .BAT files of the working folder run in DOSBox, with the
// working folder as drive C:.
#pragma once

#include <string_view>

namespace host {

// Whether DOSBox opens its own window and sound (beside ZEPA's window) or runs on SDL's dummy
// video and audio drivers, without either: the default, as for the headless machine.
void ShowDosBoxWindow(bool on);

// What RunDosProgram did: nothing (the line names no DOS program), ran it, or left a line on
// the text screen that says why it could not or what went wrong (for the user to read).
enum class DosRun { kNoDosProgram, kRan, kSaidWhy };

// When the command line's first word names a DOS program in the working folder, runs it in
// DOSBox and returns once DOSBox has ended; kNoDosProgram, having done nothing, when it names
// none. The word names a program as COMMAND.COM finds one: a .COM, .EXE or .BAT file whose
// name equals it but for letter case, or, for a word without an extension, the first of
// WORD.COM, WORD.EXE and WORD.BAT that exists. The rest of the line, up to its carriage
// return, is the program's command tail as DOS's command interpreter reads it.
//
// DOSBox runs with a configuration of ZEPA's own in a temporary folder (removed afterwards):
// the working folder is drive C:, C: is current, the program starts (a batch file through
// CALL), and DOSBox exits when it ends. The text screen says which program runs meanwhile.
// A name DOS cannot hold, a tail longer than DOS's 126 characters, a .EXE without the "MZ" of
// an executable, and a machine without DOSBox are each refused with a line on the text screen,
// as is a DOSBox that fails (kSaidWhy).
DosRun RunDosProgram(std::string_view commandLine);

}  // namespace host
