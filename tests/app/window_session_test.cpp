// Sessions in the real window under Xvfb, driven by xdotool: one recorded with --record, then
// replayed headless, whose shots must be the window's own Ctrl+F5 captures, pixel for pixel; a
// recording cut short by SIGTERM, which is a script that parses up to its last action; and the
// mouse and the clipboard on the text screen of a running program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/run_zepa.h"
#include "frontend/headless/script.h"
#include "support/files.h"
#include "support/picture.h"

namespace zepa_test {
namespace {

using test_support::ReadPng;
using test_support::ReadWholeFile;
namespace fs = std::filesystem;

bool HasTools() {
  return std::system(
             "command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && "
             "command -v setxkbmap >/dev/null") == 0;
}

// Runs zepa in its window under Xvfb (the pictures folder inside work), does the steps (shell
// lines, with the window in $w and Click X Y), and writes zepa's exit status to work/status.
// end says how the session ends: "wait" for zepa to end by itself, "term" for SIGTERM.
void RunWindowSession(const std::string& work, const std::vector<std::string>& arguments,
                      const std::string& steps, const std::string& end) {
  std::string command = "env XDG_PICTURES_DIR=" + work + "/pictures " + ZEPA_BINARY + " --scale 1";
  for (const std::string& word : arguments) command += " '" + word + "'";
  std::ofstream(work + "/session.sh")
      << "set -u\nwork=" << work << "\n"
      << "ASAN_OPTIONS=detect_leaks=0 " << command << " >$work/window.out 2>&1 &\n"
      << "pid=$!\n"
      << "w=$(timeout 20 xdotool search --sync --name '^ZEPA' | head -1)\n"
      << "[ -z \"$w\" ] && { kill $pid; echo none >$work/status; exit 1; }\n"
      << "xdotool windowfocus --sync $w\n"
      << "Click() { xdotool mousemove --window $w $1 $2 mousedown 1; sleep 0.15;"
         " xdotool mouseup 1; sleep 0.3; }\n"
      << "( sleep 40; kill $pid ) 2>/dev/null &\nwatchdog=$!\n"  // a hung session fails, at 143
      << "sleep 1.5\n"
      << steps << "\n"
      << (end == "term" ? "kill -TERM $pid\n" : "")
      << "wait $pid\necho $? >$work/status\nkill $watchdog 2>/dev/null\n";
  const std::string run = "xvfb-run -a -s '-screen 0 1024x768x24' sh " + work + "/session.sh >" +
                          work + "/xvfb.log 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0) << ReadWholeFile(work + "/xvfb.log");
}

std::vector<std::string> ScriptLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

class WindowSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HasTools()) GTEST_SKIP() << "xvfb-run, xdotool or setxkbmap missing";
    fs::copy(fs::path(ZEPA_SOURCE_DIR) / "assets/desktop", desk_, fs::copy_options::recursive);
    fs::create_directories(work_ + "/pictures");
    fs::create_directories(work_ + "/replay");
    unsetenv("COMSPEC");
  }

  test_support::TempFolder folder_{"record"};  // a failure keeps its files
  const std::string work_ = folder_.path();
  const std::string desk_ = work_ + "/desk";
  const std::vector<std::string> clock_ = {"--clock", "2024-05-06 12:00:00"};
};

// The calculator by mouse and keys, the system menu, a typed code, the run dialog with a
// command, and text typed on a German layout (AltGr+Q makes "@"), each captured with Ctrl+F5;
// Escape ends the shell.
TEST_F(WindowSession, RecordedSessionReplaysToTheSameCaptures) {
  const std::string recording = work_ + "/session.zin";
  std::vector<std::string> arguments = {"--record", recording, "--dir", desk_};
  arguments.insert(arguments.end(), clock_.begin(), clock_.end());
  const std::string capture = "sleep 0.3; xdotool key ctrl+F5; sleep 0.3\n";
  RunWindowSession(work_, arguments,
                   "Click 150 60\nClick 140 205\nClick 245 265\n"
                   "xdotool type --delay 80 '5='\n" +
                       capture +
                       "Click 290 150\n"
                       "Click 577 470\n" +
                       capture +
                       "xdotool key Escape; sleep 0.3\n"
                       "xdotool type --delay 80 zebrafy\n" +
                       capture +
                       "Click 155 145\nxdotool type --delay 80 'echo hi'\nClick 145 275\n"
                       "sleep 1.5\nxdotool key a\nsleep 0.5\n" +
                       capture + "setxkbmap de\nClick 155 145\nxdotool type --delay 80 'zy@'\n" +
                       capture + "Click 245 275\nsetxkbmap us\nxdotool key Escape\n",
                   "wait");
  ASSERT_EQ(ReadWholeFile(work_ + "/status"), "0\n") << ReadWholeFile(work_ + "/window.out");

  const std::vector<std::string> lines = ScriptLines(recording);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("zepa --headless --input session.zin --clock '2024-05-06 12:00:00' "
                          "--dir " +
                          desk_),
            std::string::npos)
      << lines[0];
  // "@" typed with AltGr+Q on the German layout arrives as the PC's "@" (Shift+2 there, 0340h).
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& line) { return line.starts_with("bios 0340 "); }),
            lines.end());

  std::vector<std::string> captures;
  for (const auto& file : fs::directory_iterator(work_ + "/pictures")) {
    captures.push_back(file.path().filename().string());
  }
  ASSERT_EQ(captures.size(), 5u);
  const std::string replay = "cd " + work_ + "/replay && " + ZEPA_BINARY + " --headless --input " +
                             recording + " --dir " + desk_ +
                             " --clock '2024-05-06 12:00:00' >out.txt 2>&1";
  EXPECT_EQ(std::system(replay.c_str()), 0) << ReadWholeFile(work_ + "/replay/out.txt");
  for (const std::string& name : captures) {
    SCOPED_TRACE(name);
    frontend::Picture window, replayed;
    ASSERT_TRUE(ReadPng(work_ + "/pictures/" + name, window));
    ASSERT_TRUE(ReadPng(work_ + "/replay/" + name, replayed));
    EXPECT_TRUE(test_support::SameFrame(test_support::Frame888(replayed),
                                        test_support::Frame888(window), "replay"));
  }
}

// SIGTERM ends the session in the middle: the recording holds every action up to the last one
// and parses as an input script.
TEST_F(WindowSession, ARecordingCutBySigtermIsAScript) {
  const std::string recording = work_ + "/cut.zin";
  std::vector<std::string> arguments = {"--record", recording, "--dir", desk_};
  RunWindowSession(work_, arguments,
                   "Click 155 145\nxdotool type --delay 80 'ab'\nsleep 2\n"
                   "xdotool mousemove --window $w 300 200; sleep 0.3\n",
                   "term");
  EXPECT_EQ(ReadWholeFile(work_ + "/status"), "143\n") << ReadWholeFile(work_ + "/window.out");
  std::vector<frontend::Action> actions;
  std::string error;
  ASSERT_TRUE(frontend::ParseInputScript(ReadWholeFile(recording), actions, error)) << error;
  const std::vector<std::string> lines = ScriptLines(recording);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "bios 3062 00"), lines.end());  // "b"
  EXPECT_NE(std::find(lines.begin(), lines.end(), "move 300 200"), lines.end());
}

// Ctrl+F7 starts a recording in the pictures folder and stops it again, the title saying so; the
// file ends with the shot named after it.
TEST_F(WindowSession, CtrlF7RecordsIntoThePicturesFolder) {
  RunWindowSession(work_, {"--dir", desk_},
                   "xdotool key ctrl+F7; sleep 0.3; xdotool getwindowname $w >$work/started\n"
                   "Click 155 145\nxdotool type --delay 80 'ab'\n"
                   "xdotool key ctrl+F7; sleep 0.3; xdotool getwindowname $w >$work/stopped\n"
                   "Click 245 275\nxdotool key Escape\n",
                   "wait");
  EXPECT_EQ(ReadWholeFile(work_ + "/status"), "0\n") << ReadWholeFile(work_ + "/window.out");
  std::vector<fs::path> files;
  for (const auto& file : fs::directory_iterator(work_ + "/pictures")) files.push_back(file);
  ASSERT_EQ(files.size(), 1u);
  const fs::path& recording = files[0];
  EXPECT_TRUE(recording.filename().string().starts_with("zepa-")) << recording;
  EXPECT_EQ(recording.extension(), ".zin");
  EXPECT_EQ(ReadWholeFile(work_ + "/started"),
            "ZEPA - recording input " + recording.string() + "\n");
  EXPECT_EQ(ReadWholeFile(work_ + "/stopped"),
            "ZEPA - recorded input " + recording.string() + "\n");
  std::vector<frontend::Action> actions;
  std::string error;
  ASSERT_TRUE(frontend::ParseInputScript(ReadWholeFile(recording), actions, error)) << error;
  const std::vector<std::string> lines = ScriptLines(recording);
  EXPECT_TRUE(lines[0].starts_with("# zepa ")) << lines[0];
  EXPECT_EQ(lines.back(), "shot " + recording.stem().string() + ".png");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "bios 1E61 00"), lines.end());  // "a"
}

// The text screen of a program in the window: a drag selects "world" for the desktop's
// clipboard, the middle button and Shift+Insert type it back, the wheel goes to a program that
// asked for the mouse as xterm's button 64 (ESC [ M, 32 + 64, then 32 + the 1-based column and
// row), and the pointer shows as its cell inverted in a Ctrl+F5 capture. The window shows the
// 400 text lines on 480, so text row r lies at window y = 1.2 × (16 r + 8).
TEST_F(WindowSession, TextScreenMouseAndClipboard) {
  std::ofstream(desk_ + "/s.sh")
      << "echo hello world\nread a; echo \"$a\" >middle.txt\nread b; echo \"$b\" >insert.txt\n"
         "printf '\\033[?1000h'; stty raw -echo; x=$(head -c 6 | od -An -tx1); stty sane\n"
         "printf '\\033[?1000l'; echo $x >wheel.txt; sleep 2\n";
  RunWindowSession(work_, {"--dir", desk_},
                   "Click 155 145\nxdotool type --delay 80 'sh s.sh'\nClick 145 275\nsleep 1\n"
                   "xdotool mousemove --window $w 51 10 mousedown 1; sleep 0.2\n"
                   "xdotool mousemove --window $w 83 10; sleep 0.2; xdotool mouseup 1; sleep 0.2\n"
                   "xdotool click 2; sleep 0.2; xdotool key Return; sleep 0.3\n"
                   "xdotool key shift+Insert; sleep 0.2; xdotool key Return; sleep 0.3\n"
                   "xdotool mousemove --window $w 3 10; sleep 0.2; xdotool click 4; sleep 0.3\n"
                   "xdotool mousemove --window $w 100 240; sleep 0.3; xdotool key ctrl+F5\n"
                   "sleep 2.5; xdotool key a; sleep 0.5; xdotool key Escape\n",
                   "wait");
  EXPECT_EQ(ReadWholeFile(work_ + "/status"), "0\n") << ReadWholeFile(work_ + "/window.out");
  EXPECT_EQ(ReadWholeFile(desk_ + "/middle.txt"), "world\n");
  EXPECT_EQ(ReadWholeFile(desk_ + "/insert.txt"), "world\n");
  EXPECT_EQ(ReadWholeFile(desk_ + "/wheel.txt"), "1b 5b 4d 60 21 21\n");
  std::vector<fs::path> captures;
  for (const auto& file : fs::directory_iterator(work_ + "/pictures")) captures.push_back(file);
  ASSERT_EQ(captures.size(), 1u);
  frontend::Picture shot;
  ASSERT_TRUE(ReadPng(captures[0].string(), shot));
  ASSERT_EQ(shot.width, 640);
  // Window (100, 240) is text pixel (100, 200): cell (12, 12), x 96-103, y 192-207; its top line
  // holds no glyph pixel, so it shows the inverted blank's light grey, its neighbour black.
  auto pixel = [&shot](int x, int y) {
    const size_t at = (static_cast<size_t>(y) * shot.width + x) * 3;
    return std::vector<int>{shot.rgb[at], shot.rgb[at + 1], shot.rgb[at + 2]};
  };
  EXPECT_EQ(pixel(96, 192), (std::vector<int>{0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(pixel(104, 192), (std::vector<int>{0, 0, 0}));
}

}  // namespace
}  // namespace zepa_test
