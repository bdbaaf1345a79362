// The mouse driver (INT 33h): position within limits, buttons, and the event routine.
#pragma once

#include <cstdint>

namespace machine {

// The event routine interface: AX event mask, BX buttons, CX x, DX y.
using MouseEventRoutine = void (*)(uint16_t events, uint16_t buttons, int16_t x, int16_t y);

enum MouseEvent : uint16_t {
  kMouseMoved = 0x01,
  kLeftPressed = 0x02,
  kLeftReleased = 0x04,
  kRightPressed = 0x08,
  kRightReleased = 0x10,
  kMiddlePressed = 0x20,
  kMiddleReleased = 0x40,
};

void MouseGetState(int16_t& x, int16_t& y, uint16_t& buttons);        // function 0003h
void MouseSetPosition(int16_t x, int16_t y);                          // function 0004h
void MouseSetHorizontalLimits(int16_t minimum, int16_t maximum);      // function 0007h
void MouseSetVerticalLimits(int16_t minimum, int16_t maximum);        // function 0008h
void MouseSetEventRoutine(uint16_t mask, MouseEventRoutine routine);  // function 000Ch
void MouseSwapEventRoutine(uint16_t& mask, MouseEventRoutine& routine);  // function 0014h
void MouseSetSensitivity(uint16_t horizontal, uint16_t vertical, uint16_t threshold);     // 001Ah
void MouseGetSensitivity(uint16_t& horizontal, uint16_t& vertical, uint16_t& threshold);  // 001Bh

struct MouseLimits {
  int16_t minX, maxX, minY, maxY;
};
MouseLimits MouseGetLimits();

// Front end input: the pointer is at (x, y) (clamped to the limits) with these buttons
// (bit 0 left, bit 1 right, bit 2 middle). Calls the event routine when an event in its mask
// happened.
void MouseReport(int16_t x, int16_t y, uint16_t buttons);

// The wheel, as the wheel mice's drivers added it to function 0003h: front end input of notches
// turned (away from the user positive), and the notches turned since the last take, taken.
void MouseTurnWheel(int16_t notches);
int16_t MouseTakeWheel();

}  // namespace machine
