// What the fuzz targets share: a private scratch folder for the files they hand to the system,
// the screen of the image loaders, a key waiting for the program's key prompts, and a check that
// ends the run when a target's rule is broken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "tests/support/end_status.h"

namespace fuzz {

// Writes the bytes as the file of this name in the scratch folder, replacing it, and returns
// its absolute path. The folder is made under the temporary directory at the first call and
// removed when the process exits. The working folder stays as it is: the fuzzer reads its
// corpus and writes its findings there by relative paths.
std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);

// Empties the keyboard buffer, puts one key in it for a loop that polls for a key (a fatal
// message), and sets a front end that presses a key at every wait for one (a fatal error), so
// that either ends at once.
void ArmKey();

// The exit status with which the call ends the program; -1 when it returns.
using test_support::EndStatus;

// The screen of the image loader targets, chosen by a control byte: bits 0-2 the depth of the
// 640 x 480 mode (8, 15, 16, 24 and 32 bits per pixel for 0 to 4, higher values wrapping
// round), bits 4-5 the position the image is drawn at. The machine is switched on at the first
// call; the mode is set again when the depth changes or after the program ended.
struct Position {
  int16_t x, y;
};
void UseScreenOf(uint8_t control);
Position PositionOf(uint8_t control);
// The program ended (and left the graphics mode): the next UseScreenOf sets the mode again.
void ScreenLost();

// A loader call ended with this status (EndStatus): it must have returned (-1) or ended
// with the fatal status 1. True for the fatal end, after which the screen is lost and every
// file closed.
bool EndedFatally(int status);

// The loader closed its file: the next open of it takes file number 1.
void RequireClosed(const std::string& path);

// Reports the broken rule and aborts, which the fuzzer and the replay count as a failure.
void Require(bool holds, const char* rule);

}  // namespace fuzz
