// The I/O port bus: VGA DAC (3C7h read index, 3C8h write index, 3C9h data, three 6-bit values
// per entry), input status 3DAh (bit 3 vertical retrace, following machine time), timer
// channel 2 at 42h (count written and read as low byte, then high byte; 43h commands: B6h
// before a new count, 80h latches the count), timer channel 0 at 40h (machine/timer.h), the
// speaker gate at 61h (bits 0 and 1) and the printer port's data register at 378h, which reads
// back what was written. A port nothing answers swallows a write and reads as FFh; nothing
// reaches a port of the host computer.
#pragma once

#include <cstdint>

namespace machine {

// The port numbers, for the machine and for the system that writes and reads them.
namespace port {
constexpr uint16_t kTimer0 = 0x40;
constexpr uint16_t kTimer2 = 0x42;
constexpr uint16_t kTimerCommand = 0x43;
constexpr uint16_t kSpeakerGate = 0x61;
constexpr uint16_t kPrinterData = 0x378;
constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kInputStatus = 0x3DA;
}  // namespace port

void OutPort(uint16_t port, uint8_t value);
uint8_t InPort(uint16_t port);

}  // namespace machine
