// The image file as the format cores read it.
#include "import/source.h"

#include <algorithm>
#include <limits>

#include "host/files.h"
#include "host/interrupts.h"
#include "host/program.h"

namespace import {
namespace {

// The byte count of a DOS read travels in a 16-bit register, so longer requests are split: 100000
// bytes go as 65520 and then 34480.
constexpr uint32_t kLongestDirectRead = 0xFFF0;
constexpr int16_t kReadAhead = 16384;  // bytes of a stream read at a time

}  // namespace

ImageFile StartFile(int16_t file) { return ImageFile{file, host::FileLength(file)}; }

int32_t PositionOf(uint32_t offset) { return static_cast<int32_t>(offset + 1); }

// With no flag to set, the seek is made only for its fatal error. The write below relies on that
// call not returning, so pass only positions of 0 or less.
void RefusePosition(const ImageFile& image, int32_t position) {
  if (image.refused == nullptr) host::SeekFile(image.file, position);  // ends the program
  *image.refused = true;
}

void ReadAt(const ImageFile& image, uint32_t offset, std::span<uint8_t> bytes) {
  const int32_t position = PositionOf(offset);
  // Only a checked image is stopped here; an unchecked one takes the bad position on to ReadBytes,
  // which ends the program.
  if (position <= 0 && image.refused != nullptr) {
    RefusePosition(image, position);
    std::fill(bytes.begin(), bytes.end(), 0);
    return;
  }
  host::ReadBytes(image.file, position, bytes);
}

void ReadDirect(const ImageFile& image, uint8_t* buffer, uint32_t bytes) {
  const uint16_t handle = host::FileHandle(image.file);
  while (bytes > 0) {
    const auto part = static_cast<uint16_t>(std::min(bytes, kLongestDirectRead));
    host::Registers registers{};
    registers.ax = 0x3F00;
    registers.bx = handle;
    registers.cx = part;
    registers.ds = registers.es = 0xFFFF;
    // The same registers serve as input and output, so afterwards ax holds the number of bytes
    // read, or an error code if carry is set.
    host::CallInterrupt(0x21, registers, registers, buffer);
    if ((registers.flags & host::kCarryFlag) != 0 || registers.ax < part) return;
    buffer += part;
    bytes -= part;
  }
}

ByteStream StartStream(int16_t file, int64_t position, bool quiet) {
  ByteStream in;
  in.file = file;
  in.blockStart = position;
  in.quiet = quiet;
  return in;
}

int32_t HostPosition(int64_t position) {
  if (position > std::numeric_limits<int32_t>::max()) host::FatalError("Overflow");
  return static_cast<int32_t>(position);
}

// Between blocks a long read looks for signals.
bool Refill(ByteStream& in) {
  host::EndIfSignalled();
  // Must come before taken is reset, since the new start is the old start plus the bytes taken: 1
  // + 16384 gives 16385. At the end of the file taken stays 0, so repeated calls keep the same
  // position.
  in.blockStart = PositionOf(in);
  in.taken = 0;
  in.block.clear();
  const int32_t position = HostPosition(in.blockStart);
  host::SeekFile(in.file, position);
  in.block = host::ReadText(in.file, kReadAhead);
  return !in.block.empty();
}

uint8_t TakeFromNextBlock(ByteStream& in) {
  if (Refill(in)) return static_cast<uint8_t>(in.block[in.taken++]);
  if (!in.quiet) NoByteToTake();
  in.ended = true;
  return 0;
}

void NoByteToTake() { host::FatalError("Illegal function call"); }

void ReadFixed(ByteStream& in, std::span<uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (in.taken == in.block.size() && !Refill(in)) {
      std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(), 0);
      // The failed refill left an empty block with taken at 0, so the missing bytes are added to
      // the start instead. A 10-byte field with 4 bytes left still moves the position by 10.
      in.blockStart += static_cast<int64_t>(bytes.size() - i);
      return;
    }
    bytes[i] = static_cast<uint8_t>(in.block[in.taken++]);
  }
}

// Passes over bytes by reading their blocks: 20000 from a new stream are steps of 16384 and 3616.
// Unlike ReadFixed, it leaves the position at the end of the file when bytes run out.
void Skip(ByteStream& in, size_t count) {
  while (count > 0 && (in.taken < in.block.size() || Refill(in))) {
    const size_t step = std::min(count, in.block.size() - in.taken);
    in.taken += step;
    count -= step;
  }
}

}  // namespace import
