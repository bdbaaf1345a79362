// The PCX core: header, palette and the run-length encoded data, read with direct reads.
#include "import/pcx_format.h"

#include <algorithm>
#include <cstdlib>

#include "host/files.h"

namespace import {
namespace {

constexpr int32_t kHeaderBytes = 128;
constexpr int32_t kPaletteBytes = 768;
constexpr uint8_t kManufacturer = 0x0A;
constexpr uint8_t kRunMark = 0xC0;  // bytes from here on count a run
constexpr uint16_t kBufferBytes = 256;

// What one decoding works with.
struct PcxDecoding {
  const ImageFile& image;
  const PcxHeader& header;
  const PcxScreen& screen;
  const PcxPixels& pixels;
  std::array<uint8_t, kBufferBytes> buffer{};
  size_t taken = 0;
  int64_t column = 0;
  int32_t row = 0;
};

// One direct read of a whole buffer at the file's position; past the end of the file the
// buffer keeps its zeros.
void FillBuffer(PcxDecoding& pcx) {
  pcx.buffer.fill(0);
  ReadDirect(pcx.image, pcx.buffer.data(), kBufferBytes);
  pcx.taken = 0;
}

uint8_t TakeByte(PcxDecoding& pcx) {
  if (pcx.taken == kBufferBytes) FillBuffer(pcx);
  return pcx.buffer[pcx.taken++];
}

bool PastLastRow(const PcxDecoding& pcx) {
  return pcx.row > pcx.screen.height || pcx.row > pcx.header.lastRow;
}

// One plane of indices: a row ends after bytes-per-line pixels.
void DecodeIndexed(PcxDecoding& pcx) {
  const int32_t tokens = pcx.image.length - kPaletteBytes - kHeaderBytes - 1;  // before 0Ch
  const int32_t drawnColumns = pcx.screen.drawnColumns;
  for (int32_t token = 0; token < tokens; ++token) {
    const uint8_t c = TakeByte(pcx);
    if (c < kRunMark) {
      if (pcx.column < drawnColumns) pcx.pixels.run(pcx.pixels.context, pcx.column, pcx.row, 1, c);
      pcx.column += 1;
    } else {
      const uint8_t v = TakeByte(pcx);
      const int n = c - kRunMark;
      if (pcx.column < drawnColumns && n > 0) {
        pcx.pixels.run(pcx.pixels.context, pcx.column, pcx.row, n, v);
      }
      pcx.column += n;
    }
    if (pcx.header.bytesPerLine <= pcx.column) {
      pcx.column = 0;
      ++pcx.row;
    }
    if (PastLastRow(pcx)) return;
  }
}

// Three planes of red, green and blue: a whole scan line of the three is assembled, then
// handed on. A run that would pass the end of the line is cut at it.
void DecodePlanes(PcxDecoding& pcx) {
  const size_t lineBytes = 3 * static_cast<size_t>(pcx.header.bytesPerLine);
  std::vector<uint8_t> line(lineBytes, 0);
  size_t position = 0;
  const int32_t tokens = pcx.image.length - kHeaderBytes;
  for (int32_t token = 0; token < tokens; ++token) {
    const uint8_t c = TakeByte(pcx);
    size_t stored = 1;
    if (c < kRunMark) {
      pcx.column += 1;
      line[position] = c;
    } else {
      const uint8_t v = TakeByte(pcx);
      const size_t n = c - kRunMark;
      stored = std::min(n, lineBytes - position);
      std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(position), stored, v);
      pcx.column += static_cast<int64_t>(n);
    }
    position = (position + stored) % lineBytes;
    if (stored > 0 && position == 0) {
      pcx.pixels.line(pcx.pixels.context, pcx.row, line);
      if (pcx.header.bytesPerLine <= pcx.column) {
        pcx.column = 0;
        ++pcx.row;
      }
    }
    if (PastLastRow(pcx)) return;
  }
}

}  // namespace

PcxHeader ReadPcxHeader(const ImageFile& image) {
  std::array<uint8_t, kHeaderBytes> bytes{};
  host::ReadBytes(image.file, 1, bytes);
  PcxHeader header;
  if (bytes[0] != kManufacturer) {
    header.kind = PcxHeader::Kind::kUnknownType;
  } else if (bytes[3] != 8) {
    header.kind = PcxHeader::Kind::kNotEightBits;
  }
  const auto yMin = static_cast<int16_t>(Le16(bytes, 6));
  const auto yMax = static_cast<int16_t>(Le16(bytes, 10));
  header.lastRow = std::abs(int32_t{yMin} - yMax);
  header.bytesPerLine = static_cast<int16_t>(Le16(bytes, 66));
  header.planes = bytes[65];
  return header;
}

bool ReadPcxPalette(const ImageFile& image, std::array<uint8_t, 768>& rgb) {
  if (image.length < kPaletteBytes) return false;
  host::ReadBytes(image.file, image.length - kPaletteBytes + 1, rgb);
  return true;
}

bool PcxDecodes(const PcxHeader& header) {
  return header.bytesPerLine > 0 && (header.planes == 1 || header.planes == 3);
}

void DecodePcx(const ImageFile& image, const PcxHeader& header, const PcxScreen& screen,
               const PcxPixels& pixels) {
  if (!PcxDecodes(header)) return;
  PcxDecoding pcx{.image = image, .header = header, .screen = screen, .pixels = pixels};
  host::SeekFile(image.file, kHeaderBytes + 1);
  FillBuffer(pcx);
  if (header.planes == 1) {
    DecodeIndexed(pcx);
  } else {
    DecodePlanes(pcx);
  }
}

}  // namespace import
