#include "shell/launch.h"


#include <string>

#include "host/command.h"
#include "host/console.h"
#include "host/dos_program.h"
#include "host/text_case.h"
#include "host/text_mouse.h"

namespace shell {

namespace {

// The companion programs handed down by InstallCompanions.
struct LaunchState {
  std::span<const Companion> companions;
};

LaunchState launch;

constexpr std::string_view kBlanks = " \t";

// The companion a command's first word names: its name in any letter case, ".exe" optional,
// and no program of the word's name for the interpreter to find (a user's own comes first).
const Companion* CompanionFor(std::string_view word) {
  const std::string lower = host::AsciiLower(word);
  for (const Companion& companion : launch.companions) {
    const std::string_view name = companion.name;
    const std::string_view bare = name.substr(0, name.rfind(".exe"));
    if (lower != name && lower != bare) continue;
    return host::InterpreterFinds(word) ? nullptr : &companion;
  }
  return nullptr;
}

// The companion step: the line up to a carriage return, as a command tail ends there, split
// into its first word and the rest. True when a companion ran.
bool StartCompanion(std::string_view commandLine) {
  std::string_view line = commandLine.substr(0, commandLine.find_first_of(std::string_view("\r\0", 2)));
  const size_t start = line.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return false;
  line.remove_prefix(start);
  const size_t end = std::min(line.find_first_of(kBlanks), line.size());
  const Companion* companion = CompanionFor(line.substr(0, end));
  if (companion == nullptr) return false;
  std::string_view arguments = line.substr(end);
  const size_t first = arguments.find_first_not_of(kBlanks);
  arguments = first == std::string_view::npos ? "" : arguments.substr(first);
  arguments = arguments.substr(0, arguments.find_last_not_of(kBlanks) + 1);
  companion->run(arguments);
  return true;
}

}  // namespace

void InstallCompanions(std::span<const Companion> companions) { launch.companions = companions; }

bool StartCommand(std::string_view commandLine) {
  switch (host::RunDosProgram(commandLine)) {
    case host::DosRun::kRan:
      return false;
    case host::DosRun::kSaidWhy:
      return true;
    case host::DosRun::kNoDosProgram:
      break;
  }
  if (StartCompanion(commandLine)) return false;
  host::RunCommand(commandLine);
  return false;
}

void WaitToReturn() {
  host::PrintLine("Press any key to return to ZEPA...");
  host::WaitForKeyLookingBack();
}

}  // namespace shell
