#include "host/command.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "host/console.h"
#include "host/host_fixture.h"
#include "machine/front_end.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/ports.h"
#include "machine/power.h"
#include "machine/text_screen.h"
#include "machine/timer.h"
#include "support/end_status.h"

namespace {

using host_test::FatalMessage;
using host_test::ScreenRow;
using test_support::EndStatus;

// Commands run with COMSPEC as each test sets it, and unset otherwise.
class CommandTest : public host_test::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    if (const char* comspec = std::getenv("COMSPEC")) saved_ = comspec;
    unsetenv("COMSPEC");
  }
  void TearDown() override {
    machine::SetFrontEnd(nullptr);
    if (saved_.empty()) {
      unsetenv("COMSPEC");
    } else {
      setenv("COMSPEC", saved_.c_str(), 1);
    }
    HostTest::TearDown();
  }

  // An interpreter standing in for COMMAND.COM: writes each argument in brackets to args.txt.
  void UseStandInInterpreter() {
    WriteFile("command.com",
              "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > args.txt\n");
    std::filesystem::permissions("command.com", std::filesystem::perms::owner_all);
    setenv("COMSPEC", (std::filesystem::current_path() / "command.com").c_str(), 1);
  }

 private:
  std::string saved_;
};

TEST_F(CommandTest, WithoutComspecTheShellRunsTheTextAndIsWaitedFor) {
  host::RunCommand("sleep 0.2; echo ran > out.txt");
  EXPECT_EQ(ReadFile("out.txt"), "ran\n");
}

TEST_F(CommandTest, ComspecGetsSlashCAndTheTextAsItIs) {
  UseStandInInterpreter();
  const std::string longLine = "echo " + std::string(200, 'x');
  const struct {
    std::string text;
    std::string arguments;
  } cases[] = {
      {"paint.exe", "[/C][paint.exe]"},
      {"dir *.bmp > list.txt; $HOME `x` \"q\"", "[/C][dir *.bmp > list.txt; $HOME `x` \"q\"]"},
      {"dir\r", "[/C][dir]"},  // the command tail ends at the carriage return
      {"dir\rdel x", "[/C][dir]"},
      {"", ""},                           // the interpreter alone
      {"\r", "[/C][]"},                   // an empty command, not the interpreter alone
      {std::string("\0H", 2), "[/C][]"},  // an extended key first
      {longLine, "[/C][" + longLine + "]"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove("args.txt");
    host::RunCommand(c.text);
    EXPECT_EQ(ReadFile("args.txt"), c.arguments) << c.text;
  }
}

// The machine's command line is code page 437; the host's names are UTF-8: "M\x81ller" is
// Müller, the section sign 15h is §.
TEST_F(CommandTest, TheCommandLineReachesTheHostInUtf8) {
  host::RunCommand("touch M\x81ller.txt; echo \x15 > sign.txt");
  EXPECT_TRUE(std::filesystem::exists("M\xC3\xBCller.txt"));
  EXPECT_FALSE(std::filesystem::exists("M\x81ller.txt"));
  EXPECT_EQ(ReadFile("sign.txt"), "\xC2\xA7\n");
}

TEST_F(CommandTest, AMissingInterpreterIsFileNotFound) {
  setenv("COMSPEC", "/nowhere/COMMAND.COM", 1);
  EXPECT_EQ(FatalMessage([] { host::RunCommand("paint.exe"); }), "File not found");
}

// A line longer than the system takes for one argument (128 KiB) is not a missing interpreter:
// the screen says why nothing ran, and the call returns as after any command.
TEST_F(CommandTest, ACommandLineTooLongToStartSaysSo) {
  EXPECT_EQ(EndStatus([] { host::RunCommand("echo " + std::string(200 * 1024, 'x')); }), -1);
  EXPECT_EQ(ScreenRow(0), "Command line too long");
}

// A front end whose wait ends the program (the window closed) once the command has started.
class ClosingFrontEnd : public machine::FrontEnd {
 public:
  void Pump() override {}
  void Wait(const machine::WaitRequest& request) override {
    for (int i = 0; i < 500 && !std::filesystem::exists("pid.txt"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(request.finished());
    throw machine::Halt{0};
  }
};

TEST_F(CommandTest, AProgramStillRunningWhenTheWaitEndsIsStoppedAndReaped) {
  ClosingFrontEnd frontEnd;
  machine::SetFrontEnd(&frontEnd);
  EXPECT_EQ(EndStatus([] {
              host::RunCommand("echo $$ > pid.tmp && mv pid.tmp pid.txt && exec sleep 30");
            }),
            0);
  const pid_t child = std::stoi(ReadFile("pid.txt"));
  EXPECT_EQ(kill(child, 0), -1);  // gone, and no zombie left behind
  EXPECT_EQ(errno, ESRCH);
}

// Keys into the BIOS buffer as typed: Enter with its scan code, other characters alone.
void Type(std::string_view keys) {
  for (char c : keys)
    machine::PushKey(c == '\r' ? 0x1C0D : static_cast<uint16_t>(static_cast<uint8_t>(c)));
}

// The terminal's type and colours replace those of the terminal we were started from.
TEST_F(CommandTest, OutputGoesToTheTextScreenOfATerminalOfItsSize) {
  setenv("COLORFGBG", "0;15", 1);
  host::RunCommand(
      "echo hello; printf '\\033[1;31mred\\033[0m\\n'; echo \"$TERM $COLORFGBG $(stty size)\"");
  unsetenv("COLORFGBG");
  EXPECT_EQ(ScreenRow(0), "hello");
  EXPECT_EQ(ScreenRow(1), "red");
  EXPECT_EQ(machine::Text().cells[80] >> 8, 0x0C);  // bold red: light red on black
  EXPECT_EQ(ScreenRow(2), "xterm 7;0 25 80");
  EXPECT_EQ(machine::Text().cursorRow, 3);
  EXPECT_EQ(machine::Text().cursorColumn, 0);
  host::PrintLine("Press any key to return to ZEPA...");
  EXPECT_EQ(ScreenRow(3), "Press any key to return to ZEPA...");

  host::SetTextSize(40, 25);
  host::RunCommand("stty size");
  EXPECT_EQ(ScreenRow(0), "25 40");
}

TEST_F(CommandTest, MoreThanAScreenOfOutputScrolls) {
  host::RunCommand("i=1; while [ $i -le 30 ]; do echo line $i; i=$((i+1)); done");
  EXPECT_EQ(ScreenRow(0), "line 7");
  EXPECT_EQ(ScreenRow(23), "line 30");
  host::PrintLine("Press any key to return to ZEPA...");
  EXPECT_EQ(ScreenRow(22), "line 30");
  EXPECT_EQ(ScreenRow(23), "Press any key to return to ZEPA...");
  EXPECT_EQ(ScreenRow(24), "");
}

// The typed keys are echoed by the terminal as they arrive, then the program reads the line.
TEST_F(CommandTest, TypedKeysAreTheProgramsInput) {
  Type("hi there\r");
  host::RunCommand("read line; echo \"got <$line>\"");
  EXPECT_EQ(ScreenRow(0), "hi there");
  EXPECT_EQ(ScreenRow(1), "got <hi there>");
  EXPECT_FALSE(machine::KeyWaiting());
}

// A person at the interactive interpreter: types the next line each time a fresh prompt shows.
class PromptTypist : public machine::FrontEnd {
 public:
  explicit PromptTypist(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  void Pump() override {}
  void Wait(const machine::WaitRequest& request) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!request.finished() && std::chrono::steady_clock::now() < deadline) {
      const int row = machine::Text().cursorRow;
      if (next_ < lines_.size() && row != promptRow_ && ScreenRow(row) == "zepa$") {
        Type(lines_[next_++]);
        promptRow_ = row;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
  int promptRow_ = -1;
};

TEST_F(CommandTest, TheInteractiveInterpreterRunsUntilExit) {
  setenv("PS1", "zepa$ ", 1);
  unsetenv("ENV");
  PromptTypist typist({"echo hi\r", "exit\r"});
  machine::SetFrontEnd(&typist);
  host::RunCommand("");
  unsetenv("PS1");
  EXPECT_EQ(ScreenRow(0), "zepa$ echo hi");
  EXPECT_EQ(ScreenRow(1), "hi");
  EXPECT_EQ(ScreenRow(2), "zepa$ exit");
  EXPECT_EQ(machine::Text().cursorRow, 3);
}

// A person who clicks once the program says it is ready.
class ReadyClicker : public machine::FrontEnd {
 public:
  void Pump() override {}
  void Wait(const machine::WaitRequest& request) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int step = 0;
    while (!request.finished() && std::chrono::steady_clock::now() < deadline) {
      if (step < 2 && ScreenRow(0) == "ready") {
        machine::MouseReport(83, 89, step == 0 ? 1 : 0);  // column 10, row 5
        ++step;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

// The mouse reaches a program that asked for it as the bytes an xterm sends: press and release
// of the left button at column 11, row 6, counted from 1.
TEST_F(CommandTest, AProgramThatAsksIsToldOfTheMouse) {
  ReadyClicker clicker;
  machine::SetFrontEnd(&clicker);
  host::RunCommand(
      "stty raw -echo; printf '\\033[?1000hready'; bytes=$(head -c 12 | od -An -tx1); "
      "stty sane; printf '\\033[?1000l\\r\\n'; echo $bytes");
  machine::SetFrontEnd(nullptr);
  EXPECT_EQ(ScreenRow(1), "1b 5b 4d 20 2b 26 1b 5b 4d 23 2b 26");
}

// A program ended by a signal, its own or Ctrl+C from the terminal, returns as any other.
TEST_F(CommandTest, AProgramKilledByASignalReturns) {
  host::RunCommand("echo before; kill -KILL $$; echo after");
  EXPECT_EQ(ScreenRow(0), "before");
  EXPECT_EQ(ScreenRow(1), "");

  // Ctrl+C once the program shows it runs (typed earlier, it could reach the terminal before
  // the program's session has it as its terminal), and again every half second, as a person
  // would, should the program still run.
  class CtrlCWhenReady : public machine::FrontEnd {
   public:
    void Pump() override {}
    void Wait(const machine::WaitRequest& request) override {
      auto next = std::chrono::steady_clock::now();
      while (!request.finished()) {
        if (ScreenRow(0) == "ready" && std::chrono::steady_clock::now() >= next) {
          machine::PushKey(0x2E03);
          next += std::chrono::milliseconds(500);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  } typist;
  machine::ClearTextScreen();
  machine::SetFrontEnd(&typist);
  const auto start = std::chrono::steady_clock::now();
  host::RunCommand("echo ready; sleep 30");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// A front end whose wait runs a script of the test's: it plays the window, closing it and
// answering the question while the running program is looked at.
class ScriptedFrontEnd : public machine::FrontEnd {
 public:
  explicit ScriptedFrontEnd(std::function<void(const machine::WaitRequest&)> script)
      : script_(std::move(script)) {}
  void Pump() override {}
  void Wait(const machine::WaitRequest& request) override { script_(request); }

 private:
  std::function<void(const machine::WaitRequest&)> script_;
};

// Looks at the running program for a while, as the window's wait does.
void Serve(const machine::WaitRequest& request, std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) {
    EXPECT_FALSE(request.finished());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ServeUntilFile(const machine::WaitRequest& request, const char* name) {
  for (int i = 0; i < 2000 && !std::filesystem::exists(name); ++i) {
    Serve(request, std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(std::filesystem::exists(name));
}

// The row the text screen shows the text on, or -1.
int RowShowing(std::string_view text) {
  for (int row = 0; row < machine::Text().rows; ++row) {
    if (ScreenRow(row).find(text) != std::string::npos) return row;
  }
  return -1;
}

// Presses and lets go of the left button on the middle of the cell where text starts.
void ClickOn(std::string_view text) {
  const int row = RowShowing(text);
  ASSERT_GE(row, 0) << text;
  const int column = static_cast<int>(ScreenRow(row).find(text));
  const auto x = static_cast<int16_t>(column * 8 + 4);
  const auto y = static_cast<int16_t>(row * 16 + 8);
  machine::MouseReport(x, y, 1);
  machine::MouseReport(x, y, 0);
}

constexpr uint16_t kEscKey = 0x011B;
constexpr uint16_t kEnterKey = 0x1C0D;
constexpr std::string_view kQuestion = "A program is still running. Close ZEPA?";

// Writes a line every 50 ms until the hang-up, which it notes in hup.txt before it ends.
constexpr const char* kTicking =
    "trap 'echo hup > hup.txt; exit 0' HUP; : > running; "
    "while :; do echo tick; sleep 0.05; done";

// Closing the window while a command runs asks; Cancel (Esc, or the button) leaves the program
// running and the screen as it was, its output held while the question shows; Close (Enter)
// hangs up on the program and ends the machine with status 0.
TEST_F(CommandTest, ClosingWhileACommandRunsAsksAndCloseHangsUp) {
  EXPECT_EQ(EndStatus([] { machine::RequestClose(); }), 0);  // nothing runs: ends at once
  ScriptedFrontEnd frontEnd([](const machine::WaitRequest& request) {
    ServeUntilFile(request, "running");
    Serve(request, std::chrono::milliseconds(60));
    for (const bool byMouse : {false, true}) {
      const machine::TextScreen before = machine::Text();
      machine::RequestClose();
      Serve(request, std::chrono::milliseconds(100));  // the program writes on meanwhile
      machine::RequestClose();  // closed again: the same question
      Serve(request, std::chrono::milliseconds(100));
      const int row = RowShowing(kQuestion);
      ASSERT_GE(row, 0);
      EXPECT_EQ(machine::Text().cells[static_cast<size_t>(row - 2) * 80 + 17] & 0xFF, 0xC9);
      EXPECT_EQ(RowShowing("Cancel"), row + 2);
      EXPECT_FALSE(machine::Text().cursorShown);
      if (byMouse) {
        ClickOn("Cancel");
      } else {
        machine::PushKey(kEscKey);
      }
      EXPECT_FALSE(request.finished());
      EXPECT_EQ(machine::Text().cells, before.cells);
      EXPECT_EQ(machine::Text().cursorRow, before.cursorRow);
      EXPECT_EQ(machine::Text().cursorColumn, before.cursorColumn);
      EXPECT_TRUE(machine::Text().cursorShown);
      Serve(request, std::chrono::milliseconds(60));  // the held output comes, and more
      EXPECT_NE(machine::Text().cells, before.cells);
      EXPECT_EQ(RowShowing(kQuestion), -1);
      EXPECT_FALSE(std::filesystem::exists("hup.txt"));
    }
    machine::RequestClose();
    Serve(request, std::chrono::milliseconds(20));
    machine::PushKey(kEnterKey);
    request.finished();
    ADD_FAILURE() << "Close did not end the machine";
  });
  machine::SetFrontEnd(&frontEnd);
  EXPECT_EQ(EndStatus([] { host::RunCommand(kTicking); }), 0);
  EXPECT_EQ(ReadFile("hup.txt"), "hup\n");
}

// A program run beside the text screen (as DOSBox is) is asked about and hung up on alike;
// the Close button closes.
TEST_F(CommandTest, ClosingWhileAProgramRunsBesideTheScreenHangsUpOnClose) {
  ScriptedFrontEnd frontEnd([](const machine::WaitRequest& request) {
    ServeUntilFile(request, "running");
    machine::RequestClose();
    Serve(request, std::chrono::milliseconds(20));
    ASSERT_GE(RowShowing(kQuestion), 0);
    ClickOn("Close  ");
    request.finished();
    ADD_FAILURE() << "Close did not end the machine";
  });
  machine::SetFrontEnd(&frontEnd);
  host::ProgramStart start{{"sh", "-c", kTicking}, {}, std::filesystem::current_path(), "out.txt"};
  EXPECT_EQ(EndStatus([&start] { host::RunProgram(start); }), 0);
  EXPECT_EQ(ReadFile("hup.txt"), "hup\n");
}

}  // namespace
