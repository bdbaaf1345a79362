// The GIF core: the header and logical screen, the blocks up to the next image with the facts
// of its graphic control extension, and the image's LZW data decoded row by row into a line of
// indices that is handed on; the screen is the caller's. One block reader serves drawing and
// looking ahead. Not for use outside import/.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "import/import.h"
#include "import/source.h"

namespace import {

// Reads the header, the logical screen descriptor and the global colour table into the
// record; the stream is left at the first block.
void ReadGifScreen(ByteStream& in, GifDecoder& record);

// The graphic control extension that comes last before an image.
struct GifControl {
  bool transparent = false;
  uint8_t transparentIndex = 0;
  uint16_t delay = 0;    // hundredths of a second
  uint8_t disposal = 0;  // what becomes of the image after its delay: 0 to 7
};

// An image descriptor and its local colour table.
struct GifImage {
  uint16_t left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  size_t localEntries = 0;  // 0: no local table
  std::array<uint8_t, 768> localTable{};
};

// What the block reader met: an image (its descriptor and table read, the stream at its LZW
// data), the trailer, a block of an unknown type whose data is not followed by 0 (the byte
// found, the stream after it), or, for a quiet stream only, the end of the file.
enum class GifStop { kImage, kTrailer, kBadTerminator, kEnd };

struct GifBlocks {
  GifControl control;  // of the last graphic control extension read; all 0 when none
  GifImage image;
  int32_t loops = -1;  // the NETSCAPE2.0 loop count read (0: for ever); -1 when none
  uint8_t found = 0;  // the byte found in place of a terminator
};

// Blocks from the stream's position up to the next image or the trailer; extensions other
// than the graphic control extension are skipped whole, the loop count of a NETSCAPE2.0
// application extension noted on the way. A block of an unknown type is a size
// byte and that many bytes, then a terminator of 0, after which the next byte is taken as an
// extension label.
GifStop ReadGifBlocks(ByteStream& in, GifBlocks& blocks);

// Receives each decoded row: its row from the image's top and the image's width of indices.
// Rows from visibleRows on cannot be seen: once every row still to come lies there, the codes
// are still read to the image's end, as every fault on the way stays what it is, but no more
// strings are written and no row is handed on.
// Only the columns from firstColumn to endColumn (exclusive) of a row need to hold their
// indices; a string that lies wholly outside them within one row is not written.
struct GifRows {
  void* context = nullptr;
  void (*row)(void* context, int32_t row, const uint8_t* indices) = nullptr;
  int32_t visibleRows = 0;
  int32_t firstColumn = 0, endColumn = 0;
};

// The image's LZW data, from the minimum code size to the terminator after its sub-blocks.
// A bad code, a minimum code size of 12 or more, or an empty image ends the image quietly; a
// sub-block of size 0 while codes are still expected is the host's "Illegal function call"
// (on a quiet stream: the image ends there and the stream is ended).
void DecodeGifImage(ByteStream& in, const GifImage& image, const GifRows& rows);

}  // namespace import
