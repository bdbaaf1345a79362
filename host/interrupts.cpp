/*
 * Turns interrupt calls made through a register record into calls of the machine's video card,
 * text screen and mouse driver, and of the host's file reads. Both forms of CallInterrupt copy the
 * request, start out as that copy and then let a service change single registers, so a register no
 * service sets comes back as it went in. The form with a buffer handles the calls that need memory
 * and passes the rest to the register-only form.
 */
#include "host/interrupts.h"

#include "host/files.h"
#include "machine/mouse_driver.h"
#include "machine/text_screen.h"
#include "machine/video_card.h"

namespace host {
namespace {

// AL = 4Fh says that the function is supported; AH is 0 for success and 1 for failure.
constexpr uint16_t kVbeSuccess = 0x004F;
constexpr uint16_t kVbeFailure = 0x014F;

uint8_t High(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
uint8_t Low(uint16_t word) { return static_cast<uint8_t>(word & 0xFF); }

// A card without the extension fails every 4Fxxh call, as the machine's own VBE calls do.
bool HasVbe() {
  uint8_t block[256];
  return machine::VbeControllerInfo(block) == kVbeSuccess;
}

void VideoService(const Registers& in, Registers& out) {
  if (High(in.ax) == 0x4F && !HasVbe()) {
    out.ax = kVbeFailure;
    return;
  }
  // Calls known by the whole of AX are tried first; the second switch looks at AH alone, because
  // AL is then an argument or unused.
  switch (in.ax) {
    case 0x4F02:
      out.ax = machine::VbeSetMode(in.bx);
      return;
    case 0x4F03:
      out.ax = kVbeSuccess;
      out.bx = machine::VbeCurrentMode();
      return;
    case 0x4F05:
      out.ax = kVbeSuccess;
      // BH chooses between setting and reading the bank, BL is the window; only a read changes DX.
      if (High(in.bx) == 0) {
        machine::VbeSetWindow(Low(in.bx), in.dx);
      } else if (High(in.bx) == 1) {
        out.dx = machine::VbeGetWindow(Low(in.bx));
      } else {
        out.ax = kVbeFailure;
      }
      return;
    case 0x4F07:
      // BL = 80h is the same request made during the vertical retrace.
      if ((Low(in.bx) & 0x7F) == 0) {
        machine::VbeSetDisplayStart(in.cx, in.dx);
        out.ax = kVbeSuccess;
      } else {
        out.ax = kVbeFailure;
      }
      return;
  }
  switch (High(in.ax)) {
    case 0x00:
      // Bit 7 of AL asks the BIOS to keep the screen memory and is no part of the mode number: 93h
      // selects mode 13h.
      machine::SetStandardMode(Low(in.ax) & 0x7F);
      return;
    case 0x0F:
      // AH is the column count and AL the mode: 80 columns in mode 3 give 5003h.
      out.ax = static_cast<uint16_t>(machine::Text().columns << 8 | machine::StandardMode());
      out.bx &= 0x00FF;  // display page 0
      return;
  }
}

void MouseService(const Registers& in, Registers& out) {
  switch (in.ax) {
    case 0x0003: {
      int16_t x = 0, y = 0;
      // The buttons go straight into BX; the signed coordinates need variables of their own before
      // they become register words.
      machine::MouseGetState(x, y, out.bx);
      out.cx = static_cast<uint16_t>(x);
      out.dx = static_cast<uint16_t>(y);
      return;
    }
    case 0x0004:
      machine::MouseSetPosition(static_cast<int16_t>(in.cx), static_cast<int16_t>(in.dx));
      return;
    case 0x0007:
      machine::MouseSetHorizontalLimits(static_cast<int16_t>(in.cx), static_cast<int16_t>(in.dx));
      return;
    case 0x0008:
      machine::MouseSetVerticalLimits(static_cast<int16_t>(in.cx), static_cast<int16_t>(in.dx));
      return;
    case 0x000C:
      // The event mask in CX is not looked at: whatever it holds, the routine is removed.
      machine::MouseSetEventRoutine(0, nullptr);
      return;
    case 0x001A:
      machine::MouseSetSensitivity(in.bx, in.cx, in.dx);
      return;
  }
}

}  // namespace

// The same record may be passed as in and out, so the request is copied first.
void CallInterrupt(uint8_t number, const Registers& in, Registers& out) {
  const Registers request = in;
  out = request;
  if (number == 0x10) VideoService(request, out);
  if (number == 0x33) MouseService(request, out);
}

void CallInterrupt(uint8_t number, const Registers& in, Registers& out, void* buffer) {
  const Registers request = in;
  out = request;
  // The buffer must have room for 256 bytes here and in the next case, and for CX bytes in a read.
  if (number == 0x10 && request.ax == 0x4F00) {
    out.ax = machine::VbeControllerInfo(static_cast<uint8_t*>(buffer));
  } else if (number == 0x10 && request.ax == 0x4F01) {
    out.ax = machine::VbeModeInfo(request.cx, static_cast<uint8_t*>(buffer));
  } else if (number == 0x21 && High(request.ax) == 0x3F) {
    // A negative result is the DOS error code, reported with the carry flag.
    const int32_t read = ReadFromHandle(request.bx, buffer, request.cx);
    // -6 becomes AX = 6 with carry set, 512 becomes AX = 512 with carry clear. The 32-bit result
    // keeps a count above 32767 apart from an error.
    out.ax = static_cast<uint16_t>(read < 0 ? -read : read);
    out.flags = read < 0 ? (request.flags | kCarryFlag) : (request.flags & ~kCarryFlag);
  } else {
    CallInterrupt(number, request, out);
  }
}

}  // namespace host
