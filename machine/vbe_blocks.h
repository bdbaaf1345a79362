// The VESA BIOS extension's information blocks as the card fills them and the driver and mode
// selection read them: 256 bytes each, 16-bit fields little-endian. Field offsets, the memory
// models and the channel sizes each depth has, for both sides of INT 10h.
#pragma once

#include <cstdint>

namespace machine::vbe {

// The controller information block of 4F00h.
constexpr int kControllerSignature = 0x00;    // 4 bytes, "VESA"
constexpr int kControllerVersion = 0x04;      // 16-bit, 0200h for VBE 2.0
constexpr int kControllerTotalMemory = 0x12;  // 16-bit, 64 KB units

// The mode information block of 4F01h.
constexpr int kModeAttributes = 0x00;         // 16-bit
constexpr int kModeWindowAAttributes = 0x02;  // 8-bit
constexpr int kModeWindowBAttributes = 0x03;  // 8-bit
constexpr int kModeGranularity = 0x04;        // 16-bit, KB
constexpr int kModeWindowSize = 0x06;         // 16-bit, KB
constexpr int kModeWindowASegment = 0x08;     // 16-bit
constexpr int kModeWindowBSegment = 0x0A;     // 16-bit
constexpr int kModeBytesPerLine = 0x10;       // 16-bit
constexpr int kModeWidth = 0x12;              // 16-bit
constexpr int kModeHeight = 0x14;             // 16-bit
constexpr int kModeCharacterWidth = 0x16;     // 8-bit
constexpr int kModeCharacterHeight = 0x17;    // 8-bit
constexpr int kModePlanes = 0x18;             // 8-bit
constexpr int kModeBitsPerPixel = 0x19;       // 8-bit
constexpr int kModeBanks = 0x1A;              // 8-bit
constexpr int kModeMemoryModel = 0x1B;        // 8-bit, a MemoryModel
constexpr int kModeLastPage = 0x1D;           // 8-bit: the number of image pages minus one
constexpr int kModeReserved = 0x1E;           // 8-bit, 1 in VBE 2.0
constexpr int kModeRedSize = 0x1F;            // 8-bit: the direct-colour channels, size in
constexpr int kModeRedPosition = 0x20;        // bits and position of the lowest bit
constexpr int kModeGreenSize = 0x21;
constexpr int kModeGreenPosition = 0x22;
constexpr int kModeBlueSize = 0x23;
constexpr int kModeBluePosition = 0x24;
constexpr int kModeUnusedSize = 0x25;
constexpr int kModeUnusedPosition = 0x26;

enum MemoryModel : uint8_t {
  kPlanar = 3,  // 16 colours in four bit planes
  kPackedPixel = 4,
  kDirectColour = 6,
};

struct ChannelSizes {
  uint8_t red, green, blue;
};

// The channel sizes a depth has as a direct-colour mode (5:5:5, 5:6:5, 8:8:8); none in palette
// and planar modes.
constexpr ChannelSizes DefaultChannelSizes(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 15:
      return {5, 5, 5};
    case 16:
      return {5, 6, 5};
    case 24:
    case 32:
      return {8, 8, 8};
    default:
      return {0, 0, 0};
  }
}

}  // namespace machine::vbe
