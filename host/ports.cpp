/*
 * Hands a port write on to the machine's ports unchanged.
 */
#include "host/ports.h"

#include "machine/ports.h"

namespace host {

void WritePort(uint16_t port, uint8_t value) { machine::OutPort(port, value); }

}  // namespace host
