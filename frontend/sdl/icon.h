// The window's icon: the ZEPA logo as a table of pixels, drawn by tools/artwork/artwork.py.
#pragma once

#include <cstdint>

namespace frontend {

struct IconImage {
  int width;
  int height;
  const uint32_t* argb;  // rows top to bottom, each pixel 0xAARRGGBB
};

IconImage WindowIcon();

}  // namespace frontend
