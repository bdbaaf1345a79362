// The image import module: its loaders draw image files onto the draw page at a screen
// position. Each call opens its file read-only, draws and closes it; nothing is kept after a
// call and nothing is created: a missing file reads as an empty one.
//
// Each loader has its name rule: a name without the loader's extension may get it appended,
// and the caller's variable then keeps the new name. A file a loader cannot take ends the
// program with the loader's message at the top left of the screen, after a key, with exit
// status 1.
#pragma once

#include <cstdint>
#include <string>

namespace import {

// Windows bitmaps (BMP) and icons and cursors (ICO, CUR), drawn row by row straight from the
// file with the driver's row converters, the top-left pixel at (x, y).
//
// Name rule: a name without any "." gets ".bmp" appended (trailing blanks removed first).
// Then names holding ".bmp" are bitmaps, else names that held ".ico" or ".cur" as given are
// icons or cursors; any other name draws nothing. Extensions count in either letter case.
//
// Depths 1, 4, 8 and 24 are drawn (24 not in the 8-bit format); in the 8-bit format the file's
// colour table is written to the DAC. A bitmap with a bad signature or compression, or an icon
// file of another type, ends the program with "Unknown type.". Icons and cursors show their
// XOR bitmap. File positions are 32-bit: an image offset or pixel data offset that puts a
// position read at 0 or below ends the program with the host's fatal "Bad record number"; a
// position past the end of the file reads as zeros.
void LoadImage(std::string& fileName, const int16_t& x, const int16_t& y);

}  // namespace import
