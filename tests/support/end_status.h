// The end of the program as a test or a fuzz target sees it: ending is a machine::Halt thrown
// with the exit status.
#pragma once

#include <functional>

#include "machine/power.h"

namespace test_support {

// The exit status with which the call ends the program; -1 when it returns.
inline int EndStatus(const std::function<void()>& call) {
  try {
    call();
  } catch (const machine::Halt& halt) {
    return halt.status;
  }
  return -1;
}

}  // namespace test_support
