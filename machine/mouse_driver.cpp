// The mouse driver (INT 33h): position within limits, buttons, and the event routine.
#include <algorithm>
#include <utility>

#include "machine/machine_state.h"

namespace machine {

namespace {

// The driver's state lives in the machine record, so PowerOn resets it along with the other
// devices.
MouseDriver& Driver() { return theMachine.mouse; }

// std::clamp requires minimum <= maximum, which both limit setters ensure. Everything that changes
// the position or the limits ends up here.
void ClampPosition() {
  MouseDriver& mouse = Driver();
  mouse.x = std::clamp(mouse.x, mouse.limits.minX, mouse.limits.maxX);
  mouse.y = std::clamp(mouse.y, mouse.limits.minY, mouse.limits.maxY);
}

// The press and release events of one button (bit 0 left, 1 right, 2 middle).
uint16_t ButtonEvents(uint16_t before, uint16_t after, uint16_t bit, uint16_t pressed,
                      uint16_t released) {
  // An unchanged button yields no event, so holding one down across reports signals its press
  // once.
  if ((before & bit) == (after & bit)) return 0;
  return (after & bit) != 0 ? pressed : released;
}

}  // namespace

void MouseGetState(int16_t& x, int16_t& y, uint16_t& buttons) {
  x = Driver().x;
  y = Driver().y;
  buttons = Driver().buttons;
}

// A move made by the program raises no event; only MouseReport calls the routine.
void MouseSetPosition(int16_t x, int16_t y) {
  Driver().x = x;
  Driver().y = y;
  ClampPosition();
}

// The bounds may come in either order: (639, 0) means the same as (0, 639). A pointer now outside
// them is pulled in at once.
void MouseSetHorizontalLimits(int16_t minimum, int16_t maximum) {
  Driver().limits.minX = std::min(minimum, maximum);
  Driver().limits.maxX = std::max(minimum, maximum);
  ClampPosition();
}

void MouseSetVerticalLimits(int16_t minimum, int16_t maximum) {
  Driver().limits.minY = std::min(minimum, maximum);
  Driver().limits.maxY = std::max(minimum, maximum);
  ClampPosition();
}

// Mask and routine are set together or cleared together, so a non-zero mask guarantees a routine
// to call.
void MouseSetEventRoutine(uint16_t mask, MouseEventRoutine routine) {
  bool none = mask == 0 || routine == nullptr;
  Driver().eventMask = none ? 0 : mask;
  Driver().routine = none ? nullptr : routine;
}

void MouseSwapEventRoutine(uint16_t& mask, MouseEventRoutine& routine) {
  // The old pair is saved first because the parameters are both input and output. Passing the
  // returned pair back restores it.
  const uint16_t oldMask = Driver().eventMask;
  const MouseEventRoutine oldRoutine = Driver().routine;
  MouseSetEventRoutine(mask, routine);
  mask = oldMask;
  routine = oldRoutine;
}

// These values are only stored to be read back; MouseReport takes absolute positions and does not
// scale them.
void MouseSetSensitivity(uint16_t horizontal, uint16_t vertical, uint16_t threshold) {
  Driver().horizontalSpeed = horizontal;
  Driver().verticalSpeed = vertical;
  Driver().doubleSpeedThreshold = threshold;
}

void MouseGetSensitivity(uint16_t& horizontal, uint16_t& vertical, uint16_t& threshold) {
  horizontal = Driver().horizontalSpeed;
  vertical = Driver().verticalSpeed;
  threshold = Driver().doubleSpeedThreshold;
}

MouseLimits MouseGetLimits() { return Driver().limits; }

void MouseReport(int16_t x, int16_t y, uint16_t buttons) {
  MouseDriver& mouse = Driver();
  int16_t oldX = mouse.x, oldY = mouse.y;
  uint16_t oldButtons = mouse.buttons;
  mouse.x = x;
  mouse.y = y;
  mouse.buttons = buttons;
  // Clamping before the comparison means pushing against an edge is no movement: at x = 639 with
  // the default limits, a report of 700 stays 639.
  ClampPosition();
  uint16_t events = (mouse.x != oldX || mouse.y != oldY) ? kMouseMoved : 0;
  events |= ButtonEvents(oldButtons, buttons, 1, kLeftPressed, kLeftReleased);
  events |= ButtonEvents(oldButtons, buttons, 2, kRightPressed, kRightReleased);
  events |= ButtonEvents(oldButtons, buttons, 4, kMiddlePressed, kMiddleReleased);
  // The routine gets all events, not just the masked ones: with mask 0x02, a left press while
  // moving passes 0x03. The state is already stored, so MouseGetState called from the routine
  // agrees with its arguments.
  if ((events & mouse.eventMask) != 0) mouse.routine(events, mouse.buttons, mouse.x, mouse.y);
}

// The count saturates rather than wrapping, as a driver's counter register would not.
void MouseTurnWheel(int16_t notches) {
  // The sum is computed as int, so 32767 + 1 reaches the clamp as 32768 and is stored as 32767.
  Driver().wheel = static_cast<int16_t>(std::clamp(Driver().wheel + notches, -32768, 32767));
}

int16_t MouseTakeWheel() { return std::exchange(Driver().wheel, int16_t{0}); }

}  // namespace machine
