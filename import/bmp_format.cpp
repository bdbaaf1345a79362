// The BMP/ICO/CUR core: headers, colour table and stored rows, read straight from the file.
#include "import/bmp_format.h"

#include <algorithm>
#include <span>
#include <vector>

#include "host/files.h"

namespace import {
namespace {

constexpr uint16_t kBitmapSignature = 0x4D42;  // "BM"
constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kIconHeaderBytes = 6;
constexpr uint32_t kDirectoryEntryBytes = 16;
constexpr uint32_t kLongestBlock = 0xFFF0;  // bytes of rows read together

BmpInfo ReadInfoHeader(const ImageFile& image, uint32_t offset) {
  std::array<uint8_t, kInfoHeaderBytes> bytes{};
  ReadAt(image, offset, bytes);
  // The drawing counts rows with the low 16 bits of the height, as a signed number.
  return BmpInfo{static_cast<int32_t>(Le32(bytes, 4)), static_cast<int16_t>(Le16(bytes, 8)),
                 Le16(bytes, 14), Le32(bytes, 16)};
}

// Entries of the colour table in front of the pixels.
uint32_t TableEntries(uint16_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 8:
      return 256;
    case 4:
      return 16;
    case 1:
      return 2;
    default:
      return 0;
  }
}

// Bytes of a stored row of width pixels, padded to a multiple of 4.
uint64_t Stride(uint64_t width, uint16_t bitsPerPixel) {
  return (width * bitsPerPixel + 31) / 32 * 4;
}

// Columns left of the window are dropped whole bytes (whole groups at 1 bit) at a time,
// columns at or past its end not at all.
BmpColumns ColumnsOf(const BmpPicture& picture, const BmpWindow& window) {
  const uint16_t bits = picture.info.bitsPerPixel;
  const int32_t pixelsPerUnit = bits == 1 ? 16 : bits == 4 ? 2 : 1;
  BmpColumns columns;
  columns.end = std::min<int32_t>(static_cast<int16_t>(picture.info.width), window.endColumn);
  columns.first = window.firstColumn / pixelsPerUnit * pixelsPerUnit;
  if (columns.first >= columns.end) return BmpColumns{};
  const int32_t count = columns.end - columns.first;
  columns.firstByte = static_cast<uint32_t>(columns.first) * bits / 8;
  // A 1-bit group is read as one 16-bit word.
  const int32_t units = (count + pixelsPerUnit - 1) / pixelsPerUnit;
  const int32_t bytesPerUnit = bits == 1 ? 2 : bits == 4 ? 1 : bits / 8;
  columns.bytes = static_cast<uint32_t>(units * bytesPerUnit);
  return columns;
}

// What reading the rows of one picture works with.
struct RowReader {
  const ImageFile& image;
  const BmpPicture& picture;
  BmpColumns columns;
  uint32_t stride = 0;
  std::vector<uint8_t> rawRow{};    // the visible part of one row
  std::vector<uint8_t> rowBlock{};  // the visible bytes of rows that lie together in the file
};

// Stored rows run bottom-up, so screen row r of the picture is stored row rows - 1 - r.
uint32_t StoredRow(const RowReader& reader, int32_t r) {
  return static_cast<uint32_t>(reader.picture.rows - 1 - r);
}

// The row's position is checked as the host checks every position; its visible bytes start
// further on, and those past the end of the file are not read.
void ReadRow(RowReader& reader, int32_t r) {
  const int32_t position =
      PositionOf(reader.picture.dataStart + StoredRow(reader, r) * reader.stride);
  if (position <= 0) {
    RefusePosition(reader.image, position);
    return;
  }
  const int64_t visible = int64_t{position} + reader.columns.firstByte;
  if (visible > reader.image.length) return;
  host::SeekFile(reader.image.file, static_cast<int32_t>(visible));
  ReadDirect(reader.image, reader.rawRow.data(), reader.columns.bytes);
}

// How many rows from r on, at most end - r, go into one block read: their visible bytes all
// lie inside the file, one stride apart, and span at most the block buffer. 0 when row r's
// own bytes do not (it then goes through ReadRow).
int32_t RowsInBlock(const RowReader& reader, int32_t r, int32_t end) {
  const BmpColumns& columns = reader.columns;
  const uint64_t offset =
      reader.picture.dataStart + uint64_t{StoredRow(reader, r)} * reader.stride;
  if (offset + columns.firstByte + columns.bytes > static_cast<uint64_t>(reader.image.length)) {
    return 0;
  }
  const uint64_t room = reader.rowBlock.size() - 1 - columns.bytes;
  return static_cast<int32_t>(std::min<uint64_t>(end - r, room / reader.stride + 1));
}

// Rows r .. r + count - 1 with one seek and one direct read: the lowest of them in the file
// first. Returns the visible bytes of row r; the next row's lie one stride before them.
const uint8_t* ReadRowBlock(RowReader& reader, int32_t r, int32_t count) {
  const uint32_t lowest = reader.picture.dataStart + StoredRow(reader, r + count - 1) * reader.stride;
  const uint32_t span = static_cast<uint32_t>(count - 1) * reader.stride + reader.columns.bytes;
  host::SeekFile(reader.image.file, PositionOf(lowest + reader.columns.firstByte));
  ReadDirect(reader.image, reader.rowBlock.data(), span);
  return reader.rowBlock.data() + span - reader.columns.bytes;
}

}  // namespace

BmpHeader ReadBitmapHeader(const ImageFile& image, BmpPicture& picture) {
  std::array<uint8_t, kFileHeaderBytes> fileHeader{};
  ReadAt(image, 0, fileHeader);
  picture.infoStart = kFileHeaderBytes;
  picture.info = ReadInfoHeader(image, picture.infoStart);
  if (picture.info.compression != 0 || Le16(fileHeader, 0) != kBitmapSignature) {
    return BmpHeader::kUnknownType;
  }
  picture.rows = picture.info.height;
  picture.dataStart = Le32(fileHeader, 10);
  return BmpHeader::kPicture;
}

BmpHeader ReadIconHeader(const ImageFile& image, BmpPicture& picture) {
  std::array<uint8_t, kIconHeaderBytes> header{};
  ReadAt(image, 0, header);
  const uint16_t type = Le16(header, 2);
  if (type != 1 && type != 2) return BmpHeader::kUnknownType;
  const uint16_t count = Le16(header, 4);
  for (const uint16_t wanted : {8, 4, 1}) {
    for (uint32_t entry = 0; entry < count; ++entry) {
      std::array<uint8_t, 4> imageOffset{};
      ReadAt(image, kIconHeaderBytes + entry * kDirectoryEntryBytes + 12, imageOffset);
      const uint32_t infoStart = Le32(imageOffset, 0);
      const BmpInfo info = ReadInfoHeader(image, infoStart);
      if (info.bitsPerPixel != wanted) continue;
      picture.infoStart = infoStart;
      picture.info = info;
      picture.rows = info.height / 2;
      picture.dataStart = infoStart + kInfoHeaderBytes + 4 * TableEntries(wanted);
      return BmpHeader::kPicture;
    }
  }
  return BmpHeader::kNoPicture;
}

// Entries are blue, green, red and a byte not used.
size_t ReadBmpPalette(const ImageFile& image, const BmpPicture& picture,
                      std::array<uint8_t, 768>& rgb) {
  const uint16_t bits = picture.info.bitsPerPixel;
  if (bits != 8 && bits != 4) return 0;
  const uint32_t entries = TableEntries(bits);
  std::array<uint8_t, 256 * 4> table{};
  ReadAt(image, picture.infoStart + kInfoHeaderBytes, std::span(table.data(), 4 * entries));
  for (uint32_t i = 0; i < entries; ++i) {
    rgb[3 * i] = table[4 * i + 2];
    rgb[3 * i + 1] = table[4 * i + 1];
    rgb[3 * i + 2] = table[4 * i];
  }
  return entries;
}

void ReadBmpRows(const ImageFile& image, const BmpPicture& picture, const BmpWindow& window,
                 const BmpRows& rows) {
  if (picture.rows <= 0) return;
  RowReader reader{.image = image, .picture = picture, .columns = ColumnsOf(picture, window)};
  const int32_t first = window.firstRow;
  const int32_t end = std::min<int32_t>(picture.rows, window.endRow);
  const BmpColumns& columns = reader.columns;
  if (columns.bytes == 0 || first >= end) return;
  reader.stride = static_cast<uint32_t>(
      Stride(static_cast<uint64_t>(picture.info.width), picture.info.bitsPerPixel));
  // One byte more than the row, as the 24-bit converter may read a source pixel as 4 bytes.
  reader.rawRow.assign(columns.bytes + 1, 0);
  const uint64_t allRows = uint64_t{reader.stride} * static_cast<uint32_t>(end - first - 1);
  const uint64_t blockBytes = std::min<uint64_t>(kLongestBlock, allRows + columns.bytes);
  reader.rowBlock.assign(std::max<uint64_t>(blockBytes, columns.bytes) + 1, 0);
  for (int32_t r = first; r < end;) {
    const int32_t count = RowsInBlock(reader, r, end);
    if (count == 0) {
      ReadRow(reader, r);
      if (image.refused != nullptr && *image.refused) return;
      rows.row(rows.context, r, reader.rawRow.data(), columns);
      ++r;
      continue;
    }
    const uint8_t* top = ReadRowBlock(reader, r, count);
    for (int32_t k = 0; k < count; ++k) {
      rows.row(rows.context, r + k, top - size_t{reader.stride} * static_cast<uint32_t>(k),
               columns);
    }
    const uint8_t* last = top - size_t{reader.stride} * static_cast<uint32_t>(count - 1);
    std::copy_n(last, columns.bytes, reader.rawRow.begin());
    r += count;
  }
}

}  // namespace import
