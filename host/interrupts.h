// Software interrupts through a register record, for the BIOS, the VESA BIOS extension, the
// mouse driver and the DOS read from a handle.
#pragma once

#include <cstdint>

namespace host {

// The ten words of a call. A DS or ES of FFFFh (-1) is left as it is.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0, ds = 0, es = 0;
};

constexpr uint16_t kCarryFlag = 0x0001;

// Register-only services: INT 10h AH=00h, AH=0Fh, AX=4F02h, 4F03h, 4F05h, 4F07h (BL=0);
// INT 33h functions 0003h, 0004h, 0007h, 0008h, 000Ch (removes the event routine: a routine
// cannot travel in registers here) and 001Ah. Out starts as a copy of in; an unknown function
// leaves it so.
void CallInterrupt(uint8_t number, const Registers& in, Registers& out);

// The same with the far pointer of the call: ES:DI for INT 10h AX=4F00h (256-byte controller
// information) and 4F01h (256-byte mode information), DS:DX for INT 21h AH=3Fh (read CX bytes
// from handle BX at its position; AX = bytes read, carry set and AX = 6 for an unknown handle,
// 5 for a failed read).
void CallInterrupt(uint8_t number, const Registers& in, Registers& out, void* buffer);

}  // namespace host
