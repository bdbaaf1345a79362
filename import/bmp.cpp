// BMP, ICO and CUR decoding: the headers, the colour table and the rows of one picture, read
// straight from the open file and put on the draw page row by row.

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "graphics/blit.h"
#include "graphics/display.h"
#include "graphics/primitives.h"
#include "host/files.h"
#include "host/interrupts.h"
#include "host/ports.h"
#include "import/loader.h"
#include "svga/svga.h"

namespace import {
namespace {

constexpr uint16_t kBitmapSignature = 0x4D42;  // "BM"
constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kIconHeaderBytes = 6;
constexpr uint32_t kDirectoryEntryBytes = 16;
constexpr int32_t kLongestDirectRead = 0xFFF0;

// The info header fields the loader uses.
struct InfoHeader {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bitsPerPixel = 0;
  uint32_t compression = 0;
};

// Everything one call works with; released on return.
struct BmpLoad {
  int16_t file = 0;
  int32_t fileLength = 0;
  uint16_t pixelFormat = 0;
  // File offsets and the stride are 32-bit, as file positions are: a sum past FFFFFFFFh wraps.
  uint32_t infoStart = 0;  // file offset of the chosen info header
  InfoHeader info;
  int32_t rows = 0;        // rows of the picture, top to bottom
  uint32_t dataStart = 0;  // file offset of stored row 0, the bottom row
  uint32_t stride = 0;     // bytes of a stored row
  std::array<uint8_t, 256 * 4> colourTable{};
  std::vector<uint8_t> rawRow;
  std::vector<uint8_t> convertedRow;
  std::vector<uint8_t> rowBlock;  // the visible bytes of rows that lie together in the file
};

// Columns of the picture that can reach the screen, and the bytes of a stored row that hold
// them: the loader reads and converts only these.
struct VisibleColumns {
  int32_t first = 0;  // aligned down to a whole byte (a whole 16-pixel group at 1 bit)
  int32_t end = 0;    // exclusive
  uint32_t firstByte = 0;
  uint32_t bytes = 0;
};

uint16_t Word(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t Long(std::span<const uint8_t> bytes, size_t offset) {
  return Word(bytes, offset) | uint32_t{Word(bytes, offset + 2)} << 16;
}

// The 1-based file position of a 0-based file offset, a signed 32-bit number: offsets from
// 7FFFFFFFh on come out as 0 or below, a position the host's file services refuse with the
// fatal "Bad record number".
int32_t PositionOf(uint32_t offset) { return static_cast<int32_t>(offset + 1); }

// Bytes at a 0-based file offset; bytes past the end of the file read as 0.
void ReadAt(const BmpLoad& load, uint32_t offset, std::span<uint8_t> bytes) {
  host::ReadBytes(load.file, PositionOf(offset), bytes);
}

InfoHeader ReadInfoHeader(const BmpLoad& load, uint32_t offset) {
  std::array<uint8_t, kInfoHeaderBytes> bytes{};
  ReadAt(load, offset, bytes);
  // The stride comes from the whole width; the drawing counts columns and rows with the low
  // 16 bits of width and height, as signed numbers.
  return InfoHeader{static_cast<int32_t>(Long(bytes, 4)), static_cast<int16_t>(Word(bytes, 8)),
                    Word(bytes, 14), Long(bytes, 16)};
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

void ReadBitmapHeader(BmpLoad& load) {
  std::array<uint8_t, kFileHeaderBytes> fileHeader{};
  ReadAt(load, 0, fileHeader);
  load.infoStart = kFileHeaderBytes;
  load.info = ReadInfoHeader(load, load.infoStart);
  if (load.info.compression != 0 || Word(fileHeader, 0) != kBitmapSignature) {
    ShowFatalMessage(load.file, "Unknown type.");
  }
  load.rows = load.info.height;
  load.dataStart = Long(fileHeader, 10);
}

// Chooses the first 8-bit image of the directory, else the first 4-bit, else the first 1-bit
// one. False when there is none. The picture is the image's XOR bitmap: half the info header's
// height, right after its colour table.
bool ReadIconHeader(BmpLoad& load) {
  std::array<uint8_t, kIconHeaderBytes> header{};
  ReadAt(load, 0, header);
  const uint16_t type = Word(header, 2);
  if (type != 1 && type != 2) ShowFatalMessage(load.file, "Unknown type.");
  const uint16_t count = Word(header, 4);
  for (const uint16_t wanted : {8, 4, 1}) {
    for (uint32_t entry = 0; entry < count; ++entry) {
      std::array<uint8_t, 4> imageOffset{};
      ReadAt(load, kIconHeaderBytes + entry * kDirectoryEntryBytes + 12, imageOffset);
      const uint32_t infoStart = Long(imageOffset, 0);
      const InfoHeader info = ReadInfoHeader(load, infoStart);
      if (info.bitsPerPixel != wanted) continue;
      load.infoStart = infoStart;
      load.info = info;
      load.rows = info.height / 2;
      load.dataStart = infoStart + kInfoHeaderBytes + 4 * TableEntries(wanted);
      return true;
    }
  }
  return false;
}

// Only 8- and 4-bit images use their table. In the 8-bit format each entry goes to the DAC
// register of its index (6 bits a channel); otherwise the entry becomes the pixel value of its
// colour for the row converters.
void ReadColourTable(BmpLoad& load) {
  const uint16_t bits = load.info.bitsPerPixel;
  if (bits != 8 && bits != 4) return;
  const uint32_t entries = TableEntries(bits);
  const std::span<uint8_t> table(load.colourTable.data(), 4 * entries);
  ReadAt(load, load.infoStart + kInfoHeaderBytes, table);
  for (uint32_t i = 0; i < entries; ++i) {
    uint8_t* entry = &table[4 * i];
    const uint8_t blue = entry[0], green = entry[1], red = entry[2];
    if (load.pixelFormat == graphics::kFormat8) {
      host::WritePort(host::port::kDacWriteIndex, static_cast<uint8_t>(i));
      host::WritePort(host::port::kDacData, red / 4);
      host::WritePort(host::port::kDacData, green / 4);
      host::WritePort(host::port::kDacData, blue / 4);
    } else {
      const uint32_t pixel = graphics::RgbToPixel(red, green, blue);
      for (int b = 0; b < 4; ++b) entry[b] = static_cast<uint8_t>(pixel >> (8 * b));
    }
  }
}

bool IsDrawable(const BmpLoad& load) {
  switch (load.info.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
      return true;
    case 24:
      return load.pixelFormat != graphics::kFormat8;
    default:
      return false;
  }
}

// Bytes of a stored row of width pixels, padded to a multiple of 4.
uint64_t Stride(uint64_t width, uint16_t bitsPerPixel) {
  return (width * bitsPerPixel + 31) / 32 * 4;
}

// Columns x + c left of the screen are dropped whole bytes (whole groups at 1 bit) at a time,
// columns at or past the screen's right edge not at all.
VisibleColumns VisibleColumnsAt(const BmpLoad& load, int16_t x) {
  const uint16_t bits = load.info.bitsPerPixel;
  const int32_t pixelsPerUnit = bits == 1 ? 16 : bits == 4 ? 2 : 1;
  VisibleColumns columns;
  columns.end =
      std::min<int32_t>(static_cast<int16_t>(load.info.width), graphics::GetScreenWidth() - x);
  columns.first = std::max<int32_t>(0, -x) / pixelsPerUnit * pixelsPerUnit;
  if (columns.first >= columns.end) return VisibleColumns{};
  const int32_t count = columns.end - columns.first;
  columns.firstByte = static_cast<uint32_t>(columns.first) * bits / 8;
  // A 1-bit group is read as one 16-bit word.
  const int32_t units = (count + pixelsPerUnit - 1) / pixelsPerUnit;
  const int32_t bytesPerUnit = bits == 1 ? 2 : bits == 4 ? 1 : bits / 8;
  columns.bytes = static_cast<uint32_t>(units * bytesPerUnit);
  return columns;
}

// One direct DOS read (function 3Fh) on the file's handle; a read cut short by the end of the
// file leaves the rest of the buffer as it was.
void ReadDirect(const BmpLoad& load, uint8_t* buffer, uint32_t bytes) {
  const uint16_t handle = host::FileHandle(load.file);
  while (bytes > 0) {
    const uint16_t part = static_cast<uint16_t>(std::min<uint32_t>(bytes, kLongestDirectRead));
    host::Registers registers{};
    registers.ax = 0x3F00;
    registers.bx = handle;
    registers.cx = part;
    registers.ds = registers.es = 0xFFFF;
    host::CallInterrupt(0x21, registers, registers, buffer);
    if ((registers.flags & host::kCarryFlag) != 0 || registers.ax < part) return;
    buffer += part;
    bytes -= part;
  }
}

// Stored rows run bottom-up, so screen row r of the picture is stored row rows - 1 - r.
uint32_t StoredRow(const BmpLoad& load, int32_t r) {
  return static_cast<uint32_t>(load.rows - 1 - r);
}

// The row's position is checked as the host checks every position; its visible bytes start
// further on, and those past the end of the file are not read.
void ReadRow(BmpLoad& load, int32_t r, const VisibleColumns& columns) {
  const int32_t position = PositionOf(load.dataStart + StoredRow(load, r) * load.stride);
  if (position <= 0) host::SeekFile(load.file, position);  // ends the program
  const int64_t visible = int64_t{position} + columns.firstByte;
  if (visible > load.fileLength) return;
  host::SeekFile(load.file, static_cast<int32_t>(visible));
  ReadDirect(load, load.rawRow.data(), columns.bytes);
}

// How many rows from r on, at most end - r, go into one block read: their visible bytes all
// lie inside the file, one stride apart, and span at most the block buffer. 0 when row r's
// own bytes do not (it then goes through ReadRow).
int32_t RowsInBlock(const BmpLoad& load, int32_t r, int32_t end, const VisibleColumns& columns) {
  const uint64_t offset = load.dataStart + uint64_t{StoredRow(load, r)} * load.stride;
  if (offset + columns.firstByte + columns.bytes > static_cast<uint64_t>(load.fileLength)) return 0;
  const uint64_t room = load.rowBlock.size() - 1 - columns.bytes;
  return static_cast<int32_t>(std::min<uint64_t>(end - r, room / load.stride + 1));
}

// Rows r .. r + count - 1 with one seek and one direct read: the lowest of them in the file
// first. Returns the visible bytes of row r; the next row's lie one stride before them.
const uint8_t* ReadRowBlock(BmpLoad& load, int32_t r, int32_t count,
                            const VisibleColumns& columns) {
  const uint32_t lowest = load.dataStart + StoredRow(load, r + count - 1) * load.stride;
  const uint32_t span = static_cast<uint32_t>(count - 1) * load.stride + columns.bytes;
  host::SeekFile(load.file, PositionOf(lowest + columns.firstByte));
  ReadDirect(load, load.rowBlock.data(), span);
  return load.rowBlock.data() + span - columns.bytes;
}

// 16 pixels at a time: the group in black, then its set bits in white. The first byte of the
// group governs the leftmost eight pixels.
void DrawMonoRow(const BmpLoad& load, const uint8_t* raw, int16_t x, int16_t yy,
                 const VisibleColumns& columns) {
  const uint32_t white =
      load.pixelFormat == graphics::kFormat8 ? 15 : graphics::MakeColour(255, 255, 255);
  for (int32_t c = columns.first; c < columns.end; c += 16) {
    const size_t at = static_cast<size_t>(c - columns.first) / 8;
    const uint16_t word = static_cast<uint16_t>(raw[at] | raw[at + 1] << 8);
    const uint16_t pattern = graphics::RotateLeft16(word, 8);
    const auto left = static_cast<int16_t>(x + c);
    const auto right = static_cast<int16_t>(x + c + 15);
    graphics::DrawLine(left, yy, right, yy, 0, 0xFFFF);
    graphics::DrawLine(left, yy, right, yy, white, pattern);
  }
}

// An odd count of 4-bit pixels is converted one further, so the last pixel of the row is drawn
// from its own nibble; the row's bytes hold it.
void DrawRow(BmpLoad& load, const uint8_t* raw, int16_t x, int16_t yy,
             const VisibleColumns& columns) {
  const auto count = static_cast<uint16_t>(columns.end - columns.first);
  const auto left = static_cast<int16_t>(x + columns.first);
  const auto right = static_cast<int16_t>(x + columns.end - 1);
  const uint8_t* table = load.colourTable.data();
  uint8_t* converted = load.convertedRow.data();
  switch (load.info.bitsPerPixel) {
    case 1:
      DrawMonoRow(load, raw, x, yy, columns);
      return;
    case 4:
      graphics::MapNibbleRow(table, converted, raw, static_cast<uint16_t>(count + count % 2));
      break;
    case 8:
      if (load.pixelFormat == graphics::kFormat8) {
        graphics::PutSpan(yy, left, right, raw);
        return;
      }
      graphics::MapIndexRow(table, converted, raw, count);
      break;
    case 24:
      graphics::ConvertRgbRow(converted, raw, count);
      break;
  }
  graphics::PutSpan(yy, left, right, converted);
}

// Only rows on the screen are read, those that lie wholly inside the file a block at a time
// and the others one by one; the raw row buffer holds the visible part of one row, the block
// buffer that of as many rows as one direct read takes. A row read on its own that is cut
// short by the end of the file keeps in its buffer the bytes of the row drawn before it.
void DrawRows(BmpLoad& load, int16_t x, int16_t y) {
  if (!IsDrawable(load) || load.rows <= 0) return;
  const VisibleColumns columns = VisibleColumnsAt(load, x);
  const int32_t first = std::max<int32_t>(0, -y);
  const int32_t end = std::min<int32_t>(load.rows, graphics::GetScreenHeight() - y);
  if (columns.bytes == 0 || first >= end) return;
  load.stride =
      static_cast<uint32_t>(Stride(static_cast<uint64_t>(load.info.width), load.info.bitsPerPixel));
  // One byte more than the row, as the 24-bit converter may read a source pixel as 4 bytes.
  load.rawRow.assign(columns.bytes + 1, 0);
  load.convertedRow.assign(4 * static_cast<size_t>(columns.end - columns.first + 1), 0);
  const uint64_t allRows = uint64_t{load.stride} * static_cast<uint32_t>(end - first - 1);
  const uint64_t blockBytes = std::min<uint64_t>(kLongestDirectRead, allRows + columns.bytes);
  load.rowBlock.assign(std::max<uint64_t>(blockBytes, columns.bytes) + 1, 0);
  for (int32_t r = first; r < end;) {
    const int32_t count = RowsInBlock(load, r, end, columns);
    if (count == 0) {
      ReadRow(load, r, columns);
      DrawRow(load, load.rawRow.data(), x, static_cast<int16_t>(y + r), columns);
      ++r;
      continue;
    }
    const uint8_t* top = ReadRowBlock(load, r, count, columns);
    for (int32_t k = 0; k < count; ++k) {
      DrawRow(load, top - size_t{load.stride} * static_cast<uint32_t>(k), x,
              static_cast<int16_t>(y + r + k), columns);
    }
    const uint8_t* last = top - size_t{load.stride} * static_cast<uint32_t>(count - 1);
    std::copy_n(last, columns.bytes, load.rawRow.begin());
    r += count;
  }
}

// The load of one call on the open file, in the screen's pixel format.
BmpLoad StartLoad(int16_t file) {
  BmpLoad load;
  load.file = file;
  load.fileLength = host::FileLength(file);
  load.pixelFormat = static_cast<uint16_t>(svga::GetPixelFormat());
  return load;
}

}  // namespace

void DrawBitmap(int16_t file, int16_t x, int16_t y) {
  BmpLoad load = StartLoad(file);
  ReadBitmapHeader(load);
  ReadColourTable(load);
  DrawRows(load, x, y);
}

void DrawIcon(int16_t file, int16_t x, int16_t y) {
  BmpLoad load = StartLoad(file);
  if (!ReadIconHeader(load)) return;
  ReadColourTable(load);
  DrawRows(load, x, y);
}

}  // namespace import
