#include "app/desktop_command.h"

#include "shell/desktop.h"

namespace app {

int RunDesktop(const Options&, const std::vector<std::string>&) { shell::RunShell(); }

}  // namespace app
