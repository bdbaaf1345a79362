// The command line of zepa and zepa-window. Chooses the front end (window or headless) and the
// working folder, turns the machine on and runs the command.
#include "app/main.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/desktop_command.h"
#include "app/desktop_folder.h"
#include "app/options.h"
#include "app/script_command.h"
#include "app/view_command.h"
#include "frontend/headless/headless.h"
#include "host/cp437_text.h"
#include "frontend/headless/script.h"
#include "frontend/capture/wav.h"
#include "graphics/display.h"
#include "host/dos_program.h"
#include "machine/clock.h"
#include "machine/end_signals.h"
#include "machine/front_end.h"
#include "machine/power.h"
#include "machine/text_screen.h"
#include "svga/svga.h"

namespace {

constexpr int kBadCommandLine = 2;
constexpr int kNoWindow = 1;
constexpr int kFatal = 1;

using Arguments = std::vector<std::string>;

// One command of the program. The one with an empty name runs when no command is given.
struct Command {
  const char* name;
  const char* usage;  // its arguments
  const char* summary;
  size_t minArguments;
  size_t maxArguments;
  bool usesFrontEnd;  // false: a tool that shows nothing and takes no input
  bool namesFile;     // its first argument that is no option names a file of the caller's
  // Before the front end opens: the exit status to end with at once, or 0 to run. nullptr:
  // nothing to check.
  int (*check)(const Arguments& arguments);
  int (*run)(const app::Options& options, const Arguments& arguments);
};

// A command-line tool: without VBE it reports so on standard error and fails at once, where the
// desktop would wait for a key on the text screen.
int RunModes(const app::Options&, const Arguments&) {
  if (graphics::DetectVesa() == 0) {
    std::fprintf(stderr, "VESA not supported\n");
    return 1;
  }
  for (int16_t index = 0;; ++index) {
    std::string description = svga::DescribeMode(index);
    if (description.empty()) return 0;
    std::printf("%s\n", description.c_str());
  }
}

constexpr Command kCommands[] = {
    {"", "", "the desktop shell", 0, 0, true, false, nullptr, app::RunDesktop},
    {"view", "[--animate] FILE [X Y]",
     "draw an image (.gif, .pcx, else BMP/ICO/CUR), wait for a key; --animate plays a GIF", 1, 4,
     true, true, app::CheckView, app::RunView},
    {"script", "FILE", "paint the desktop, run the script window on FILE, then wait for a key", 1,
     1, true, true, app::CheckScript, app::RunScriptCommand},
    {"modes", "", "print the card's usable VBE modes, one a line", 0, 0, false, false, nullptr,
     RunModes},
};

std::string Usage() {
  std::string text = "Usage:\n";
  for (const Command& command : kCommands) {
    std::string line = std::string("  zepa [OPTIONS]") + (*command.name ? " " : "") + command.name +
                       (*command.usage ? " " : "") + command.usage;
    if (line.size() < 32)
      line.resize(32, ' ');
    else
      line += "  ";
    text += line + command.summary + "\n";
  }
  text += "\nOptions:\n" + app::OptionsHelp();
  text +=
      "\nIn the window:\n"
      "  Alt+Enter                     full screen on and off\n"
      "  Ctrl+F5                       save a PNG screenshot in the pictures folder\n"
      "  Ctrl+F6                       start, and again stop, a WAV recording of the speaker\n"
      "  Ctrl+F7                       start, and again stop, a recording of the session as an\n"
      "                                input script (as --record) in the pictures folder\n"
      "  Shift+PgUp, Shift+PgDn        look back at the rows scrolled off the text screen\n"
      "  the wheel, the mouse          on the text screen: scroll back, select to copy; the\n"
      "                                middle button and Shift+Insert paste\n"
      "FILE of view and script is taken from the current directory.\n";
  text +=
      "\nExit status: the program's own; 0 for an orderly end, 1 for a fatal end or when no\n"
      "window can be opened, 2 for a bad command line or input script, with --headless 124\n"
      "when the input script ran out while the program was still running, and 128 + N when\n"
      "signal N (TERM, INT, HUP) ended it, after the running program's process group.\n"
      "With --headless, text written to the machine's console also goes to standard output.\n";
  return text;
}

// A recording that cannot be written is a fatal end, not a fault of the command line.
int CannotWriteRecording(const std::string& path) {
  std::fprintf(stderr, "zepa: cannot write \"%s\"\n", path.c_str());
  return kFatal;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "zepa: %s\nTry 'zepa --help'.\n", message.c_str());
  return kBadCommandLine;
}

const Command* FindCommand(const Arguments& words, std::string& error) {
  std::string name = words.empty() ? "" : words[0];
  for (const Command& command : kCommands) {
    if (name != command.name) continue;
    size_t count = words.empty() ? 0 : words.size() - 1;
    if (count < command.minArguments || count > command.maxArguments) {
      error = "wrong arguments for " + name + "; usage: zepa [OPTIONS] " + name +
              (*command.usage ? " " : "") + command.usage;
      return nullptr;
    }
    return &command;
  }
  error = name.empty() ? "no command given" : "unknown command \"" + name + "\"";
  return nullptr;
}

// Far more than any script needs; a larger file, or one that never ends (/dev/zero), is
// refused before it fills the memory.
constexpr size_t kMaxInputScriptBytes = 16 << 20;

// What a path is, when it is not a regular file.
std::string KindOfFile(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::directory:
      return "a directory";
    case std::filesystem::file_type::fifo:
      return "a FIFO";
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
      return "a device";
    default:
      return "not a regular file";
  }
}

bool ReadInputScript(const std::string& path, frontend::InputScript& script,
                     std::string& error) {
  std::error_code ignored;
  const std::filesystem::file_type type = std::filesystem::status(path, ignored).type();
  if (type != std::filesystem::file_type::regular &&
      type != std::filesystem::file_type::not_found) {
    error = "the input script \"" + path + "\" is " + KindOfFile(type);
    return false;
  }
  // Read with the C library: a file stream would first build the C++ library's locale, a
  // tenth of a millisecond of every start.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                        std::fclose);
  std::string text;
  // Room for the whole file at once, so that the text never holds twice its size.
  if (type == std::filesystem::file_type::regular) {
    text.reserve(std::min<uintmax_t>(std::filesystem::file_size(path, ignored) + 1,
                                     kMaxInputScriptBytes + 1));
  }
  char buffer[1 << 16];
  size_t got = 0;
  while (file && (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    text.append(buffer, got);
    if (text.size() > kMaxInputScriptBytes) {
      error = "the input script \"" + path + "\" is larger than 16 MiB";
      return false;
    }
  }
  if (!file || std::ferror(file.get())) {
    error = "cannot read the input script \"" + path + "\"";
    return false;
  }
  if (!script.Open(std::move(text), error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

// The folder --dir names, else the user's desktop folder, made at the first start; where that
// cannot be made, the bundled folder itself.
bool EnterFolder(const app::Options& options, std::string& error) {
  std::string folder = options.dir;
  if (folder.empty()) {
    std::string bundled = app::BundledDesktopFolder();
    if (bundled.empty()) {
      error = "cannot find the bundled desktop folder; name one with --dir";
      return false;
    }
    folder = app::UserDesktopFolder();
    std::string reason;
    if (folder.empty() || !app::MakeDesktopFolder(bundled, folder, reason)) {
      if (!reason.empty())
        std::fprintf(stderr, "zepa: %s; using \"%s\"\n", reason.c_str(), bundled.c_str());
      folder = bundled;
    }
  }
  if (chdir(folder.c_str()) != 0) {
    error = "cannot use \"" + folder + "\" as the working folder";
    return false;
  }
  return true;
}

// The first argument that is no option ("--animate"); nullptr when there is none.
std::string* FileArgument(Arguments& arguments) {
  for (std::string& argument : arguments) {
    if (!argument.starts_with("--")) return &argument;
  }
  return nullptr;
}

// The machine's file services take names in code page 437: a host name in UTF-8 becomes one,
// unless it has characters the code page lacks ("zepa: NAME: ..." on standard error).
bool ToMachineName(std::string& name) {
  std::string machineName = host::Utf8ToCp437(name);
  if (host::Cp437ToUtf8(machineName) != name) {
    std::fprintf(stderr, "zepa: %s: the name has characters the PC's code page 437 lacks\n",
                 name.c_str());
    return false;
  }
  name = std::move(machineName);
  return true;
}

machine::DateTime HostLocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  machine::DateTime clock;
  clock.year = local.tm_year + 1900;
  clock.month = local.tm_mon + 1;
  clock.day = local.tm_mday;
  clock.hour = local.tm_hour;
  clock.minute = local.tm_min;
  clock.second = local.tm_sec;
  return clock;
}

// zepa-window is beside zepa in the build folder, and in libexec/zepa/ beside bin/ when
// installed. Returns only when it could not be started, with error set.
void ExecWindowProgram(char** argv, std::string& error) {
  std::error_code ignored;
  const std::filesystem::path folder =
      std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
  error = "cannot run zepa-window";
  for (const auto& program :
       {folder / "zepa-window", folder.parent_path() / "libexec" / "zepa" / "zepa-window"}) {
    execv(program.c_str(), argv);
    if (errno != ENOENT) {
      error = "cannot run " + program.string() + ": " + std::strerror(errno);
      return;
    }
  }
}

}  // namespace

int app::Main(int argc, char** argv, WindowOpener openWindow) {
  app::Options options;
  std::string error;
  if (!app::ParseOptions(Arguments(argv + 1, argv + argc), options, error)) return Fail(error);
  if (options.help) {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("zepa %s\n", ZEPA_VERSION);
    return 0;
  }
  const Command* command = FindCommand(options.command, error);
  if (!command) return Fail(error);
  if (!options.headless && command->usesFrontEnd && openWindow == nullptr) {
    ExecWindowProgram(argv, error);
    std::fprintf(stderr, "zepa: cannot open a window (%s)\n", error.c_str());
    return kNoWindow;
  }
  frontend::InputScript script;
  if (!options.inputPath.empty() && !ReadInputScript(options.inputPath, script, error)) {
    return Fail(error);
  }
  frontend::SpeakerRecording recording;
  bool recordSpeaker = !options.wavPath.empty();
  if (recordSpeaker && !recording.Open(options.wavPath)) {
    return CannotWriteRecording(options.wavPath);
  }
  // The recording lands where zepa was started, not in the working folder.
  const std::string recordPath =
      options.recordPath.empty() ? "" : std::filesystem::absolute(options.recordPath).string();
  Arguments arguments(options.command.begin() + (options.command.empty() ? 0 : 1),
                      options.command.end());
  // A file named on the command line is the caller's: taken from the current directory before
  // the working folder becomes the machine's.
  std::string* file = command->namesFile ? FileArgument(arguments) : nullptr;
  if (file) *file = std::filesystem::absolute(*file).lexically_normal().string();
  if (!EnterFolder(options, error)) return Fail(error);
  if (command->check) {
    if (const int status = command->check(arguments); status != 0) return status;
  }
  if (file && !ToMachineName(*file)) return 1;

  machine::CatchEndSignals();
  machine::PowerOn(options.machine);
  const machine::DateTime clock = options.hasClock ? options.clock : HostLocalTime();
  machine::SetClock(clock);
  std::unique_ptr<machine::FrontEnd> frontEnd;
  if (options.headless) {
    machine::SetConsoleEcho(true);
    frontEnd = std::make_unique<frontend::HeadlessFrontEnd>(std::move(script),
                                                            recordSpeaker ? &recording : nullptr);
  } else if (command->usesFrontEnd) {
    frontend::WindowOptions window{options.scale, options.fullscreen, recordPath, nullptr};
    window.recordingHeader = [&options, clock](const std::string& name) {
      return std::string("zepa ") + ZEPA_VERSION + ", replayed by: " +
             app::ReplayCommand(options, clock, name);
    };
    frontEnd = openWindow(window, error);
    if (!frontEnd) {
      std::fprintf(stderr, "zepa: cannot open a window (%s): use --headless or set DISPLAY\n",
                   error.c_str());
      return kNoWindow;
    }
    machine::UseHostClock(true);
    host::ShowDosBoxWindow(true);
  }
  if (command->usesFrontEnd) machine::SetFrontEnd(frontEnd.get());

  int status;
  try {
    status = command->run(options, arguments);
  } catch (const machine::Halt& halt) {
    status = halt.status;
  }
  machine::SetFrontEnd(nullptr);
  std::fflush(stdout);
  if (recordSpeaker && !recording.Close()) return CannotWriteRecording(options.wavPath);
  return status;
}
