// What the fuzz targets share: a private scratch folder for the files they hand to the system,
// a key waiting for the program's key prompts, and a check that ends the run when a target's
// rule is broken.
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

// Reports the broken rule and aborts, which the fuzzer and the replay count as a failure.
void Require(bool holds, const char* rule);

}  // namespace fuzz
