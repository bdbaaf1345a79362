#include "host/command.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/close_question.h"
#include "host/cp437_text.h"
#include "host/program.h"
#include "host/terminal.h"
#include "host/text_mouse.h"
#include "machine/front_end.h"
#include "machine/keyboard.h"
#include "machine/power.h"
#include "machine/text_screen.h"

extern char** environ;

namespace host {
namespace {

// The interpreter and its arguments: "/C command" for COMSPEC, "-c command" for the POSIX
// shell, or the interpreter alone, for interactive use. The command goes to the host in UTF-8.
std::vector<std::string> CommandArguments(std::string_view command, bool interactive) {
  const char* comspec = std::getenv("COMSPEC");
  const bool hasComspec = comspec != nullptr && *comspec != '\0';
  std::vector<std::string> arguments = {hasComspec ? comspec : "/bin/sh"};
  if (!interactive)
    arguments.insert(arguments.end(), {hasComspec ? "/C" : "-c", Cp437ToUtf8(command)});
  return arguments;
}

// Our environment with TERM naming the terminal and COLORFGBG its colours; the size comes
// from the pseudo-terminal, so sizes left in the environment by the terminal we were started
// from are dropped.
std::vector<std::string> CommandEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable = *entry;
    const std::string_view name = variable.substr(0, variable.find('='));
    if (name != "TERM" && name != "COLORFGBG" && name != "COLUMNS" && name != "LINES") {
      environment.emplace_back(variable);
    }
  }
  environment.push_back(std::string("TERM=") + kTerminalType);
  environment.push_back(std::string("COLORFGBG=") + kTerminalColours);
  return environment;
}

std::vector<char*> PointerList(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// A program running on a pseudo-terminal whose screen is the machine's text screen. A run left
// before the program has ended (the window closed or the input ran out while it ran) takes the
// program with it, and every process of its session's group. While it runs, the window's close
// asks first (CloseQuestion).
struct CommandRun {
  pid_t child = -1;
  int master = -1;  // our side of the pseudo-terminal
  TerminalHandle terminal;
  bool ended = false;
  bool closed = false;  // no process has the terminal open any more
  std::chrono::steady_clock::time_point lastOutputBy;  // ended: the output still shown till then
  std::vector<char> buffer = std::vector<char>(64 * 1024);
  std::optional<CloseQuestion> closeQuestion;  // showing: the window's close asked about
  machine::CloseRequestsTaken closeRequests;

  CommandRun() = default;
  CommandRun(const CommandRun&) = delete;
  CommandRun& operator=(const CommandRun&) = delete;
  ~CommandRun() {
    if (child > 0 && !ended) {
      kill(-child, SIGKILL);
      while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    if (master >= 0) close(master);
  }
};

// How long a program has to end after the hang-up a close sends it, before it is killed.
constexpr std::chrono::milliseconds kHangUpGrace{1000};
constexpr std::chrono::milliseconds kHangUpLook{10};

// Closing while the program runs: the hang-up a terminal sends its programs when it closes,
// a moment for them to end, and the machine's end.
[[noreturn]] void CloseOnProgram(CommandRun& run) {
  kill(-run.child, SIGHUP);
  const auto end = std::chrono::steady_clock::now() + kHangUpGrace;
  while (!run.ended && std::chrono::steady_clock::now() < end) {
    const pid_t result = waitpid(run.child, nullptr, WNOHANG);
    run.ended = result == run.child || (result < 0 && errno != EINTR);
    if (!run.ended) std::this_thread::sleep_for(kHangUpLook);
  }
  throw machine::Halt{0};
}

// The window's close while the program runs asks first. True while the question shows (and
// for the look that answered it): the program runs on, its output waits on the terminal and
// the keys and the mouse are the question's. Close ends the program and the machine.
bool AskingToClose(CommandRun& run) {
  // A close requested again while the question shows is the same question.
  const bool requested = machine::TakeCloseRequest();
  if (!run.closeQuestion) {
    if (!requested) return false;
    run.closeQuestion.emplace();
  }
  const CloseAnswer answer = run.closeQuestion->Answer();
  if (answer == CloseAnswer::kNone) return true;
  run.closeQuestion.reset();
  if (answer == CloseAnswer::kClose) CloseOnProgram(run);
  return true;
}

// How long the output of a program that has ended may still take to arrive, when a program it
// left behind keeps the terminal open.
constexpr std::chrono::milliseconds kLastOutput{200};

// The most one look at the program takes of its output, in bytes and in time: a program that
// writes without pause leaves the front end its turn between looks, to show the screen, take
// keys, the mouse and signals, and run the input script on time.
constexpr size_t kOutputPerLook = 4 * 1024 * 1024;
constexpr std::chrono::milliseconds kTimePerLook{10};

enum class Output { kWaiting, kMore, kClosed };

// Moves what the program wrote so far onto the screen, up to one look's worth: kWaiting once
// all of it is shown, kMore when more may be waiting, kClosed once no program has the terminal
// open any more.
Output ShowOutput(CommandRun& run) {
  const auto end = std::chrono::steady_clock::now() + kTimePerLook;
  size_t taken = 0;
  while (taken < kOutputPerLook && std::chrono::steady_clock::now() < end) {
    const ssize_t length = read(run.master, run.buffer.data(), run.buffer.size());
    if (length > 0) {
      const std::string_view output(run.buffer.data(), static_cast<size_t>(length));
      WriteToTerminal(*run.terminal, output);
      machine::EchoConsole(output);
      taken += output.size();
      continue;
    }
    if (length < 0 && errno == EINTR) continue;
    if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Output::kWaiting;
    run.closed = true;
    return Output::kClosed;
  }
  return Output::kMore;
}

// What the terminal sends: the keys from the keyboard buffer, the mouse and its answers to
// the program's queries. Bytes the program's full input cannot take are lost, like keys typed
// into a full keyboard buffer.
void SendInput(CommandRun& run) {
  FollowTextMouse(run.terminal.get());
  while (machine::KeyWaiting()) {
    const uint16_t key = machine::ReadKey();
    if (!TakeTextScreenKey(*run.terminal, key)) TypeOnTerminal(*run.terminal, key);
  }
  const std::string input = TakeTerminalInput(*run.terminal);
  size_t sent = 0;
  while (sent < input.size()) {
    const ssize_t length = write(run.master, input.data() + sent, input.size() - sent);
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) break;
    sent += static_cast<size_t>(length);
  }
}

// One look at the running program: its output, the keys, whether it has ended. After the end
// the rest of its output is shown, until no program has the terminal open or for kLastOutput.
bool ServeCommand(CommandRun& run) {
  if (AskingToClose(run)) return false;
  const Output output = ShowOutput(run);
  if (!run.ended) {
    SendInput(run);
    int status = 0;
    const pid_t result = waitpid(run.child, &status, WNOHANG);
    run.ended = result == run.child || (result < 0 && errno != EINTR);
    if (!run.ended) return false;
    run.lastOutputBy = std::chrono::steady_clock::now() + kLastOutput;
  }
  return output == Output::kClosed || std::chrono::steady_clock::now() >= run.lastOutputBy;
}

// The front end's sleep between looks: until the program writes, the front end's input comes,
// or no longer than asked. While the close question shows, the output waits.
void AwaitOutput(const CommandRun& run, uint32_t milliseconds, int input) {
  const bool held = run.closed || run.closeQuestion.has_value();
  pollfd ready[] = {{held ? -1 : run.master, POLLIN, 0}, {input, POLLIN, 0}};
  poll(ready, 2, static_cast<int>(milliseconds));
}

// Said on the text screen when the system refuses the command line as longer than one
// argument may be (128 KiB on Linux).
constexpr const char* kCommandTooLong = "Command line too long\r\n";

// The pseudo-terminal, sized as the text screen, with the program on its other side as the
// leader of a session of its own, so that the terminal's Ctrl+C and hang-up reach it. False
// when the command line is too long to start.
bool StartCommand(CommandRun& run, std::vector<char*>& argv, std::source_location where) {
  const machine::TextScreen& text = machine::Text();
  winsize size{};
  size.ws_row = text.rows;
  size.ws_col = text.columns;
  int slave = -1;
  if (openpty(&run.master, &slave, nullptr, nullptr, &size) != 0) {
    FatalError("Out of memory", where);
  }
  char slaveName[64];
  const int nameError = ttyname_r(slave, slaveName, sizeof slaveName);
  fcntl(run.master, F_SETFD, FD_CLOEXEC);
  fcntl(run.master, F_SETFL, fcntl(run.master, F_GETFL) | O_NONBLOCK);
  fcntl(slave, F_SETFD, FD_CLOEXEC);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, slaveName, O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
  const std::vector<std::string> environment = CommandEnvironment();
  std::vector<char*> envp = PointerList(environment);
  pid_t child = -1;
  const int error = nameError != 0 ? nameError
                                   : posix_spawn(&child, argv[0], &actions, &attributes,
                                                 argv.data(), envp.data());
  if (error == 0) run.child = child;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(slave);
  if (error == E2BIG) {
    machine::ConsoleWrite(kCommandTooLong);
    return false;
  }
  if (error == ENOMEM || error == EAGAIN) FatalError("Out of memory", where);
  if (error != 0) FatalError("File not found", where);
  return true;
}

}  // namespace

void RunCommand(std::string_view text, std::source_location where) {
  // A DOS command tail ends at its carriage return; a zero byte cannot pass to the program.
  // Only an empty text starts the interpreter alone: one that ends before its first character
  // (Enter or an extended key first) is an empty command, which returns at once.
  const std::string_view command = text.substr(0, text.find_first_of(std::string_view("\r\0", 2)));
  const std::vector<std::string> arguments = CommandArguments(command, text.empty());
  std::vector<char*> argv = PointerList(arguments);

  std::fflush(nullptr);  // what was written before appears before the program's own output
  ResetTextMouse();
  // Made before the run, so that a close question the run shows (with its own mouse routine)
  // has ended when the text screen's routine is given back.
  const TextMouseEvents mouseEvents;
  CommandRun run;
  if (!StartCommand(run, argv, where)) return;
  run.terminal = OpenTerminal();

  machine::WaitRequest request;
  request.finished = [&run] { return ServeCommand(run); };
  request.idle = [&run](uint32_t milliseconds, int input) {
    AwaitOutput(run, milliseconds, input);
  };
  machine::Wait(request);
}

namespace {

// Our environment with the variables set over it.
std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& variables) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable = *entry;
    const std::string_view name = variable.substr(0, variable.find('=') + 1);
    const auto setsIt = [name](const std::string& set) { return set.starts_with(name); };
    if (std::none_of(variables.begin(), variables.end(), setsIt)) {
      environment.emplace_back(variable);
    }
  }
  environment.insert(environment.end(), variables.begin(), variables.end());
  return environment;
}

// Starts the program in its folder as the leader of a session of its own; the spawn's error.
int SpawnProgram(const ProgramStart& start, pid_t& child) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, start.folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, start.outputPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv = PointerList(start.arguments);
  const std::vector<std::string> environment = ProgramEnvironment(start.variables);
  std::vector<char*> envp = PointerList(environment);
  const int error =
      posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error;
}

}  // namespace

int RunProgram(const ProgramStart& start, std::source_location where) {
  pid_t child = -1;
  const int error = SpawnProgram(start, child);
  if (error == ENOMEM || error == EAGAIN) FatalError("Out of memory", where);
  if (error != 0) return kProgramNotFound;
  CommandRun run;
  run.child = child;
  int status = 0;
  machine::WaitRequest request;
  request.finished = [&run, &status] {
    if (AskingToClose(run)) return false;
    while (machine::KeyWaiting()) machine::ReadKey();
    const pid_t result = waitpid(run.child, &status, WNOHANG);
    run.ended = result == run.child || (result < 0 && errno != EINTR);
    return run.ended;
  };
  machine::Wait(request);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

namespace {

// The directories the command interpreter searches for a name without a slash: PATH, or the
// system's default path when PATH is not set. An empty entry is the working folder.
std::string SearchPath() {
  if (const char* path = std::getenv("PATH")) return path;
  std::string fallback(confstr(_CS_PATH, nullptr, 0), '\0');
  if (!fallback.empty()) confstr(_CS_PATH, fallback.data(), fallback.size());
  return fallback.c_str();
}

}  // namespace

bool InterpreterFinds(std::string_view word) {
  if (word.find('/') != std::string::npos) return true;
  const std::string path = SearchPath();
  size_t at = 0;
  for (;;) {
    const size_t colon = std::min(path.find(':', at), path.size());
    const std::string directory = path.substr(at, colon - at);
    const std::string candidate = (directory.empty() ? "." : directory) + "/" + std::string(word);
    struct stat status;
    if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    if (colon == path.size()) return false;
    at = colon + 1;
  }
}

}  // namespace host
