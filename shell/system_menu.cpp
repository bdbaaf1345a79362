/*
 * Runs the menu as a polling loop and the shut-down as a fixed sequence of screens. The loop is
 * left by a break for Esc or the close box, which returns to the caller, or by the call of the
 * shut-down, which does not come back. The menu keeps its own copy of the clock text to tell when
 * the taskbar needs drawing.
 */
#include "shell/system_menu.h"

#include <string>

#include "graphics/display.h"
#include "graphics/primitives.h"
#include "host/files.h"
#include "host/keyboard.h"
#include "host/program.h"
#include "import/import.h"
#include "mouse/pointer.h"
#include "shell/desktop.h"
#include "shell/look.h"
#include "shell/widgets.h"
#include "svga/svga.h"

namespace shell {
namespace {

constexpr int16_t kProgressSteps = 10;
constexpr int16_t kProgressWidth = 500;

void PrintBlack(int16_t x, int16_t y, const std::string& text) {
  svga::PrintText(x, y, text, Black(), graphics::kNoColour);
}

void DrawPicture(const char* name, int16_t x, int16_t y) {
  std::string fileName = name;
  import::LoadImage(fileName, x, y);
}

// Each label starts five pixels below the top of its picture, as with 165 and 170.
void DrawSystemMenu() {
  DrawWindow(130, 140, 350, 400, "System Menu");
  DrawPicture("ctrl.bmp", 135, 165);
  DrawPicture("ins.bmp", 135, 225);
  graphics::DrawLine(130, 285, 350, 285, Black(), kSolidLine);
  DrawPicture("exit.bmp", 135, 295);
  DrawPicture("reboot.bmp", 135, 350);
  PrintBlack(190, 170, "Setup");
  PrintBlack(190, 230, "Install Program");
  PrintBlack(190, 300, "Shut Down");
  PrintBlack(190, 355, "Restart");
}

void ClearToShutDownBlue() { graphics::ClearScreen(graphics::MakeColour(0, 50, 140)); }

}  // namespace

void SystemMenu() {
  mouse::HidePointer();
  DrawSystemMenu();
  // The first pass draws the taskbar, which also brings the pointer back.
  std::string menuClock;
  for (;;) {
    mouse::UpdatePointer();
    if (ClockNow() != menuClock) {
      DrawTaskbar();
      menuClock = ClockNow();
    }
    // Keys other than Esc are dropped.
    if (host::PollKey() == kEscape) break;
    // The borders do not count, so x 334 to 346 and y 144 to 162 close the menu; DrawWindow puts
    // the button's picture at (335, 143).
    if (ClickedIn(333, 143, 347, 163)) break;
    if (ClickedIn(135, 295, 183, 343)) ShutDownScreen();
  }
  mouse::ShowPointer();
}

void ShutDownScreen() {
  mouse::HidePointer();
  ClearToShutDownBlue();
  PrintBlack(190, 170, "Please Wait...");
  host::CloseAllFiles();
  for (int16_t step = 1; step <= kProgressSteps; ++step) {
    // The division is exact, so the fill grows by 50 a step and step 10 reaches the full 500; a
    // step count that does not divide 500 would stop short.
    DrawBar(100, 240, kProgressWidth, static_cast<int16_t>(kProgressWidth / kProgressSteps * step));
    host::WaitOrKey(1);
  }
  // The next text goes to the same place without a background, so the waiting text has to be
  // cleared first.
  ClearToShutDownBlue();
  PrintBlack(190, 170, "It is now safe to turn of your computer");
  DrawPicture("exit.bmp", 135, 165);
  DrawBar(100, 240, kProgressWidth, kProgressWidth);
  PrintBlack(190, 270, "Shut Down Complete");
  host::CloseAllFiles();
  host::WaitOrKey(0);
  svga::LeaveGraphics();
  host::EndProgram();
}

}  // namespace shell
