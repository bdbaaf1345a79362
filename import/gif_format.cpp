// The GIF core: the logical screen, the blocks up to the next image, and the image's LZW data
// decoded row by row into a line buffer.
#include "import/gif_format.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "host/program.h"

namespace import {
namespace {

constexpr uint8_t kImageIntroducer = 0x2C;
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kApplicationLabel = 0xFF;
constexpr char kLoopApplication[] = "NETSCAPE2.0";
constexpr int kCodes = 4096;  // codes of at most 12 bits
constexpr int kLongestCode = 12;

// Where each interlace pass starts and how far apart its rows are.
constexpr int32_t kPassStart[4] = {0, 4, 2, 1};
constexpr int32_t kPassStep[4] = {8, 8, 4, 2};

// Sub-blocks up to a size byte of 0, read and dropped.
void SkipSubBlocks(ByteStream& in) {
  for (uint8_t size = ReadByte(in); size != 0; size = ReadByte(in)) Skip(in, size);
}

// Only the disposal, the delay and the transparent colour are used.
void ReadGraphicControl(ByteStream& in, GifControl& control) {
  ReadByte(in);  // block size
  const uint8_t packed = ReadByte(in);
  std::array<uint8_t, 2> delay{};
  ReadFixed(in, delay);
  control.transparentIndex = ReadByte(in);
  ReadByte(in);  // terminator
  control.transparent = (packed & 1) != 0;
  control.disposal = static_cast<uint8_t>(packed >> 2 & 7);
  control.delay = Le16(delay, 0);
}

// Up to size bytes of a sub-block, fewer at the end of the file, as Skip passes over them;
// how many were taken.
size_t TakeSubBlock(ByteStream& in, size_t size, std::array<uint8_t, 255>& bytes) {
  size_t taken = 0;
  while (taken < size && (in.taken < in.block.size() || Refill(in))) {
    bytes[taken++] = static_cast<uint8_t>(in.block[in.taken++]);
  }
  return taken;
}

// Sub-blocks up to a size byte of 0, like any other extension; after the identifier
// "NETSCAPE2.0", a sub-block of 1 and a 16-bit count is the loop count.
void ReadApplication(ByteStream& in, GifBlocks& blocks) {
  std::array<uint8_t, 255> bytes{};
  bool looping = false;
  for (uint8_t size = ReadByte(in); size != 0; size = ReadByte(in)) {
    const size_t taken = TakeSubBlock(in, size, bytes);
    if (looping && taken == 3 && bytes[0] == 1) blocks.loops = Le16(bytes, 1);
    looping = taken == sizeof kLoopApplication - 1 &&
              std::memcmp(bytes.data(), kLoopApplication, taken) == 0;
  }
}

void ReadExtension(ByteStream& in, GifBlocks& blocks, uint8_t label) {
  if (label == kGraphicControlLabel) {
    ReadGraphicControl(in, blocks.control);
  } else if (label == kApplicationLabel) {
    ReadApplication(in, blocks);
  } else {
    SkipSubBlocks(in);
  }
}

void ReadImageDescriptor(ByteStream& in, GifImage& image) {
  std::array<uint8_t, 8> descriptor{};
  ReadFixed(in, descriptor);
  const uint8_t packed = ReadByte(in);
  image.left = Le16(descriptor, 0);
  image.top = Le16(descriptor, 2);
  image.width = Le16(descriptor, 4);
  image.height = Le16(descriptor, 6);
  image.interlaced = (packed & 0x40) != 0;
  image.localEntries = (packed & 0x80) != 0 ? size_t{2} << (packed & 7) : 0;
  ReadFixed(in, std::span(image.localTable.data(), 3 * image.localEntries));
}

// The image being decoded: the interlace pass, the row and the line buffer.
struct ImageRows {
  const GifRows& sink;
  int32_t width = 0, height = 0;
  bool interlaced = false;
  int pass = 0;
  int32_t row = 0;  // from the image's top
  bool finished = false;
  bool hidden = false;  // no row still to come can be seen
  uint32_t rowsDone = 0;
  uint64_t pixelsLeft = 0;  // counted only once hidden
  std::vector<uint8_t> line{};  // the width and room for one whole code
  size_t filled = 0;          // indices in the line
  // The visible columns of a row, from columnsFirst to columnsLast (exclusive); columnsEnd is
  // the width.
  size_t columnsFirst = 0, columnsLast = 0, columnsEnd = 0;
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

// Whether the current row and every row of the passes still to come lie below what can be
// seen.
bool NothingMoreVisible(const ImageRows& image) {
  const int32_t limit = image.sink.visibleRows;
  if (image.row < limit) return false;
  if (!image.interlaced) return true;
  for (int pass = image.pass + 1; pass < 4; ++pass) {
    if (kPassStart[pass] < limit && kPassStart[pass] < image.height) return false;
  }
  return true;
}

// Once nothing more can be seen the image counts as finished for the drawing; hidden says
// that its codes are still to be counted.
void FlushRow(ImageRows& image, const uint8_t* indices) {
  host::EndIfSignalled();  // a large image takes long
  if (image.row < image.sink.visibleRows) image.sink.row(image.sink.context, image.row, indices);
  ++image.rowsDone;
  NextRow(image);
  if (!image.finished && NothingMoreVisible(image)) image.hidden = image.finished = true;
}

// The pixels the image still needs once nothing more of it can be seen: those of the rows not
// yet handed on, less those already written into the line.
uint64_t PixelsLeft(const ImageRows& image, size_t pending) {
  const uint64_t width = static_cast<uint64_t>(image.width);
  return (static_cast<uint64_t>(image.height) - image.rowsDone) * width - pending;
}

// The indices just written into the line: each whole row is handed on, the rest moves to the
// line's start. Indices after the image's last row are dropped.
void FlushFullRows(ImageRows& image) {
  const auto width = static_cast<size_t>(image.width);
  size_t start = 0;
  while (image.filled - start >= width && !image.finished) {
    FlushRow(image, image.line.data() + start);
    start += width;
  }
  if (image.hidden) {
    image.pixelsLeft = PixelsLeft(image, image.filled - start);
  } else if (start > 0 && !image.finished) {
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
constexpr int kSignalCheckBits = 20;  // counting looks for signals every 2^20 pixels or so

// How strings are written: all of them, only those that reach the visible columns of their
// row, or none (the image's pixels are only counted, once nothing more can be seen).
enum class Strings { kAll, kVisible, kCounted };

// Writes the string of code (extended by one index when extra is not negative) at the line's
// write position; rows that fill are handed on. The head's store may write past the string's
// end, where the line has room and nothing has been written yet. Counted, the image still
// ends where it would.
template <Strings kStrings>
inline void WriteString(ImageRows& image, const CodeTable& table, size_t code, int extra) {
  size_t count = table.length[code];
  if constexpr (kStrings == Strings::kCounted) {
    const uint64_t pixels = count + (extra >= 0 ? 1 : 0);
    if ((image.pixelsLeft ^ (image.pixelsLeft - pixels)) >> kSignalCheckBits != 0) {
      host::EndIfSignalled();  // now and then while a large image is counted
    }
    image.pixelsLeft -= std::min(pixels, image.pixelsLeft);
    image.finished = image.pixelsLeft == 0;
    return;
  }
  const size_t start = image.filled;
  image.filled += count + (extra >= 0 ? 1 : 0);
  if constexpr (kStrings == Strings::kVisible) {
    if (image.filled <= image.columnsEnd &&
        (image.filled <= image.columnsFirst || start >= image.columnsLast)) {
      if (image.filled == image.columnsEnd) FlushFullRows(image);
      return;
    }
  }
  uint8_t* at = image.line.data() + start;
  std::memcpy(at, &table.head[code], kHeadBytes);
  if (extra >= 0) at[count] = static_cast<uint8_t>(extra);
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
// "Illegal function call", as taking a byte of its empty text would be; on a quiet stream it
// ends the stream, and the end code is given.
struct CodeReader {
  ByteStream& in;
  int endCode = 0;
  size_t blockLeft = 0;  // bytes of the current sub-block not yet taken
  uint64_t bits = 0;
  int count = 0;
};

inline int ReadCode(CodeReader& reader, int size, int maxCode) {
  if (reader.count < size) {
    ByteStream& in = reader.in;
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
        if (reader.blockLeft == 0) {
          if (!in.quiet) NoByteToTake();
          in.ended = true;
          return reader.endCode;
        }
      }
      --reader.blockLeft;
      reader.bits |= uint64_t{ReadByte(in)} << reader.count;
      if (in.ended) return reader.endCode;
      reader.count += 8;
    }
  }
  const int code = static_cast<int>(reader.bits) & maxCode;
  reader.bits >>= size;
  reader.count -= size;
  return code;
}

// The state of the code table between drawing the strings and counting them.
struct LzwState {
  int minimumSize = 0;
  int nextFree = 0;
  int size = 0;
  int maxCode = 0;
  int oldCode = -1;    // none: at the start and after a clear code
  bool ended = false;  // an end code or a bad code came
};

// The codes of one image up to its end code, a bad code, or its last row (or, drawing, the
// row after which nothing more can be seen). Codes of the first free one on are made from the
// previous code and the first index of the current string; after 4096 entries the table stops
// growing and codes stay 12 bits until a clear code.
// Inlined, so that the table stays the caller's own: the line's stores cannot reach it.
template <Strings kStrings>
[[gnu::always_inline]] inline void RunCodes(ImageRows& image, CodeReader& reader, CodeTable& table,
                                            LzwState& lzw) {
  const int clearCode = 1 << lzw.minimumSize;
  const int endCode = clearCode + 1;
  const int firstFree = clearCode + 2;
  int nextFree = lzw.nextFree;
  int size = lzw.size;
  int maxCode = lzw.maxCode;
  int oldCode = lzw.oldCode;
  bool ended = false;
  while (!image.finished) {
    const int code = ReadCode(reader, size, maxCode);
    if (code == endCode) {
      ended = true;
      break;
    }
    if (code == clearCode) {
      nextFree = firstFree;
      size = lzw.minimumSize + 1;
      maxCode = (1 << size) - 1;
      oldCode = -1;
      continue;
    }
    if (oldCode < 0) {
      if (code > clearCode) {  // no string yet to build on
        ended = true;
        break;
      }
      WriteString<kStrings>(image, table, static_cast<size_t>(code), -1);
      oldCode = code;
      continue;
    }
    if (code > nextFree) {
      ended = true;
      break;
    }
    const auto old = static_cast<size_t>(oldCode);
    uint8_t firstIndex;
    if (code == nextFree) {
      firstIndex = static_cast<uint8_t>(table.head[old]);
      WriteString<kStrings>(image, table, old, firstIndex);
    } else {
      firstIndex = static_cast<uint8_t>(table.head[static_cast<size_t>(code)]);
      WriteString<kStrings>(image, table, static_cast<size_t>(code), -1);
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
  lzw.nextFree = nextFree;
  lzw.size = size;
  lzw.maxCode = maxCode;
  lzw.oldCode = oldCode;
  lzw.ended = ended;
}

// The strings are drawn while rows can be seen, then only counted. What is left of the last
// sub-block is passed over.
void DecodeCodes(ImageRows& image, ByteStream& in, int minimumSize) {
  CodeTable table;
  LzwState lzw;
  const int clearCode = 1 << minimumSize;
  for (int i = 0; i < clearCode; ++i) {
    table.suffix[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    table.head[static_cast<size_t>(i)] = i & 0xFF;
    table.length[static_cast<size_t>(i)] = 1;
  }
  lzw.minimumSize = minimumSize;
  lzw.nextFree = clearCode + 2;
  lzw.size = minimumSize + 1;
  lzw.maxCode = (1 << lzw.size) - 1;
  CodeReader reader{.in = in, .endCode = clearCode + 1};
  const bool allVisible = image.columnsFirst == 0 && image.columnsLast == image.columnsEnd;
  if (!image.hidden && allVisible) RunCodes<Strings::kAll>(image, reader, table, lzw);
  if (!image.hidden && !allVisible) RunCodes<Strings::kVisible>(image, reader, table, lzw);
  if (image.hidden && !lzw.ended) {
    image.finished = image.pixelsLeft == 0;
    RunCodes<Strings::kCounted>(image, reader, table, lzw);
  }
  Skip(in, reader.blockLeft);
}

}  // namespace

void ReadGifScreen(ByteStream& in, GifDecoder& record) {
  std::array<uint8_t, 10> header{};  // signature and version, screen width and height
  ReadFixed(in, header);
  record.screenWidth = Le16(header, 6);
  record.screenHeight = Le16(header, 8);
  const uint8_t packed = ReadByte(in);
  record.colourCount = static_cast<int16_t>(2 << (packed & 7));
  record.noGlobalTable = (packed & 0x80) != 0 ? 0 : -1;
  record.backgroundIndex = ReadByte(in);
  ReadByte(in);  // pixel aspect ratio
  if (record.noGlobalTable == 0) {
    record.globalTable.fill(' ');
    ReadFixed(in, std::span(record.globalTable.data(), 3 * static_cast<size_t>(record.colourCount)));
  }
}

GifStop ReadGifBlocks(ByteStream& in, GifBlocks& blocks) {
  for (;;) {
    const uint8_t introducer = ReadByte(in);
    if (in.ended) return GifStop::kEnd;
    switch (introducer) {
      case kImageIntroducer:
        ReadImageDescriptor(in, blocks.image);
        return in.ended ? GifStop::kEnd : GifStop::kImage;
      case kTrailer:
        return GifStop::kTrailer;
      case kExtensionIntroducer:
        ReadExtension(in, blocks, ReadByte(in));
        break;
      default: {
        Skip(in, ReadByte(in));
        blocks.found = ReadByte(in);
        if (blocks.found != 0) return GifStop::kBadTerminator;
        ReadExtension(in, blocks, ReadByte(in));
        break;
      }
    }
  }
}

void DecodeGifImage(ByteStream& in, const GifImage& image, const GifRows& rows) {
  const uint8_t minimumSize = ReadByte(in);
  if (minimumSize < kLongestCode && image.width > 0 && image.height > 0) {
    ImageRows decoding{.sink = rows, .width = image.width, .height = image.height,
                       .interlaced = image.interlaced};
    decoding.columnsFirst = static_cast<size_t>(std::clamp<int32_t>(rows.firstColumn, 0, image.width));
    decoding.columnsLast = static_cast<size_t>(std::clamp<int32_t>(rows.endColumn, 0, image.width));
    decoding.columnsEnd = image.width;
    decoding.hidden = NothingMoreVisible(decoding);
    decoding.pixelsLeft = PixelsLeft(decoding, 0);
    decoding.finished = decoding.hidden;
    if (!decoding.hidden) decoding.line.assign(size_t{image.width} + kCodes, 0);
    DecodeCodes(decoding, in, minimumSize);
  }
  SkipSubBlocks(in);
}

}  // namespace import
