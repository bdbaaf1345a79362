// Shared set-up for the driver tests: a freshly powered machine with one VBE mode of our own,
// the driver back at its initial state, and readers that look at video memory as the card
// holds it (page 0, row by row), independent of the driver's own addressing.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "graphics/display.h"
#include "machine/mode_list.h"
#include "machine/power.h"
#include "machine/video_card.h"
#include "support/pixels.h"

namespace graphics_test {

constexpr uint16_t kTestMode = 0x101;

struct Depth {
  uint16_t bits;
  uint16_t format;
  uint16_t bytes;
};

constexpr Depth kDepths[] = {
    {8, graphics::kFormat8, 1},   {15, graphics::kFormat15, 2}, {16, graphics::kFormat16, 2},
    {24, graphics::kFormat24, 3}, {32, graphics::kFormat32, 4},
};

inline uint16_t FormatFor(uint16_t bits) {
  for (const Depth& depth : kDepths)
    if (depth.bits == bits) return depth.format;
  return 0xFFFF;
}

inline machine::VbeMode ModeOf(uint16_t number, uint16_t width, uint16_t height, uint8_t bits) {
  machine::VbeMode mode{number, width, height, bits, 0, 0, 0, 4};
  if (bits == 15) mode = {number, width, height, bits, 5, 5, 5, 6};
  if (bits == 16) mode = {number, width, height, bits, 5, 6, 5, 6};
  if (bits >= 24) mode = {number, width, height, bits, 8, 8, 8, 6};
  return mode;
}

// Powers the machine on with the single mode 101h and sets it as mode selection would.
inline void StartMode(uint16_t bits, uint16_t granularityKB = 64, uint16_t width = 640,
                      uint16_t height = 480) {
  machine::MachineConfig config;
  config.modes = {ModeOf(kTestMode, width, height, static_cast<uint8_t>(bits))};
  config.granularityKB = granularityKB;
  machine::PowerOn(config);
  graphics::ResetDriver();
  graphics::SetPixelFormat(FormatFor(bits));
  graphics::SetMode(kTestMode);
}

// The stored pixel value at (x, y) of page 0.
using test_support::VramPixel;

// The bytes of the visible screen of page 0.
inline std::vector<uint8_t> VramScreen() {
  const machine::Display display = machine::CurrentDisplay();
  return {display.vram, display.vram + size_t{display.bytesPerLine} * display.height};
}

using Points = std::set<std::pair<int, int>>;

// Every pixel of page 0 whose stored value is not 0.
inline Points Painted() {
  const machine::Display display = machine::CurrentDisplay();
  Points points;
  for (int y = 0; y < display.height; ++y)
    for (int x = 0; x < display.width; ++x)
      if (VramPixel(x, y) != 0) points.insert({x, y});
  return points;
}

// Every pixel of the rectangle, corners inclusive, that lies on a 640 × 480 screen.
inline Points Rectangle(int x1, int y1, int x2, int y2) {
  Points points;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (x >= 0 && x < 640 && y >= 0 && y < 480) points.insert({x, y});
  return points;
}

}  // namespace graphics_test
