// What the loaders of the image import module share, and the decoders the front end hands an
// open file to. Not for use outside import/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace import {

// Opens an image file read-only on the lowest free file number: a missing file reads as an
// empty one and nothing is created.
int16_t OpenImageFile(std::string_view fileName);

// The loaders' fatal message: the text at the top left of the draw page in raw colour 15 on
// 0 and as one line on standard error, the file closed, a key awaited (and consumed), text mode,
// exit status 1.
[[noreturn]] void ShowFatalMessage(int16_t file, const std::string& text);

// BMP/ICO/CUR decoding (bmp.cpp): the picture of the open file drawn with its top-left pixel
// at (x, y). The caller closes the file, unless a fatal message has ended the program.
void DrawBitmap(int16_t file, int16_t x, int16_t y);
void DrawIcon(int16_t file, int16_t x, int16_t y);

}  // namespace import
