#include "frontend/capture/png.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace frontend {

namespace {

// libdeflate's quickest level: several times faster than zlib's quickest, for a file of about
// the same size.
constexpr int kCompressionLevel = 1;
constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kFilterSub = 1;
// A chunk's length and type before its data, its CRC after.
constexpr size_t kChunkHead = 8;
constexpr size_t kChunkTail = 4;
constexpr size_t kHeaderData = 13;
// The signature, the header chunk and the head of the data chunk; after the data, its CRC and
// the end chunk.
constexpr size_t kBeforeData =
    kSignature.size() + kChunkHead + kHeaderData + kChunkTail + kChunkHead;
constexpr size_t kAfterData = kChunkTail + kChunkHead + kChunkTail;

uint8_t* PutBigEndian(uint8_t* to, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) *to++ = static_cast<uint8_t>(value >> shift);
  return to;
}

uint8_t* PutBytes(uint8_t* to, const void* from, size_t count) {
  std::memcpy(to, from, count);
  return to + count;
}

// A chunk's length and type at to, its data already after them; puts the CRC of type and data
// after the data and returns where the chunk ends.
uint8_t* CloseChunk(uint8_t* to, const char* type, size_t length) {
  PutBigEndian(to, static_cast<uint32_t>(length));
  PutBytes(to + 4, type, 4);
  return PutBigEndian(to + kChunkHead + length, libdeflate_crc32(0, to + 4, 4 + length));
}

// Each row with the one filter that takes each byte as the difference from the same channel of
// the pixel to its left (a third smaller a file than none, at little cost), in the picture's own
// buffer: the rows, one byte longer each, are filtered from the last, each through a row of its
// own, so that none overwrites a byte not yet read.
void FilterRowsInPlace(Picture& picture) {
  const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
  picture.rgb.resize((rowBytes + 1) * picture.height);
  std::vector<uint8_t> row(rowBytes + 1);
  for (size_t y = picture.height; y-- > 0;) {
    const uint8_t* from = picture.rgb.data() + y * rowBytes;
    row[0] = kFilterSub;
    const size_t first = std::min<size_t>(3, rowBytes);
    std::memcpy(&row[1], from, first);
    for (size_t x = first; x < rowBytes; ++x)
      row[1 + x] = static_cast<uint8_t>(from[x] - from[x - 3]);
    std::memmove(picture.rgb.data() + y * (rowBytes + 1), row.data(), row.size());
  }
}

struct FreeCompressor {
  void operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
  }
};

}  // namespace

void ReservePngRows(Picture& picture, uint16_t width, uint16_t height) {
  picture.rgb.reserve((static_cast<size_t>(width) * 3 + 1) * height);
}

bool WritePng(const std::string& path, Picture picture) {
  std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(
      libdeflate_alloc_compressor(kCompressionLevel));
  if (!compressor) return false;
  FilterRowsInPlace(picture);
  const size_t filteredBytes = picture.rgb.size();
  const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filteredBytes);
  // Left unwritten until filled: of the room for the worst case only the pages of the file's
  // actual size are ever touched.
  std::unique_ptr<uint8_t[]> file(new uint8_t[kBeforeData + bound + kAfterData]);

  uint8_t* at = PutBytes(file.get(), kSignature.data(), kSignature.size());
  uint8_t* header = at + kChunkHead;
  header = PutBigEndian(header, picture.width);
  header = PutBigEndian(header, picture.height);
  // 8 bits a channel, RGB, deflate, the adaptive filters, no interlace.
  PutBytes(header, "\x08\x02\x00\x00\x00", 5);
  at = CloseChunk(at, "IHDR", kHeaderData);
  const size_t compressedBytes = libdeflate_zlib_compress(compressor.get(), picture.rgb.data(),
                                                          filteredBytes, at + kChunkHead, bound);
  if (compressedBytes == 0) return false;
  at = CloseChunk(at, "IDAT", compressedBytes);
  at = CloseChunk(at, "IEND", 0);

  const size_t fileBytes = static_cast<size_t>(at - file.get());
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(file.get(), 1, fileBytes, out) == fileBytes;
  return std::fclose(out) == 0 && written;
}

}  // namespace frontend
