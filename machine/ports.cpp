// The I/O port bus: DAC, input status 3DAh, the timer (40h, 42h, 43h) and the speaker (61h).
// A port nothing answers swallows a write, as an empty bus does.
#include "machine/machine_state.h"

namespace machine {

namespace {

constexpr uint64_t kRefreshHertz = 60;
constexpr uint64_t kRetraceMicros = 600;
constexpr uint64_t kStatusReadMicros = 10;  // virtual time one read of 3DAh takes
constexpr uint8_t kRetraceBits = 0x09;      // vertical retrace, and display disabled

// Vertical retrace runs during the first 600 µs of each 1/60 s refresh period.
uint8_t InputStatus() {
  uint64_t phase = NowMicros() * kRefreshHertz % 1000000;
  uint8_t status = phase < kRetraceMicros * kRefreshHertz ? kRetraceBits : 0;
  AdvanceMicros(kStatusReadMicros);
  return status;
}

Timer2& Channel2() { return theMachine.timer2; }

uint16_t Timer2Count() {
  const Timer2& timer = Channel2();
  uint64_t elapsed = (TimerTick() - timer.loadTick) % timer.reload;
  return static_cast<uint16_t>(timer.reload - elapsed);  // a full 65536 reads as 0
}

// 43h: a latch command for channel 2 freezes its count; any other command for channel 0 or 2
// starts a new low/high byte sequence. Commands for channel 1 have no effect here.
void TimerCommand(uint8_t value) {
  if ((value >> 6) == 0 && (value & 0x30) != 0) Timer0Command();
  Timer2& timer = Channel2();
  if ((value >> 6) != 2) return;
  timer.highByteNext = false;
  timer.latched = (value & 0x30) == 0;
  if (timer.latched) timer.latchedCount = Timer2Count();
}

void WriteTimer2(uint8_t value) {
  Timer2& timer = Channel2();
  if (TakeCountByte(value, timer.pendingLowByte, timer.highByteNext, timer.reload)) {
    timer.loadTick = TimerTick();
  }
}

// A read of the low byte takes the whole count, so that the high byte read next belongs to it.
uint8_t ReadTimer2() {
  Timer2& timer = Channel2();
  if (!timer.highByteNext) {
    if (!timer.latched) timer.latchedCount = Timer2Count();
    timer.highByteNext = true;
    return static_cast<uint8_t>(timer.latchedCount);
  }
  timer.highByteNext = false;
  timer.latched = false;
  return static_cast<uint8_t>(timer.latchedCount >> 8);
}

}  // namespace

void OutPort(uint16_t port, uint8_t value) {
  switch (port) {
    case port::kDacReadIndex:
    case port::kDacWriteIndex:
    case port::kDacData:
      DacOut(port, value);
      break;
    case port::kTimer0:
      WriteTimer0(value);
      break;
    case port::kTimer2:
      WriteTimer2(value);
      LogSpeaker();
      break;
    case port::kTimerCommand:
      TimerCommand(value);
      break;
    case port::kSpeakerGate:
      Channel2().port61 = value;
      LogSpeaker();
      break;
    case port::kPrinterData:
      theMachine.printerData = value;
      break;
  }
}

uint8_t InPort(uint16_t port) {
  switch (port) {
    case port::kDacWriteIndex:
    case port::kDacData:
      return DacIn(port);
    case port::kInputStatus:
      return InputStatus();
    case port::kTimer2:
      return ReadTimer2();
    case port::kSpeakerGate:
      return Channel2().port61;
    case port::kPrinterData:
      return theMachine.printerData;
    default:
      return 0xFF;  // nothing answers: the bus floats high
  }
}

double SpeakerHertz() {
  const Timer2& timer = Channel2();
  if ((timer.port61 & 0x03) != 0x03) return 0;
  return static_cast<double>(kTimerHertz) / timer.reload;
}

}  // namespace machine
