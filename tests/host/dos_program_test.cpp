#include "host/dos_program.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/host_fixture.h"
#include "machine/front_end.h"
#include "machine/power.h"
#include "support/dos_programs.h"
#include "support/end_status.h"

namespace {

using host_test::ScreenRow;
using test_support::EndStatus;
using test_support::ReadWholeFile;

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// DOS programs in the test's working folder, with PATH as each test sets it.
class DosProgram : public host_test::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    savedPath_ = std::getenv("PATH");
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
  }
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
    host::ShowDosBoxWindow(false);
    machine::SetFrontEnd(nullptr);
    HostTest::TearDown();
  }

  // A stand-in for DOSBox first on the PATH: it records its arguments, its video and audio
  // drivers, the folder it started in, where the drive's link leads and its configuration,
  // then ends with the status of STAND_IN_STATUS (0 when unset).
  void UseStandInDosBox() {
    const std::string script =
        "#!/bin/sh\n{ echo \"$*\"; echo \"$SDL_VIDEODRIVER:$SDL_AUDIODRIVER\"; pwd; "
        "readlink c; } > " +
        record_.Path("run.txt") + "\ncp \"$2\" " + record_.Path("conf.txt") +
        "\nexit ${STAND_IN_STATUS:-0}\n";
    const std::string program = stand_in_.Path("dosbox");
    WriteFile(program, script);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    setenv("PATH", (stand_in_.path() + ":" + savedPath_).c_str(), 1);
  }
  std::string Record(const std::string& name) const {
    return ReadWholeFile(record_.Path(name));
  }
  void ForgetRecord() const {
    std::filesystem::remove(record_.Path("run.txt"));
    std::filesystem::remove(record_.Path("conf.txt"));
  }

  test_support::TempFolder stand_in_{"dosbox_stand_in"};
  test_support::TempFolder record_{"dosbox_record"};
  std::string savedPath_;
};

TEST_F(DosProgram, AWordThatNamesNoDosProgramIsLeftToTheNextStep) {
  UseStandInDosBox();
  WriteFile("HELLO.COM", test_support::TailWritingCom("OUT.TXT"));
  WriteFile("readme.txt", "text");
  std::filesystem::create_directories("TOOLS.COM");
  std::filesystem::create_directories("sub");
  WriteFile("sub/HELLO.COM", test_support::TailWritingCom("OUT.TXT"));
  for (const std::string line : {"", "   ", "ls -l", "readme.txt", "readme", "hello.txt",
                                 "hello.", "sub/hello.com", "./hello.com", "tools.com",
                                 "tools", "nothere.exe", "nothere", "\rhello.com"}) {
    EXPECT_EQ(host::RunDosProgram(line), host::DosRun::kNoDosProgram) << line;
  }
  EXPECT_EQ(ScreenRow(0), "");
  EXPECT_FALSE(FileExists(record_.Path("run.txt")));
}

// Refused before DOSBox starts: the screen's first row says why.
TEST_F(DosProgram, WhatDosCannotRunIsRefusedWithAMessage) {
  UseStandInDosBox();
  WriteFile("HELLO.COM", test_support::TailWritingCom("OUT.TXT"));
  WriteFile("VERYLONGNAME.COM", test_support::TailWritingCom("OUT.TXT"));
  WriteFile("my+prog.com", test_support::TailWritingCom("OUT.TXT"));
  WriteFile("h\xC3\xA9llo.com", test_support::TailWritingCom("OUT.TXT"));
  WriteFile("TOOLONG.EXT.COM", test_support::TailWritingCom("OUT.TXT"));
  WriteFile("NOTEXE.EXE", "#!/bin/sh\necho not DOS\n");
  WriteFile("SHORT.EXE", "M");
  const std::string kNameRule = "\" is no DOS name: up to 8 characters, a dot and 3 more";
  const struct {
    std::string line;
    std::string message;
  } cases[] = {
      {"verylongname", "\"VERYLONGNAME.COM" + kNameRule},
      {"my+prog.com x", "\"my+prog.com" + kNameRule},
      // The machine's line and screen are code page 437 (82h is é); the host's name UTF-8.
      {"h\x82llo.com", "\"h\x82llo.com" + kNameRule},
      {"toolong.ext.com", "\"TOOLONG.EXT.COM" + kNameRule},
      {"notexe", "NOTEXE.EXE is not a DOS program: a .EXE file starts with \"MZ\""},
      {"short.exe", "SHORT.EXE is not a DOS program: a .EXE file starts with \"MZ\""},
      // The tail counts from the blank after the name: 127 characters.
      {"hello " + std::string(126, 'x'),
       "A DOS program takes at most 126 characters after its name: this line has 127"},
  };
  for (const auto& c : cases) {
    machine::PowerOn({});
    EXPECT_EQ(host::RunDosProgram(c.line), host::DosRun::kSaidWhy) << c.line;
    EXPECT_EQ(ScreenRow(0), c.message) << c.line;
  }
  EXPECT_FALSE(FileExists(record_.Path("run.txt")));
}

TEST_F(DosProgram, WithoutDosBoxTheScreenSaysWhatIsNeeded) {
  WriteFile("HELLO.COM", test_support::TailWritingCom("OUT.TXT"));
  setenv("PATH", stand_in_.path().c_str(), 1);  // a folder without DOSBox
  EXPECT_EQ(host::RunDosProgram("hello a"), host::DosRun::kSaidWhy);
  EXPECT_EQ(ScreenRow(0), "DOSBox is needed to run DOS programs: install the dosbox package");
  EXPECT_EQ(FolderEntries("."), std::vector<std::string>{"HELLO.COM"});
}

// What DOSBox is given: ZEPA's configuration in a folder of the run's own, which is gone
// afterwards; the working folder is drive C: through a link there, and holds nothing new.
TEST_F(DosProgram, DosBoxGetsZepasOwnConfigurationInAFolderRemovedAfterwards) {
  UseStandInDosBox();
  WriteFile("HELLO.COM", test_support::TailWritingCom("OUT.TXT"));
  WriteFile("run.bat", "hello.com %1\r\n");
  const std::string working = std::filesystem::current_path().string();
  const struct {
    std::string line;
    std::string program;
    std::string startLine;  // the autoexec's line between "c:" and "exit"
  } cases[] = {
      {"hello.com Abc  dEF", "HELLO.COM", "HELLO.COM Abc  dEF"},  // the tail as typed
      {"  Hello\t100% %PATH%", "HELLO.COM", "HELLO.COM\t100%% %%PATH%%"},  // "%" as itself
      {"RUN x", "RUN.BAT", "CALL RUN.BAT x"},
      {"hello.com a\rdel *.*", "HELLO.COM", "HELLO.COM a"},  // the line ends at its CR
      {"hello " + std::string(125, 'x'), "HELLO.COM", "HELLO.COM " + std::string(125, 'x')},
  };
  for (const auto& c : cases) {
    ForgetRecord();
    machine::PowerOn({});
    EXPECT_EQ(host::RunDosProgram(c.line), host::DosRun::kRan);
    EXPECT_EQ(ScreenRow(0), "Running " + c.program + " in DOSBox: ZEPA continues when it ends.");
    const std::string run = Record("run.txt");
    const std::string folder = run.substr(run.find("dummy:dummy\n") + 12);
    const std::string runFolder = folder.substr(0, folder.find('\n'));
    EXPECT_EQ(run, "-conf " + runFolder + "/zepa.conf\ndummy:dummy\n" + runFolder + "\n" +
                       working + "\n");
    const std::string conf = Record("conf.txt");
    EXPECT_NE(conf.find("\n[autoexec]\nmount c \"" + runFolder + "/c\"\nc:\n" + c.startLine +
                        "\nexit\n"),
              std::string::npos)
        << conf;
    EXPECT_FALSE(std::filesystem::exists(runFolder));
  }
  EXPECT_EQ(FolderEntries("."), (std::vector<std::string>{"HELLO.COM", "run.bat"}));
}

TEST_F(DosProgram, WithTheWindowDosBoxKeepsItsDriversAndAFailureIsShown) {
  UseStandInDosBox();
  WriteFile("HELLO.COM", test_support::TailWritingCom("OUT.TXT"));
  host::ShowDosBoxWindow(true);
  setenv("STAND_IN_STATUS", "3", 1);
  EXPECT_EQ(host::RunDosProgram("hello"), host::DosRun::kSaidWhy);
  unsetenv("STAND_IN_STATUS");
  EXPECT_EQ(Record("run.txt").substr(Record("run.txt").find('\n') + 1, 2), ":\n");
  EXPECT_EQ(ScreenRow(1), "DOSBox ended with status 3");
}

// The programs in the real DOSBox, headless: each writes what DOS gave it as its command tail,
// which starts with the blank after its name.
TEST_F(DosProgram, RunInDosBoxWithTheRestOfTheLineAsTheirCommandTail) {
  WriteFile("HELLO.COM", test_support::TailWritingCom("COM.TXT"));
  WriteFile("hello.exe", test_support::TailWritingExe("EXE.TXT"));
  WriteFile("run.bat", "hello.com from %1\r\n");
  const struct {
    std::string line;
    std::string file, content;
  } cases[] = {
      {"HELLO.COM Abc  Def", "COM.TXT", " Abc  Def"},
      {"Hello.Exe /x 100%", "EXE.TXT", " /x 100%"},
      {"hello a", "COM.TXT", " a"},  // .COM before .EXE
      {"RUN Xy", "COM.TXT", " from Xy"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove("COM.TXT");
    std::filesystem::remove("EXE.TXT");
    EXPECT_EQ(host::RunDosProgram(c.line), host::DosRun::kRan);
    EXPECT_EQ(ReadFile(c.file), c.content) << c.line;
    EXPECT_EQ(FolderEntries(".").size(), 4u) << c.line;  // the program's file alone is new
  }
}

// A front end whose wait ends the program (the window closed) once the DOS program runs.
class ClosingFrontEnd : public machine::FrontEnd {
 public:
  void Pump() override {}
  void Wait(const machine::WaitRequest& request) override {
    for (int i = 0; i < 1000 && !std::filesystem::exists("RUNNING.TXT"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(request.finished());
    dosBoxes = test_support::DosBoxesOf(getpid());
    throw machine::Halt{0};
  }
  std::vector<pid_t> dosBoxes;
};

// DOSBox and its folder are gone when the program never ends and the window closes.
TEST_F(DosProgram, ClosingWhileAProgramNeverEndsEndsDosBox) {
  WriteFile("ENDLESS.COM", test_support::EndlessCom("RUNNING.TXT"));
  const test_support::TempFolder temporary("dosbox_tmp");
  setenv("TMPDIR", temporary.path().c_str(), 1);
  ClosingFrontEnd frontEnd;
  machine::SetFrontEnd(&frontEnd);
  EXPECT_EQ(EndStatus([] { host::RunDosProgram("endless"); }), 0);
  unsetenv("TMPDIR");
  EXPECT_TRUE(FileExists("RUNNING.TXT"));
  ASSERT_EQ(frontEnd.dosBoxes.size(), 1u);
  EXPECT_EQ(kill(frontEnd.dosBoxes[0], 0), -1);  // gone, and no zombie left behind
  EXPECT_EQ(errno, ESRCH);
  EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

}  // namespace
