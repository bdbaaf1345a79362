/*
 * Runs the screen, input and modal dialogs that the small programs share. A program enters the
 * graphics screen, then calls NextInput once per pass with an InputState it keeps, which turns the
 * button's level into press and release events. Each dialog saves the pixels it will cover, draws
 * itself, loops on NextInput with a state of its own and restores the pixels on return. Drawing
 * that may touch the mouse pointer is done inside a PointerHidden scope.
 */
#include "programs/companion.h"

#include "graphics/blit.h"
#include "graphics/display.h"
#include "graphics/primitives.h"
#include "host/keyboard.h"
#include "mouse/pointer.h"
#include "shell/widgets.h"
#include "svga/svga.h"

namespace programs {
namespace {

constexpr int16_t kDepth = 16;
constexpr int16_t kGlyphWidth = 8;
constexpr int16_t kCloseLeft = kScreenWidth - 21;
constexpr uint16_t kSolidLine = 0xFFFF;

// Row i of the taskbar's bevel: grey 255 - 5i.
uint32_t BevelGrey(int16_t i) {
  // The 21 rows of the bevel go from 255 at i = 0 down to 155 at i = 20. Beyond i = 51 the value
  // would pass below zero and wrap in the unsigned type.
  const auto level = static_cast<uint16_t>(255 - 5 * i);
  return graphics::MakeColour(level, level, level);
}

// The screen under a dialog, put back when it closes.
class SavedArea {
 public:
  // Both corners are included: (120, 176) to (520, 304) is 129 rows of 401 pixels. The pointer has
  // to be off the screen first, or its arrow would be saved as part of the picture.
  SavedArea(int16_t x1, int16_t y1, int16_t x2, int16_t y2) : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {
    PointerHidden hidden;
    // Taken from the depth in force now, so the graphics mode must not change while the object
    // lives.
    rowBytes_ = static_cast<size_t>(x2 - x1 + 1) * graphics::Driver().bytesPerPixel;
    pixels_.resize(rowBytes_ * static_cast<size_t>(y2 - y1 + 1));
    for (int16_t y = y1; y <= y2; ++y) graphics::GetSpan(y, x1, x2, Row(y));
  }
  // Runs on every return from a dialog's loop, so the loops need no restoring code of their own.
  ~SavedArea() {
    PointerHidden hidden;
    for (int16_t y = y1_; y <= y2_; ++y) graphics::PutSpan(y, x1_, x2_, Row(y));
  }
  SavedArea(const SavedArea&) = delete;
  SavedArea& operator=(const SavedArea&) = delete;

 private:
  uint8_t* Row(int16_t y) { return pixels_.data() + rowBytes_ * static_cast<size_t>(y - y1_); }
  int16_t x1_, y1_, x2_, y2_;
  size_t rowBytes_ = 0;
  std::vector<uint8_t> pixels_;
};

struct DialogButton {
  const char* label;
  int16_t x;
};

constexpr int16_t kDialogLeft = 120, kDialogTop = 176, kDialogRight = 520, kDialogBottom = 304;
constexpr int16_t kButtonTop = kDialogBottom - 36;
constexpr int16_t kButtonWidth = 80;

// x must be the same number the button was drawn with; the edges themselves do not count, as
// Inside is strict.
bool ButtonClicked(const Input& input, int16_t x) {
  return input.pressed && Inside(input, x, kButtonTop, x + kButtonWidth, kButtonTop + 20);
}

bool DialogClosed(const Input& input) {
  return input.pressed && Inside(input, kDialogRight - 20, kDialogTop, kDialogRight, kDialogTop + 20);
}

// The text is cut to 48 characters: at 8 pixels each from x = 128 they end at 512, short of the
// right edge at 520.
void DrawDialog(const std::string& title, const std::string& text,
                const std::vector<DialogButton>& buttons) {
  PointerHidden hidden;
  shell::DrawWindow(kDialogLeft, kDialogTop, kDialogRight, kDialogBottom, title);
  svga::PrintText(kDialogLeft + 8, kDialogTop + 32, text.substr(0, 48), Caption(),
                  graphics::kNoColour);
  for (const DialogButton& button : buttons) DrawButton(button.x, kButtonTop, kButtonWidth, button.label, true);
}

// Setting bit 20h folds upper case to lower ('Y' 59h becomes 79h), so letter must be given in
// lower case. The length test keeps out extended keys, which have two characters.
bool IsLetter(const std::string& keyText, char letter) {
  return keyText.size() == 1 && (keyText[0] | 0x20) == letter;
}

}  // namespace

// The zero character is built by count because a plain "\0" literal would convert to an empty
// string. F1 gives the two characters 00h 3Bh.
std::string key::Extended(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// Must run once per pass with the same state, since each change is measured against the previous
// call. A button that is up, down, down, up over four passes gives pressed in the second only and
// released in the fourth.
Input NextInput(InputState& state) {
  Input input;
  input.key = host::PollKey();
  mouse::UpdatePointer();
  input.x = mouse::MouseX();
  input.y = mouse::MouseY();
  input.held = (mouse::MouseButtons() & 1) != 0;
  input.pressed = input.held && !state.held;
  input.released = !input.held && state.held;
  input.moved = input.x != state.x || input.y != state.y;
  state.held = input.held;
  state.x = input.x;
  state.y = input.y;
  return input;
}

bool Inside(const Input& input, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  return x1 < input.x && input.x < x2 && y1 < input.y && input.y < y2;
}

void EnterProgramScreen() {
  int16_t bits = kDepth;
  svga::Mode640x480(bits);
  // The click that started the program must not act in it.
  graphics::ForgetHeldButtons();
  // The first ShowPointer after a mode change also builds the arrow in the new depth.
  mouse::ShowPointer();
}

void LeaveProgramScreen() {
  // Comes before the mode is left because hiding writes the saved pixels back through the graphics
  // driver.
  mouse::HidePointer();
  svga::LeaveGraphics();
}

void DrawProgramWindow(const std::string& title) {
  PointerHidden hidden;
  shell::DrawWindow(0, 0, kScreenWidth - 1, kScreenHeight - 1, title);
}

bool CloseClicked(const Input& input) {
  // The limits lie one pixel outside the area because Inside is strict: columns 620 to 639 and
  // rows 0 to 20 count, so a click in the very corner closes too.
  return input.pressed && Inside(input, kCloseLeft, -1, kScreenWidth, kTitleBarBottom + 1);
}

uint32_t Black() { return graphics::MakeColour(0, 0, 0); }
uint32_t White() { return graphics::MakeColour(255, 255, 255); }
uint32_t Caption() { return graphics::MakeColour(200, 200, 200); }

// Does not hide the pointer itself, so callers hold a PointerHidden around it. "Ok" is 16 pixels
// wide, so in a button of 80 it starts at x + 33.
void DrawButton(int16_t x, int16_t y, int16_t width, const std::string& label, bool lit) {
  shell::DrawBar(x, y, width, lit ? width : 0);
  const auto textWidth = static_cast<int16_t>(label.size() * kGlyphWidth);
  svga::PrintText(static_cast<int16_t>(x + (width - textWidth) / 2 + 1), y + 3, label,
                  lit ? Caption() : Black(), graphics::kNoColour);
}

void DrawStatusLine(const std::string& text) {
  PointerHidden hidden;
  // The bevel fills rows 459 to 479 with a black line above it at 458. The 78 characters allowed
  // end at x = 629.
  constexpr int16_t kTop = kScreenHeight - 21;
  for (int16_t i = 0; i < 21; ++i) {
    graphics::DrawLine(0, kTop + i, kScreenWidth - 1, kTop + i, BevelGrey(i), kSolidLine);
  }
  graphics::DrawLine(0, kTop - 1, kScreenWidth - 1, kTop - 1, Black(), kSolidLine);
  svga::PrintText(5, kTop + 3, text.substr(0, 78), Black(), graphics::kNoColour);
}

// The click positions 150, 260 and 370 repeat those in the button list and must change with them.
// Cancel is tested only when it was drawn.
Answer Ask(const std::string& title, const std::string& question, bool withCancel) {
  SavedArea saved(kDialogLeft, kDialogTop, kDialogRight, kDialogBottom);
  std::vector<DialogButton> buttons = {{"Yes", 150}, {"No", 260}};
  if (withCancel) buttons.push_back({"Cancel", 370});
  DrawDialog(title, question, buttons);
  const Answer dismissed = withCancel ? Answer::kCancel : Answer::kNo;
  InputState state;
  for (;;) {
    const Input input = NextInput(state);
    if (input.key == key::kEnter || IsLetter(input.key, 'y') || ButtonClicked(input, 150)) return Answer::kYes;
    if (IsLetter(input.key, 'n') || ButtonClicked(input, 260)) return Answer::kNo;
    if (input.key == key::kEscape || DialogClosed(input)) return dismissed;
    if (withCancel && ButtonClicked(input, 370)) return Answer::kCancel;
  }
}

void ShowMessage(const std::string& title, const std::string& text) {
  SavedArea saved(kDialogLeft, kDialogTop, kDialogRight, kDialogBottom);
  DrawDialog(title, text, {{"Ok", 280}});
  // A longer text goes on in a second line.
  if (text.size() > 48) {
    // DrawDialog has already shown the pointer again, so this second line needs its own scope.
    // Characters past the 96th are not shown.
    PointerHidden hidden;
    svga::PrintText(kDialogLeft + 8, kDialogTop + 50, text.substr(48, 48), Caption(), graphics::kNoColour);
  }
  InputState state;
  for (;;) {
    const Input input = NextInput(state);
    if (input.key == key::kEnter || input.key == key::kEscape || ButtonClicked(input, 280) ||
        DialogClosed(input)) {
      return;
    }
  }
}

bool AskText(const std::string& title, const std::string& prompt, std::string& text) {
  SavedArea saved(kDialogLeft, kDialogTop, kDialogRight, kDialogBottom);
  DrawDialog(title, prompt, {{"Ok", 150}, {"Cancel", 260}});
  constexpr int16_t kFieldX = kDialogLeft + 6, kFieldY = kDialogTop + 54, kFieldWidth = 387;
  constexpr size_t kFieldCells = 47;
  // Editing works on a copy, so leaving by Cancel keeps the caller's text untouched. Ok can return
  // an empty string.
  std::string typed = text;
  bool changed = true;
  InputState state;
  for (;;) {
    if (changed) {
      PointerHidden hidden;
      shell::DrawBar(kFieldX, kFieldY, kFieldWidth, 0);
      // Only the tail is shown, so the end being typed stays in view: with 60 characters the first
      // 13 are skipped. The 47 left and the "_" take 384 of the field's 387 pixels.
      const size_t shown = typed.size() > kFieldCells ? typed.size() - kFieldCells : 0;
      svga::PrintText(kFieldX + 2, kFieldY + 3, typed.substr(shown) + "_", Black(), graphics::kNoColour);
      changed = false;
    }
    const Input input = NextInput(state);
    if (input.key == key::kEnter || ButtonClicked(input, 150)) {
      text = typed;
      return true;
    }
    if (input.key == key::kEscape || ButtonClicked(input, 260) || DialogClosed(input)) return false;
    // Backspace on an empty text falls to the next test, which refuses it as below a space. The
    // cast there lets characters from 80h up pass where char is signed.
    if (input.key == key::kBackspace && !typed.empty()) {
      typed.pop_back();
      changed = true;
    } else if (input.key.size() == 1 && static_cast<uint8_t>(input.key[0]) >= ' ' && typed.size() < 255) {
      typed += input.key;
      changed = true;
    }
  }
}

void ShowHelp(const std::string& title, const std::vector<std::string>& lines) {
  constexpr int16_t kLeft = 40, kTop = 40, kRight = 600, kBottom = 440;
  SavedArea saved(kLeft, kTop, kRight, kBottom);
  {
    PointerHidden hidden;
    shell::DrawWindow(kLeft, kTop, kRight, kBottom, title);
    // Lines are 16 pixels apart from y = 70 and the button stands at 408, so 21 lines fit above
    // it.
    int16_t y = kTop + 30;
    for (const std::string& line : lines) {
      svga::PrintText(kLeft + 10, y, line.substr(0, 68), Caption(), graphics::kNoColour);
      y += 16;
    }
    DrawButton(280, kBottom - 32, kButtonWidth, "Ok", true);
  }
  InputState state;
  for (;;) {
    const Input input = NextInput(state);
    if (input.key == key::kEnter || input.key == key::kEscape || input.key == key::Extended(key::kF1) ||
        (input.pressed && (Inside(input, 280, kBottom - 32, 360, kBottom - 12) ||
                           Inside(input, kRight - 20, kTop, kRight, kTop + 20)))) {
      return;
    }
  }
}

PointerHidden::PointerHidden() { mouse::HidePointer(); }
// Shows the pointer without regard to whether it was hidden before. Scopes do not count: when an
// inner one ends, the pointer is back even if an outer one still lives.
PointerHidden::~PointerHidden() { mouse::ShowPointer(); }

}  // namespace programs
