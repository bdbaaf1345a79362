// The input script parser: every action, the skipped lines, and bad lines with their number.
#include "frontend/headless/script.h"

#include <gtest/gtest.h>

namespace frontend {
namespace {

// Runs script text through ParseInputScript and compares the resulting actions with the expected
// ones. Valid text goes through Parse, which also expects success, or through ParseOne where a
// line must give exactly one action. The bad lines call the parser directly, because there failure
// is the expected result and the error text is what counts. Each call starts with an empty action
// list and error, so no state passes between cases.
std::vector<Action> Parse(const std::string& text) {
  std::vector<Action> actions;
  std::string error;
  EXPECT_TRUE(ParseInputScript(text, actions, error)) << text << ": " << error;
  return actions;
}

Action ParseOne(const std::string& line) {
  std::vector<Action> actions = Parse(line);
  EXPECT_EQ(actions.size(), 1u) << line;
  // The size check above does not stop the test, so an empty result yields a default Action
  // instead of reading past the end.
  return actions.empty() ? Action{} : actions[0];
}

TEST(InputScript, ReadsPointerActions) {
  Action move = ParseOne("move 10 -20");
  EXPECT_EQ(move.kind, ActionKind::kMove);
  EXPECT_EQ(move.x, 10);
  // Coordinates may be negative, although 40000 is refused further down.
  EXPECT_EQ(move.y, -20);

  struct ButtonCase {
    const char* line;
    ActionKind kind;
    // One bit per button: 1 left, 2 right, 4 middle. A line without a button name means left.
    uint16_t button;
  };
  const ButtonCase buttons[] = {
      {"down", ActionKind::kDown, 1},       {"down left", ActionKind::kDown, 1},
      {"down right", ActionKind::kDown, 2}, {"down middle", ActionKind::kDown, 4},
      {"up", ActionKind::kUp, 1},           {"up right", ActionKind::kUp, 2},
  };
  for (const ButtonCase& c : buttons) {
    Action action = ParseOne(c.line);
    EXPECT_EQ(action.kind, c.kind) << c.line;
    EXPECT_EQ(action.button, c.button) << c.line;
  }
}

TEST(InputScript, ClickIsMoveDownWait50Up) {
  std::vector<Action> actions = Parse("click 45 345");
  // Must stop the test on a mismatch, since the lines below index up to actions[3].
  ASSERT_EQ(actions.size(), 4u);
  EXPECT_EQ(actions[0].kind, ActionKind::kMove);
  EXPECT_EQ(actions[0].x, 45);
  EXPECT_EQ(actions[0].y, 345);
  EXPECT_EQ(actions[1].kind, ActionKind::kDown);
  EXPECT_EQ(actions[1].button, 1);
  EXPECT_EQ(actions[2].kind, ActionKind::kWait);
  // The script line does not mention this pause; the parser puts it between press and release.
  EXPECT_EQ(actions[2].milliseconds, 50u);
  EXPECT_EQ(actions[3].kind, ActionKind::kUp);
  EXPECT_EQ(actions[3].button, 1);
}

TEST(InputScript, TypesAndNamesKeys) {
  struct KeyCase {
    const char* line;
    // One entry per typed character, not per byte: the two bytes of "é" become the single entry
    // 0x0082.
    std::vector<uint16_t> keys;
    // Lets the "key" rows leave out the kind; the "type" rows override it.
    ActionKind kind = ActionKind::kKeys;
  };
  constexpr ActionKind kType = ActionKind::kType;
  // In "type  x" the second blank is already text, hence 0x3920 before the x. The plus sign joins
  // modifiers to a key but is also a key itself, so "key +" must give 0x0D2B. Ctrl with "c" or "C"
  // gives the same code, and Ctrl leaves the space at 0x3920.
  const KeyCase cases[] = {
      {"type Ab!", {0x1E41, 0x3062, 0x0221}, kType},
      {"type  x", {0x3920, 0x2D78}, kType},  // everything after the first blank
      {"type 1+1=", {0x0231, 0x0D2B, 0x0231, 0x0D3D}, kType},
      {"type a\tb", {0x1E61, 0x0F09, 0x3062}, kType},
      {"type \xC3\xA9\xE2\x96\x91", {0x0082, 0x00B0}, kType},  // é and ░: scan code 0
      {"key esc", {0x011B}},
      {"key enter", {0x1C0D}},
      {"key backspace", {0x0E08}},
      {"key tab", {0x0F09}},
      {"key space", {0x3920}},
      {"key f5", {0x3F00}},
      {"key pgdn", {0x5100}},
      {"key del", {0x5300}},
      {"key Q", {0x1051}},
      {"key #", {0x0423}},
      {"key \xC3\xBC", {0x0081}},  // ü
      // Held Ctrl, Alt and Shift: the BIOS's codes for the combination.
      {"key ctrl+c", {0x2E03}},
      {"key ctrl+C", {0x2E03}},
      {"key ctrl+[", {0x1A1B}},
      {"key ctrl+home", {0x7700}},
      {"key ctrl+space", {0x3920}},
      {"key alt+x", {0x2D00}},
      {"key alt+1", {0x7800}},
      {"key alt+f4", {0x6B00}},
      {"key shift+tab", {0x0F00}},
      {"key shift+f1", {0x5400}},
      {"key shift+a", {0x1E41}},
      {"key shift+1", {0x0221}},
      {"key alt+=", {0x8300}},
      {"key +", {0x0D2B}},
      {"key shift+ctrl+left", {0x7300}},
  };
  for (const KeyCase& c : cases) {
    Action action = ParseOne(c.line);
    EXPECT_EQ(action.kind, c.kind) << c.line;
    EXPECT_EQ(action.keys, c.keys) << c.line;
  }
}

TEST(InputScript, ReadsWaitsAndFiles) {
  Action wait = ParseOne("wait 2500");
  EXPECT_EQ(wait.kind, ActionKind::kWait);
  EXPECT_EQ(wait.milliseconds, 2500u);
  Action shot = ParseOne("shot out/first shot.png");
  EXPECT_EQ(shot.kind, ActionKind::kShot);
  // The path runs to the end of the line, so it may contain blanks without quoting.
  EXPECT_EQ(shot.path, "out/first shot.png");
  Action text = ParseOne("text screen.txt");
  EXPECT_EQ(text.kind, ActionKind::kText);
  EXPECT_EQ(text.path, "screen.txt");
}

// bios takes the buffer entry and the shift flags as they are (hexadecimal); paste the rest of
// the line; wheel a signed count of notches.
TEST(InputScript, ReadsBiosKeysPastesAndTheWheel) {
  Action bios = ParseOne("bios 1E61 0a");
  EXPECT_EQ(bios.kind, ActionKind::kKeys);
  EXPECT_EQ(bios.keys, std::vector<uint16_t>{0x1E61});
  // The flags are limited to one byte and the entry to two: 100 and 10000 are among the bad lines
  // below, as is an entry of 0.
  EXPECT_EQ(bios.shiftFlags, 0x0A);
  Action altGr = ParseOne("bios 0040 0");  // "@" by AltGr+Q, as a German layout types it
  EXPECT_EQ(altGr.keys, std::vector<uint16_t>{0x0040});
  EXPECT_EQ(altGr.shiftFlags, 0);
  Action paste = ParseOne("paste two  words ");
  EXPECT_EQ(paste.kind, ActionKind::kPaste);
  // Both the double blank and the trailing one must survive.
  EXPECT_EQ(paste.text, "two  words ");
  Action wheel = ParseOne("wheel -3");
  EXPECT_EQ(wheel.kind, ActionKind::kWheel);
  // The sign gives the direction; a count of 0 is refused.
  EXPECT_EQ(wheel.notches, -3);
}

TEST(InputScript, SkipsBlankAndCommentLinesAndKeepsLineNumbers) {
  // Seven lines, of which the third, sixth and seventh give actions. The carriage returns must be
  // dropped before the numbers are read, and the last line counts without a newline at its end.
  std::vector<Action> actions =
      Parse("# start\n\nmove 1 2\r\n   \n  # indented comment\nwait 5\r\nkey a");
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0].line, 3);
  EXPECT_EQ(actions[1].line, 6);
  EXPECT_EQ(actions[1].milliseconds, 5u);
  EXPECT_EQ(actions[2].line, 7);
  // A script without actions is valid: Parse also expects success here.
  EXPECT_TRUE(Parse("").empty());
  EXPECT_TRUE(Parse("# nothing\n\n").empty());
}

TEST(InputScript, NamesTheBadLine) {
  // Grouped by action. The cases cover unknown words, wrong case, missing or extra arguments,
  // numbers that are fractional or out of range, and text that is not valid UTF-8 ("\xFF").
  const char* badLines[] = {
      "jump 1 2",
      "Move 1 2",
      "move 1",
      "move 1 2 3",
      "move a 2",
      "move 40000 0",
      "move 1.5 2",
      "down both",
      "up left right",
      "click 3",
      "type",
      "type \xFF",
      "type \xE2\x98\x83",  // a snowman: not in code page 437
      "key",
      "key f13",
      "key Esc",
      "key a b",
      "key ctrl+1",  // the PC has no Ctrl+1 and no Ctrl+=
      "key ctrl++",
      "key ctrl+\xC3\xA9",  // nor Ctrl with a character off the US keyboard
      "key meta+a",
      "key ctrl+",
      "wait",
      "wait -5",
      "wait 1.5",
      "wait 99999999999",
      "shot",
      "text",
      "bios",
      "bios 1E61",
      "bios 0 0",
      "bios 10000 0",
      "bios 1E61 100",
      "bios 1E61 00 00",
      "bios g 0",
      "paste",
      "wheel",
      "wheel 0",
      "wheel up",
  };
  for (const char* bad : badLines) {
    std::vector<Action> actions;
    std::string error;
    // The bad line comes third, after a good line and a comment, so its number is right only if
    // skipped lines are counted. The valid line after it must not turn the result into success.
    std::string script = std::string("move 1 1\n# fine\n") + bad + "\nwait 1\n";
    EXPECT_FALSE(ParseInputScript(script, actions, error)) << bad;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << bad << " -> " << error;
  }
}

}  // namespace
}  // namespace frontend
