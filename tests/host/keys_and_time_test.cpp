#include <cmath>
#include <string>

#include "host/clock.h"
#include "host/host_fixture.h"
#include "host/keyboard.h"
#include "machine/clock.h"
#include "machine/keyboard.h"
#include "machine/power.h"
#include "machine/timer.h"
#include "support/end_status.h"
#include "support/key_answer.h"

namespace {

using host_test::HostTest;
using test_support::EndStatus;

using KeysAndTimeTest = HostTest;

TEST_F(KeysAndTimeTest, PollKeyTakesOneKeyPerCallWithoutWaiting) {
  EXPECT_EQ(host::PollKey(), "");
  machine::PushKey(0x1E61);  // a
  machine::PushKey(0x3B00);  // F1, an extended key
  machine::PushKey(0x011B);  // Esc
  EXPECT_EQ(host::PollKey(), "a");
  EXPECT_EQ(host::PollKey(), std::string("\0\x3B", 2));
  EXPECT_EQ(host::PollKey(), "\x1B");
  EXPECT_EQ(host::PollKey(), "");
  EXPECT_EQ(machine::NowMicros(), 5000u);  // one pump of 1 ms per call
}

// 18n ticks plus n/5 to the nearest tick, n/5 never being a half.
TEST_F(KeysAndTimeTest, WaitOrKeyWaitsItsTicks) {
  const struct {
    int16_t seconds;
    uint32_t ticks;
  } cases[] = {{1, 18}, {2, 36}, {3, 55}, {4, 73}, {5, 91}, {10, 182}, {60, 1092}};
  for (const auto& c : cases) {
    machine::PowerOn(machine::MachineConfig());
    host::WaitOrKey(c.seconds);
    EXPECT_EQ(machine::TimerTicks(), c.ticks) << c.seconds;
    const double tickMicros = 65536.0 * 1e6 / 1193182.0;
    EXPECT_NEAR(static_cast<double>(machine::NowMicros()), c.ticks * tickMicros, 1.0) << c.seconds;
  }
}

// A key pressed during the wait ends it at once and stays waiting for PollKey; a key that was
// already waiting ends no wait, so the next wait runs its full time.
TEST_F(KeysAndTimeTest, AKeyPressedDuringTheWaitEndsItAndStaysWaiting) {
  {
    const test_support::KeyAnswer person;
    host::WaitOrKey(5);
    host::WaitOrKey(0);
    host::WaitOrKey(-3);
  }
  EXPECT_EQ(machine::NowMicros(), 0u);
  host::WaitOrKey(5);
  EXPECT_EQ(machine::TimerTicks(), 91u);
  EXPECT_EQ(host::PollKey(), "\r");
  EXPECT_EQ(host::PollKey(), "\r");
  EXPECT_EQ(host::PollKey(), "\r");
  EXPECT_EQ(host::PollKey(), "");
  EXPECT_EQ(EndStatus([] {
              machine::PushKey(0x1C0D);
              host::WaitOrKey(0);
            }),
            124);
}

TEST_F(KeysAndTimeTest, WaitOrKeyOfZeroOrLessWaitsForAKeyOnly) {
  // Without a front end, a wait that only a key can end stops as a spent input script does.
  EXPECT_EQ(EndStatus([] { host::WaitOrKey(0); }), 124);
  EXPECT_EQ(EndStatus([] { host::WaitOrKey(-1); }), 124);
}

TEST_F(KeysAndTimeTest, TimeTextCountsFromFiftyHundredthsOnAsTheNextSecond) {
  const struct {
    machine::DateTime clock;
    const char* date;
    const char* time;
  } cases[] = {
      {{2021, 3, 7, 1, 2, 3, 0}, "03-07-2021", "01:02:03"},
      {{2021, 3, 7, 1, 2, 3, 49}, "03-07-2021", "01:02:03"},
      {{2021, 3, 7, 1, 2, 3, 50}, "03-07-2021", "01:02:04"},
      {{2020, 12, 31, 10, 9, 59, 50}, "12-31-2020", "10:10:00"},
      {{1999, 1, 2, 10, 59, 59, 99}, "01-02-1999", "11:00:00"},
      {{2024, 2, 29, 23, 59, 59, 50}, "02-29-2024", "00:00:00"},  // the day itself stays
  };
  for (const auto& c : cases) {
    machine::SetClock(c.clock);
    EXPECT_EQ(host::DateText(), c.date);
    EXPECT_EQ(host::TimeText(), c.time) << c.date;
  }
}

TEST_F(KeysAndTimeTest, TimeTextFollowsTheMachineClock) {
  machine::SetClock({2021, 3, 7, 12, 59, 30, 0});
  machine::AdvanceMicros(29'490'000);
  EXPECT_EQ(host::TimeText(), "12:59:59");
  machine::AdvanceMicros(10'000);
  EXPECT_EQ(host::TimeText(), "13:00:00");
}

}  // namespace
