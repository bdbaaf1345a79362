// The mouse driver and the BIOS keyboard buffer.
#include <gtest/gtest.h>

#include <vector>

#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/power.h"

namespace machine {
namespace {

// Drives the mouse driver and the keyboard buffer through their public calls, with PowerOn opening
// each test so that it starts from a known machine. Mouse positions go in through MouseSetPosition
// or MouseReport and come back through MouseGetState, held within the current limits. For events,
// the driver is handed RecordMouseCall, which appends its arguments to mouseCalls; that list
// outlives a test, so it is cleared before each stretch that is compared.
struct MouseCall {
  uint16_t events, buttons;
  int16_t x, y;
  bool operator==(const MouseCall&) const = default;
};
std::vector<MouseCall> mouseCalls;

void RecordMouseCall(uint16_t events, uint16_t buttons, int16_t x, int16_t y) {
  mouseCalls.push_back({events, buttons, x, y});
}

TEST(MouseDriver, PowerOnStateAndClampedPositions) {
  PowerOn(MachineConfig());
  // Starting values unlike the expected zeros make an argument that is left unwritten fail the
  // test.
  int16_t x = -1, y = -1;
  uint16_t buttons = 99;
  MouseGetState(x, y, buttons);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(buttons, 0);
  MouseLimits limits = MouseGetLimits();
  EXPECT_EQ(limits.minX, 0);
  EXPECT_EQ(limits.maxX, 639);
  EXPECT_EQ(limits.minY, 0);
  EXPECT_EQ(limits.maxY, 479);

  MouseSetPosition(700, -3);
  MouseGetState(x, y, buttons);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 0);

  MouseReport(-5, 900, 3);
  MouseGetState(x, y, buttons);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 479);
  EXPECT_EQ(buttons, 3);
}

TEST(MouseDriver, LimitsInEitherOrderClampThePosition) {
  PowerOn(MachineConfig());
  // Limits set later still bind the position: with no report in between, 600 becomes 100 and 2
  // becomes 5.
  MouseSetPosition(600, 2);
  MouseSetHorizontalLimits(100, 10);
  MouseSetVerticalLimits(5, 50);
  MouseLimits limits = MouseGetLimits();
  EXPECT_EQ(limits.minX, 10);
  EXPECT_EQ(limits.maxX, 100);
  EXPECT_EQ(limits.minY, 5);
  EXPECT_EQ(limits.maxY, 50);
  int16_t x, y;
  uint16_t buttons;
  MouseGetState(x, y, buttons);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 5);

  // The limits a mode set gives reach the screen width and height themselves.
  MouseSetHorizontalLimits(0, 640);
  MouseSetVerticalLimits(0, 480);
  MouseReport(2000, 2000, 0);
  MouseGetState(x, y, buttons);
  EXPECT_EQ(x, 640);
  EXPECT_EQ(y, 480);
}

TEST(MouseDriver, EventRoutineSeesOnlyMaskedEvents) {
  PowerOn(MachineConfig());
  mouseCalls.clear();
  MouseSetEventRoutine(kLeftPressed | kLeftReleased, RecordMouseCall);
  struct Step {
    int16_t x, y;
    uint16_t buttons;
  } steps[] = {{10, 10, 0}, {10, 10, 1}, {10, 10, 3}, {12, 10, 2}, {12, 10, 6}, {12, 10, 0}};
  for (const Step& s : steps) MouseReport(s.x, s.y, s.buttons);
  // The mask decides whether the routine is called, not what it is told: the step to (12, 10) with
  // buttons 2 passes kMouseMoved along with the release. Steps that only move or change other
  // buttons make no call.
  std::vector<MouseCall> expected = {
      {kLeftPressed, 1, 10, 10},
      {kMouseMoved | kLeftReleased, 2, 12, 10},
  };
  EXPECT_EQ(mouseCalls, expected);

  mouseCalls.clear();
  MouseSetEventRoutine(0x7F, RecordMouseCall);
  MouseReport(-4, 10, 0);  // clamped to x = 0: a move
  MouseReport(0, 10, 4);
  MouseReport(0, 10, 0);
  MouseReport(0, 10, 0);  // nothing happened
  expected = {{kMouseMoved, 0, 0, 10}, {kMiddlePressed, 4, 0, 10}, {kMiddleReleased, 0, 0, 10}};
  EXPECT_EQ(mouseCalls, expected);

  // The unary plus turns each lambda into a plain function pointer; without it the two would
  // differ in type and the braced list could not be deduced.
  for (auto remove : {+[] { MouseSetEventRoutine(0, RecordMouseCall); },
                      +[] { MouseSetEventRoutine(0x7F, nullptr); }}) {
    MouseSetEventRoutine(0x7F, RecordMouseCall);
    remove();
    mouseCalls.clear();
    MouseReport(30, 40, 1);
    EXPECT_TRUE(mouseCalls.empty());
  }
}

TEST(KeyBuffer, HoldsSixteenKeysInOrder) {
  PowerOn(MachineConfig());
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 0);
  // The low byte numbers the keys, so the reads below prove their order and that the refused push
  // overwrote none.
  for (uint16_t i = 1; i <= kKeyBufferEntries; ++i) EXPECT_TRUE(PushKey(0x1E00 | i));
  EXPECT_FALSE(PushKey(0x011B));
  EXPECT_EQ(ReadKey(), 0x1E01);
  EXPECT_TRUE(PushKey(0x4800));  // one place free again, past the end of the ring
  EXPECT_FALSE(PushKey(0x4800));
  for (uint16_t i = 2; i <= kKeyBufferEntries; ++i) EXPECT_EQ(ReadKey(), 0x1E00 | i);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 0x4800);
  EXPECT_FALSE(KeyWaiting());
}

}  // namespace
}  // namespace machine
