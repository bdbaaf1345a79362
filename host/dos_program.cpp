#include "host/dos_program.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/command.h"
#include "host/cp437_text.h"
#include "host/console.h"
#include "host/files.h"
#include "host/text_case.h"

namespace host {
namespace {

struct DosProgramState {
  bool window = false;  // DOSBox opens its own window and sound
};

DosProgramState dosPrograms;

// The extensions COMMAND.COM tries for a name without one, in its order.
constexpr std::array<std::string_view, 3> kExtensions = {".COM", ".EXE", ".BAT"};

// A command tail fills the program's PSP from offset 81h and ends with its carriage return
// there, so it holds at most 126 characters.
constexpr size_t kLongestTail = 126;

constexpr const char* kDosBoxNeeded =
    "DOSBox is needed to run DOS programs: install the dosbox package";

// The command line as DOS reads it: up to its carriage return. A line feed or a zero byte ends
// it too, since neither can pass through the line DOSBox runs.
std::string_view CommandPart(std::string_view line) {
  return line.substr(0, line.find_first_of(std::string_view("\r\n\0", 3)));
}

// Whether the name can stand in a DOS directory as it is: one to eight characters, a dot and
// one to three more, each a letter, a digit or a sign DOS allows in names. Characters beyond
// ASCII are refused too: the name on disk is UTF-8, which DOS would show as other characters.
bool IsDosName(std::string_view name) {
  constexpr std::string_view kSigns = "!#$%&'()-@^_`{}~";
  const auto holds = [kSigns](std::string_view part, size_t longest) {
    return !part.empty() && part.size() <= longest &&
           std::all_of(part.begin(), part.end(), [kSigns](char c) {
             return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    kSigns.find(c) != std::string_view::npos;
           });
  };
  const size_t dot = name.find('.');
  return dot != std::string_view::npos && holds(name.substr(0, dot), 8) &&
         holds(name.substr(dot + 1), 3);
}

bool IsProgramExtension(std::string_view extension) {
  return std::find(kExtensions.begin(), kExtensions.end(), AsciiUpper(extension)) !=
         kExtensions.end();
}

// The working folder's file that the word names as a DOS program; "" when there is none.
std::string FindProgramFile(std::string_view word) {
  if (word.empty() || word.find('/') != std::string_view::npos) return "";
  std::vector<std::string> candidates;
  const size_t dot = word.rfind('.');
  if (dot == std::string_view::npos) {
    for (std::string_view extension : kExtensions) {
      candidates.push_back(std::string(word) + std::string(extension));
    }
  } else if (IsProgramExtension(word.substr(dot))) {
    candidates.emplace_back(word);
  }
  for (const std::string& candidate : candidates) {
    const std::string file = MatchName(candidate);
    struct stat status;
    if (stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return file;
  }
  return "";
}

// A .EXE file is loaded by its header, which starts with "MZ" (or "ZM"); DOS would load any
// other as a memory image and run whatever its bytes are.
bool HasExecutableHeader(const std::string& file) {
  std::ifstream stream(file, std::ios::binary);
  char magic[2] = {};
  stream.read(magic, sizeof magic);
  const std::string_view start(magic, static_cast<size_t>(stream.gcount()));
  return start == "MZ" || start == "ZM";
}

// The temporary folder of one run: ZEPA's configuration, DOSBox's output, the link that DOSBox
// mounts as C:, and whatever DOSBox writes beside its configuration. Removed with all of it.
struct RunFolder {
  std::filesystem::path path;

  RunFolder() {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "zepa-dos-XXXXXX");
    if (!error && mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  ~RunFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);  // links removed, not followed
  }
};

// The line of the autoexec that starts the program: a batch file through CALL, so that the
// lines after it still run. DOSBox runs the autoexec as a batch file, which would read "%" as
// the start of a variable: it is doubled to stand for itself.
std::string StartLine(const std::string& name, const std::string& tail) {
  const bool batch = AsciiUpper(name).ends_with(".BAT");
  std::string line;
  for (char c : (batch ? "CALL " : "") + AsciiUpper(name) + tail) {
    line += c;
    if (c == '%') line += '%';
  }
  return line;
}

// ZEPA's configuration for the run. The drive is the link in the run's folder, whose path
// needs no quoting beyond its blanks; captures (Ctrl+F5 and the like) go to DOSBox's own
// folder for the user's files, not to the working folder nor the run's folder.
std::string Configuration(const RunFolder& folder, const std::string& name,
                          const std::string& tail) {
  const char* home = std::getenv("HOME");
  std::string text = "# ZEPA's configuration for one DOS program: the working folder is C:.\n";
  if (home != nullptr && home[0] == '/') {
    text += "[dosbox]\ncaptures=" + std::string(home) + "/.dosbox/capture\n";
  }
  text += "[autoexec]\nmount c \"" + (folder.path / "c").string() + "\"\nc:\n" +
          StartLine(name, tail) + "\nexit\n";
  return text;
}

bool WriteText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream stream(file, std::ios::binary);
  stream << text;
  return static_cast<bool>(stream.flush());
}

// Runs DOSBox on the program with ZEPA's configuration alone: -userconf would add the user's
// autoexec before ours, with mounts and programs of its own, and write a configuration into
// the user's DOSBox folder where there is none.
DosRun RunInDosBox(const std::string& name, const std::string& tail) {
  if (!InterpreterFinds("dosbox")) {
    PrintLine(kDosBoxNeeded);
    return DosRun::kSaidWhy;
  }
  const RunFolder folder;
  const std::filesystem::path configuration = folder.path / "zepa.conf";
  std::error_code error;
  const std::filesystem::path working = std::filesystem::current_path(error);
  if (folder.path.empty() || error ||
      symlink(working.c_str(), (folder.path / "c").c_str()) != 0 ||
      !WriteText(configuration, Configuration(folder, name, tail))) {
    PrintLine("DOSBox's configuration could not be written in the temporary folder");
    return DosRun::kSaidWhy;
  }
  ProgramStart start;
  start.arguments = {"dosbox", "-conf", configuration.string()};
  if (!dosPrograms.window) start.variables = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  start.folder = folder.path.string();
  start.outputPath = (folder.path / "dosbox.log").string();
  PrintLine("Running " + AsciiUpper(name) + " in DOSBox: ZEPA continues when it ends.");
  const int status = RunProgram(start);
  if (status == kProgramNotFound) {
    PrintLine(kDosBoxNeeded);
  } else if (status != 0) {
    PrintLine("DOSBox ended with status " + std::to_string(status));
  }
  return status == 0 ? DosRun::kRan : DosRun::kSaidWhy;
}

}  // namespace

void ShowDosBoxWindow(bool on) { dosPrograms.window = on; }

DosRun RunDosProgram(std::string_view commandLine) {
  const std::string_view line = CommandPart(commandLine);
  const size_t start = std::min(line.find_first_not_of(" \t"), line.size());
  const size_t end = std::min(line.find_first_of(" \t", start), line.size());
  const std::string file = FindProgramFile(line.substr(start, end - start));
  if (file.empty()) return DosRun::kNoDosProgram;
  const std::string tail(line.substr(end));
  if (!IsDosName(file)) {
    std::string message(1, '"');
    message += Utf8ToCp437(file);
    PrintLine(message + "\" is no DOS name: up to 8 characters, a dot and 3 more");
  } else if (tail.size() > kLongestTail) {
    PrintLine("A DOS program takes at most 126 characters after its name: this line has " +
              std::to_string(tail.size()));
  } else if (AsciiUpper(file).ends_with(".EXE") && !HasExecutableHeader(file)) {
    PrintLine(AsciiUpper(file) + " is not a DOS program: a .EXE file starts with \"MZ\"");
  } else {
    return RunInDosBox(file, tail);
  }
  return DosRun::kSaidWhy;
}

}  // namespace host
