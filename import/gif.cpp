// GIF decoding: the header, logical screen and global colour table when the file is opened;
// then, one call at a time, the blocks up to the next image and that image's LZW data, decoded
// row by row into a line buffer that is converted and put on the draw page.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "graphics/blit.h"
#include "graphics/display.h"
#include "graphics/primitives.h"
#include "host/files.h"
#include "host/numbers.h"
#include "host/ports.h"
#include "host/program.h"
#include "host/text_case.h"
#include "import/import.h"
#include "import/loader.h"
#include "svga/svga.h"

namespace import {
namespace {

constexpr uint8_t kImageIntroducer = 0x2C;
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr int kCodes = 4096;  // codes of at most 12 bits
constexpr int kLongestCode = 12;
constexpr int16_t kReadAhead = 16384;  // bytes of the file read at a time

// Pixel values of the current mode, 4 bytes an entry, as the row converters take them.
using PixelTable = std::array<uint8_t, 256 * 4>;

// Where each interlace pass starts and how far apart its rows are.
constexpr int32_t kPassStart[4] = {0, 4, 2, 1};
constexpr int32_t kPassStep[4] = {8, 8, 4, 2};

bool EndsInGif(const std::string& name) {
  return name.size() >= 4 &&
         host::AsciiUpper(std::string_view(name).substr(name.size() - 4)) == ".GIF";
}

// The file read ahead in blocks of text. Taking a byte where the file has none is taking the
// character code of an empty text, the host's fatal "Illegal function call"; fields of a fixed
// size read past the end as zeros, as ReadBytes gives them.
struct GifBytes {
  int16_t file = 0;
  int32_t blockStart = 1;  // 1-based file position of the block's first byte
  std::string block;
  size_t taken = 0;
};

int32_t PositionOf(const GifBytes& in) { return in.blockStart + static_cast<int32_t>(in.taken); }

GifBytes StartReading(int16_t file, int32_t position) {
  GifBytes in;
  in.file = file;
  in.blockStart = position;
  return in;
}

// The next block at the current position; false at the end of the file.
bool Refill(GifBytes& in) {
  in.blockStart = PositionOf(in);
  host::SeekFile(in.file, in.blockStart);
  in.block = host::ReadText(in.file, kReadAhead);
  in.taken = 0;
  return !in.block.empty();
}

inline uint8_t ReadByte(GifBytes& in) {
  if (in.taken == in.block.size() && !Refill(in)) host::FatalError("Illegal function call");
  return static_cast<uint8_t>(in.block[in.taken++]);
}

void ReadFixed(GifBytes& in, std::span<uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (in.taken == in.block.size() && !Refill(in)) {
      std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(), 0);
      in.blockStart += static_cast<int32_t>(bytes.size() - i);
      return;
    }
    bytes[i] = static_cast<uint8_t>(in.block[in.taken++]);
  }
}

// Up to count bytes passed over, fewer at the end of the file.
void Skip(GifBytes& in, size_t count) {
  while (count > 0 && (in.taken < in.block.size() || Refill(in))) {
    const size_t step = std::min(count, in.block.size() - in.taken);
    in.taken += step;
    count -= step;
  }
}

uint16_t Word(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

void SetEntry(PixelTable& table, size_t index, uint32_t pixel) {
  for (size_t b = 0; b < 4; ++b) table[4 * index + b] = static_cast<uint8_t>(pixel >> (8 * b));
}

uint32_t Entry(const PixelTable& table, size_t index) {
  return table[4 * index] | table[4 * index + 1] << 8 | table[4 * index + 2] << 16 |
         static_cast<uint32_t>(table[4 * index + 3]) << 24;
}

// The pixel values of count red, green, blue triples; the other entries are 0.
PixelTable PixelsOf(std::span<const uint8_t> triples, size_t count) {
  PixelTable table{};
  for (size_t i = 0; i < count; ++i) {
    SetEntry(table, i,
             graphics::RgbToPixel(triples[3 * i], triples[3 * i + 1], triples[3 * i + 2]));
  }
  return table;
}

// A coordinate as the driver takes it: values beyond the 16-bit range lie off every screen.
int16_t Coordinate(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// Sub-blocks up to a size byte of 0, read and dropped.
void SkipSubBlocks(GifBytes& in) {
  for (uint8_t size = ReadByte(in); size != 0; size = ReadByte(in)) Skip(in, size);
}

// What one DecodeGif call works with; released on return.
struct GifCall {
  GifDecoder& record;
  int16_t x, y;
  GifBytes in;
  uint16_t pixelFormat = 0;
  PixelTable colourTable{};
  bool transparent = false;  // a graphic control extension of this call asked for it
  uint8_t transparentIndex = 0;
};

// The image being drawn: its place on the screen, the interlace pass and the line buffer.
struct ImageRows {
  const uint8_t* table = nullptr;  // pixel values of the indices
  uint16_t pixelFormat = 0;
  int32_t left = 0, top = 0;  // screen position of the image's top-left pixel
  int32_t width = 0, height = 0;
  bool interlaced = false;
  int pass = 0;
  int32_t row = 0;  // from the image's top
  bool finished = false;
  int32_t firstVisible = 0, visibleCount = 0;  // columns of the image on the screen
  std::vector<uint8_t> line;                   // the width and room for one whole code
  std::vector<uint8_t> converted;
  size_t filled = 0;  // indices in the line
};

void NextRow(ImageRows& image) {
  if (!image.interlaced) {
    image.finished = ++image.row >= image.height;
    return;
  }
  image.row += kPassStep[image.pass];
  while (image.row >= image.height) {
    if (image.pass == 3) {
      image.finished = true;
      return;
    }
    ++image.pass;
    image.row = kPassStart[image.pass];
  }
}

// One row onto the screen, only the part that lies on it: the indices themselves in the
// 8-bit format, their pixel values otherwise. Pixels of the transparent colour stay as they
// are (PutSpan).
void FlushRow(ImageRows& image, const uint8_t* indices) {
  const int32_t screenRow = image.top + image.row;
  if (image.visibleCount > 0 && screenRow >= 0 && screenRow < graphics::GetScreenHeight()) {
    const auto y = static_cast<int16_t>(screenRow);
    const auto x1 = static_cast<int16_t>(image.left + image.firstVisible);
    const auto x2 = static_cast<int16_t>(x1 + image.visibleCount - 1);
    const uint8_t* visible = indices + image.firstVisible;
    if (image.pixelFormat == graphics::kFormat8) {
      graphics::PutSpan(y, x1, x2, visible);
    } else {
      graphics::MapIndexRow(image.table, image.converted.data(), visible,
                            static_cast<uint16_t>(image.visibleCount));
      graphics::PutSpan(y, x1, x2, image.converted.data());
    }
  }
  NextRow(image);
}

// The indices just written into the line: each whole row is drawn, the rest moves to the
// line's start. Indices after the image's last row are dropped.
void FlushFullRows(ImageRows& image) {
  const auto width = static_cast<size_t>(image.width);
  size_t start = 0;
  while (image.filled - start >= width && !image.finished) {
    FlushRow(image, image.line.data() + start);
    start += width;
  }
  if (start > 0 && !image.finished) {
    std::memmove(image.line.data(), image.line.data() + start, image.filled - start);
  }
  image.filled -= start;
}

// The code table: each entry a prefix code and a last index, with the length of its string
// and the string's first four indices (fewer in a shorter one), so that a string is written
// straight into its place in the line: its head in one store, the rest last index first. A
// string is at most 4096 indices long.
struct CodeTable {
  std::array<uint16_t, kCodes> prefix;
  std::array<uint16_t, kCodes> length;
  std::array<uint32_t, kCodes> head;  // index i of the string in byte i
  std::array<uint8_t, kCodes> suffix;
};

constexpr size_t kHeadBytes = 4;

// Writes the string of code (extended by one index when extra is not negative) at the line's
// write position; rows that fill are drawn. The head's store may write past the string's end,
// where the line has room and nothing has been written yet.
inline void WriteString(ImageRows& image, const CodeTable& table, size_t code, int extra) {
  uint8_t* at = image.line.data() + image.filled;
  size_t count = table.length[code];
  std::memcpy(at, &table.head[code], kHeadBytes);
  if (extra >= 0) at[count] = static_cast<uint8_t>(extra);
  image.filled += count + (extra >= 0 ? 1 : 0);
  while (count > kHeadBytes) {
    at[--count] = table.suffix[code];
    code = table.prefix[code];
  }
  if (image.filled >= static_cast<size_t>(image.width)) FlushFullRows(image);
}

// The image's LZW data: codes taken least significant bit first from the data sub-blocks.
// Within a sub-block the bits are taken four bytes at a time where they are at hand; the next
// sub-block, or more of the file, is read only when a code needs it, so nothing past the end
// code is read. A sub-block of size 0 where codes are still expected is the host's fatal
// "Illegal function call", as taking a byte of its empty text would be.
struct CodeReader {
  GifBytes& in;
  size_t blockLeft = 0;  // bytes of the current sub-block not yet taken
  uint64_t bits = 0;
  int count = 0;
};

inline int ReadCode(CodeReader& reader, int size, int maxCode) {
  if (reader.count < size) {
    GifBytes& in = reader.in;
    if (reader.blockLeft >= 4 && in.block.size() - in.taken >= 4) {
      uint32_t next;
      std::memcpy(&next, in.block.data() + in.taken, 4);
      reader.bits |= uint64_t{next} << reader.count;
      reader.count += 32;
      reader.blockLeft -= 4;
      in.taken += 4;
    }
    while (reader.count < size) {
      if (reader.blockLeft == 0) {
        reader.blockLeft = ReadByte(in);
        if (reader.blockLeft == 0) host::FatalError("Illegal function call");
      }
      --reader.blockLeft;
      reader.bits |= uint64_t{ReadByte(in)} << reader.count;
      reader.count += 8;
    }
  }
  const int code = static_cast<int>(reader.bits) & maxCode;
  reader.bits >>= size;
  reader.count -= size;
  return code;
}

// The codes of one image up to its end code, a bad code, or its last row. Codes of the first
// free one on are made from the previous code and the first index of the current string;
// after 4096 entries the table stops growing and codes stay 12 bits until a clear code. What
// is left of the last sub-block is passed over.
void DecodeCodes(ImageRows& image, GifBytes& in, int minimumSize) {
  CodeTable table;
  const int clearCode = 1 << minimumSize;
  const int endCode = clearCode + 1;
  const int firstFree = clearCode + 2;
  for (int i = 0; i < clearCode; ++i) {
    table.suffix[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    table.head[static_cast<size_t>(i)] = i & 0xFF;
    table.length[static_cast<size_t>(i)] = 1;
  }
  CodeReader reader{.in = in};
  int nextFree = firstFree;
  int size = minimumSize + 1;
  int maxCode = (1 << size) - 1;
  int oldCode = -1;  // none: at the start and after a clear code
  while (!image.finished) {
    const int code = ReadCode(reader, size, maxCode);
    if (code == endCode) break;
    if (code == clearCode) {
      nextFree = firstFree;
      size = minimumSize + 1;
      maxCode = (1 << size) - 1;
      oldCode = -1;
      continue;
    }
    if (oldCode < 0) {
      if (code > clearCode) break;  // no string yet to build on
      WriteString(image, table, static_cast<size_t>(code), -1);
      oldCode = code;
      continue;
    }
    if (code > nextFree) break;
    const auto old = static_cast<size_t>(oldCode);
    uint8_t firstIndex;
    if (code == nextFree) {
      firstIndex = static_cast<uint8_t>(table.head[old]);
      WriteString(image, table, old, firstIndex);
    } else {
      firstIndex = static_cast<uint8_t>(table.head[static_cast<size_t>(code)]);
      WriteString(image, table, static_cast<size_t>(code), -1);
    }
    if (nextFree < kCodes) {
      const auto entry = static_cast<size_t>(nextFree);
      const size_t oldLength = table.length[old];
      table.prefix[entry] = static_cast<uint16_t>(oldCode);
      table.suffix[entry] = firstIndex;
      table.length[entry] = static_cast<uint16_t>(oldLength + 1);
      table.head[entry] = oldLength >= kHeadBytes
                              ? table.head[old]
                              : table.head[old] | uint32_t{firstIndex} << (8 * oldLength);
      if (++nextFree > maxCode && size < kLongestCode) {
        ++size;
        maxCode = 2 * maxCode + 1;
      }
    }
    oldCode = code;
  }
  Skip(in, reader.blockLeft);
}

// The image descriptor, a local colour table, the LZW data, and the sub-blocks up to the
// image's terminator, wherever the codes ended.
void DrawImage(GifCall& call) {
  std::array<uint8_t, 8> descriptor{};
  ReadFixed(call.in, descriptor);
  const uint8_t packed = ReadByte(call.in);

  ImageRows image;
  image.pixelFormat = call.pixelFormat;
  image.left = call.x + Word(descriptor, 0);
  image.top = call.y + Word(descriptor, 2);
  image.width = Word(descriptor, 4);
  image.height = Word(descriptor, 6);
  image.interlaced = (packed & 0x40) != 0;
  image.table = call.colourTable.data();
  PixelTable localTable{};
  if ((packed & 0x80) != 0) {
    const size_t entries = size_t{2} << (packed & 7);
    std::vector<uint8_t> triples(3 * entries);
    ReadFixed(call.in, triples);
    localTable = PixelsOf(triples, entries);
    image.table = localTable.data();
    if (call.transparent && call.pixelFormat != graphics::kFormat8) {
      graphics::SetTransparentColour(
          graphics::PixelToColour(Entry(localTable, call.transparentIndex)));
    }
  }

  const uint8_t minimumSize = ReadByte(call.in);
  if (minimumSize < kLongestCode && image.width > 0 && image.height > 0) {
    image.firstVisible = std::max(0, -image.left);
    image.visibleCount =
        std::min(image.width, graphics::GetScreenWidth() - image.left) - image.firstVisible;
    image.line.assign(static_cast<size_t>(image.width) + kCodes, 0);
    image.converted.assign(4 * static_cast<size_t>(std::max(image.visibleCount, 0)), 0);
    DecodeCodes(image, call.in, minimumSize);
  }
  SkipSubBlocks(call.in);
}

// The graphic control extension: only its transparent colour is used.
void ReadGraphicControl(GifCall& call) {
  ReadByte(call.in);  // block size
  const uint8_t packed = ReadByte(call.in);
  std::array<uint8_t, 2> delay{};
  ReadFixed(call.in, delay);
  call.transparentIndex = ReadByte(call.in);
  ReadByte(call.in);  // terminator
  call.transparent = (packed & 1) != 0;
  if (!call.transparent) {
    graphics::SetTransparentColour(graphics::kNoColour);
  } else if (call.pixelFormat == graphics::kFormat8) {
    graphics::SetTransparentColour(call.transparentIndex);
  } else {
    graphics::SetTransparentColour(
        graphics::PixelToColour(Entry(call.colourTable, call.transparentIndex)));
  }
}

void ReadExtension(GifCall& call, uint8_t label) {
  if (label == kGraphicControlLabel) {
    ReadGraphicControl(call);
  } else {
    SkipSubBlocks(call.in);
  }
}

// A block of another type: a size byte and that many bytes, then a terminator of 0, after
// which the next byte is taken as an extension label.
void SkipUnknownBlock(GifCall& call) {
  Skip(call.in, ReadByte(call.in));
  const uint8_t terminator = ReadByte(call.in);
  if (terminator != 0) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%X", terminator);
    ShowFatalMessage(call.record.file,
                     std::string("GIF Decode Error: Terminator block not found(") + "Block type:" +
                         hex + ")" + " pos:" + host::NumberToText(PositionOf(call.in)));
  }
  ReadExtension(call, ReadByte(call.in));
}

// Blocks from the resume position up to the next image, which is drawn, or the trailer. The
// file is left at the position after the last byte taken.
void ReadBlocks(GifCall& call) {
  GifDecoder& record = call.record;
  call.in = StartReading(record.file, record.resumePosition);
  for (bool done = false; !done;) {
    switch (ReadByte(call.in)) {
      case kImageIntroducer:
        DrawImage(call);
        record.resumePosition = PositionOf(call.in);
        done = true;
        break;
      case kTrailer:
        record.endReached = 1;
        done = true;
        break;
      case kExtensionIntroducer:
        ReadExtension(call, ReadByte(call.in));
        break;
      default:
        SkipUnknownBlock(call);
        break;
    }
  }
  host::SeekFile(record.file, PositionOf(call.in));
}

// The logical screen in the background colour: the index itself in the 8-bit format.
void FillBackground(const GifCall& call) {
  const GifDecoder& record = call.record;
  if (record.screenWidth == 0 || record.screenHeight == 0) return;
  const auto index = static_cast<size_t>(record.backgroundIndex & 0xFF);
  const uint32_t colour = call.pixelFormat == graphics::kFormat8
                              ? static_cast<uint32_t>(record.backgroundIndex)
                              : graphics::PixelToColour(Entry(call.colourTable, index));
  graphics::FillBox(call.x, call.y, Coordinate(call.x + record.screenWidth - 1),
                    Coordinate(call.y + record.screenHeight - 1), colour);
}

}  // namespace

void OpenGif(std::string& fileName, GifDecoder& record) {
  if (!EndsInGif(fileName)) fileName += ".GIF";
  record.file = OpenImageFile(fileName);
  GifBytes in = StartReading(record.file, 1);
  std::array<uint8_t, 10> header{};  // signature and version, screen width and height
  ReadFixed(in, header);
  record.screenWidth = Word(header, 6);
  record.screenHeight = Word(header, 8);
  const uint8_t packed = ReadByte(in);
  record.colourCount = static_cast<int16_t>(2 << (packed & 7));
  record.noGlobalTable = (packed & 0x80) != 0 ? 0 : -1;
  record.backgroundIndex = ReadByte(in);
  ReadByte(in);  // pixel aspect ratio
  if (record.noGlobalTable == 0) {
    const auto bytes = static_cast<size_t>(3 * record.colourCount);
    record.globalTable.fill(' ');
    ReadFixed(in, std::span(record.globalTable.data(), bytes));
    if (svga::GetPixelFormat() == graphics::kFormat8) {
      host::WritePort(host::port::kDacReadIndex, 0);
      host::WritePort(host::port::kDacWriteIndex, 0);
      for (size_t i = 0; i < bytes; ++i)
        host::WritePort(host::port::kDacData, record.globalTable[i] / 4);
    }
  }
  record.startPosition = record.resumePosition = PositionOf(in);
  host::SeekFile(record.file, record.startPosition);
}

void DecodeGif(const int16_t& x, const int16_t& y, GifDecoder& record) {
  if (record.endReached == 1 && record.repeat != 1) return;
  GifCall call{.record = record, .x = x, .y = y, .in = {}};
  call.pixelFormat = static_cast<uint16_t>(svga::GetPixelFormat());
  if (record.noGlobalTable == 0) {
    call.colourTable = PixelsOf(record.globalTable, static_cast<size_t>(record.colourCount));
  }
  if (record.resumePosition == record.startPosition) FillBackground(call);
  if (record.endReached == 1) {
    record.resumePosition = record.startPosition;
    record.endReached = 0;
  }
  ReadBlocks(call);
  graphics::SetTransparentColour(graphics::kNoColour);
}

void CloseGif(GifDecoder& record) {
  host::CloseFile(record.file);
  record = GifDecoder{};
}

void LoadGif(std::string& fileName, const int16_t& x, const int16_t& y) {
  GifDecoder record;
  OpenGif(fileName, record);
  DecodeGif(x, y, record);
  CloseGif(record);
}

// Reads with ReadBytes, which gives zeros past the end of the file: a 0 is no block, and a
// size byte of 0 ends a run of sub-blocks, so every walk ends.
int16_t NextGifDelay(const GifDecoder& record) {
  if (record.endReached == 1 && record.repeat != 1) return 0;
  const int16_t file = record.file;
  host::SeekFile(file, record.endReached == 1 ? record.startPosition : record.resumePosition);
  const auto next = [file] {
    std::array<uint8_t, 1> byte{};
    host::ReadBytes(file, byte);
    return byte[0];
  };
  const auto skipSubBlocks = [&next, file] {
    std::array<uint8_t, 255> bytes{};
    for (uint8_t size = next(); size != 0; size = next())
      host::ReadBytes(file, std::span(bytes.data(), size));
  };
  int16_t delay = 0;
  while (next() == kExtensionIntroducer) {
    if (next() != kGraphicControlLabel) {
      skipSubBlocks();
      continue;
    }
    std::array<uint8_t, 6> control{};  // size, packed, delay, transparent index, terminator
    host::ReadBytes(file, control);
    delay = static_cast<int16_t>(Word(control, 2));
  }
  return delay;
}

}  // namespace import
