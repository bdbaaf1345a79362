// Writing pictures: an uncompressed 24-bit Windows bitmap, the kind every viewer reads and the
// BMP loader draws.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace import {

// The whole file for a picture of width × height pixels given as red, green, blue triples,
// rows top to bottom: the 14-byte file header, a 40-byte info header (24 bits, no compression,
// 2835 pixels a metre), then the rows bottom to top as blue, green, red, each padded with
// zeros to a multiple of 4 bytes. rgb must hold 3 × width × height bytes.
std::vector<uint8_t> EncodeBmp24(uint16_t width, uint16_t height, std::span<const uint8_t> rgb);

}  // namespace import
