/*
 * Formats the machine's clock as fixed-width texts, each built from a single reading so that its
 * fields belong to the same moment, and passes on the timer's tick count.
 */
#include "host/clock.h"

#include <cstdio>

#include "machine/clock.h"
#include "machine/timer.h"

namespace host {

std::string DateText() {
  const machine::DateTime now = machine::Now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day, now.year);
  return text;
}

std::string TimeText() {
  const machine::DateTime now = machine::Now();
  int seconds = (now.hour * 60 + now.minute) * 60 + now.second + (now.hundredths >= 50 ? 1 : 0);
  // Rounding up the day's last half second gives 86400, which wraps to 0.
  seconds %= 24 * 60 * 60;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

uint32_t TickCount() { return machine::TimerTicks(); }

}  // namespace host
