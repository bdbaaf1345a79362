// The calculator run inside the shell: opened from its icon, worked by keys and clicks one pass
// at a time, its display read back from video memory as text.
#include "shell/calculator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/mouse_driver.h"
#include "shell/desktop.h"
#include "shell_run.h"
#include "support/pixels.h"

namespace {

using shell_test::Click;
using shell_test::Hold;
using shell_test::StepFrontEnd;
using shell_test::Type;
using Steps = std::vector<StepFrontEnd::Step>;

constexpr int16_t kIconX = 150, kIconY = 60;
constexpr int16_t kCloseX = 290, kCloseY = 150;

// The middle of a key's face at (x, y): its click rectangle is (x, y)-(x + 30, y + 20).
struct Spot {
  int16_t x, y;
};
Spot KeySpot(int16_t x, int16_t y) {
  return {static_cast<int16_t>(x + 15), static_cast<int16_t>(y + 10)};
}
const Spot k7 = KeySpot(135, 200), k8 = KeySpot(170, 200), k9 = KeySpot(205, 200),
           kDivide = KeySpot(240, 200), k4 = KeySpot(135, 230), k5 = KeySpot(170, 230),
           k6 = KeySpot(205, 230), kTimes = KeySpot(240, 230), k1 = KeySpot(135, 260),
           k2 = KeySpot(170, 260), k3 = KeySpot(205, 260), kPlus = KeySpot(240, 260),
           k0 = KeySpot(135, 290), kClear = KeySpot(170, 290), kEquals = KeySpot(205, 290),
           kMinus = KeySpot(240, 290);

// The display's text on its grey track: row i of the bar is grey 255 - 5i.
std::string DisplayText() {
  return shell_test::ReadText(
      136, 173, 19, 0, [](int, int y) { return test_support::Grey565(255 - 5 * (y - 170)); });
}

class Calculator : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::Shell() = shell::ShellState{};
    shell::Calculator() = shell::CalculatorState{};
  }

  // Opens the calculator, runs the steps in it, and reads the display after them.
  static std::string DisplayAfter(Steps inWindow, int* status = nullptr) {
    Steps steps;
    Click(steps, kIconX, kIconY);
    steps.insert(steps.end(), inWindow.begin(), inWindow.end());
    std::string shown = "(not read)";
    steps.push_back([&shown] { shown = DisplayText(); });
    const int ended = shell_test::RunShellWith(std::move(steps));
    if (status) *status = ended;
    return shown;
  }
  static Steps Typed(std::string_view keys) {
    Steps steps;
    Type(steps, keys);
    return steps;
  }
  static Steps Clicked(std::initializer_list<Spot> spots) {
    Steps steps;
    for (Spot s : spots) Click(steps, s.x, s.y);
    return steps;
  }
  static Steps Then(Steps a, const Steps& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

// Results round to the nearest integer, halves to even; "=" without an operator shows 0, and
// only the operator chosen last counts.
TEST_F(Calculator, TypedKeysCompute) {
  const std::string nines(400, '9');  // too long for a double: an infinite value
  const struct {
    std::string keys;
    const char* display;
  } cases[] = {
      {"7/2=", " 4"},
      {"5/2=", " 2"},
      {"7-9=", "-2"},
      {"6*7=", " 42"},
      {"=", " 0"},
      {"2+3+4=", " 7"},
      {"5++3=", " 3"},         // the second "+" takes the empty entry as operand
      {"5+3=2=", " 0"},        // no chaining
      {"5+", "5"},             // the operand is shown
      {"0", "0"},              // a typed 0 may come first
      {"65533/2=", " 32766"},  // 32766.5 goes to the even neighbour
      {"0-32768=", "-32768"},
      {"00000000000000000007+1=", " 8"},  // a long entry has the value of its digits
      {"65535/2=", "Overflow"},           // 32767.5 rounds to 32768
      {"0-32769=", "Overflow"},
      {"200*200=", "Overflow"},
      {nines + "-1=", "Overflow"},
      {nines + "-" + nines + "=", "Overflow"},  // infinite minus infinite
      {"6/0=", "Division by zero"},
      {"6/=", "Division by zero"},  // an empty entry is 0
      {"6/0=4=", " 0"},             // both failures empty the state as "=" does
      {"200*200=3=", " 0"},
      {"5+3\x1b", ""},  // Escape clears
      {"5+3\x1b=", " 0"},
      {"7xX\r2", "72"},  // "x", "X" and Enter do nothing
      {"5+3\r", "3"},
  };
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EQ(DisplayAfter(Typed(c.keys)), c.display) << c.keys.substr(0, 30);
  }
}

TEST_F(Calculator, ClickedKeysCompute) {
  const struct {
    const char* name;
    Steps steps;
    const char* display;
  } cases[] = {
      {"8 X 2 =", Clicked({k8, kTimes, k2, kEquals}), " 16"},
      {"8 + 2 =", Clicked({k8, kPlus, k2, kEquals}), " 10"},
      {"8 - 2 =", Clicked({k8, kMinus, k2, kEquals}), " 6"},
      {"8 / 2 =", Clicked({k8, kDivide, k2, kEquals}), " 4"},
      {"every digit", Clicked({k1, k2, k3, k4, k5, k6, k7, k8, k9, k0}), "1234567890"},
      {"0 first is refused", Clicked({k0, k5, k0}), "50"},
      {"AC clears", Then(Typed("5+3"), Clicked({kClear, kEquals})), ""},
      {"AC then typed =", Then(Typed("5+3"), Then(Clicked({kClear}), Typed("="))), " 0"},
      {"= without operand", Then(Typed("5"), Clicked({kEquals})), "5"},
      {"operator with empty entry", Then(Typed("5+"), Then(Clicked({kMinus}), Typed("3="))), " 8"},
      // Strictly inside the rectangle (135, 200)-(165, 220) of the key "7".
      {"inside corners", Clicked({{136, 201}, {164, 219}}), "77"},
      {"borders", Clicked({{135, 210}, {165, 210}, {150, 200}, {150, 220}}), ""},
  };
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EQ(DisplayAfter(c.steps), c.display) << c.name;
  }
}

// A clicked key acts once, in the pass in which the button goes down over it, however long
// it is held; the state's conditions still guard the clicks: digits up to exactly 12
// characters, no 0 first.
TEST_F(Calculator, ClickedKeysActOncePerPress) {
  auto held = [](Spot s, int passes) {
    Steps steps;
    Hold(steps, s.x, s.y, passes);
    return steps;
  };
  auto report = [](Spot s, uint16_t buttons) {
    return Steps{[s, buttons] { machine::MouseReport(s.x, s.y, buttons); }};
  };
  const Spot display{150, 180};
  Steps thirteenClicks;
  for (int i = 0; i < 13; ++i) Click(thirteenClicks, k7.x, k7.y);
  const struct {
    const char* name;
    Steps steps;
    const char* display;
  } cases[] = {
      {"a click of 100 passes", held(k8, 100), "8"},
      {"held digits, one each", Then(held(k7, 20), held(k8, 20)), "78"},
      {"clicked digits stop at 12", thirteenClicks, "777777777777"},
      {"typed 13, then clicked", Then(Typed("1234567890123"), Clicked({k4})), "12345678901234"},
      {"0 never first", held(k0, 5), ""},
      {"0 after a digit", Then(Typed("5"), held(k0, 3)), "50"},
      {"operator once", Then(Then(Typed("5"), held(kPlus, 5)), Typed("3=")), " 8"},
      {"equals once", Then(Typed("5+3"), held(kEquals, 5)), " 8"},
      // Typed while "AC" is held: the digit stays, the held key cleared only on its press.
      {"AC once", Then(Then(Typed("5"), report(kClear, 1)), Then(Typed("3"), report(kClear, 0))),
       "3"},
      // Pressed on the display and moved onto a key while held: not a press of the key.
      {"moved on while held", Then(report(display, 1), Then(report(k7, 1), report(k7, 0))), ""},
      {"moved on, let go, pressed again",
       Then(Then(report(display, 1), Then(report(k7, 1), report(k7, 0))), Clicked({k7})), "7"},
  };
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EQ(DisplayAfter(c.steps), c.display) << c.name;
  }
}

// With the pointer over the display, every redraw of the display leaves it whole once the
// pointer has moved away: nothing of the pointer's old background comes back.
TEST_F(Calculator, DisplayRedrawsUnderThePointer) {
  const struct {
    const char* keys;
    const char* display;
  } cases[] = {
      {"888888888", "888888888"},   {"5\x1b", ""}, {"5+", "5"}, {"5+3=", " 8"},
      {"6/0=", "Division by zero"},
  };
  for (const auto& c : cases) {
    SetUp();
    Steps steps{[] { machine::MouseReport(150, 175, 0); }};
    Type(steps, c.keys);
    steps.push_back([] { machine::MouseReport(400, 400, 0); });
    steps.push_back(shell_test::Idle);
    EXPECT_EQ(DisplayAfter(steps), c.display) << c.keys;
  }
}

// Closing empties the entry only; the reopened window starts with an empty display.
TEST_F(Calculator, StateOutlastsTheWindowExceptTheEntry) {
  const Steps reopen = Then(Clicked({{kCloseX, kCloseY}}), Clicked({{kIconX, kIconY}}));
  EXPECT_EQ(DisplayAfter(Then(Typed("5+"), reopen)), "");
  const shell::CalculatorState& state = shell::Calculator();
  EXPECT_EQ(state.operand, "5");
  EXPECT_EQ(state.pendingOp, "+");
  SetUp();
  EXPECT_EQ(DisplayAfter(Then(Then(Typed("5+"), reopen), Typed("3="))), " 8");
  SetUp();
  EXPECT_EQ(DisplayAfter(Then(Then(Typed("5+7"), reopen), Typed("="))), " 5");
}

// While the window is open the desktop sees no keys: Escape clears instead of ending the
// shell and a typed code does not count. The close box counts only strictly inside.
TEST_F(Calculator, KeepsKeysFromTheDesktopAndClosesStrictlyInside) {
  int status = 0;
  DisplayAfter(Then(Typed("zebrafy\x1b"), Then(Clicked({{kCloseX, kCloseY}}), Typed("ab"))),
               &status);
  EXPECT_EQ(status, 124);  // the steps ran out: Escape did not end the program
  EXPECT_EQ(shell::Shell().typedKeys, "ab");
  EXPECT_FALSE(shell::Shell().altDesktop);

  const struct {
    Spot spot;
    bool closes;
  } clicks[] = {{{281, 141}, true},  {{299, 159}, true},  {{280, 150}, false},
                {{300, 150}, false}, {{290, 140}, false}, {{290, 160}, false}};
  for (const auto& c : clicks) {
    SetUp();
    DisplayAfter(Then(Typed("5"), Then(Clicked({c.spot}), Typed("z"))));
    EXPECT_EQ(shell::Shell().typedKeys, c.closes ? "z" : "") << c.spot.x << ", " << c.spot.y;
    EXPECT_EQ(shell::Calculator().entry, c.closes ? "" : "5") << c.spot.x << ", " << c.spot.y;
  }
}

}  // namespace
