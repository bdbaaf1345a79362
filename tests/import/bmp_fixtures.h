// Bitmap and icon files written from readable recipes, the pixels a recipe should put on the
// screen worked out from the pixel value layouts of each format, and a machine in a 640 × 480
// mode whose video memory and DAC are read as the card holds them.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/display.h"
#include "graphics/primitives.h"
#include "machine/video_card.h"
#include "support/pixels.h"

namespace import_test {

// Pixel format codes and the bits per pixel that select them.
struct Depth {
  int16_t bits;
  uint16_t format;
};
constexpr Depth kDepths[] = {{8, 0}, {15, 1}, {16, 2}, {32, 3}, {24, 4}};

// A picture as a file holds it. Rows run top to bottom and hold colour-table indices, or
// 00RRGGBBh colours at 16 bits and more; values past the width land in the row's padding.
struct Bitmap {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bits = 8;
  uint32_t compression = 0;
  std::vector<uint32_t> palette;  // 00RRGGBBh; the file's table is padded with zeros
  std::vector<std::vector<uint32_t>> rows;
};

inline uint32_t StrideOf(int32_t width, uint16_t bits) {
  return width <= 0 ? 0 : (static_cast<uint32_t>(width) * bits + 31) / 32 * 4;
}

inline uint32_t TableEntriesOf(uint16_t bits) { return bits <= 8 ? 1u << bits : 0; }

inline void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

inline void PutLong(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  PutWord(bytes, at, value & 0xFFFF);
  PutWord(bytes, at + 2, value >> 16);
}

inline void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

// The stored rows, bottom row first, each padded to a multiple of 4 bytes. Sub-byte pixels
// are packed from the most significant bit; wider ones are little-endian (B, G, R at 24 bits).
inline std::vector<uint8_t> PackedRows(const Bitmap& bitmap) {
  const uint32_t stride = StrideOf(bitmap.width, bitmap.bits);
  std::vector<uint8_t> packed;
  for (auto row = bitmap.rows.rbegin(); row != bitmap.rows.rend(); ++row) {
    std::vector<uint8_t> bytes(stride, 0);
    for (size_t k = 0; k < row->size(); ++k) {
      const uint32_t value = (*row)[k];
      const size_t bit = k * bitmap.bits;
      if (bit / 8 + (bitmap.bits + 7) / 8 > stride) break;
      if (bitmap.bits >= 8) {
        for (int b = 0; b < bitmap.bits / 8; ++b)
          bytes[bit / 8 + b] = static_cast<uint8_t>(value >> 8 * b);
      } else {
        bytes[bit / 8] |= static_cast<uint8_t>(value << (8 - bitmap.bits - bit % 8));
      }
    }
    Append(packed, bytes);
  }
  return packed;
}

inline std::vector<uint8_t> InfoHeader(const Bitmap& bitmap, int32_t storedHeight) {
  std::vector<uint8_t> header(40, 0);
  PutLong(header, 0, 40);
  PutLong(header, 4, static_cast<uint32_t>(bitmap.width));
  PutLong(header, 8, static_cast<uint32_t>(storedHeight));
  PutWord(header, 12, 1);
  PutWord(header, 14, bitmap.bits);
  PutLong(header, 16, bitmap.compression);
  return header;
}

// Entries of blue, green, red, 0.
inline std::vector<uint8_t> ColourTable(const Bitmap& bitmap) {
  std::vector<uint8_t> table(4 * TableEntriesOf(bitmap.bits), 0);
  for (size_t i = 0; i < bitmap.palette.size() && 4 * i < table.size(); ++i) {
    PutLong(table, 4 * i, bitmap.palette[i]);
  }
  return table;
}

// Offsets of the BMP file header fields.
constexpr size_t kBmpSignature = 0;
constexpr size_t kBmpDataOffset = 10;
constexpr size_t kBmpInfo = 14;

inline std::vector<uint8_t> BmpFile(const Bitmap& bitmap) {
  const std::vector<uint8_t> table = ColourTable(bitmap);
  std::vector<uint8_t> file(14, 0);
  file[0] = 'B';
  file[1] = 'M';
  PutLong(file, kBmpDataOffset, static_cast<uint32_t>(14 + 40 + table.size()));
  Append(file, InfoHeader(bitmap, bitmap.height));
  Append(file, table);
  Append(file, PackedRows(bitmap));
  PutLong(file, 2, static_cast<uint32_t>(file.size()));
  return file;
}

// An icon (type 1) or cursor (type 2) file: header, directory, then each image's info header
// (twice the picture's height), full colour table, XOR rows and an AND mask of all ones, so
// that drawing mask rows or table bytes as pixels shows.
inline std::vector<uint8_t> IconFile(uint16_t type, const std::vector<Bitmap>& images) {
  std::vector<uint8_t> file(6 + 16 * images.size(), 0);
  PutWord(file, 2, type);
  PutWord(file, 4, static_cast<uint32_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    const Bitmap& image = images[i];
    const size_t entry = 6 + 16 * i;
    file[entry] = static_cast<uint8_t>(image.width);
    file[entry + 1] = static_cast<uint8_t>(image.height);
    PutWord(file, entry + 6, image.bits);
    const size_t start = file.size();
    PutLong(file, entry + 12, static_cast<uint32_t>(start));
    Append(file, InfoHeader(image, 2 * image.height));
    Append(file, ColourTable(image));
    Append(file, PackedRows(image));
    Append(file, std::vector<uint8_t>(StrideOf(image.width, 1) * image.height, 0xFF));
    PutLong(file, entry + 8, static_cast<uint32_t>(file.size() - start));
  }
  return file;
}

inline void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// ----- Expected pixels, from the pixel value layouts of each format

inline uint32_t Red(uint32_t rgb) { return rgb >> 16 & 0xFF; }
inline uint32_t Green(uint32_t rgb) { return rgb >> 8 & 0xFF; }
inline uint32_t Blue(uint32_t rgb) { return rgb & 0xFF; }

// The stored value of a colour in a direct-colour format: 5:5:5, 5:6:5, or 8:8:8.
inline uint32_t PixelOf(uint16_t format, uint32_t rgb) {
  switch (format) {
    case 1:
      return Red(rgb) >> 3 << 10 | Green(rgb) >> 3 << 5 | Blue(rgb) >> 3;
    case 2:
      return test_support::Pack565(static_cast<int>(Red(rgb)), static_cast<int>(Green(rgb)),
                                   static_cast<int>(Blue(rgb)));
    default:
      return rgb & 0xFFFFFF;
  }
}

// What the bitmap puts at its column c, row r in this format: indices stay indices in the
// 8-bit format; a 1-bit picture is white (15) and black whatever its table.
inline uint32_t ExpectedPixel(const Bitmap& bitmap, uint16_t format, int c, int r) {
  const std::vector<uint32_t>& row = bitmap.rows[static_cast<size_t>(r)];
  const uint32_t value = static_cast<size_t>(c) < row.size() ? row[static_cast<size_t>(c)] : 0;
  if (bitmap.bits == 1) {
    if (format == 0) return value ? 15 : 0;
    return value ? PixelOf(format, 0xFFFFFF) : 0;
  }
  if (bitmap.bits == 24) return PixelOf(format, value);
  if (format == 0) return value;
  return PixelOf(format, value < bitmap.palette.size() ? bitmap.palette[value] : 0);
}

// 1-bit pictures are drawn in whole groups of 16 pixels.
inline int DrawnWidth(const Bitmap& bitmap) {
  return bitmap.bits == 1 ? (bitmap.width + 15) / 16 * 16 : bitmap.width;
}

// ----- The screen as the card holds it

using test_support::ShownPixel;

inline std::array<uint8_t, 768> Dac() { return *machine::CurrentDisplay().dac; }

// A colour that no recipe uses, filling the screen before a picture is drawn: index EEh in the
// 8-bit format, red 1, green 2, blue 19 in the others.
inline void FillWithMarker(uint16_t format) {
  graphics::ClearScreen(format == 0 ? 0xEE : 0x010213);
}

}  // namespace import_test
