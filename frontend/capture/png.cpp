#include "frontend/capture/png.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "machine/fresh_memory.h"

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
constexpr size_t kBeforeData = kSignature.size() + kChunkHead + kHeaderData + kChunkTail + kChunkHead;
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
// the pixel to its left (a third smaller a file than none, at little cost).
void FilterRows(const Picture& picture, uint8_t* to) {
  const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
  for (size_t y = 0; y < picture.height; ++y) {
    const uint8_t* from = picture.rgb.data() + y * rowBytes;
    *to++ = kFilterSub;
    const size_t first = std::min<size_t>(3, rowBytes);
    to = PutBytes(to, from, first);
    for (size_t x = first; x < rowBytes; ++x) *to++ = static_cast<uint8_t>(from[x] - from[x - 3]);
  }
}

struct FreeCompressor {
  void operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
  }
};

// The filtered rows and the file made of them, in one block of fresh memory: written once
// each, they cost a few large pages rather than a fault for every 4 KB.
struct Scratch {
  size_t bytes;
  uint8_t* memory;
  explicit Scratch(size_t size)
      : bytes(size), memory(static_cast<uint8_t*>(machine::TakeFreshMemory(size))) {}
  ~Scratch() { machine::GiveBackFreshMemory(memory, bytes); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

}  // namespace

bool WritePng(const std::string& path, const Picture& picture) {
  std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(
      libdeflate_alloc_compressor(kCompressionLevel));
  if (!compressor) return false;
  const size_t filteredBytes = (static_cast<size_t>(picture.width) * 3 + 1) * picture.height;
  const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filteredBytes);
  Scratch scratch(filteredBytes + kBeforeData + bound + kAfterData);
  if (scratch.memory == nullptr) return false;
  uint8_t* const filtered = scratch.memory;
  FilterRows(picture, filtered);

  uint8_t* const file = filtered + filteredBytes;
  uint8_t* at = PutBytes(file, kSignature.data(), kSignature.size());
  uint8_t* header = at + kChunkHead;
  header = PutBigEndian(header, picture.width);
  header = PutBigEndian(header, picture.height);
  // 8 bits a channel, RGB, deflate, the adaptive filters, no interlace.
  PutBytes(header, "\x08\x02\x00\x00\x00", 5);
  at = CloseChunk(at, "IHDR", kHeaderData);
  const size_t compressedBytes = libdeflate_zlib_compress(
      compressor.get(), filtered, filteredBytes, at + kChunkHead, bound);
  if (compressedBytes == 0) return false;
  at = CloseChunk(at, "IDAT", compressedBytes);
  at = CloseChunk(at, "IEND", 0);

  const size_t fileBytes = static_cast<size_t>(at - file);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(file, 1, fileBytes, out) == fileBytes;
  return std::fclose(out) == 0 && written;
}

}  // namespace frontend
