// The programmable interval timer: the BIOS tick count of channel 0 and the speaker that
// channel 2 drives (programmed through machine/ports.h).
#pragma once

#include <cstdint>

namespace machine {

uint32_t TimerTicks();  // ticks of 1/18.2 s since power-on
constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

// The tone the speaker plays now: timer channel 2's square wave while port 61h has bits 0 and 1
// set, in hertz; 0 when silent.
double SpeakerHertz();

}  // namespace machine
