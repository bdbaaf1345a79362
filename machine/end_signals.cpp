/*
 * Turns a signal into a Halt exception in two steps: the handler only stores the first signal's
 * number, and EndIfSignalled throws later from ordinary code, where the stack can unwind.
 */
#include "machine/end_signals.h"

#include <signal.h>

#include <csignal>

#include "machine/power.h"

namespace machine {
namespace {

constexpr int kSignalledStatusBase = 128;

struct EndSignals {
  volatile std::sig_atomic_t number = 0;  // the first signal that arrived; 0: none yet
};

EndSignals endSignals;

void NoteSignal(int number) {
  if (endSignals.number == 0) endSignals.number = number;
}

}  // namespace

void CatchEndSignals() {
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
}

void EndIfSignalled() {
  // The number is never cleared, so later calls throw again; SIGTERM, 15, gives status 143.
  if (endSignals.number != 0) throw Halt{kSignalledStatusBase + endSignals.number};
}

}  // namespace machine
