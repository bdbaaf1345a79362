/*
 * Builds the whole file in memory, front to back: the row and image sizes are worked out first,
 * because the headers that carry them are appended before the pixels.
 */
#include "import/bmp_writer.h"

#include <cassert>

namespace import {
namespace {

constexpr uint32_t kHeadersBytes = 14 + 40;
constexpr uint32_t kPixelsPerMetre = 2835;  // 72 a inch

// Low byte first; bits above the low 16 are dropped.
void PutWord(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutLong(std::vector<uint8_t>& out, uint32_t value) {
  PutWord(out, value & 0xFFFF);
  PutWord(out, value >> 16);
}

}  // namespace

std::vector<uint8_t> EncodeBmp24(uint16_t width, uint16_t height, std::span<const uint8_t> rgb) {
  assert(rgb.size() == size_t{3} * width * height);
  // Rounded up to a multiple of 4: width 5 has 15 bytes of pixels, and (15 + 3) / 4 * 4 = 16.
  const uint32_t stride = (3u * width + 3) / 4 * 4;
  const uint32_t imageBytes = stride * height;
  std::vector<uint8_t> out;
  out.reserve(kHeadersBytes + imageBytes);
  out.push_back('B');
  out.push_back('M');
  PutLong(out, kHeadersBytes + imageBytes);
  PutLong(out, 0);  // reserved
  PutLong(out, kHeadersBytes);
  PutLong(out, 40);
  PutLong(out, width);
  PutLong(out, height);
  PutWord(out, 1);   // planes
  PutWord(out, 24);  // bits per pixel
  PutLong(out, 0);   // no compression
  PutLong(out, imageBytes);
  PutLong(out, kPixelsPerMetre);
  PutLong(out, kPixelsPerMetre);
  PutLong(out, 0);  // colours used: none, there is no table
  PutLong(out, 0);
  // Tested before the decrement, so the unsigned row runs from height - 1 down to 0, and a height
  // of 0 writes no rows.
  for (uint32_t row = height; row-- > 0;) {
    const uint8_t* pixel = rgb.data() + size_t{3} * width * row;
    for (uint32_t x = 0; x < width; ++x, pixel += 3) {
      out.push_back(pixel[2]);
      out.push_back(pixel[1]);
      out.push_back(pixel[0]);
    }
    // Adds 0 to 3 bytes: 16 - 15 = 1 for width 5, none for width 4.
    out.resize(out.size() + (stride - 3u * width), 0);
  }
  return out;
}

}  // namespace import
