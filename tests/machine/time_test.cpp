// Machine time, the date and time of day, timer ticks, and the pump without a front end.
#include <gtest/gtest.h>

#include "machine/clock.h"
#include "machine/front_end.h"
#include "machine/keyboard.h"
#include "machine/power.h"
#include "machine/timer.h"

namespace machine {
namespace {

// Moves a simulated clock by hand and checks what follows from it: the calendar date, the tick
// count, the end of a wait and who carries it out. The tests call PowerOn to set the time back to
// zero, then move it through AdvanceMicros, Pump or Wait and read it with NowMicros, Now or
// TimerTicks. A connected front end survives PowerOn, so the tests that need none call
// SetFrontEnd(nullptr) themselves.
constexpr uint64_t kSecond = 1000000;
constexpr uint64_t kDay = 86400 * kSecond;

void ExpectDateTime(const DateTime& got, const DateTime& want) {
  EXPECT_EQ(got.year, want.year);
  EXPECT_EQ(got.month, want.month);
  EXPECT_EQ(got.day, want.day);
  EXPECT_EQ(got.hour, want.hour);
  EXPECT_EQ(got.minute, want.minute);
  EXPECT_EQ(got.second, want.second);
  EXPECT_EQ(got.hundredths, want.hundredths);
}

// The carry runs from the hundredths up to the year. Example: 10:20:30.45 plus 3723.56 s, which is
// 1 h 2 min 3.56 s, gives 11:22:34.01.
TEST(Clock, DateAndTimeRollOver) {
  struct Case {
    DateTime start;
    uint64_t micros;
    DateTime want;
  } cases[] = {
      {{1999, 12, 31, 23, 59, 59, 99}, 10000, {2000, 1, 1, 0, 0, 0, 0}},
      {{2000, 2, 28, 23, 59, 59, 50}, 500000, {2000, 2, 29, 0, 0, 0, 0}},  // divisible by 400
      {{1900, 2, 28, 12, 0, 0, 0}, kDay, {1900, 3, 1, 12, 0, 0, 0}},       // divisible by 100
      {{2024, 2, 28, 8, 0, 0, 0}, kDay, {2024, 2, 29, 8, 0, 0, 0}},
      {{2024, 2, 29, 8, 0, 0, 0}, kDay, {2024, 3, 1, 8, 0, 0, 0}},
      {{2023, 2, 28, 8, 0, 0, 0}, kDay, {2023, 3, 1, 8, 0, 0, 0}},
      {{1980, 1, 1, 0, 0, 0, 0}, 366 * kDay, {1981, 1, 1, 0, 0, 0, 0}},
      {{2026, 4, 30, 10, 20, 30, 45}, 3723 * kSecond + 560000, {2026, 4, 30, 11, 22, 34, 1}},
      {{2026, 4, 30, 23, 0, 0, 0}, 2 * 3600 * kSecond, {2026, 5, 1, 1, 0, 0, 0}},
      {{2026, 1, 1, 0, 0, 0, 0}, 9999, {2026, 1, 1, 0, 0, 0, 0}},  // under a hundredth
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start.year << "-" << c.start.month << "-" << c.start.day
                                    << " + " << c.micros << " µs");
    PowerOn(MachineConfig());
    SetClock(c.start);
    AdvanceMicros(c.micros);
    ExpectDateTime(Now(), c.want);
  }
}

// 1193182 / 65536 = 18.2065 ticks a second; one tick is 54925.4 µs.
TEST(Clock, TimerTicks) {
  // Only completed ticks count: 54925 µs is just short of one tick and gives 0, 54926 µs gives 1,
  // and the 18.2 ticks of a second give 18.
  struct Case {
    uint64_t micros;
    uint32_t ticks;
  } cases[] = {{0, 0},         {54925, 0}, {54926, 1}, {kSecond, 18}, {3600 * kSecond, 65543},
               {kDay, 1573042}};
  for (const Case& c : cases) {
    PowerOn(MachineConfig());
    AdvanceMicros(c.micros);
    EXPECT_EQ(TimerTicks(), c.ticks) << c.micros << " µs";
  }
}

TEST(Clock, HostClockContinuesFromVirtualTime) {
  PowerOn(MachineConfig());
  AdvanceMicros(5 * kSecond);
  UseHostClock(true);
  uint64_t first = NowMicros();
  // The switch to the host clock must carry on from 5 s, neither falling back to zero nor jumping
  // to the host's own time; the 60 s margin leaves room for a slow run.
  EXPECT_GE(first, 5 * kSecond);
  EXPECT_LT(first, 65 * kSecond);
  AdvanceMicros(kDay);  // only virtual time can be moved by hand
  uint64_t second = NowMicros();
  EXPECT_GE(second, first);
  // Had the advance of a day counted, the time here would be at least 86405 s.
  EXPECT_LT(second, kDay);
  UseHostClock(false);
  uint64_t frozen = NowMicros();
  EXPECT_GE(frozen, second);
  EXPECT_EQ(NowMicros(), frozen);
  PowerOn(MachineConfig());
  EXPECT_EQ(NowMicros(), 0u);
}

TEST(PumpWithoutFrontEnd, PumpAdvancesOneMillisecond) {
  PowerOn(MachineConfig());
  SetFrontEnd(nullptr);
  Pump();
  Pump();
  EXPECT_EQ(NowMicros(), 2000u);
}

TEST(PumpWithoutFrontEnd, WaitsEndAsTheirRequestSays) {
  PowerOn(MachineConfig());
  SetFrontEnd(nullptr);
  AdvanceMicros(1000);

  // The first field is a point in machine time, not a length: from 1000 the wait ends at 5000, not
  // at 6000.
  Wait(WaitRequest{5000, false, {}, {}});
  EXPECT_EQ(NowMicros(), 5000u);
  Wait(WaitRequest{3000, false, {}, {}});  // already past
  EXPECT_EQ(NowMicros(), 5000u);

  // A key pressed before the wait began does not end it: the time runs out, the key stays.
  PushKey(0x1C0D);
  Wait(WaitRequest{90000, true, {}, {}});
  EXPECT_EQ(NowMicros(), 90000u);
  EXPECT_EQ(ReadKey(), 0x1C0D);

  // A key pressed during the wait (here by the end test) ends it at once.
  Wait(WaitRequest{UINT64_MAX, true, [] { return !PushKey(0x011B); }, {}});
  EXPECT_EQ(ReadKey(), 0x011B);

  int polls = 0;
  // The end test is asked until it answers true and not once more after that, hence exactly 3
  // polls.
  Wait(WaitRequest{UINT64_MAX, false, [&] { return ++polls == 3; }, {}});
  EXPECT_EQ(polls, 3);
}

TEST(PumpWithoutFrontEnd, AWaitOnlyAKeyCouldEndHaltsWith124) {
  PowerOn(MachineConfig());
  SetFrontEnd(nullptr);
  // With no deadline within reach, no end test and no front end to supply a key, the wait has to
  // throw Halt for either value of the flag instead of hanging.
  for (bool endOnKey : {true, false}) {
    try {
      Wait(WaitRequest{UINT64_MAX, endOnKey, {}, {}});
      ADD_FAILURE() << "the wait returned";
    } catch (const Halt& halt) {
      EXPECT_EQ(halt.status, 124);
    }
  }
}

// Records the calls and leaves the clock alone, so a time still at 0 afterwards shows that the
// machine did not advance it as well.
struct CountingFrontEnd : FrontEnd {
  int pumps = 0;
  uint64_t waitedUntil = 0;
  void Pump() override { ++pumps; }
  void Wait(const WaitRequest& request) override { waitedUntil = request.untilMicros; }
};

TEST(PumpWithFrontEnd, CallsGoToTheFrontEnd) {
  CountingFrontEnd frontEnd;
  SetFrontEnd(&frontEnd);
  PowerOn(MachineConfig());  // the front end stays connected
  Pump();
  Wait(WaitRequest{777, false, {}, {}});
  // The front end is a local object, so it is disconnected before it goes out of scope.
  SetFrontEnd(nullptr);
  EXPECT_EQ(frontEnd.pumps, 1);
  EXPECT_EQ(frontEnd.waitedUntil, 777u);
  EXPECT_EQ(NowMicros(), 0u);
}

}  // namespace
}  // namespace machine
