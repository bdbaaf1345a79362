/*
 * Checks the script file while the host's terminal can still show an error, then paints the
 * desktop and runs the script window on it. Main calls CheckScript first and goes on only when it
 * returns 0; both functions rely on the command table's minimum of one argument.
 */
#include "app/script_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/keyboard.h"
#include "host/program.h"
#include "shell/desktop.h"
#include "shell/script_window.h"
#include "svga/svga.h"

namespace app {

int CheckScript(const std::vector<std::string>& arguments) {
  const char* path = arguments[0].c_str();
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here instead of being refused
  // below.
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    std::fprintf(stderr, "zepa: %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  struct stat status;
  // Asks about the open descriptor, not the path, so the answer is about the very file that was
  // opened.
  const bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  close(descriptor);
  if (!regular) {
    std::fprintf(stderr, "zepa: %s: not a regular file\n", path);
    return 1;
  }
  return 0;
}

int RunScriptCommand(const Options& options, const std::vector<std::string>& arguments) {
  shell::StartUp(options.bitsPerPixel);
  shell::PaintDesktop();
  shell::DrawTaskbar();
  shell::RunScript(arguments[0]);
  host::WaitOrKey(0);
  host::PollKey();
  svga::LeaveGraphics();
  // No return statement follows, so this call must not come back.
  host::EndProgram();
}

}  // namespace app
