#include "app/script_command.h"

#include "host/keyboard.h"
#include "host/program.h"
#include "shell/desktop.h"
#include "shell/script_window.h"
#include "svga/svga.h"

namespace app {

int RunScriptCommand(const Options& options, const std::vector<std::string>& arguments) {
  shell::StartUp(options.bitsPerPixel);
  shell::PaintDesktop();
  shell::DrawTaskbar();
  shell::RunScript(arguments[0]);
  host::WaitOrKey(0);
  host::PollKey();
  svga::LeaveGraphics();
  host::EndProgram();
}

}  // namespace app
