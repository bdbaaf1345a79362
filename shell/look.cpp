/*
 * Makes each colour anew on every call instead of keeping it, and cuts the clock text to its first
 * five characters.
 */
#include "shell/look.h"

#include "graphics/display.h"
#include "host/clock.h"

namespace shell {

namespace {

constexpr size_t kClockLength = 5;  // hours, colon, minutes

}  // namespace

uint32_t Black() { return graphics::MakeColour(0, 0, 0); }

uint32_t BevelGrey(int16_t i) {
  // Rows 1 to 20 run from 250 down to 155; a row above 51 would turn negative and wrap in the
  // cast.
  const auto level = static_cast<uint16_t>(255 - 5 * i);
  return graphics::MakeColour(level, level, level);
}

uint32_t BevelBlue(int16_t i) {
  return graphics::MakeColour(0, static_cast<uint16_t>(155 - 5 * i),
                              static_cast<uint16_t>(255 - 5 * i));
}

std::string ClockNow() { return host::TimeText().substr(0, kClockLength); }

}  // namespace shell
