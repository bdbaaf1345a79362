// Pictures for the paint program: what the system's loaders would make of a file, found out
// before one of them is asked to draw it (a loader ends the whole program on a file it cannot
// take; a program must not), and the drawing itself.
#pragma once

#include <cstdint>
#include <string>

#include "import/import.h"

namespace programs {

using PictureKind = import::ImageType;

// What a file holds as a picture. reason is "" when the loader can draw it; otherwise it says
// why not, in a user's words.
struct PictureFacts {
  std::string reason;
  PictureKind kind = PictureKind::kBitmap;
  int32_t width = 0, height = 0;  // of what the loader draws
};

// The import module's check of the file (import::CheckImage), its verdict in words.
PictureFacts CheckPicture(const std::string& name);

// Draws a picture CheckPicture found drawable with its top-left pixel at (x, y).
void DrawPicture(const std::string& name, PictureKind kind, int16_t x, int16_t y);

}  // namespace programs
