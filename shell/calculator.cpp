#include "shell/calculator.h"

#include <cmath>
#include <string_view>

#include "graphics/display.h"
#include "host/keyboard.h"
#include "host/numbers.h"
#include "mouse/pointer.h"
#include "shell/look.h"
#include "shell/widgets.h"
#include "svga/svga.h"

namespace shell {
namespace {

CalculatorState calculator;

constexpr size_t kClickedDigitsStop = 12;  // a held digit key stops at exactly this length
constexpr double kSmallestResult = -32768;
constexpr double kLargestResult = 32767;

struct KeyFace {
  const char* caption;
  int16_t x, y;
};

// In drawing order, four rows of four.
constexpr KeyFace kKeys[] = {
    {"7", 135, 200}, {"8", 170, 200},  {"9", 205, 200}, {"/", 240, 200},
    {"4", 135, 230}, {"5", 170, 230},  {"6", 205, 230}, {"X", 240, 230},
    {"1", 135, 260}, {"2", 170, 260},  {"3", 205, 260}, {"+", 240, 260},
    {"0", 135, 290}, {"AC", 170, 290}, {"=", 205, 290}, {"-", 240, 290},
};

struct Operator {
  const char* caption;
  const char* typed;
  const char* op;
};

// In the order a pass tests them.
constexpr Operator kOperators[] = {
    {"+", "+", "+"}, {"-", "-", "-"}, {"X", "*", "x"}, {"/", "/", "/"}};

const KeyFace& FaceOf(std::string_view caption) {
  for (const KeyFace& key : kKeys) {
    if (caption == key.caption) return key;
  }
  return kKeys[0];  // every caption asked for is in the table
}

bool LeftDown() { return (mouse::MouseButtons() & 1) != 0; }

// A press is the pass in which the left button goes down; a button held on from an earlier
// pass presses nothing, so a click of any length enters one digit.
bool LeftPressedNow() { return LeftDown() && !calculator.leftWasDown; }

// A typed key acts whatever the state; the state's condition guards only the mouse.
bool Pressed(std::string_view caption, std::string_view typed, bool clickCounts) {
  if (calculator.calcKey == typed) return true;
  const KeyFace& key = FaceOf(caption);
  return clickCounts && LeftPressedNow() && ClickedIn(key.x, key.y, key.x + 30, key.y + 20);
}

void DrawEmptyDisplay() { DrawBar(135, 170, 160, 0); }

// The pointer may lie over the display: it is hidden around the redraw so that what it saved
// beneath it is the new display, not the old.
void ShowOnDisplay(const std::string& text) {
  mouse::HidePointer();
  DrawEmptyDisplay();
  svga::PrintText(136, 173, text, Black(), graphics::kNoColour);
  mouse::ShowPointer();
}

void DrawCalculator() {
  mouse::HidePointer();
  DrawWindow(130, 140, 300, 350, "Calculator");
  DrawEmptyDisplay();
  for (const KeyFace& key : kKeys) {
    DrawBar(key.x, key.y, 30, 30);
    svga::PrintText(key.x + 10, key.y + 3, key.caption, graphics::MakeColour(200, 200, 200),
                    graphics::kNoColour);
  }
  mouse::ShowPointer();
}

void AppendDigit(char digit) {
  calculator.entry += digit;
  ShowOnDisplay(calculator.entry);
}

void ClearCalculator() {
  calculator.entry.clear();
  ShowOnDisplay("");
  calculator.operand.clear();
  calculator.result = 0;
  calculator.pendingOp.clear();
}

void ChooseOperator(const char* op) {
  calculator.operand = calculator.entry;
  calculator.entry.clear();
  ShowOnDisplay(calculator.operand);
  calculator.pendingOp = op;
}

double Compute(double a, double b) {
  if (calculator.pendingOp == "+") return a + b;
  if (calculator.pendingOp == "-") return a - b;
  if (calculator.pendingOp == "x") return a * b;
  return a / b;
}

// What "=" shows. Without an operator the result stays 0.
std::string ResultText() {
  if (calculator.pendingOp.empty()) return host::NumberToText(calculator.result);
  const double a = host::TextToNumber(calculator.operand);
  const double b = host::TextToNumber(calculator.entry);
  if (calculator.pendingOp == "/" && b == 0) return "Division by zero";
  // The default rounding mode takes a value exactly halfway to the even neighbour. An infinite
  // or undefined value, from entries too long for a double, fails the range test too.
  const double rounded = std::nearbyint(Compute(a, b));
  if (!(rounded >= kSmallestResult && rounded <= kLargestResult)) return "Overflow";
  calculator.result = static_cast<int16_t>(rounded);
  return host::NumberToText(calculator.result);
}

// There is no chaining: the result is shown, and everything starts afresh.
void Equals() {
  ShowOnDisplay(ResultText());
  calculator.pendingOp.clear();
  calculator.result = 0;
  calculator.operand.clear();
  calculator.entry.clear();
}

bool EntryTakesClickedDigit() { return calculator.entry.size() != kClickedDigitsStop; }

// One pass; every test runs and more than one may act. True when the window was closed.
bool CalculatorPass() {
  mouse::UpdatePointer();
  calculator.calcKey = host::PollKey();
  if (ClickedIn(280, 140, 300, 160)) {
    calculator.entry.clear();
    return true;
  }
  for (char digit = '1'; digit <= '9'; ++digit) {
    const std::string_view text(&digit, 1);
    if (Pressed(text, text, EntryTakesClickedDigit())) AppendDigit(digit);
  }
  if (Pressed("0", "0", !calculator.entry.empty() && EntryTakesClickedDigit())) AppendDigit('0');
  if (Pressed("AC", kEscape, true)) ClearCalculator();
  for (const Operator& op : kOperators) {
    if (Pressed(op.caption, op.typed, !calculator.entry.empty())) ChooseOperator(op.op);
  }
  if (Pressed("=", "=", !calculator.operand.empty())) Equals();
  calculator.leftWasDown = LeftDown();
  return false;
}

}  // namespace

CalculatorState& Calculator() { return calculator; }

void CalculatorWindow() {
  DrawCalculator();
  calculator.leftWasDown = LeftDown();  // the click that opened the window presses no key
  while (!CalculatorPass()) {
  }
}

}  // namespace shell
