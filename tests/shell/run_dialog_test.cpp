// The run dialog inside the shell: opened from its icon, its command line and field read in
// the passes, its commands given to a stand-in interpreter.
#include "shell/run_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "shell/desktop.h"
#include "shell_run.h"
#include "support/pixels.h"

namespace {

using shell_test::Click;
using shell_test::PushKey;
using shell_test::StepFrontEnd;
using shell_test::Type;
using Steps = std::vector<StepFrontEnd::Step>;

constexpr int16_t kIconX = 155, kIconY = 145;
constexpr int16_t kCancelX = 245, kCancelY = 275;

// The field's text on its grey track: row i of the bar is grey 255 - 5i.
std::string FieldText() {
  return shell_test::ReadText(
      107, 233, 30, 0, [](int, int y) { return test_support::Grey565(255 - 5 * (y - 230)); });
}

struct Seen {
  std::string commandLine = "(not read)";
  std::string field = "(not read)";
};

void Probe(Steps& steps, Seen& seen) {
  steps.push_back([&seen] {
    seen.commandLine = shell::RunDialog().commandLine;
    seen.field = FieldText();
  });
}

class RunDialog : public shell_test::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    shell::RunDialog() = shell::RunDialogState{};
  }
};

// Every key goes into the line unchanged; Backspace empties all of it. The field shows the
// line up to a zero byte.
TEST_F(RunDialog, KeysAreAppendedUnchanged) {
  const struct {
    std::vector<uint16_t> keys;
    std::string commandLine;
    const char* field;  // nullptr: not read, the line holds a control character
  } cases[] = {
      {{'a', 'b', 'c'}, "abc", "abc"},
      {{'a', 'b', 'c', '\b'}, "", ""},
      {{'a', 'b', '\b', 'c', 'd'}, "cd", "cd"},
      {{'d', 'i', 'r', '\r'}, "dir\r", nullptr},
      {{'a', 0x1b, '\t', 'b'}, "a\x1b\tb", nullptr},
      {{'a', 'b', 0x4800, 'c'}, std::string("ab\0Hc", 5), "ab"},  // the up arrow: 0 and 48h
  };
  for (const auto& c : cases) {
    SetUp();
    Steps steps;
    Click(steps, kIconX, kIconY);
    for (uint16_t key : c.keys) steps.push_back([key] { machine::PushKey(key); });
    Seen seen;
    Probe(steps, seen);
    Click(steps, kCancelX, kCancelY);
    EXPECT_EQ(shell_test::RunShellWith(std::move(steps)), 124);  // Escape did not end it
    EXPECT_EQ(seen.commandLine, c.commandLine);
    if (c.field) {
      EXPECT_EQ(seen.field, c.field) << c.commandLine;
    }
    EXPECT_EQ(Ran(), "") << c.commandLine;
    EXPECT_EQ(shell::Shell().typedKeys, "") << c.commandLine;
  }
}

// Cancel runs nothing and empties the line; the close-button picture does nothing.
TEST_F(RunDialog, CancelLeavesNothingBehind) {
  Steps steps;
  Click(steps, kIconX, kIconY);
  Type(steps, "abc");
  Click(steps, 492, 210);  // the picture at the right end of the title bar
  Seen open;
  Probe(steps, open);
  Click(steps, kCancelX, kCancelY);
  Type(steps, "z");
  Click(steps, kIconX, kIconY);
  Seen reopened;
  Probe(steps, reopened);
  ASSERT_EQ(shell_test::RunShellWith(std::move(steps)), 124);
  EXPECT_EQ(open.commandLine, "abc");
  EXPECT_EQ(reopened.commandLine, "");
  EXPECT_EQ(reopened.field, "");
  EXPECT_EQ(Ran(), "");
  EXPECT_EQ(shell::Shell().typedKeys, "z");
}

// Ok gives the whole line to the interpreter once, however long the button is held. Here
// Ok's rectangle overlaps the "Find the Dot" icon's: the button still held when the desktop
// returns reads as released, so nothing is started there.
TEST_F(RunDialog, OkRunsTheLineOnceAndTheDesktopTakesTheKey) {
  const std::string longLine = "echo " + std::string(200, 'x');
  Steps steps;
  Click(steps, kIconX, kIconY);
  Type(steps, longLine);
  steps.push_back([] { machine::MouseReport(150, 267, 1); });
  steps.push_back([] { PushKey('q'); });  // ends the wait after the command
  for (int pass = 0; pass < 5; ++pass) steps.push_back(shell_test::Idle);
  Seen after;
  Probe(steps, after);
  steps.push_back([] { machine::MouseReport(150, 267, 0); });
  ASSERT_EQ(shell_test::RunShellWith(std::move(steps)), 124);
  EXPECT_EQ(Ran(), longLine + "\n");
  EXPECT_EQ(after.commandLine, "");
  EXPECT_FALSE(shell::RunDialog().open);
  EXPECT_EQ(shell::Shell().typedKeys, "q");
}

// With the pointer over the field, the field reads whole once the pointer has moved away,
// after keys were appended as after Backspace emptied it.
TEST_F(RunDialog, FieldRedrawsUnderThePointer) {
  const struct {
    const char* keys;
    const char* field;
  } cases[] = {{"abc", "abc"}, {"abc\b", ""}, {"ab\bcd", "cd"}, {"888888888\b", ""}};
  for (const auto& c : cases) {
    SetUp();
    Steps steps;
    Click(steps, kIconX, kIconY);
    steps.push_back([] { machine::MouseReport(115, 235, 0); });
    Type(steps, c.keys);
    steps.push_back([] { machine::MouseReport(400, 400, 0); });
    steps.push_back(shell_test::Idle);
    Seen seen;
    Probe(steps, seen);
    ASSERT_EQ(shell_test::RunShellWith(std::move(steps)), 124);
    EXPECT_EQ(seen.field, c.field) << c.keys;
  }
}

}  // namespace
