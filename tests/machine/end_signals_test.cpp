// The end signals: once one has arrived, the next poll ends the program with 128 + its number.
// Each case runs in a child process of its own, since a signal that arrived stays noted.
#include "machine/end_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "machine/front_end.h"
#include "machine/power.h"

namespace {

void PollAfter(int number) {
  machine::PowerOn(machine::MachineConfig());
  machine::CatchEndSignals();
  machine::Pump();  // nothing arrived: the poll returns
  std::raise(number);
  try {
    machine::Pump();
  } catch (const machine::Halt& halt) {
    std::_Exit(halt.status);
  }
  std::_Exit(0);
}

TEST(EndSignals, TheNextPollEndsTheProgramWith128PlusTheSignal) {
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(PollAfter(number), testing::ExitedWithCode(128 + number), "") << number;
  }
}

}  // namespace
