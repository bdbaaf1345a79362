#include "frontend/capture/png.h"

#include <libdeflate.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

namespace frontend {

namespace {

// libdeflate's quickest level: several times faster than zlib's quickest, for a file of about
// the same size.
constexpr int kCompressionLevel = 1;
constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kFilterSub = 1;

void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A chunk: its length, type and data, and the CRC of type and data.
void AppendChunk(std::vector<uint8_t>& out, std::string_view type, const uint8_t* data,
                 size_t length) {
  AppendBigEndian(out, static_cast<uint32_t>(length));
  const size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data, data + length);
  AppendBigEndian(out, libdeflate_crc32(0, out.data() + typeAt, type.size() + length));
}

// Each row with the one filter that takes each byte as the difference from the same channel of
// the pixel to its left (a third smaller a file than none, at little cost).
std::vector<uint8_t> FilteredRows(const Picture& picture) {
  const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
  std::vector<uint8_t> filtered((rowBytes + 1) * picture.height);
  uint8_t* to = filtered.data();
  for (size_t y = 0; y < picture.height; ++y) {
    const uint8_t* from = picture.rgb.data() + y * rowBytes;
    *to++ = kFilterSub;
    for (size_t x = 0; x < rowBytes; ++x)
      *to++ = static_cast<uint8_t>(from[x] - (x >= 3 ? from[x - 3] : 0));
  }
  return filtered;
}

struct FreeCompressor {
  void operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
  }
};

}  // namespace

bool WritePng(const std::string& path, const Picture& picture) {
  std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(
      libdeflate_alloc_compressor(kCompressionLevel));
  if (!compressor) return false;
  const std::vector<uint8_t> filtered = FilteredRows(picture);
  std::vector<uint8_t> compressed(
      libdeflate_zlib_compress_bound(compressor.get(), filtered.size()));
  const size_t compressedBytes =
      libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(),
                               compressed.data(), compressed.size());
  if (compressedBytes == 0) return false;

  std::vector<uint8_t> file(kSignature.begin(), kSignature.end());
  std::vector<uint8_t> header;
  AppendBigEndian(header, picture.width);
  AppendBigEndian(header, picture.height);
  // 8 bits a channel, RGB, deflate, the adaptive filters, no interlace.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  AppendChunk(file, "IHDR", header.data(), header.size());
  AppendChunk(file, "IDAT", compressed.data(), compressedBytes);
  AppendChunk(file, "IEND", nullptr, 0);

  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && written;
}

}  // namespace frontend
