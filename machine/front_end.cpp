// The event pump: the front end's when one is set, otherwise virtual time standing in for it.
#include <thread>
#include <utility>

#include "machine/end_signals.h"
#include "machine/power.h"
#include "machine/machine_state.h"

namespace machine {

namespace {

constexpr uint64_t kPumpMicros = 1000;

FrontEnd* TheFrontEnd() { return theMachine.wiring.frontEnd; }

}  // namespace

void SetFrontEnd(FrontEnd* frontEnd) { theMachine.wiring.frontEnd = frontEnd; }

void Pump() {
  EndIfSignalled();
  if (TheFrontEnd() != nullptr) {
    TheFrontEnd()->Pump();
    RunTimerInterrupts();
    return;
  }
  AdvanceMicros(kPumpMicros);
}

// Without a front end nothing can arrive from outside: a wait that only a key could end would
// never end, so it ends the program as a spent input script does.
void Wait(const WaitRequest& request) {
  if (TheFrontEnd() != nullptr) {
    TheFrontEnd()->Wait(request);
    RunTimerInterrupts();
    return;
  }
  const uint32_t presses = KeyPresses();
  while (true) {
    EndIfSignalled();
    if (request.finished && request.finished()) return;
    if (request.endOnKey && KeyPresses() != presses) return;
    if (NowMicros() >= request.untilMicros) return;
    if (!request.finished && request.untilMicros == UINT64_MAX) throw Halt{kInputRanOutStatus};
    if (!request.finished && !theMachine.clock.host) {
      AdvanceMicros(request.untilMicros - NowMicros());
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(kPumpMicros));
    AdvanceMicros(kPumpMicros);
    RunTimerInterrupts();
  }
}

void RequestClose() {
  if (theMachine.wiring.closeTakers == 0) throw Halt{0};
  theMachine.wiring.closeRequested = true;
}

bool TakeCloseRequest() { return std::exchange(theMachine.wiring.closeRequested, false); }

CloseRequestsTaken::CloseRequestsTaken() { ++theMachine.wiring.closeTakers; }

CloseRequestsTaken::~CloseRequestsTaken() {
  if (--theMachine.wiring.closeTakers == 0) theMachine.wiring.closeRequested = false;
}

}  // namespace machine
