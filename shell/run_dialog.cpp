#include "shell/run_dialog.h"

#include "graphics/display.h"
#include "host/keyboard.h"
#include "mouse/pointer.h"
#include "shell/desktop.h"
#include "shell/launch.h"
#include "shell/look.h"
#include "shell/widgets.h"
#include "svga/svga.h"

namespace shell {
namespace {

RunDialogState dialog;

constexpr char kBackspace[] = "\b";

void DrawEmptyField() { DrawBar(105, 230, 387, 0); }

// The driver ends the text at a zero byte, so an extended key's code ends the field's text.
void ShowCommandLine() {
  DrawEmptyField();
  svga::PrintText(107, 233, dialog.commandLine, Black(), graphics::kNoColour);
}

void CloseDialog() {
  dialog.open = false;
  dialog.commandLine.clear();
}

// Nothing limits the line: the command interpreter takes it whole, up to a zero byte.
void RunCommandLine() {
  svga::LeaveGraphics();
  StartCommand(dialog.commandLine);
  WaitToReturn();
  CloseDialog();
  RestoreDesktopMode();
}

// Every key is appended as it comes, Enter, Escape and extended keys included; Backspace is
// appended too and then empties the whole line. True when the dialog was closed.
bool RunDialogPass() {
  std::string& keyText = Shell().keyText;
  keyText = host::PollKey();
  if (!keyText.empty()) {
    mouse::HidePointer();
    dialog.commandLine += keyText;
    ShowCommandLine();
    mouse::ShowPointer();
  }
  if (keyText == kBackspace) {
    dialog.commandLine.clear();
    // The pointer may lie over the field: hidden, it saves the emptied field beneath it.
    mouse::HidePointer();
    DrawEmptyField();
    mouse::ShowPointer();
  }
  mouse::UpdatePointer();
  if (ClickedIn(105, 265, 185, 285)) {
    RunCommandLine();
    return true;
  }
  if (ClickedIn(205, 265, 285, 285)) {
    CloseDialog();
    return true;
  }
  return false;
}

}  // namespace

RunDialogState& RunDialog() { return dialog; }

void OpenRunDosDialog() {
  const uint32_t caption = graphics::MakeColour(200, 200, 200);
  mouse::HidePointer();
  DrawWindow(100, 200, 500, 300, "Run DOS App");
  DrawEmptyField();
  DrawBar(105, 265, 80, 80);
  DrawBar(205, 265, 80, 80);
  svga::PrintText(135, 268, "Ok", caption, graphics::kNoColour);
  svga::PrintText(224, 268, "Cancel", caption, graphics::kNoColour);
  mouse::ShowPointer();
  dialog.open = true;
}

void RunDosDialog() {
  while (!RunDialogPass()) {
  }
}

}  // namespace shell
