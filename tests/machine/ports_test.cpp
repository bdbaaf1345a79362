// The port bus: DAC palette access, the retrace bit of 3DAh, timer channel 2 and the speaker.
#include "machine/ports.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "machine/clock.h"
#include "machine/power.h"
#include "machine/timer.h"
#include "machine/video_card.h"

namespace machine {
namespace {

std::array<uint8_t, 3> ReadDacEntry(uint8_t index) {
  OutPort(0x3C7, index);
  std::array<uint8_t, 3> rgb;
  for (uint8_t& c : rgb) c = InPort(0x3C9);
  return rgb;
}

// Entries of the VGA's power-on palette, in 6-bit values: the 16 EGA colours, the grey ramp,
// the first entry of several blocks of 24 hues, and the black tail.
TEST(Dac, PowerOnPalette) {
  struct Case {
    int index;
    std::array<uint8_t, 3> rgb;
  } cases[] = {
      {0, {0, 0, 0}},     {1, {0, 0, 42}},    {6, {42, 21, 0}},    {7, {42, 42, 42}},
      {8, {21, 21, 21}},  {12, {63, 21, 21}}, {15, {63, 63, 63}},  {16, {0, 0, 0}},
      {17, {5, 5, 5}},    {23, {24, 24, 24}}, {31, {63, 63, 63}},  {32, {0, 0, 63}},
      {36, {63, 0, 63}},  {40, {63, 0, 0}},   {43, {63, 47, 0}},   {44, {63, 63, 0}},
      {48, {0, 63, 0}},   {52, {0, 63, 63}},  {55, {0, 16, 63}},   {56, {31, 31, 63}},
      {80, {45, 45, 63}}, {104, {0, 0, 28}},  {128, {14, 14, 28}}, {152, {20, 20, 28}},
      {176, {0, 0, 16}},  {200, {8, 8, 16}},  {224, {11, 11, 16}}, {247, {11, 12, 16}},
      {248, {0, 0, 0}},   {255, {0, 0, 0}},
  };
  PowerOn(MachineConfig());
  const std::array<uint8_t, 768>& dac = *CurrentDisplay().dac;
  for (const Case& c : cases) {
    EXPECT_EQ(ReadDacEntry(static_cast<uint8_t>(c.index)), c.rgb) << "entry " << c.index;
    EXPECT_EQ(dac[c.index * 3 + 1], c.rgb[1]) << "entry " << c.index;
  }
}

TEST(Dac, WritesAreMaskedAndTheIndexMovesOnAfterBlue) {
  PowerOn(MachineConfig());
  OutPort(0x3C8, 254);
  for (uint8_t v : {0xFF, 0x40, 0x01, 10, 20, 30, 1, 2, 3}) OutPort(0x3C9, v);
  EXPECT_EQ(ReadDacEntry(254), (std::array<uint8_t, 3>{63, 0, 1}));
  EXPECT_EQ(ReadDacEntry(255), (std::array<uint8_t, 3>{10, 20, 30}));
  EXPECT_EQ(ReadDacEntry(0), (std::array<uint8_t, 3>{1, 2, 3}));  // wrapped after 255
  EXPECT_EQ(ReadDacEntry(1), (std::array<uint8_t, 3>{0, 0, 42}));

  // A new write index starts again at red; reads run across entries.
  OutPort(0x3C8, 9);
  OutPort(0x3C9, 7);
  OutPort(0x3C8, 9);
  OutPort(0x3C9, 8);
  OutPort(0x3C7, 8);
  std::array<uint8_t, 6> run;
  for (uint8_t& v : run) v = InPort(0x3C9);
  EXPECT_EQ(run, (std::array<uint8_t, 6>{21, 21, 21, 8, 21, 63}));
}

// One refresh is 1e6/60 = 16666.67 µs; the retrace is its first 600 µs.
TEST(InputStatus, RetraceBitFollowsMachineTime) {
  struct Case {
    uint64_t micros;
    uint8_t status;
  } cases[] = {{0, 0x09},       {599, 0x09},     {600, 0},      {8000, 0},
               {16666, 0},      {16667, 0x09},   {17266, 0x09}, {17267, 0},
               {1000000, 0x09}, {1000599, 0x09}, {1000600, 0}};
  for (const Case& c : cases) {
    PowerOn(MachineConfig());
    AdvanceMicros(c.micros);
    EXPECT_EQ(InPort(0x3DA) & 0x09, c.status) << c.micros << " µs";
  }
}

// Each read takes 10 µs of virtual time: reads at 0..590 see the retrace, 600 ends it, and the
// next one begins at the read at 16670 µs, the first multiple of 10 past 16666.67.
TEST(InputStatus, WaitingForTheNextRetraceEnds) {
  PowerOn(MachineConfig());
  while (InPort(0x3DA) & 0x08) {
  }
  EXPECT_EQ(NowMicros(), 610u);
  while (!(InPort(0x3DA) & 0x08)) {
  }
  EXPECT_EQ(NowMicros(), 16680u);
}

uint16_t ReadTimer2Count() {
  uint8_t low = InPort(0x42);
  return static_cast<uint16_t>(InPort(0x42) << 8 | low);
}

// The timer runs at 1,193,182 Hz: 1000 µs are 1193 ticks, 1500 µs are 1789.
TEST(Timer2, CountsDownFromItsReloadValue) {
  PowerOn(MachineConfig());
  EXPECT_EQ(ReadTimer2Count(), 0);  // the full 65536 count
  AdvanceMicros(1000);
  EXPECT_EQ(ReadTimer2Count(), 65536 - 1193);

  OutPort(0x43, 0xB6);
  OutPort(0x42, 0xA9);
  OutPort(0x42, 0x04);  // 04A9h = 1193, loaded at tick 1193
  AdvanceMicros(500);
  EXPECT_EQ(ReadTimer2Count(), 1193 - (1789 - 1193));

  OutPort(0x43, 0x80);  // latch
  AdvanceMicros(300);
  EXPECT_EQ(ReadTimer2Count(), 1193 - (1789 - 1193));
}

TEST(Speaker, SoundsTheTimerToneWhileBothGateBitsAreSet) {
  PowerOn(MachineConfig());
  EXPECT_EQ(SpeakerHertz(), 0);
  OutPort(0x43, 0xB6);
  OutPort(0x42, 0xA9);
  OutPort(0x42, 0x04);
  EXPECT_EQ(SpeakerHertz(), 0);
  OutPort(0x61, 0x01);
  EXPECT_EQ(SpeakerHertz(), 0);
  OutPort(0x61, 0x03);
  EXPECT_DOUBLE_EQ(SpeakerHertz(), 1193182.0 / 1193);
  EXPECT_EQ(InPort(0x61) & 0x03, 0x03);
  OutPort(0x61, 0x00);
  EXPECT_EQ(SpeakerHertz(), 0);
}

// Channel 0's interrupt comes at the end of each period, 65536 timer clocks from power-on, and
// every count written to 40h after 36h to 43h from the moment it is written. What the routine
// does to the speaker is logged at the interrupt's time.
std::vector<uint64_t> interruptTimes;

void ToggleSpeaker() {
  interruptTimes.push_back(NowMicros());
  OutPort(0x61, InPort(0x61) ^ 0x03);
}

// The first microsecond at which the 1193182 Hz clock has counted the ticks.
uint64_t MicrosOfTick(uint64_t tick) { return (tick * 1000000 + 1193181) / 1193182; }

TEST(Timer0, InterruptsAtTheEndOfEachPeriod) {
  PowerOn(MachineConfig());
  interruptTimes.clear();
  std::vector<SpeakerChange> changes;
  TakeSpeakerChanges(changes);
  OutPort(0x43, 0xB6);
  OutPort(0x42, 0xA9);
  OutPort(0x42, 0x04);
  SetTimerRoutine(ToggleSpeaker);
  AdvanceMicros(120000);
  EXPECT_EQ(interruptTimes, (std::vector<uint64_t>{MicrosOfTick(65536), MicrosOfTick(131072)}));

  const uint64_t loadTick = 120000ull * 1193182 / 1000000;
  OutPort(0x43, 0x36);
  OutPort(0x40, 0xA9);
  OutPort(0x40, 0x04);  // 1193: about a millisecond
  AdvanceMicros(3500);
  SetTimerRoutine(nullptr);
  AdvanceMicros(100000);
  const std::vector<uint64_t> expected = {
      MicrosOfTick(65536), MicrosOfTick(131072), MicrosOfTick(loadTick + 1193),
      MicrosOfTick(loadTick + 2 * 1193), MicrosOfTick(loadTick + 3 * 1193)};
  EXPECT_EQ(interruptTimes, expected);
  TakeSpeakerChanges(changes);
  ASSERT_EQ(changes.size(), expected.size());
  for (size_t i = 0; i < changes.size(); ++i) {
    EXPECT_EQ(changes[i].micros, expected[i]) << i;
    EXPECT_DOUBLE_EQ(changes[i].hertz, i % 2 == 0 ? 1193182.0 / 1193 : 0) << i;
  }
}

// A port the machine does not have swallows a write and reads as FFh; the printer port's data
// register keeps what was written.
TEST(Ports, NothingAnswersElsewhere) {
  PowerOn(MachineConfig());
  EXPECT_EQ(InPort(0x378), 0x00);
  OutPort(0x378, 0x12);
  EXPECT_EQ(InPort(0x378), 0x12);
  for (uint16_t port : {0x0000, 0x0080, 0x0379, 0x03F8, 0xFFFF}) {
    OutPort(port, 0x12);
    EXPECT_EQ(InPort(port), 0xFF) << port;
  }
}

}  // namespace
}  // namespace machine
