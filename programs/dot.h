// Find the Dot: a game of ten rounds, each a small dot hidden on a busy background, found by
// clicking it; the rounds are timed, and the best total time of a game is kept in "DOT.HI".
//
// Where the dot lies follows from the machine's clock, so the same start time plays the same
// game: with s the seconds of the day ("HH:MM:SS" of the time when the game starts) and r the
// round (1 to 10), v = ((s + 7919 × r) × 2654435761) mod 2^32; the dot's centre is
// (20 + v mod 600, 40 + (v div 65536) mod 400) and its radius 8 - (r - 1) div 2. A click at
// most radius + 1 pixels from the centre finds it. The background holds 40 × r shapes.
#pragma once

#include <cstdint>
#include <string_view>

namespace programs {

struct DotPlace {
  int16_t x, y, radius;
};

// The dot of round r of a game started at s seconds of the day.
DotPlace PlaceDot(int32_t seconds, int16_t round);

// dot.exe
void RunFindTheDot(std::string_view arguments);

}  // namespace programs
