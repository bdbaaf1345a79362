// The BMP/ICO/CUR core: the headers, the colour table and the stored rows of one picture, read
// from the file and handed on as raw rows; the screen is the caller's. Not for use outside
// import/.
#pragma once

#include <array>
#include <cstdint>

#include "import/source.h"

namespace import {

// The info header fields the loader uses.
struct BmpInfo {
  int32_t width = 0;   // the stride comes from the whole width, the columns from its low 16 bits
  int32_t height = 0;  // the low 16 bits, signed
  uint16_t bitsPerPixel = 0;
  uint32_t compression = 0;
};

// The picture chosen in the file. Offsets are 32-bit, as file positions are: a sum past
// FFFFFFFFh wraps.
struct BmpPicture {
  uint32_t infoStart = 0;  // file offset of the chosen info header
  BmpInfo info;
  int32_t rows = 0;        // rows of the picture, top to bottom
  uint32_t dataStart = 0;  // file offset of stored row 0, the bottom row
};

enum class BmpHeader { kPicture, kUnknownType, kNoPicture };

// A bitmap: the file header and the info header after it; kUnknownType for a bad signature or
// a compression other than 0.
BmpHeader ReadBitmapHeader(const ImageFile& image, BmpPicture& picture);

// An icon or cursor: the first 8-bit image of the directory, else the first 4-bit, else the
// first 1-bit one (kNoPicture when there is none; kUnknownType for a type other than 1 and 2).
// The picture is the image's XOR bitmap: half the info header's height in rows, from the
// byte after the colour table.
BmpHeader ReadIconHeader(const ImageFile& image, BmpPicture& picture);

// The colour table of an 8-bit (256 entries) or 4-bit (16 entries) picture as red, green, blue
// triples; the count of entries, 0 for other depths, which use none.
size_t ReadBmpPalette(const ImageFile& image, const BmpPicture& picture,
                      std::array<uint8_t, 768>& rgb);

// Columns of the picture that can reach the screen, and the bytes of a stored row that hold
// them: only these are read.
struct BmpColumns {
  int32_t first = 0;  // aligned down to a whole byte (a whole 16-pixel group at 1 bit)
  int32_t end = 0;    // exclusive
  uint32_t firstByte = 0;
  uint32_t bytes = 0;
};

// The part of the picture that may land on the screen: columns and rows from the picture's
// top left, from first (inclusive) to end (exclusive).
struct BmpWindow {
  int32_t firstColumn = 0, endColumn = 0;
  int32_t firstRow = 0, endRow = 0;
};

// Receives screen row r of the picture: the bytes of its visible columns.
struct BmpRows {
  void* context = nullptr;
  void (*row)(void* context, int32_t r, const uint8_t* raw, const BmpColumns& columns) = nullptr;
};

// The rows of the window top to bottom. Rows that lie wholly inside the file are read a block
// at a time, the others one by one; a row read on its own that is cut short by the end of the
// file keeps the bytes of the row handed on before it (zeros before the first). Checked, the
// rows end at the first row whose position is refused.
void ReadBmpRows(const ImageFile& image, const BmpPicture& picture, const BmpWindow& window,
                 const BmpRows& rows);

}  // namespace import
