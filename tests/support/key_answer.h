// A person who answers every wait for a key with a press of Enter, for tests that run the
// program up to a prompt ("Hit any key to return to system") with no other input.
#pragma once

#include <chrono>
#include <thread>

#include "machine/clock.h"
#include "machine/front_end.h"
#include "machine/keyboard.h"
#include "machine/power.h"

namespace test_support {

// The front end for its lifetime. A wait that a key ends gets Enter pressed during it; a wait
// for a time jumps virtual time to its end; polls take 1 ms each.
class KeyAnswer final : public machine::FrontEnd {
 public:
  KeyAnswer() { machine::SetFrontEnd(this); }
  ~KeyAnswer() override { machine::SetFrontEnd(nullptr); }
  KeyAnswer(const KeyAnswer&) = delete;
  KeyAnswer& operator=(const KeyAnswer&) = delete;

  void Pump() override { machine::AdvanceMicros(1000); }
  void Wait(const machine::WaitRequest& request) override {
    if (request.finished) {
      while (!request.finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return;
    }
    if (request.endOnKey) {
      machine::PushKey(0x1C0D);
      return;
    }
    if (request.untilMicros == UINT64_MAX) throw machine::Halt{machine::kInputRanOutStatus};
    if (request.untilMicros > machine::NowMicros()) {
      machine::AdvanceMicros(request.untilMicros - machine::NowMicros());
    }
  }
};

}  // namespace test_support
