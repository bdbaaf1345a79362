// INT 10h AX=1130h: where the video BIOS keeps its character tables.
#include "machine/rom_fonts.h"
#include "machine/video_card.h"

namespace machine {

FontTable RomFont(uint8_t request) {
  switch (request) {
    case 0x02:
      return {kRomFont8x14, 14};
    case 0x03:
      return {kRomFont8x8, 8};
    case 0x06:
      return {kRomFont8x16, 16};
    default:
      return {};
  }
}

}  // namespace machine
