#include "shell/desktop.h"

#include <string_view>

#include "graphics/display.h"
#include "graphics/primitives.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/keyboard.h"
#include "host/numbers.h"
#include "host/program.h"
#include "import/import.h"
#include "mouse/pointer.h"
#include "shell/calculator.h"
#include "shell/launch.h"
#include "shell/look.h"
#include "shell/run_dialog.h"
#include "shell/system_menu.h"
#include "shell/widgets.h"
#include "svga/svga.h"

namespace shell {
namespace {

ShellState shell;

constexpr int16_t kDepth = 16;
constexpr size_t kLongestText = 32767;  // the longest text of the system
constexpr double kLastQuietYear = 2020;

struct Icon {
  const char* image;
  int16_t imageX, imageY;
  const char* label;
  int16_t labelX, labelY;
};

// In drawing order.
constexpr Icon kIcons[] = {
    {"system.BMP", 20, 40, "My Computer", 5, 95},
    {"myDOC2.BMP", 20, 120, "My Documents", 5, 180},
    {"PIM.BMP", 20, 220, "Text Viewer", 5, 280},
    {"PAINT.BMP", 20, 320, "Paint Brush", 5, 380},
    {"CALC.BMP", 130, 40, "Calculator", 110, 95},
    {"dosprog.bmp", 130, 120, "Run Dos App", 110, 180},
    {"www.bmp", 130, 320, "VYX Browser", 110, 380},
    {"slide.bmp", 130, 220, "Find the Dot", 110, 280},
};

enum class Target { kSystemButton, kCalculator, kRunDosApp, kPaintBrush, kTextViewer, kFindTheDot };

struct ClickTarget {
  Target target;
  int16_t x1, y1, x2, y2;
};

// In the order a pass tests them; the first that is clicked and acts ends the pass.
constexpr ClickTarget kClickTargets[] = {
    {Target::kSystemButton, 567, 461, 587, 481}, {Target::kCalculator, 130, 40, 170, 80},
    {Target::kRunDosApp, 130, 120, 180, 170},    {Target::kPaintBrush, 20, 320, 70, 370},
    {Target::kTextViewer, 20, 220, 70, 270},     {Target::kFindTheDot, 130, 220, 180, 270},
};

constexpr int16_t kTaskbarTop = 459;
constexpr int16_t kTaskbarRows = 21;
constexpr int16_t kTrayLeft = 565;
constexpr int16_t kScreenRight = 640;  // one beyond the last column; the driver clips it

// "bkrnd.ini" is read at every repaint, so a changed file shows at the next one.
void DrawWallpaper() {
  host::OpenItemFile("bkrnd.ini");
  shell.wallpaperName = host::ReadTextItem();
  if (!shell.wallpaperName.empty()) import::LoadImage(shell.wallpaperName, 0, 0);
  host::CloseAllFiles();
}

void DrawIcons() {
  for (const Icon& icon : kIcons) {
    std::string image = icon.image;
    import::LoadImage(image, icon.imageX, icon.imageY);
    svga::PrintText(icon.labelX, icon.labelY, icon.label, Black(), graphics::kNoColour);
  }
}

void DrawDateRemark() {
  const std::string date = host::DateText();
  const std::string_view year =
      std::string_view(date).substr(date.size() < 4 ? 0 : date.size() - 4);
  if (host::TextToNumber(year) > kLastQuietYear) {
    svga::PrintText(200, 113, "Holy shit! You're still using this old crap?",
                    graphics::MakeColour(220, 220, 220), graphics::kNoColour);
  }
}

void RedrawTaskbarOnNewMinute() {
  if (ClockNow() == shell.clockText) return;
  DrawTaskbar();
  shell.clockText = ClockNow();
}

// What a clicked target does; true when it ends the pass.
bool Act(Target target) {
  switch (target) {
    case Target::kPaintBrush:
      LaunchProgram("paint.exe");
      return true;
    case Target::kTextViewer:
      LaunchProgram("tv.exe");
      return true;
    case Target::kFindTheDot:
      LaunchProgram("dot.exe");
      return true;
    case Target::kSystemButton:
      SystemMenu();
      return true;
    case Target::kCalculator:
      CalculatorWindow();
      return true;
    // The dialog only opens here; its loop runs once the pass has tested the launches.
    case Target::kRunDosApp:
      OpenRunDosDialog();
      return false;
  }
  return false;
}

bool ActOnClickTargets() {
  for (const ClickTarget& t : kClickTargets) {
    if (ClickedIn(t.x1, t.y1, t.x2, t.y2) && Act(t.target)) return true;
  }
  if (!RunDialog().open) return false;
  RunDosDialog();
  return true;
}

// The buffer stops growing at the longest text; neither code can match that long a buffer.
void AddTypedKey() {
  shell.typedKeys.append(shell.keyText, 0, kLongestText - shell.typedKeys.size());
}

void PaintUnderPointer() {
  mouse::HidePointer();
  graphics::FillCircle(mouse::MouseX(), mouse::MouseY(), 30, Black());
  mouse::ShowPointer();
}

// One pass of the loop; true when the desktop is to be painted anew.
bool DesktopPass() {
  shell.keyText = host::PollKey();
  RedrawTaskbarOnNewMinute();
  if (shell.keyText == kEscape) {
    svga::LeaveGraphics();
    host::EndProgram();
  }
  mouse::UpdatePointer();
  if (ActOnClickTargets()) return true;
  AddTypedKey();
  if (shell.typedKeys == "zebrafy") {
    shell.altDesktop = true;
    shell.typedKeys.clear();
    return true;
  }
  if (shell.typedKeys == "ju3pixo" && (mouse::MouseButtons() & 1) != 0) PaintUnderPointer();
  return false;
}

}  // namespace

ShellState& Shell() { return shell; }

void StartUp(const int16_t& bits) {
  int16_t depth = bits;
  svga::Mode640x480(depth);
  shell.desktopColour = graphics::MakeColour(0, 50, 140);
  graphics::ClearScreen(shell.desktopColour);
}

void RunShell() {
  StartUp(kDepth);
  for (;;) {
    PaintDesktop();
    DesktopLoop();
  }
}

void PaintDesktop() {
  mouse::HidePointer();
  shell.clockText.clear();
  graphics::ClearScreen(shell.desktopColour);
  if (shell.altDesktop) {
    graphics::ClearScreen(graphics::MakeColour(255, 50, 240));
  } else {
    DrawWallpaper();
  }
  DrawIcons();
  DrawDateRemark();
  mouse::ShowPointer();
}

void DrawTaskbar() {
  mouse::HidePointer();
  for (int16_t i = 0; i < kTaskbarRows; ++i) {
    graphics::DrawLine(0, kTaskbarTop + i, kScreenRight, kTaskbarTop + i, BevelGrey(i), kSolidLine);
  }
  for (int16_t i = 0; i < kTaskbarRows; ++i) {
    graphics::DrawLine(kTrayLeft, kTaskbarTop + i, kScreenRight, kTaskbarTop + i, BevelBlue(i),
                       kSolidLine);
  }
  graphics::DrawLine(0, kTaskbarTop - 1, kScreenRight, kTaskbarTop - 1, Black(), kSolidLine);
  svga::PrintText(596, 462, ClockNow(), Black(), graphics::kNoColour);
  svga::PrintText(5, 462, "ZEPA v0.1", Black(), graphics::kNoColour);
  std::string button = "happy.BMP";
  import::LoadImage(button, 567, 461);
  mouse::ShowPointer();
}

void DesktopLoop() {
  while (!DesktopPass()) {
  }
}

void LaunchProgram(const std::string& name) {
  svga::LeaveGraphics();
  if (StartCommand(name)) WaitToReturn();
  RestoreDesktopMode();
}

void RestoreDesktopMode() {
  int16_t bits = kDepth;
  svga::Mode640x480(bits);
  // The mouse driver recorded nothing while the program ran: what it recorded last, normally
  // the left button down on the button that started it, would otherwise act again at once.
  graphics::ForgetHeldButtons();
}

}  // namespace shell
