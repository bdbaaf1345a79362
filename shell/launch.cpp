#include "shell/launch.h"

#include "host/command.h"
#include "host/dos_program.h"

namespace shell {

namespace {

// The companion programs handed down by InstallCompanions.
struct LaunchState {
  std::span<const Companion> companions;
};

LaunchState launch;

}  // namespace

void InstallCompanions(std::span<const Companion> companions) { launch.companions = companions; }

void StartCommand(std::string_view commandLine) {
  if (host::RunDosProgram(commandLine)) return;
  host::RunCommand(commandLine);
}

}  // namespace shell
