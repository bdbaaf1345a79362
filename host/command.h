// Running other programs: the command interpreter on a pseudo-terminal whose screen is the
// machine's text screen.
#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Runs "$COMSPEC /C text", or "/bin/sh -c text" when COMSPEC is not set, and returns when it
// has ended; an empty text starts the interpreter alone, for interactive use. As in a DOS
// command tail, the text ends at its first carriage return (or zero byte); up to there it is
// passed whole up to the length the system takes for one argument; a longer one does not start
// and "Command line too long" is written on the text screen. An interpreter that cannot be
// started is "File not found".
void RunCommand(std::string_view text,
                std::source_location where = std::source_location::current());

// A program started directly, not through the interpreter and not on the text screen.
struct ProgramStart {
  std::vector<std::string> arguments;  // the first names the program, looked up on the PATH
  std::vector<std::string> variables;  // NAME=VALUE, set in its environment over ours
  std::string folder;                  // the folder it starts in
  std::string outputPath;              // its output and errors; its input is /dev/null
};

// What became of a program RunProgram ran.
constexpr int kProgramNotFound = -1;

// Runs the program as the leader of a session of its own and waits for its end as for a
// command: the front end stays responsive, and a wait ended by a signal or the window's close
// ends the program's whole process group. Keys typed meanwhile are taken out of the keyboard
// buffer, as they were meant for the program. Returns its exit status, 128 + N when signal N
// ended it, or kProgramNotFound when no such program is on the PATH.
int RunProgram(const ProgramStart& start,
               std::source_location where = std::source_location::current());

// Whether the command interpreter would find a program of this name, as it looks for one: a
// name with a slash is a path of its own; otherwise the first executable regular file of that
// name in a PATH directory (the system's default path when PATH is not set; an empty entry is
// the working folder).
bool InterpreterFinds(std::string_view word);

}  // namespace host
