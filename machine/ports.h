// The I/O port bus: VGA DAC (3C7h read index, 3C8h write index, 3C9h data, three 6-bit values
// per entry), input status 3DAh (bit 3 vertical retrace, following machine time), timer
// channel 2 at 42h (count written and read as low byte, then high byte; 43h commands: B6h
// before a new count, 80h latches the count) and the speaker gate at 61h (bits 0 and 1).
// Ports nothing answers read as FFh.
#pragma once

#include <cstdint>

namespace machine {

void OutPort(uint16_t port, uint8_t value);
uint8_t InPort(uint16_t port);

}  // namespace machine
