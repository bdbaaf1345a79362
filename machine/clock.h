// Machine time, virtual or following the host, and the date and time of day derived from it.
#pragma once

#include <cstdint>

namespace machine {

struct DateTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// Real time follows the host's steady clock (window); virtual time only moves when told
// (headless, tests). Virtual is the power-on default.
void UseHostClock(bool on);
uint64_t NowMicros();                      // machine time since power-on
void AdvanceMicros(uint64_t micros);       // virtual time only
void SetClock(const DateTime& atPowerOn);  // a valid date and time of day at machine time 0
DateTime Now();                            // date and time of day now

}  // namespace machine
