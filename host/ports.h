// The PC's I/O ports.
#pragma once

#include <cstdint>

namespace host {

// One byte to a 16-bit I/O port.
void WritePort(uint16_t port, uint8_t value);

}  // namespace host
