// Machine time, virtual or following the host, and the date and time of day derived from it.
#include "machine/machine_state.h"

namespace machine {

namespace {

// The resolution of the time of day, as the BIOS and DOS report it.
using Hundredths = std::chrono::duration<int64_t, std::centi>;

Clock& TheClock() { return theMachine.clock; }

// rate × micros / divisor without overflow for any machine time.
uint64_t Scale(uint64_t micros, uint64_t rate, uint64_t divisor) {
  // The product is formed in 128 bits and the quotient rounded down; only the quotient has to fit
  // in 64 bits.
  return static_cast<uint64_t>(static_cast<unsigned __int128>(micros) * rate / divisor);
}

}  // namespace

uint64_t TimerTick() { return Scale(DeviceMicros(), kTimerHertz, 1000000); }

void UseHostClock(bool on) {
  Clock& clock = TheClock();
  // Read while the old mode and base still hold, so that machine time runs on without a jump. With
  // the host flag set first, time since an outdated hostBase would be counted in.
  clock.baseMicros = NowMicros();
  clock.host = on;
  clock.hostBase = std::chrono::steady_clock::now();
}

uint64_t NowMicros() {
  const Clock& clock = TheClock();
  if (!clock.host) return clock.baseMicros;
  auto elapsed = std::chrono::steady_clock::now() - clock.hostBase;
  return clock.baseMicros +
         static_cast<uint64_t>(
             std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

void AdvanceMicros(uint64_t micros) {
  Clock& clock = TheClock();
  if (clock.host) return;
  const uint64_t target = clock.baseMicros + micros;
  // The target is fixed first and handed over, and baseMicros moves to it only once the interrupts
  // due on the way have been delivered.
  DeliverTimerInterrupts(target);
  clock.baseMicros = target;
}

// The elapsed machine time is not reset, so Now adds whatever has already passed to the date given
// here.
void SetClock(const DateTime& atPowerOn) { TheClock().atPowerOn = atPowerOn; }

DateTime Now() {
  using namespace std::chrono;
  const DateTime& start = TheClock().atPowerOn;
  const sys_days startDay = year{start.year} / start.month / start.day;
  // Summing on one time line carries through minutes, days and years: 31 December 1999 23:59:59.50
  // plus 600000 microseconds is 1 January 2000 00:00:00.10. Microseconds short of a full hundredth
  // are dropped.
  const sys_time<Hundredths> now =
      startDay + hours{start.hour} + minutes{start.minute} + seconds{start.second} +
      Hundredths{start.hundredths} +
      duration_cast<Hundredths>(microseconds{static_cast<int64_t>(NowMicros())});
  const sys_days today = floor<days>(now);
  const year_month_day date{today};
  const hh_mm_ss<Hundredths> time{now - today};
  DateTime result;
  result.year = static_cast<int>(date.year());
  result.month = static_cast<int>(static_cast<unsigned>(date.month()));
  result.day = static_cast<int>(static_cast<unsigned>(date.day()));
  result.hour = static_cast<int>(time.hours().count());
  result.minute = static_cast<int>(time.minutes().count());
  result.second = static_cast<int>(time.seconds().count());
  result.hundredths = static_cast<int>(time.subseconds().count());
  return result;
}

uint32_t TimerTicks() {
  // The ull suffix keeps the divisor's product from overflowing an int. One second gives 18 ticks,
  // the fraction dropped, and the count wraps at 32 bits.
  return static_cast<uint32_t>(Scale(NowMicros(), kTimerHertz, 65536ull * 1000000));
}

}  // namespace machine
