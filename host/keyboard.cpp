#include "host/keyboard.h"

#include <cmath>

#include "machine/clock.h"
#include "machine/front_end.h"
#include "machine/keyboard.h"
#include "machine/timer.h"

namespace host {

std::string PollKey() {
  machine::Pump();
  if (!machine::KeyWaiting()) return "";
  const uint16_t code = machine::ReadKey();
  const char character = static_cast<char>(code & 0xFF);
  if (character != 0) return std::string(1, character);
  return std::string{'\0', static_cast<char>(code >> 8)};
}

void WaitOrKey(int16_t seconds) {
  machine::WaitRequest request;
  request.endOnKey = true;
  if (seconds > 0) {
    // seconds / 5 is never exactly half a tick, so the rounding mode does not matter here. The
    // wait is rounded up to whole microseconds so that it never ends short of its last tick.
    const double ticks = 18.0 * seconds + std::nearbyint(seconds / 5.0);
    request.untilMicros = machine::NowMicros() +
                          static_cast<uint64_t>(std::ceil(ticks * 1e6 / machine::kTicksPerSecond));
  }
  machine::Wait(request);
}

}  // namespace host
