// Machine time, virtual or following the host, and the date and time of day derived from it.
#include "machine/machine_state.h"

namespace machine {

namespace {

constexpr int64_t kHundredthsPerDay = 24 * 60 * 60 * 100;

Clock& TheClock() { return theMachine.clock; }

// rate × micros / divisor without overflow for any machine time.
uint64_t Scale(uint64_t micros, uint64_t rate, uint64_t divisor) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(micros) * rate / divisor);
}

// Days since 1970-01-01 of a proleptic Gregorian date; months and days out of range carry over.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year += (month - 1) / 12;
  month = (month - 1) % 12 + 1;
  if (month <= 0) {
    month += 12;
    year -= 1;
  }
  year -= month <= 2;
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t yearOfEra = year - era * 400;
  int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, DateTime& date) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t dayOfEra = days - era * 146097;
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  date.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  date.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2));
}

int64_t FloorDivide(int64_t value, int64_t divisor) {
  int64_t quotient = value / divisor;
  return quotient - (value % divisor < 0);
}

}  // namespace

uint64_t TimerTick() { return Scale(NowMicros(), kTimerHertz, 1000000); }

void UseHostClock(bool on) {
  Clock& clock = TheClock();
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
  if (!TheClock().host) TheClock().baseMicros += micros;
}

void SetClock(const DateTime& atPowerOn) { TheClock().atPowerOn = atPowerOn; }

DateTime Now() {
  const DateTime& start = TheClock().atPowerOn;
  int64_t hundredths = ((start.hour * 60LL + start.minute) * 60 + start.second) * 100 +
                       start.hundredths + static_cast<int64_t>(NowMicros() / 10000);
  int64_t days = DaysFromCivil(start.year, start.month, start.day) +
                 FloorDivide(hundredths, kHundredthsPerDay);
  hundredths -= FloorDivide(hundredths, kHundredthsPerDay) * kHundredthsPerDay;
  DateTime now;
  CivilFromDays(days, now);
  now.hundredths = static_cast<int>(hundredths % 100);
  now.second = static_cast<int>(hundredths / 100 % 60);
  now.minute = static_cast<int>(hundredths / 6000 % 60);
  now.hour = static_cast<int>(hundredths / 360000);
  return now;
}

uint32_t TimerTicks() {
  return static_cast<uint32_t>(Scale(NowMicros(), kTimerHertz, 65536ull * 1000000));
}

}  // namespace machine
