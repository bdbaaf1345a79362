// The video card: the video BIOS with its VESA extension, the ROM fonts, the 64 KB window over
// VRAM, and what the display shows, for the front ends. BIOS calls return the AX a real BIOS
// would give (004Fh for success of a VBE function, 014Fh for failure); the blocks they fill
// are laid out in machine/vbe_blocks.h.
#pragma once

#include <array>
#include <cstdint>

#include "machine/text_screen.h"

namespace machine {

uint16_t VbeControllerInfo(uint8_t* block256);           // 4F00h: fills "VESA", version, memory
uint16_t VbeModeInfo(uint16_t mode, uint8_t* block256);  // 4F01h: the mode information block
uint16_t VbeSetMode(uint16_t mode);                      // 4F02h: VBE mode or a standard mode
uint16_t VbeCurrentMode();                               // 4F03h: BX of the answer
void VbeSetWindow(uint8_t window, uint16_t position);    // 4F05h BH=0: window 0 (A) or 1 (B)
uint16_t VbeGetWindow(uint8_t window);                   // 4F05h BH=1
void VbeSetDisplayStart(uint16_t column, uint16_t row);  // 4F07h BL=0
void SetStandardMode(uint8_t mode);                      // INT 10h AH=00h: 01h, 03h, 12h, 13h
uint8_t StandardMode();                                  // INT 10h AH=0Fh: AL; FFh in a VBE mode

struct FontTable {
  const uint8_t* glyphs = nullptr;  // 256 glyphs of height bytes each, code page 437 order
  uint16_t height = 0;
};
FontTable RomFont(uint8_t request);  // INT 10h AX=1130h, BH = 02h (8×14), 03h (8×8), 06h (8×16)

// The 64 KB window at segment A000h over VRAM, at window A's position. Writing through the
// pointer is how the driver draws; asking for it for writing marks the display changed.
uint8_t* VideoWindow();
const uint8_t* VideoWindowForRead();
constexpr uint32_t kWindowBytes = 0x10000;

// What the current video mode puts on the display and how it lays out VRAM.
struct VideoGeometry {
  bool graphics = false;  // false: the text screen is shown
  bool planar = false;    // mode 12h: shown as black, the system never draws in it
  uint16_t width = 0;     // graphics geometry of the current mode
  uint16_t height = 0;
  uint16_t bytesPerLine = 0;
  uint8_t bitsPerPixel = 0;
  uint8_t redSize = 0, greenSize = 0, blueSize = 0;
};

// What the display shows: the mode's geometry and where its pixels are.
struct Display : VideoGeometry {
  uint32_t startOffset = 0;  // byte offset of the display start in VRAM, at most vramBytes
  const uint8_t* vram = nullptr;
  uint32_t vramBytes = 0;
  const std::array<uint8_t, 768>* dac = nullptr;  // 6-bit red, green, blue per entry
  const TextScreen* text = nullptr;
};
Display CurrentDisplay();

// True once after any change to VRAM, DAC, mode, display start or text screen.
bool TakeDisplayChanged();

}  // namespace machine
