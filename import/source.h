// The image file as the format cores read it, through the host's file services and with their
// rules: fields read past the end of the file are zeros, a position of 0 or less is the host's
// fatal "Bad record number", and a byte taken from a stream where the file has none is the
// character code of an empty text, the host's fatal "Illegal function call". Not for use
// outside import/.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace import {

// Little-endian fields of a header read into memory.
inline uint16_t Le16(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}
inline uint32_t Le32(std::span<const uint8_t> bytes, size_t offset) {
  return Le16(bytes, offset) | uint32_t{Le16(bytes, offset + 2)} << 16;
}

// An open image file and its length (the host's, at most 7FFFFFFFh). Checked, a position the
// host refuses is noted in *refused instead of ending the program.
struct ImageFile {
  int16_t file = 0;
  int32_t length = 0;
  bool* refused = nullptr;
};

ImageFile StartFile(int16_t file);

// The 1-based file position of a 0-based file offset, as a signed 32-bit number: offsets from
// 7FFFFFFFh on come out as 0 or below, a position the host refuses with "Bad record number".
int32_t PositionOf(uint32_t offset);

// A position of 0 or less: the host's fatal "Bad record number", or noted when checked.
void RefusePosition(const ImageFile& image, int32_t position);

// Bytes at a 0-based file offset; bytes past the end of the file read as 0 (all of them when
// the position is refused).
void ReadAt(const ImageFile& image, uint32_t offset, std::span<uint8_t> bytes);

// Direct DOS reads (function 3Fh through CallInterrupt) on the file's handle at its current
// position, at most FFF0h bytes each; a read cut short by the end of the file leaves the rest
// of the buffer as it was.
void ReadDirect(const ImageFile& image, uint8_t* buffer, uint32_t bytes);

// ----- A stream of bytes read ahead in blocks of text, one ReadText each

struct ByteStream {
  int16_t file = 0;
  int64_t blockStart = 1;  // 1-based file position of the block's first byte
  std::string block;
  size_t taken = 0;
  // Quiet: the end of the file is not fatal; a byte taken there reads as 0 and sets ended.
  bool quiet = false;
  bool ended = false;
};

ByteStream StartStream(int16_t file, int64_t position, bool quiet = false);

// The 1-based position of the next byte to be taken.
inline int64_t PositionOf(const ByteStream& in) {
  return in.blockStart + static_cast<int64_t>(in.taken);
}

// The position as the host's 32-bit file positions hold it: beyond them, the host's
// arithmetic gives "Overflow".
int32_t HostPosition(int64_t position);

// Reads the next block; false at the end of the file.
bool Refill(ByteStream& in);

// The next byte once the block is used up: the next block's first, or the end of the file.
uint8_t TakeFromNextBlock(ByteStream& in);

inline uint8_t ReadByte(ByteStream& in) {
  if (in.taken == in.block.size()) return TakeFromNextBlock(in);
  return static_cast<uint8_t>(in.block[in.taken++]);
}

// Taking a byte where there is none: the host's fatal "Illegal function call".
[[noreturn]] void NoByteToTake();

// A field of a fixed size: bytes past the end of the file read as 0.
void ReadFixed(ByteStream& in, std::span<uint8_t> bytes);

// Up to count bytes passed over, fewer at the end of the file.
void Skip(ByteStream& in, size_t count);

}  // namespace import
