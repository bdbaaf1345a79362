// Pictures for the paint program: what the system's loaders would make of a file, found out
// before one of them is asked to draw it (a loader ends the whole program on a file it cannot
// take; a program must not), and the drawing itself.
#pragma once

#include <cstdint>
#include <string>

namespace programs {

enum class PictureKind { kBitmap, kIcon, kPcx, kGif };

// What a file holds as a picture. reason is "" when the loader can draw it; otherwise it says
// why not, in a user's words.
struct PictureFacts {
  std::string reason;
  PictureKind kind = PictureKind::kBitmap;
  int32_t width = 0, height = 0;  // of what the loader draws
};

// The loader is chosen by the name's extension, in any letter case, as the view command does:
// ".gif", ".pcx", else the bitmap, icon and cursor loader (a name without a dot is a ".bmp"
// file). The whole file is read and walked as its loader would walk it.
PictureFacts CheckPicture(const std::string& name);

// Draws a picture CheckPicture found drawable with its top-left pixel at (x, y).
void DrawPicture(const std::string& name, const PictureFacts& facts, int16_t x, int16_t y);

}  // namespace programs
