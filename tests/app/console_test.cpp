// Commands from the run dialog and the icons, run headless with the bundled desktop: what the
// program shows on the text screen, the keys it gets, the way back to the desktop, and the
// fatal-error screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run_zepa.h"
#include "support/files.h"
#include "support/picture.h"

namespace zepa_test {
namespace {

using test_support::ReadPng;
using test_support::ReadWholeFile;

namespace fs = std::filesystem;

// Run Dos App icon, and the dialog's Ok button.
constexpr const char* kOpenDialog = "click 155 145";
constexpr const char* kOk = "click 145 275";

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(fs::path(ZEPA_SOURCE_DIR) / "assets/desktop", folder_.path(),
             fs::copy_options::recursive);
    unsetenv("COMSPEC");
    setenv("PS1", "zepa$ ", 1);
    unsetenv("ENV");
  }
  void TearDown() override {
    unsetenv("COMSPEC");
    unsetenv("PS1");
  }

  std::string Path(const std::string& name) const { return folder_.Path(name); }

  // Runs the desktop on these script lines; the text dump "screen.txt" and the shot
  // "desktop.png" are the script's to make.
  ZepaRun RunDesktop(const std::vector<std::string>& lines) const {
    std::string script;
    for (const std::string& line : lines) script += line + "\n";
    const std::string input = WriteTempFile("console_input.txt", script);
    return RunZepa({"--headless", "--dir", folder_.path(), "--input", input, "--clock",
                    "2024-05-06 12:00:00"});
  }

  std::vector<std::string> ScreenRows() const {
    std::vector<std::string> rows;
    std::string text = ReadWholeFile(Path("screen.txt"));
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      rows.push_back(text.substr(start, end - start));
    }
    return rows;
  }

  test_support::TempFolder folder_{"console"};
};

// What /bin/sh itself says for a command line, its output on a pipe.
std::string ShellSays(const std::string& command) {
  std::string output;
  FILE* pipe = popen(("/bin/sh -c '" + command + "' 2>&1").c_str(), "r");
  char buffer[256];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  if (pipe != nullptr) pclose(pipe);
  if (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

// SSSS:OOOO in upper-case hexadecimal.
bool IsAddress(const std::string& text) {
  if (text.size() != 9 || text[4] != ':') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (i != 4 && (!std::isxdigit(c) || std::islower(c))) return false;
  }
  return true;
}

// Ok in the run dialog: the program on the text screen with the prompt below its output; the
// key that ends the wait brings the desktop back.
TEST_F(Console, RunDialogCommandsShowOnTheTextScreen) {
  const std::string kPrompt = "Press any key to return to ZEPA...";
  const struct {
    const char* what;
    std::vector<std::string> dialogKeys;  // typed into the dialog
    std::vector<std::string> runKeys;     // typed while the program runs
    std::vector<std::string> rows;        // the text screen from the top
  } cases[] = {
      {"output", {"type echo hello"}, {}, {"hello", kPrompt}},
      {"a program reading a line",
       {"type read a; echo got $a"},
       {"type zepa", "key enter"},
       {"zepa", "got zepa", kPrompt}},
      {"a command that does not exist",
       {"type zepa-no-such-command"},
       {},
       {ShellSays("zepa-no-such-command"), kPrompt}},
      {"the interactive interpreter", {}, {"type exit", "key enter"}, {"zepa$ exit", kPrompt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> script = {kOpenDialog, "wait 100"};
    script.insert(script.end(), c.dialogKeys.begin(), c.dialogKeys.end());
    script.insert(script.end(), {"wait 100", kOk, "wait 500"});
    script.insert(script.end(), c.runKeys.begin(), c.runKeys.end());
    script.insert(script.end(), {"wait 500", "text " + Path("screen.txt"), "key a", "wait 300",
                                 "shot " + Path("desktop.png"), "key esc"});
    ZepaRun run = RunDesktop(script);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> rows = ScreenRows();
    ASSERT_EQ(rows.size(), 25u);
    for (size_t row = 0; row < rows.size(); ++row) {
      EXPECT_EQ(rows[row], row < c.rows.size() ? c.rows[row] : "") << row;
    }
    frontend::Picture desktop;
    ASSERT_TRUE(ReadPng(Path("desktop.png"), desktop));
    EXPECT_EQ(desktop.width, 640);
    EXPECT_EQ(desktop.height, 480);
  }
}

// Output that crashed the terminal library once (a control sequence with 17 parameters; C1
// controls in UTF-8 with insert mode on) is shown like any other: the prompt follows it and the
// key brings the desktop back.
TEST_F(Console, HostileOutputReturnsToTheDesktop) {
  for (const char* name : {"terminal-csi-17-params.bin", "terminal-insert-mode-graphics-set.bin"}) {
    SCOPED_TRACE(name);
    const fs::path file = fs::path(ZEPA_SOURCE_DIR) / "tests/data/terminal" / name;
    ZepaRun run = RunDesktop({kOpenDialog, "wait 100", "type cat " + file.string(), "wait 100", kOk,
                              "wait 500", "text " + Path("screen.txt"), "key a", "wait 300",
                              "shot " + Path("desktop.png"), "key esc"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> rows = ScreenRows();
    // The second file ends without a line break, so the prompt follows its last character.
    const std::string prompt = "Press any key to return to ZEPA...";
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
      return row.size() >= prompt.size() &&
             row.compare(row.size() - prompt.size(), prompt.size(), prompt) == 0;
    }));
    frontend::Picture desktop;
    ASSERT_TRUE(ReadPng(Path("desktop.png"), desktop));
    EXPECT_EQ(desktop.width, 640);
  }
}

// Shift+PgUp from the script pages the scrollback while the program runs: 60 lines on a
// cleared 25-row screen leave 1 to 36 scrolled off and 37 to 60 on rows 1 to 24, so a page of
// 24 rows back shows 13 to 37.
TEST_F(Console, ShiftPageUpFromTheScriptLooksBack) {
  ZepaRun run = RunDesktop({kOpenDialog, "wait 100", "type seq 1 60; sleep 2", "wait 100", kOk,
                            "wait 700", "key shift+pgup", "wait 200", "text " + Path("screen.txt"),
                            "wait 2000", "key a", "wait 300", "key esc"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> rows = ScreenRows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "13");
  EXPECT_EQ(rows[24], "37");
}

// At the prompt after a command the finished output can be read back: the wheel moves the view
// 3 rows a notch, Shift+PgUp a screen less one row, and neither returns to the desktop; the next
// key does.
TEST_F(Console, TheFinishedOutputPagesAtThePrompt) {
  const std::string before = Path("before.txt"), wheel = Path("wheel.txt"), page = Path("page.txt");
  ZepaRun run = RunDesktop({kOpenDialog, "wait 100", "type seq 1 60", "wait 100", kOk, "wait 700",
                            "text " + before, "wheel 1", "wait 100", "text " + wheel, "wheel -1",
                            "key shift+pgup", "wait 100", "text " + page, "key a", "wait 300",
                            "shot " + Path("desktop.png"), "key esc"});
  EXPECT_EQ(run.status, 0) << run.err;
  auto rows = [](const std::string& path) {
    std::vector<std::string> lines;
    std::string text = ReadWholeFile(path);
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  };
  const std::vector<std::string> shown = rows(before), wheeled = rows(wheel), paged = rows(page);
  ASSERT_EQ(shown.size(), 25u);
  ASSERT_EQ(wheeled.size(), 25u);
  ASSERT_EQ(paged.size(), 25u);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Press any key to return to ZEPA..."),
            shown.end());
  EXPECT_EQ(wheeled[3], shown[0]);
  EXPECT_EQ(wheeled[0], std::to_string(std::stoi(shown[0]) - 3));
  EXPECT_EQ(paged[24], shown[0]);
  frontend::Picture desktop;
  ASSERT_TRUE(ReadPng(Path("desktop.png"), desktop));
  EXPECT_EQ(desktop.width, 640);
}

// The mouse and the clipboard on the text screen of a running program. Cells are 8 × 16
// pixels; xterm's mouse report is ESC [ M, then 32 plus the button (wheel up is 64) and 32 plus
// the 1-based column and row; its alternate scroll sends the cursor keys (ESC [ B down).
TEST_F(Console, MouseAndClipboardOnTheTextScreen) {
  const struct {
    const char* what;
    const char* command;
    std::vector<std::string> input;  // while it runs
    std::vector<std::string> rows;   // the text screen from the top, before the prompt
  } cases[] = {
      {"a paste", "read a; echo got $a", {"paste zepa", "key enter"}, {"zepa", "got zepa"}},
      {"a paste's control characters left out",
       "read a; echo got $a",
       {"paste ze\x1bp\x01" "a", "key enter"},
       {"zepa", "got zepa"}},
      {"a bracketed paste",
       "printf '\\033[?2004h'; read a; printf %s \"$a\" | od -An -tx1",
       {"paste hi", "key enter"},
       // the line as the pseudo-terminal echoes it (ESC as ^[), then what the program read
       {"^[[200~hi^[[201~", " 1b 5b 32 30 30 7e 68 69 1b 5b 32 30 31 7e"}},
      {"a selection pasted with the middle button",
       "echo hello world; read a; echo got $a",
       {"move 51 8", "down", "move 83 8", "up", "down middle", "up middle", "key enter"},
       {"hello world", "world", "got world"}},
      {"a press without a drag selects nothing",
       "echo hello; read a; echo got $a",
       {"move 3 8", "down", "up", "down middle", "up middle", "type x", "key enter"},
       {"hello", "x", "got x"}},
      {"the wheel reported to a program that asked for the mouse",
       "printf '\\033[?1000h'; stty raw -echo; x=$(head -c 6 | od -An -tx1); stty sane; "
       "printf '\\033[?1000l'; echo $x",
       {"move 3 8", "wheel 1"},
       {"1b 5b 4d 60 21 21"}},
      {"the wheel as cursor keys on the second screen",
       "printf '\\033[?1049h'; stty raw -echo; x=$(head -c 9 | od -An -tx1); stty sane; "
       "printf '\\033[?1049l'; echo $x",
       {"wheel -1"},
       {"1b 5b 42 1b 5b 42 1b 5b 42"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> script = {kOpenDialog, "wait 100", std::string("type ") + c.command,
                                       "wait 100", kOk, "wait 500"};
    script.insert(script.end(), c.input.begin(), c.input.end());
    script.insert(script.end(), {"wait 500", "text " + Path("screen.txt"), "key a", "wait 300",
                                 "key esc"});
    ZepaRun run = RunDesktop(script);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> rows = ScreenRows();
    ASSERT_EQ(rows.size(), 25u);
    for (size_t row = 0; row < c.rows.size(); ++row) EXPECT_EQ(rows[row], c.rows[row]) << row;
  }
}

// The pointer shows on the text screen as the cell under it inverted (the blank's light grey
// on black becomes black on light grey) while the mouse has moved in the last seconds.
TEST_F(Console, ThePointerShowsOnTheTextScreenAfterAMove) {
  ZepaRun run = RunDesktop({kOpenDialog, "wait 100", "type sleep 5", "wait 100", kOk, "wait 500",
                            "move 100 200", "wait 100", "shot " + Path("moved.png"), "wait 3500",
                            "shot " + Path("still.png"), "wait 2000", "key a", "wait 300",
                            "key esc"});
  EXPECT_EQ(run.status, 0) << run.err;
  frontend::Picture moved, still;
  ASSERT_TRUE(ReadPng(Path("moved.png"), moved));
  ASSERT_TRUE(ReadPng(Path("still.png"), still));
  // Cell (12, 12) spans x 96-103 and y 192-207; its top line holds no glyph pixel.
  auto pixel = [](const frontend::Picture& picture, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * picture.width + x) * 3;
    return std::vector<int>{picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
  };
  EXPECT_EQ(pixel(moved, 96, 192), (std::vector<int>{0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(pixel(moved, 104, 192), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(pixel(still, 96, 192), (std::vector<int>{0, 0, 0}));
}

// Headless, the program's output also goes to standard output, as the program wrote it.
TEST_F(Console, TheProgramsOutputIsEchoedToStandardOutput) {
  ZepaRun run = RunDesktop({kOpenDialog, "wait 100", "type printf 'one\\033[1mtwo\\n'", "wait 100",
                            kOk, "wait 500", "key a", "wait 300", "key esc"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("one\x1b[1mtwo\r\nPress any key to return to ZEPA...\r\n"),
            std::string::npos)
      << run.out;
}

TEST_F(Console, AnInterpreterThatCannotStartIsAFatalErrorOnTheTextScreen) {
  setenv("COMSPEC", Path("nowhere/COMMAND.COM").c_str(), 1);
  ZepaRun run = RunDesktop({"wait 100", kOpenDialog, "type ls", kOk, "wait 300", "text " + Path("screen.txt"),
                            "shot " + Path("screen.png"), "key a"});
  EXPECT_EQ(run.status, 1);
  std::vector<std::string> rows = ScreenRows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "");
  const std::string kReport = "File not found in module SHELL    at address ";
  ASSERT_EQ(rows[1].substr(0, kReport.size()), kReport);
  EXPECT_TRUE(IsAddress(rows[1].substr(kReport.size()))) << rows[1];
  EXPECT_EQ(rows[2], "Hit any key to return to system");
  frontend::Picture screen;
  ASSERT_TRUE(ReadPng(Path("screen.png"), screen));
  EXPECT_EQ(screen.width, 640);  // the text screen is the one shown
  EXPECT_EQ(screen.height, 400);

  // Without the key the wait goes on until the script runs out.
  run = RunDesktop({"wait 100", kOpenDialog, "type ls", kOk, "wait 300"});
  EXPECT_EQ(run.status, 124);
}

}  // namespace
}  // namespace zepa_test
