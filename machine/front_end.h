// The front end's event pump: the host's polling and waiting calls run it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace machine {

struct WaitRequest {
  uint64_t untilMicros = UINT64_MAX;  // machine time at which the wait ends
  bool endOnKey = false;  // a key pressed during the wait ends it (and stays in the buffer)
  std::function<bool()> finished;  // when set: the wait ends once this returns true
  // When set: the front end's sleep between two calls of finished(), for at most the
  // milliseconds given; it returns as soon as finished() has work (a running command's output),
  // so that work goes on at full speed while the front end still gets its turn between calls,
  // or as soon as the front end's own descriptor (its input; -1: none) can be read.
  std::function<void(uint32_t milliseconds, int input)> idle;
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // One poll: deliver due input, keep time, present the display if it changed. In real time,
  // Pump and Wait deliver the timer's interrupts as they fall due (RunTimerInterrupts).
  virtual void Pump() = 0;
  // Wait as the request says, staying responsive.
  virtual void Wait(const WaitRequest& request) = 0;
  // The host's clipboard (clipboard.h): the window's is the desktop's, the headless machine
  // keeps one of its own.
  virtual void CopyTextSelection() {}
  virtual std::string ClipboardText() { return {}; }
};

// The status of the Halt that switches the machine off once no input can come any more: the
// headless input script ran out, or a wait that only a key could end has no front end.
constexpr int kInputRanOutStatus = 124;

// The front end in use, or nullptr (tests): then Pump advances virtual time by 1 ms, and Wait
// polls finished() once a millisecond (virtual time moving on by as much) until it is true, or
// jumps virtual time to untilMicros, or (a wait that only a key can end, none waiting) throws
// Halt{kInputRanOutStatus} as a spent input script does. Only a key pressed after the wait began
// ends an endOnKey wait: one that was already waiting does not.
void SetFrontEnd(FrontEnd* frontEnd);
void Pump();
void Wait(const WaitRequest& request);

// The window's close. While a CloseRequestsTaken lives (the wait for a running program, which
// asks the user first), the request is noted for it to take; otherwise the machine ends at once,
// Halt{0}.
void RequestClose();
// Whether a close was requested since the last call; the request is taken.
bool TakeCloseRequest();

class CloseRequestsTaken {
 public:
  CloseRequestsTaken();
  ~CloseRequestsTaken();
  CloseRequestsTaken(const CloseRequestsTaken&) = delete;
  CloseRequestsTaken& operator=(const CloseRequestsTaken&) = delete;
};

}  // namespace machine
