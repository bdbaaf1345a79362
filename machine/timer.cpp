// Timer channel 0's interrupt and the log of what the speaker played.
#include "machine/machine_state.h"

namespace machine {

namespace {

Timer0& Channel0() { return theMachine.timer0; }

// The first machine time at which the timer clock has reached the tick.
uint64_t TickMicros(uint64_t tick) {
  const auto scaled = static_cast<unsigned __int128>(tick) * 1000000 + kTimerHertz - 1;
  return static_cast<uint64_t>(scaled / kTimerHertz);
}

// The end of channel 0's period running now, counted from its last load (power-on or a count).
void ScheduleNextInterrupt(uint64_t loadTick) {
  Timer0& timer = Channel0();
  const uint64_t now = TimerTick();
  const uint64_t periods = now < loadTick ? 0 : (now - loadTick) / timer.reload;
  timer.nextInterruptTick = loadTick + (periods + 1) * timer.reload;
}

}  // namespace

uint64_t DeviceMicros() {
  const Timer0& timer = Channel0();
  return timer.inInterrupt ? timer.interruptMicros : NowMicros();
}

void Timer0Command() { Channel0().highByteNext = false; }

bool TakeCountByte(uint8_t value, uint16_t& pendingLowByte, bool& highByteNext, uint32_t& reload) {
  if (!highByteNext) {
    pendingLowByte = value;
    highByteNext = true;
    return false;
  }
  const uint32_t count = uint32_t{value} << 8 | pendingLowByte;
  reload = count == 0 ? 0x10000 : count;
  highByteNext = false;
  return true;
}

void WriteTimer0(uint8_t value) {
  Timer0& timer = Channel0();
  if (TakeCountByte(value, timer.pendingLowByte, timer.highByteNext, timer.reload)) {
    ScheduleNextInterrupt(TimerTick());
  }
}

void SetTimerRoutine(TimerRoutine routine) {
  Timer0& timer = Channel0();
  // The period running now ends where channel 0's count has been going all along.
  if (timer.routine == nullptr && routine != nullptr) {
    ScheduleNextInterrupt(
        timer.nextInterruptTick > timer.reload ? timer.nextInterruptTick - timer.reload : 0);
  }
  timer.routine = routine;
}

void DeliverTimerInterrupts(uint64_t untilMicros) {
  Timer0& timer = Channel0();
  if (timer.inInterrupt) return;
  while (timer.routine != nullptr) {
    const uint64_t due = TickMicros(timer.nextInterruptTick);
    if (due > untilMicros) return;
    if (!theMachine.clock.host) theMachine.clock.baseMicros = due;
    timer.nextInterruptTick += timer.reload;
    timer.interruptMicros = due;
    timer.inInterrupt = true;
    timer.routine();
    timer.inInterrupt = false;
  }
}

void RunTimerInterrupts() { DeliverTimerInterrupts(NowMicros()); }

uint64_t NextTimerInterruptMicros() {
  const Timer0& timer = Channel0();
  return timer.routine == nullptr ? UINT64_MAX : TickMicros(timer.nextInterruptTick);
}

void LogSpeaker() {
  SpeakerLog& log = theMachine.speaker;
  const double hertz = SpeakerHertz();
  if (hertz == log.hertz) return;
  log.hertz = hertz;
  if (log.changes.size() == kSpeakerLogEntries) log.changes.pop_front();
  log.changes.push_back({DeviceMicros(), hertz});
}

void TakeSpeakerChanges(std::vector<SpeakerChange>& changes) {
  SpeakerLog& log = theMachine.speaker;
  changes.insert(changes.end(), log.changes.begin(), log.changes.end());
  log.changes.clear();
}

}  // namespace machine
