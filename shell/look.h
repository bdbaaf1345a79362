// The look the shell's screens share: the line pattern, the colours and gradients its bars and
// taskbar are drawn with, the clock text and the key that leaves a screen. For the shell's own
// modules.
#pragma once

#include <cstdint>
#include <string>

namespace shell {

constexpr uint16_t kSolidLine = 0xFFFF;  // every pixel of a line drawn
constexpr char kEscape[] = "\x1b";       // the key text of Esc

uint32_t Black();
// Row i of a bevelled bar or of the taskbar: grey 255 - 5i, and the blue of a bar's fill and of
// the tray.
uint32_t BevelGrey(int16_t i);
uint32_t BevelBlue(int16_t i);

// Hours, colon and minutes of the time of day.
std::string ClockNow();

}  // namespace shell
