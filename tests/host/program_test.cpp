/*
 * Runs commands as real child processes and judges them by the files they leave in the current
 * directory. COMSPEC decides whether the system shell or a named interpreter gets the text, so the
 * fixture clears it before each test and puts it back afterwards. Other tests cut the wait short
 * with a halt, or end the program with a file open.
 */
#include "host/program.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "host/files.h"
#include "host/host_fixture.h"
#include "machine/machine.h"

namespace {

using host_test::EndStatus;
using host_test::FatalMessage;

// Commands run with COMSPEC as each test sets it, and unset otherwise.
class ProgramTest : public host_test::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // Copied before unsetenv, which may invalidate the pointer getenv returned.
    if (const char* comspec = std::getenv("COMSPEC")) saved_ = comspec;
    unsetenv("COMSPEC");
  }
  void TearDown() override {
    // A test's front end is a local that is already destroyed here, so the machine must let go of
    // it before the base class tears down.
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

TEST_F(ProgramTest, WithoutComspecTheShellRunsTheTextAndIsWaitedFor) {
  // The sleep delays out.txt, so a RunCommand that returned early would find no file to read.
  host::RunCommand("sleep 0.2; echo ran > out.txt");
  EXPECT_EQ(ReadFile("out.txt"), "ran\n");
}

TEST_F(ProgramTest, ComspecGetsSlashCAndTheTextAsItIs) {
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
      {"", ""},  // the interpreter alone
      {"\r", ""},
      {longLine, "[/C][" + longLine + "]"},
  };
  for (const auto& c : cases) {
    // Both "dir" cases with a carriage return expect the same arguments, so a file left by the
    // first would hide a second that never ran.
    std::filesystem::remove("args.txt");
    host::RunCommand(c.text);
    EXPECT_EQ(ReadFile("args.txt"), c.arguments) << c.text;
  }
}

TEST_F(ProgramTest, AMissingInterpreterIsFileNotFound) {
  setenv("COMSPEC", "/nowhere/COMMAND.COM", 1);
  EXPECT_EQ(FatalMessage([] { host::RunCommand("paint.exe"); }), "File not found");
}

// A front end whose wait ends the program (the window closed) once the command has started.
class ClosingFrontEnd : public machine::FrontEnd {
 public:
  void Pump() override {}
  void Wait(const machine::WaitRequest& request) override {
    // Waits at most 500 × 10 ms, or 5 s, since halting before the pid is written would leave no
    // child to check.
    for (int i = 0; i < 500 && !std::filesystem::exists("pid.txt"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(request.finished());
    throw machine::Halt{0};
  }
};

TEST_F(ProgramTest, AProgramStillRunningWhenTheWaitEndsIsStoppedAndReaped) {
  ClosingFrontEnd frontEnd;
  machine::SetFrontEnd(&frontEnd);
  EXPECT_EQ(EndStatus([] {
              // The rename makes pid.txt appear only when complete, and exec keeps the shell's
              // pid, so $$ also names the sleep.
              host::RunCommand("echo $$ > pid.tmp && mv pid.tmp pid.txt && exec sleep 30");
            }),
            0);
  const pid_t child = std::stoi(ReadFile("pid.txt"));
  // Signal 0 only asks whether the process exists, which a zombie still does.
  EXPECT_EQ(kill(child, 0), -1);  // gone, and no zombie left behind
  EXPECT_EQ(errno, ESRCH);
}

TEST_F(ProgramTest, EndProgramClosesFilesAndEndsWithStatusZero) {
  WriteFile("a.bmp", "a");
  host::OpenBinaryFile("a.bmp", true);
  EXPECT_EQ(EndStatus([] { host::EndProgram(); }), 0);
  EXPECT_EQ(host::OpenBinaryFile("a.bmp", true), 1);
}

}  // namespace
