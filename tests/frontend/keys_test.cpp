// Key presses to BIOS keyboard buffer entries. Expected codes are the IBM PC BIOS INT 16h
// values: scan code in the high byte, character (0 for extended keys) in the low byte.
#include "frontend/keys.h"

#include <gtest/gtest.h>

namespace frontend {
namespace {

// Checks the translation of key presses into 16-bit keyboard buffer codes from three starting
// points. A table of hand-built strokes goes straight through BiosKeyCode, with small helpers that
// nest to set the modifiers. The other two tests first obtain a stroke from a character or a name
// and then pass it through the same BiosKeyCode, so a wrong code there can come from either step.
// Lookups that must fail are checked by their return value alone.
struct StrokeCase {
  // Printed when the row fails, since all rows share one expectation.
  const char* what;
  KeyStroke stroke;
  // Zero means that the combination puts out no code, as with Ctrl+1.
  uint16_t code;
};

// Leaves the modifier flags at KeyStroke's defaults, so the plain rows of the table rely on those
// being off.
KeyStroke Make(Key key, char c) {
  KeyStroke stroke;
  stroke.key = key;
  stroke.character = c;
  return stroke;
}
// Takes the character on the unshifted key, not the one wanted: "@" is written Shift(Char('2')),
// and BiosKeyCode must turn it into 0x0340.
KeyStroke Char(char c) { return Make(Key::kCharacter, c); }
// Works on a copy and returns it, as the other modifier helpers do, so they nest in any order and
// add up: Caps(Shift(Char('a'))) carries both flags.
KeyStroke Shift(KeyStroke s) {
  s.shift = true;
  return s;
}
KeyStroke Ctrl(KeyStroke s) {
  s.ctrl = true;
  return s;
}
KeyStroke Alt(KeyStroke s) {
  s.alt = true;
  return s;
}
// Kept apart from shift because the two differ: on a letter they cancel out (0x1E61 for both
// together), and on a digit Caps Lock changes nothing.
KeyStroke Caps(KeyStroke s) {
  s.capsLock = true;
  return s;
}
// The stroke holds character 0 even for keys that give one; the 0x0D of Enter has to come from
// BiosKeyCode.
KeyStroke Named(Key key) { return Make(key, 0); }
// The key value tells these from the main block: "0" is 0x5230 here but 0x0B30 from the digit row.
KeyStroke Keypad(char c) { return Make(Key::kKeypad, c); }

// Modifiers may change the scan code as well as the character. F10 goes from 44h to 67h with Ctrl
// and Left from 4Bh to 73h, while Up with Shift keeps 48h. When Alt and Ctrl are both held, Alt
// decides.
const StrokeCase kStrokes[] = {
    // Ordinary and shifted keys of the main block.
    {"a", Char('a'), 0x1E61},
    {"Shift+a", Shift(Char('a')), 0x1E41},
    {"q", Char('q'), 0x1071},
    {"m", Char('m'), 0x326D},
    {"1", Char('1'), 0x0231},
    {"Shift+1", Shift(Char('1')), 0x0221},
    {"Shift+2", Shift(Char('2')), 0x0340},
    {"0", Char('0'), 0x0B30},
    {"Shift+/", Shift(Char('/')), 0x353F},
    {"Shift+'", Shift(Char('\'')), 0x2822},
    {"`", Char('`'), 0x2960},
    {"\\", Char('\\'), 0x2B5C},
    {"space", Char(' '), 0x3920},
    {"Caps Lock a", Caps(Char('a')), 0x1E41},
    {"Caps Lock Shift+a", Caps(Shift(Char('a'))), 0x1E61},
    {"Caps Lock 1", Caps(Char('1')), 0x0231},
    // Control codes: letter - 64, and the few other keys that have one.
    {"Ctrl+a", Ctrl(Char('a')), 0x1E01},
    {"Ctrl+z", Ctrl(Char('z')), 0x2C1A},
    {"Ctrl+Shift+c", Ctrl(Shift(Char('c'))), 0x2E03},
    {"Ctrl+[", Ctrl(Char('[')), 0x1A1B},
    {"Ctrl+\\", Ctrl(Char('\\')), 0x2B1C},
    {"Ctrl+]", Ctrl(Char(']')), 0x1B1D},
    {"Ctrl+6", Ctrl(Char('6')), 0x071E},
    {"Ctrl+-", Ctrl(Char('-')), 0x0C1F},
    {"Ctrl+2", Ctrl(Char('2')), 0x0300},
    {"Ctrl+1 has no code", Ctrl(Char('1')), 0},
    {"Ctrl+; has no code", Ctrl(Char(';')), 0},
    // Alt: the scan code alone; the digit row has its own codes.
    {"Alt+a", Alt(Char('a')), 0x1E00},
    {"Alt+Shift+x", Alt(Shift(Char('x'))), 0x2D00},
    {"Alt+1", Alt(Char('1')), 0x7800},
    {"Alt+0", Alt(Char('0')), 0x8100},
    {"Alt+-", Alt(Char('-')), 0x8200},
    {"Alt+=", Alt(Char('=')), 0x8300},
    {"Alt+Ctrl+a is Alt", Alt(Ctrl(Char('a'))), 0x1E00},
    // Keys with a control character.
    {"Esc", Named(Key::kEscape), 0x011B},
    {"Enter", Named(Key::kEnter), 0x1C0D},
    {"Ctrl+Enter", Ctrl(Named(Key::kEnter)), 0x1C0A},
    {"Backspace", Named(Key::kBackspace), 0x0E08},
    {"Ctrl+Backspace", Ctrl(Named(Key::kBackspace)), 0x0E7F},
    {"Tab", Named(Key::kTab), 0x0F09},
    {"Shift+Tab", Shift(Named(Key::kTab)), 0x0F00},
    // Extended keys: character 0.
    {"F1", Named(Key::kF1), 0x3B00},
    {"F10", Named(Key::kF10), 0x4400},
    {"Shift+F1", Shift(Named(Key::kF1)), 0x5400},
    {"Ctrl+F10", Ctrl(Named(Key::kF10)), 0x6700},
    {"Alt+F2", Alt(Named(Key::kF2)), 0x6900},
    {"F11", Named(Key::kF11), 0x8500},
    {"F12", Named(Key::kF12), 0x8600},
    {"Alt+F12", Alt(Named(Key::kF12)), 0x8C00},
    {"Home", Named(Key::kHome), 0x4700},
    {"Up", Named(Key::kUp), 0x4800},
    {"PgUp", Named(Key::kPageUp), 0x4900},
    {"Left", Named(Key::kLeft), 0x4B00},
    {"Right", Named(Key::kRight), 0x4D00},
    {"End", Named(Key::kEnd), 0x4F00},
    {"Down", Named(Key::kDown), 0x5000},
    {"PgDn", Named(Key::kPageDown), 0x5100},
    {"Ins", Named(Key::kInsert), 0x5200},
    {"Del", Named(Key::kDelete), 0x5300},
    {"Shift+Up", Shift(Named(Key::kUp)), 0x4800},
    {"Ctrl+Left", Ctrl(Named(Key::kLeft)), 0x7300},
    {"Ctrl+Home", Ctrl(Named(Key::kHome)), 0x7700},
    {"Ctrl+PgUp", Ctrl(Named(Key::kPageUp)), 0x8400},
    // The keypad with Num Lock on.
    {"keypad 7", Keypad('7'), 0x4737},
    {"keypad 0", Keypad('0'), 0x5230},
    {"keypad .", Keypad('.'), 0x532E},
    {"keypad +", Keypad('+'), 0x4E2B},
    {"keypad *", Keypad('*'), 0x372A},
};

TEST(BiosKeyCode, GivesThePcCodes) {
  // Expectations, not assertions, so that one wrong row does not hide those after it.
  for (const StrokeCase& c : kStrokes) {
    EXPECT_EQ(BiosKeyCode(c.stroke), c.code) << c.what;
  }
}

// Every printable ASCII character is typed by some key, giving the character itself.
TEST(StrokeForCharacter, TypesEveryPrintableCharacter) {
  // Runs from the space to "~" (0x7E); 0x7F is a control character and stays out.
  for (int c = 0x20; c < 0x7F; ++c) {
    KeyStroke stroke;
    // Stops the test on failure, because the code computed below would then come from a stroke
    // that was not found.
    ASSERT_TRUE(StrokeForCharacter(static_cast<char>(c), stroke)) << static_cast<char>(c);
    uint16_t code = BiosKeyCode(stroke);
    EXPECT_EQ(code & 0xFF, c) << static_cast<char>(c);
    // A scan code of 0 would mean a character without a key behind it.
    EXPECT_NE(code >> 8, 0) << static_cast<char>(c);
  }
  KeyStroke stroke;
  // One value below the printable range and one above it. Where char is signed, '\x80' is
  // negative, and it must be refused there too.
  EXPECT_FALSE(StrokeForCharacter('\x01', stroke));
  EXPECT_FALSE(StrokeForCharacter('\x80', stroke));
}

// Names are matched in lower case, but a single character stands for itself, so "a" and "A" give
// different codes. The space can be had both ways, as "space" and as " ".
TEST(StrokeForName, KnowsTheScriptNames) {
  struct NameCase {
    const char* name;
    uint16_t code;
  };
  const NameCase cases[] = {
      {"esc", 0x011B},   {"enter", 0x1C0D}, {"backspace", 0x0E08}, {"tab", 0x0F09},
      {"space", 0x3920}, {"f1", 0x3B00},    {"f12", 0x8600},       {"up", 0x4800},
      {"down", 0x5000},  {"left", 0x4B00},  {"right", 0x4D00},     {"home", 0x4700},
      {"end", 0x4F00},   {"pgup", 0x4900},  {"pgdn", 0x5100},      {"ins", 0x5200},
      {"del", 0x5300},   {"a", 0x1E61},     {"A", 0x1E41},         {"?", 0x353F},
      {" ", 0x3920},
  };
  for (const NameCase& c : cases) {
    KeyStroke stroke;
    ASSERT_TRUE(StrokeForName(c.name, stroke)) << c.name;
    EXPECT_EQ(BiosKeyCode(stroke), c.code) << c.name;
  }
  // "F1" fails on its case, "ab" because it is longer than one character and not a name.
  for (const char* unknown : {"", "f13", "F1", "escape", "ab"}) {
    KeyStroke stroke;
    EXPECT_FALSE(StrokeForName(unknown, stroke)) << unknown;
  }
}

}  // namespace
}  // namespace frontend
