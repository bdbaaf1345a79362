// The video card's list of VBE modes: the default one and lists given as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace machine {

// One entry of the card's VBE mode list.
struct VbeMode {
  uint16_t number = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t bitsPerPixel = 0;
  uint8_t redSize = 0;  // mask sizes; 0 in palette modes
  uint8_t greenSize = 0;
  uint8_t blueSize = 0;
  uint8_t memoryModel = 0;  // a vbe::MemoryModel
};

// The card's default list: 640 × 480 in 8, 15, 16, 24 and 32 bits and other common
// resolutions; no 320 × 200 × 8 mode.
std::vector<VbeMode> DefaultModes();

// Parses a mode list such as "111:640x480x16:565,101:640x480x8" (hex mode number, geometry,
// optional red/green/blue mask sizes). On failure returns false and sets error.
bool ParseModeList(std::string_view text, std::vector<VbeMode>& modes, std::string& error);

}  // namespace machine
