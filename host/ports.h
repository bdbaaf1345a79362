// The PC's I/O ports.
#pragma once

#include <cstdint>

#include "machine/ports.h"

namespace host {

// The port numbers, as the machine names them.
namespace port = machine::port;

// One byte to a 16-bit I/O port.
void WritePort(uint16_t port, uint8_t value);

}  // namespace host
