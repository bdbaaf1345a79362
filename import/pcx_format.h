// The PCX core: the header, the 256-colour palette at the end of the file and the run-length
// encoded pixel data, taken from a 256-byte buffer that direct reads fill, handed on as runs of
// one index or as whole scan lines of three planes; the screen is the caller's. Not for use
// outside import/.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "import/source.h"

namespace import {

struct PcxHeader {
  enum class Kind { kImage, kUnknownType, kNotEightBits } kind = Kind::kImage;
  int32_t lastRow = 0;       // rows 0 to lastRow are drawn
  int16_t bytesPerLine = 0;  // of each plane
  uint8_t planes = 0;
};

// The 128-byte header: a first byte other than 0Ah is kUnknownType, a depth other than 8
// kNotEightBits.
PcxHeader ReadPcxHeader(const ImageFile& image);

// The file's last 768 bytes as red, green, blue triples; false for a file shorter than that,
// which has no palette.
bool ReadPcxPalette(const ImageFile& image, std::array<uint8_t, 768>& rgb);

// What the screen allows: columns from this one on are not drawn, and decoding stops once the
// row passes the screen height (or the image's last row).
struct PcxScreen {
  int32_t drawnColumns = 0;
  int32_t height = 0;
};

// Receives the decoded image: a run of count pixels of one index at (column, row) of one plane
// (count 1 for a single byte), or a scan line of three planes (red, green, blue, each
// bytes-per-line long) for its row.
struct PcxPixels {
  void* context = nullptr;
  void (*run)(void* context, int64_t column, int32_t row, int count, uint8_t index) = nullptr;
  void (*line)(void* context, int32_t row, const std::vector<uint8_t>& planes) = nullptr;
};

// Whether the data gives anything: one or three planes and a bytes-per-line above 0.
bool PcxDecodes(const PcxHeader& header);

// Decodes the data from file offset 128; a header PcxDecodes refuses gives nothing.
void DecodePcx(const ImageFile& image, const PcxHeader& header, const PcxScreen& screen,
               const PcxPixels& pixels);

}  // namespace import
