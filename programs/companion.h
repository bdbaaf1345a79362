// What ZEPA's own programs share: their screen and its window, one pass's input, and the small
// dialogs (a question, a message, a name to type) that each of them runs over its window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace programs {

constexpr int16_t kScreenWidth = 640;
constexpr int16_t kScreenHeight = 480;
constexpr int16_t kTitleBarBottom = 20;  // the title bar's lower edge

// Extended keys: the character 0, then the scan code.
namespace key {
constexpr char kEscape[] = "\x1b";
constexpr char kEnter[] = "\r";
constexpr char kBackspace[] = "\b";
constexpr char kTab[] = "\t";
std::string Extended(uint8_t scan);
constexpr uint8_t kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D;
constexpr uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D;
constexpr uint8_t kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kDel = 0x53;
constexpr uint8_t kCtrlHome = 0x77, kCtrlEnd = 0x75;
// Ctrl with a letter: the letter's control code.
constexpr char Ctrl(char letter) { return static_cast<char>(letter & 0x1F); }
}  // namespace key

// One pass of a program's loop: the key read ("" for none), where the pointer is, and the
// left button's state and its change since the last pass.
struct Input {
  std::string key;
  int16_t x = 0, y = 0;
  bool held = false;      // the left button is down
  bool pressed = false;   // it went down since the last pass
  bool released = false;  // it went up since the last pass
  bool moved = false;     // the pointer moved since the last pass
};

// What a program's input remembers from pass to pass.
struct InputState {
  bool held = false;
  int16_t x = -1, y = -1;
};

// Polls the key without waiting and moves the drawn pointer.
Input NextInput(InputState& state);

// Whether (x, y) lies strictly inside the rectangle, as a click target counts it.
bool Inside(const Input& input, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// 640 × 480 at 16 bits per pixel, the button that started the program let go, the pointer
// shown; and back to the text screen at the end, as a program of the PC leaves it.
void EnterProgramScreen();
void LeaveProgramScreen();

// The program's window over the whole screen, with its title.
void DrawProgramWindow(const std::string& title);
// The close button at the right end of the title bar was clicked in this pass.
bool CloseClicked(const Input& input);

// The colours of the look.
uint32_t Black();
uint32_t White();
uint32_t Caption();  // light text on the window's dark grey body and on blue buttons

// A button face as the shell draws one (blue when lit), its label centred.
void DrawButton(int16_t x, int16_t y, int16_t width, const std::string& label, bool lit);

// A status line along the bottom edge in the taskbar's bevel, with its text.
void DrawStatusLine(const std::string& text);

// ----- Dialogs: each draws a window in the middle of the screen and runs its own loop; the
// screen beneath comes back when it closes.

enum class Answer { kYes, kNo, kCancel };

// Yes and No (and Cancel when asked for); Enter is Yes, Esc is Cancel (No without Cancel), Y
// and N answer too, as does the window's close button (Cancel, or No).
Answer Ask(const std::string& title, const std::string& question, bool withCancel);

// The text, and Ok; Enter, Esc or the close button close it too.
void ShowMessage(const std::string& title, const std::string& text);

// A one-line field like the run dialog's holding text, with Ok and Cancel: Backspace takes the
// last character back, Enter is Ok, Esc is Cancel. True, with text changed, for Ok.
bool AskText(const std::string& title, const std::string& prompt, std::string& text);

// Several lines of help text and Ok.
void ShowHelp(const std::string& title, const std::vector<std::string>& lines);

// The pointer hidden while the object lives, shown again at its end.
class PointerHidden {
 public:
  PointerHidden();
  ~PointerHidden();
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;
};

}  // namespace programs
