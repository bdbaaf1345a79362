// Windows bitmaps (BMP) and icons and cursors (ICO, CUR), drawn row by row straight from the
// file onto the draw page with the driver's row converters. Nothing is kept after a call.
#pragma once

#include <cstdint>
#include <string>

namespace import {

// Draws the image file with its top-left pixel at (x, y). A name without a "." gets ".bmp"
// appended (trailing blanks removed first), and the caller's variable keeps the new name.
// Names holding ".bmp" are bitmaps, else names holding ".ico" or ".cur" icons or cursors; any
// other name draws nothing. Depths 1, 4, 8 and 24 are drawn (24 not in the 8-bit format); in
// the 8-bit format the file's colour table is written to the DAC. A bitmap with a bad
// signature or compression, or an icon file of another type, ends the program with
// "Unknown type." after a key, with exit status 1. The file is opened read-only and nothing is
// created: a missing file reads as an empty one. Icons and cursors show their XOR bitmap.
void LoadImage(std::string& fileName, const int16_t& x, const int16_t& y);

}  // namespace import
