// The machine's configuration, switching it on, and the end of the program.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/mode_list.h"

namespace machine {

struct MachineConfig {
  bool hasVbe = true;
  std::vector<VbeMode> modes;   // filled with DefaultModes() by default
  uint16_t granularityKB = 64;  // window granularity the card reports
  uint32_t vramBytes = 8u << 20;
  MachineConfig();
};

// Whether a granularity in KB is one the card can report (1, 2, 4, 8, 16, 32 or 64).
bool IsValidGranularity(int kb);

// Turns the machine on afresh with this configuration: every device back to its power-on
// state, text mode 03h, the standard VGA palette, an empty keyboard buffer, time 0. The front
// end and the console echo are the machine's surroundings and stay as they were. Nothing
// switches it on by itself: main, and each test, fuzz target and benchmark that uses the
// machine, call this before anything else.
void PowerOn(const MachineConfig& config);

// Thrown to end the program: EndProgram, fatal errors, a closed window, a spent input script.
// main() catches it and exits with the status.
struct Halt {
  int status;
};

}  // namespace machine
