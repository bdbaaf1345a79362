/*
 * EndProgram has to undo state outside itself, so a tone and an open file are set up first and
 * looked at again once its exit status is caught.
 */
#include "host/files.h"
#include "host/host_fixture.h"
#include "host/program.h"
#include "machine/ports.h"
#include "machine/timer.h"
#include "support/end_status.h"

namespace {

using test_support::EndStatus;

class ProgramEndTest : public host_test::HostTest {};

TEST_F(ProgramEndTest, EndProgramStopsTheSpeakerClosesFilesAndEndsWithStatusZero) {
  WriteFile("a.bmp", "a");
  host::OpenBinaryFile("a.bmp", true);
  // Channel 2 at 1,193,182 / 1193 Hz, gated to the speaker (port 61h bits 0 and 1).
  machine::OutPort(0x43, 0xB6);
  // The divisor goes in low byte first: 1193 is 04A9h, so A9h, then 04h.
  machine::OutPort(0x42, 1193 & 0xFF);
  machine::OutPort(0x42, 1193 >> 8);
  machine::OutPort(0x61, machine::InPort(0x61) | 0x03);
  // Without a tone here the silence expected below would prove nothing.
  ASSERT_GT(machine::SpeakerHertz(), 0.0);
  EXPECT_EQ(EndStatus([] { host::EndProgram(); }), 0);
  EXPECT_EQ(machine::SpeakerHertz(), 0.0);
  EXPECT_EQ(host::OpenBinaryFile("a.bmp", true), 1);
}

}  // namespace
