#include "app/desktop_command.h"

#include "programs/dot.h"
#include "programs/paint.h"
#include "programs/viewer.h"
#include "shell/desktop.h"
#include "shell/launch.h"

namespace app {
namespace {

// The programs ZEPA ships itself, handed down to the shell, which starts them by name.
constexpr shell::Companion kCompanions[] = {
    {"paint.exe", programs::RunPaint},
    {"tv.exe", programs::RunTextViewer},
    {"dot.exe", programs::RunFindTheDot},
};

}  // namespace

int RunDesktop(const Options&, const std::vector<std::string>&) {
  shell::InstallCompanions(kCompanions);
  shell::RunShell();
}

}  // namespace app
