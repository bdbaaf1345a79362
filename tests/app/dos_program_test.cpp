// DOS programs from the desktop, headless: DOSBox runs them with SDL's dummy drivers, and the
// desktop comes back as after any program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/desktop_support.h"
#include "app/run_zepa.h"
#include "support/dos_programs.h"
#include "support/files.h"
#include "support/picture.h"

namespace zepa_test {
namespace {

using test_support::ReadWholeFile;

class DosPrograms : public DesktopTest {
 protected:
  ZepaRun RunScript(const std::vector<std::string>& script) {
    std::string text;
    for (const std::string& line : script) text += line + "\n";
    WriteFile("input.txt", text);
    return RunZepa({"--headless", "--dir", folder_.path(), "--input", Path("input.txt")});
  }
};

// The "Paint Brush" icon starts "paint.exe": a DOS PAINT.EXE in the folder comes before a
// program of that name on the PATH. Escape then ends the shell, so the desktop is back.
TEST_F(DosPrograms, ThePaintBrushIconRunsADosPaintExeInTheFolder) {
  AddProgram("paint.exe");
  WriteFile("PAINT.EXE", test_support::TailWritingExe("PAINT.TXT"));
  // The wait runs in real time while DOSBox runs, and jumps to its end once DOSBox has ended.
  const ZepaRun run = RunScript({Rest(), "wait 20", "click 45 345", "wait 20000", "key esc"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Running PAINT.EXE in DOSBox: ZEPA continues when it ends."),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(std::filesystem::exists(Path("PAINT.TXT")));
  EXPECT_EQ(ReadWholeFile(Path("PAINT.TXT")), "");  // no command tail
  EXPECT_EQ(RanLog(), "");
}

// A DOS program that cannot run, started from an icon: its message stays on the text screen with
// the prompt until a key, which then returns to the desktop (where Escape ends the shell).
TEST_F(DosPrograms, AnIconsRefusalStaysUntilAKey) {
  AddProgram("paint.exe");
  WriteFile("PAINT.EXE", "#!/bin/sh\necho not DOS\n");
  const ZepaRun run =
      RunScript({Rest(), "wait 20", "click 45 345", "wait 500", "shot " + Path("waiting.png"),
                 "text " + Path("screen.txt"), "key a", "wait 300", "key esc"});
  EXPECT_EQ(run.status, 0) << run.err;
  frontend::Picture waiting;
  ASSERT_TRUE(test_support::ReadPng(Path("waiting.png"), waiting));
  EXPECT_EQ(waiting.height, 400);  // still the text screen, not the desktop
  const std::string top =
      "PAINT.EXE is not a DOS program: a .EXE file starts with \"MZ\"\n"
      "Press any key to return to ZEPA...\n";
  EXPECT_EQ(ReadWholeFile(Path("screen.txt")).substr(0, top.size()), top);
  EXPECT_EQ(RanLog(), "");
}

// A machine without DOSBox: the run dialog's line says what is needed, then the usual prompt.
TEST_F(DosPrograms, WithoutDosBoxTheRunDialogSaysWhatIsNeededAndReturns) {
  WriteFile("HELLO.COM", test_support::TailWritingCom("OUT.TXT"));
  WriteFile("xbut.bmp", SolidBmp(14, 14, {250, 250, 250}));  // the dialog's close button
  setenv("PATH", Path("bin").c_str(), 1);  // TearDown puts the PATH back
  const ZepaRun run =
      RunScript({Rest(), "click 155 145", "wait 100", "type hello x", "wait 100",
                 "click 145 275", "wait 500", "text " + Path("screen.txt"), "key a", "wait 300",
                 "key esc"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string top =
      "DOSBox is needed to run DOS programs: install the dosbox package\n"
      "Press any key to return to ZEPA...\n";
  EXPECT_EQ(ReadWholeFile(Path("screen.txt")).substr(0, top.size()), top);
  EXPECT_FALSE(std::filesystem::exists(Path("OUT.TXT")));
}

bool HasTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// With the window, DOSBox opens a window of its own; once the program has ended (after two
// seconds) and DOSBox with it, zepa's desktop is back and Escape ends zepa. The session clicks
// the "Paint Brush" icon until DOSBox's window shows (a click made while the desktop is still
// being drawn is not seen), waits until it has gone, then presses Escape until zepa ends.
TEST_F(DosPrograms, BesideTheWindowDosBoxOpensItsOwnAndTheDesktopReturns) {
  if (!HasTool("xvfb-run") || !HasTool("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool missing";
  WriteFile("PAINT.EXE", test_support::TailWritingExe("PAINT.TXT", 36));
  WriteFile("before.sh",
            "tries=0\n"
            "while [ ! -s \"$work/dosbox-window\" ] && [ \"$tries\" -lt 40 ]; do\n"
            "  xdotool mousemove --window \"$window\" 45 345 click 1\n"
            "  sleep 0.5\n"
            "  xdotool search --name '^DOSBox' >\"$work/dosbox-window\" 2>/dev/null\n"
            "  tries=$((tries + 1))\n"
            "done\n"
            "while xdotool search --name '^DOSBox' >/dev/null 2>&1 && [ \"$tries\" -lt 140 ]; do\n"
            "  sleep 0.2\n"
            "  tries=$((tries + 1))\n"
            "done\n"
            "while kill -0 \"$pid\" 2>/dev/null && [ \"$tries\" -lt 160 ]; do\n"
            "  xdotool windowfocus \"$window\" key Escape 2>/dev/null\n"
            "  sleep 0.5\n"
            "  tries=$((tries + 1))\n"
            "done\n"
            "kill \"$pid\" 2>/dev/null\n"  // not back on the desktop: the status says so
            "touch \"$work/seen\"\n");
  const std::string session = std::string(ZEPA_SOURCE_DIR) + "/tests/app/window_session.sh";
  const std::string work = folder_.path();
  const std::string command = "xvfb-run -a -n 170 -s '-screen 0 1024x768x24' sh '" + session +
                              "' '" + work + "' 45 345 Escape none '" + ZEPA_BINARY +
                              "' --scale 1 --dir '" + work + "' > '" + Path("xvfb.log") + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadWholeFile(Path("xvfb.log"));
  EXPECT_NE(ReadWholeFile(Path("dosbox-window")), "") << "DOSBox's window never showed";
  EXPECT_EQ(ReadWholeFile(Path("status")), "0\n") << ReadWholeFile(Path("window.out"));
  EXPECT_TRUE(std::filesystem::exists(Path("PAINT.TXT")));
}

}  // namespace
}  // namespace zepa_test
