// The programmable interval timer: the BIOS tick count, channel 0's interrupt, and the speaker
// that channel 2 drives (both channels programmed through machine/ports.h).
#pragma once

#include <cstdint>
#include <vector>

namespace machine {

uint32_t TimerTicks();  // ticks of 1/18.2 s since power-on
constexpr double kTicksPerSecond = 1193182.0 / 65536.0;
constexpr uint32_t kTimerHertz = 1193182;  // the clock the timer's channels count

// Channel 0's interrupt (08h). The routine a program installs is called once at the end of
// each period of channel 0 as machine time passes, with machine time standing at that moment;
// no interrupt comes while one runs. Channel 0 counts 65536 from power-on; a count written to
// 40h (low byte, then high byte, after 34h or 36h to 43h) starts a new period at once. The
// BIOS keeps its tick count at 18.2 Hz whatever channel 0 counts, as a program that speeds it
// up calls the BIOS at the old rate.
using TimerRoutine = void (*)();
void SetTimerRoutine(TimerRoutine routine);  // nullptr: none
// Virtual time delivers the interrupts as it advances; real time (the window) delivers the
// ones due by now here, which its event pump calls.
void RunTimerInterrupts();
// The machine time at which the next interrupt falls due, or UINT64_MAX while no routine is
// installed (nothing then happens at the end of a period).
uint64_t NextTimerInterruptMicros();

// The tone the speaker plays now: timer channel 2's square wave while port 61h has bits 0 and 1
// set, in hertz; 0 when silent.
double SpeakerHertz();

// What the speaker played, as changes in machine time, for the one front end that plays or
// records it.
struct SpeakerChange {
  uint64_t micros;
  double hertz;  // 0: silent
};
constexpr size_t kSpeakerLogEntries = 4096;
// Appends the changes since the last call, oldest first. At most kSpeakerLogEntries wait to be
// taken; older ones are dropped.
void TakeSpeakerChanges(std::vector<SpeakerChange>& changes);

}  // namespace machine
