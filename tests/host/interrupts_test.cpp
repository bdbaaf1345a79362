/*
 * Calls the video interrupt 10h and the mouse interrupt 33h with register records, as a DOS
 * program would, and compares the answers with the expected registers and the machine's own state.
 * The tests go through both sides: what one interrupt call sets is read back by another or by a
 * machine function, and mouse movement comes in through MouseReport.
 */
#include "host/interrupts.h"

#include <array>

#include "host/host_fixture.h"
#include "machine/mouse_driver.h"
#include "machine/power.h"
#include "machine/video_card.h"
#include "support/bytes.h"

namespace {

using host::CallInterrupt;
using host::Registers;

using InterruptsTest = host_test::HostTest;

// The answer starts zeroed, so a register that is not zero was written by the call.
Registers Call(uint8_t number, Registers in) {
  Registers out{};
  CallInterrupt(number, in, out);
  return out;
}

using test_support::Word;

TEST_F(InterruptsTest, VideoBiosAndVbeAnswerInTheirRegisters) {
  std::array<uint8_t, 256> block{};
  Registers out{};
  // Function 4F01h fills the caller's block with the mode's description: width at 12h, height at
  // 14h, bits per pixel at 19h. The data goes through the pointer, while ES only has to come back
  // unchanged.
  CallInterrupt(0x10, Registers{.ax = 0x4F01, .cx = 0x111, .es = 0xFFFF}, out, block.data());
  EXPECT_EQ(out.ax, 0x004F);
  EXPECT_EQ(out.es, 0xFFFF);
  EXPECT_EQ(Word(block, 0x12), 640);
  EXPECT_EQ(Word(block, 0x14), 480);
  EXPECT_EQ(block[0x19], 16);

  EXPECT_EQ(Call(0x10, {.ax = 0x4F02, .bx = 0x111}).ax, 0x004F);
  Registers registers{.ax = 0x4F03};
  CallInterrupt(0x10, registers, registers);  // one record as in and out
  EXPECT_EQ(registers.ax, 0x004F);
  EXPECT_EQ(registers.bx, 0x111);
  // BH chooses the direction: 0 moves the window to the position in DX, 1 reads it back.
  EXPECT_EQ(Call(0x10, {.ax = 0x4F05, .bx = 0x0000, .dx = 3}).ax, 0x004F);
  EXPECT_EQ(Call(0x10, {.ax = 0x4F05, .bx = 0x0100}).dx, 3);
  EXPECT_EQ(machine::VbeGetWindow(0), 3);

  Call(0x10, {.ax = 0x0001});
  // BX goes in as 1234h to show that only BH is replaced, by the page, while BL keeps 34h.
  const Registers mode = Call(0x10, {.ax = 0x0F00, .bx = 0x1234});
  EXPECT_EQ(mode.ax, 0x2801);  // 40 columns, mode 01h
  EXPECT_EQ(mode.bx, 0x0034);  // page 0
}

TEST_F(InterruptsTest, VbeCallsFailWithoutTheExtension) {
  machine::MachineConfig config;
  config.hasVbe = false;
  machine::PowerOn(config);
  // AL = 4Fh with AH = 01h reports a failed call.
  EXPECT_EQ(Call(0x10, {.ax = 0x4F03}).ax, 0x014F);
  EXPECT_EQ(Call(0x10, {.ax = 0x4F05, .bx = 0x0000, .dx = 3}).ax, 0x014F);
  EXPECT_EQ(machine::VbeGetWindow(0), 0);
}

// The driver takes a plain function without context, so the count is kept outside the test.
int routineCalls = 0;
void CountingRoutine(uint16_t, uint16_t, int16_t, int16_t) { ++routineCalls; }

TEST_F(InterruptsTest, MouseDriverFunctions) {
  Call(0x33, {.ax = 0x0007, .cx = 0, .dx = 639});
  Call(0x33, {.ax = 0x0008, .cx = 0, .dx = 479});
  Call(0x33, {.ax = 0x0004, .cx = 700, .dx = 45});
  machine::MouseReport(45, 345, 1);
  Registers state = Call(0x33, {.ax = 0x0003});
  EXPECT_EQ(state.bx, 1);
  EXPECT_EQ(state.cx, 45);
  EXPECT_EQ(state.dx, 345);
  machine::MouseReport(900, -5, 0);  // clamped to the limits set above
  state = Call(0x33, {.ax = 0x0003});
  EXPECT_EQ(state.cx, 639);
  EXPECT_EQ(state.dx, 0);

  Call(0x33, {.ax = 0x001A, .bx = 30, .cx = 40, .dx = 50});
  uint16_t horizontal = 0, vertical = 0, threshold = 0;
  machine::MouseGetSensitivity(horizontal, vertical, threshold);
  EXPECT_EQ(horizontal, 30);
  EXPECT_EQ(vertical, 40);
  EXPECT_EQ(threshold, 50);

  routineCalls = 0;
  machine::MouseSetEventRoutine(machine::kMouseMoved, CountingRoutine);
  machine::MouseReport(10, 10, 0);
  EXPECT_EQ(routineCalls, 1);
  // An empty event mask silences the routine, so the move to 20,20 leaves the count at 1.
  Call(0x33, {.ax = 0x000C, .cx = 0});
  machine::MouseReport(20, 20, 0);
  EXPECT_EQ(routineCalls, 1);
}

}  // namespace
