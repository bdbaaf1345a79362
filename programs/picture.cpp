#include "programs/picture.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "host/files.h"
#include "host/folder.h"
#include "host/text_case.h"
#include "import/import.h"

namespace programs {
namespace {

// Far larger than any picture the screen shows; a larger file is not read.
constexpr int64_t kLargestPicture = 64 << 20;
constexpr uint32_t kLastPosition = 0x7FFFFFFE;  // file offsets the host's positions reach

std::string Extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : host::AsciiLower(name.substr(dot));
}

// Fields read past the end of the file are zeros, byte by byte, as the loaders read them.
uint32_t Byte(std::span<const uint8_t> bytes, size_t offset) {
  return offset < bytes.size() ? bytes[offset] : 0;
}

uint32_t Word(std::span<const uint8_t> bytes, size_t offset) {
  return Byte(bytes, offset) | Byte(bytes, offset + 1) << 8;
}

uint32_t Long(std::span<const uint8_t> bytes, size_t offset) {
  return Word(bytes, offset) | Word(bytes, offset + 2) << 16;
}

// ----- Bitmaps, icons and cursors

struct Info {
  int32_t width;
  int32_t height;
  uint32_t bits;
  uint32_t compression;
};

Info InfoAt(std::span<const uint8_t> file, uint32_t offset) {
  return {static_cast<int32_t>(Long(file, offset + 4ull)), static_cast<int16_t>(Word(file, offset + 8ull)),
          Word(file, offset + 14ull), Long(file, offset + 16ull)};
}

bool Drawable(uint32_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24; }

uint64_t Stride(int64_t width, uint32_t bits) { return (static_cast<uint64_t>(width) * bits + 31) / 32 * 4; }

// The rows the loader reads lie at positions the host's files take.
std::string CheckRows(uint64_t dataStart, const Info& info, int32_t rows, PictureFacts& facts) {
  facts.width = static_cast<int16_t>(info.width);
  facts.height = rows;
  if (!Drawable(info.bits)) return "Unsupported picture depth";
  if (facts.width <= 0 || facts.height <= 0) return "Empty picture";
  if (dataStart + Stride(info.width, info.bits) * static_cast<uint64_t>(rows) > kLastPosition) {
    return "Bad record number";
  }
  return "";
}

std::string CheckBitmap(std::span<const uint8_t> file, PictureFacts& facts) {
  const Info info = InfoAt(file, 14);
  if (Word(file, 0) != 0x4D42 || info.compression != 0) return "Unknown type.";
  return CheckRows(Long(file, 10), info, info.height, facts);
}

// The first 8-bit image of the directory, else the first 4-bit, else the first 1-bit one.
std::string CheckIcon(std::span<const uint8_t> file, PictureFacts& facts) {
  const uint32_t type = Word(file, 2);
  if (type != 1 && type != 2) return "Unknown type.";
  const uint32_t count = Word(file, 4);
  for (const uint32_t wanted : {8u, 4u, 1u}) {
    for (uint32_t entry = 0; entry < count; ++entry) {
      const uint32_t infoStart = Long(file, 6 + entry * 16ull + 12);
      if (infoStart > kLastPosition - 40) return "Bad record number";
      const Info info = InfoAt(file, infoStart);
      if (info.bits != wanted) continue;
      const uint32_t tableEntries = wanted == 8 ? 256 : wanted == 4 ? 16 : 2;
      return CheckRows(infoStart + 40ull + 4 * tableEntries, info, info.height / 2, facts);
    }
  }
  return "No image of 1, 4 or 8 bits";
}

// ----- PCX

std::string CheckPcx(std::span<const uint8_t> file, PictureFacts& facts) {
  if (file.empty()) return "Empty file";
  if (file[0] != 0x0A) return "Unknown type.";
  if (file.size() < 4 || file[3] != 8) return "Not an 8 bit image.";
  const auto signedWord = [&](size_t offset) { return static_cast<int16_t>(Word(file, offset)); };
  facts.width = signedWord(66);
  facts.height = std::abs(int32_t{signedWord(6)} - signedWord(10)) + 1;
  const uint8_t planes = file.size() > 65 ? file[65] : 0;
  if (facts.width <= 0 || (planes != 1 && planes != 3)) return "Unsupported PCX layout";
  return "";
}

// ----- GIF: the blocks up to the first image, and that image's codes, as the loader reads
// them. A byte the loader takes one at a time is missing at the end of the file, a sub-block
// of size 0 comes where codes are still expected, or an unknown block lacks its terminator:
// the loader would end the program.

struct GifWalk {
  std::span<const uint8_t> file;
  size_t at = 0;
  bool failed = false;

  uint8_t Byte() {
    if (at >= file.size()) {
      failed = true;
      return 0;
    }
    return file[at++];
  }
  void Skip(size_t count) { at = std::min(file.size(), at + count); }
  void SkipSubBlocks() {
    for (uint8_t size = Byte(); size != 0 && !failed; size = Byte()) Skip(size);
  }
};

// Counts the pixels the codes give until the end code, a bad code or the image's last pixel.
void WalkCodes(GifWalk& walk, int minimumSize, uint64_t pixels) {
  std::array<uint16_t, 4096> length{};
  const int clearCode = 1 << minimumSize;
  const int endCode = clearCode + 1;
  const int firstFree = clearCode + 2;
  for (int i = 0; i < clearCode; ++i) length[static_cast<size_t>(i)] = 1;
  size_t blockLeft = 0;
  uint32_t bits = 0;
  int count = 0;
  int nextFree = firstFree, size = minimumSize + 1, maxCode = (1 << size) - 1, oldCode = -1;
  uint64_t written = 0;
  while (written < pixels) {
    while (count < size) {
      if (blockLeft == 0) {
        blockLeft = walk.Byte();
        if (blockLeft == 0) walk.failed = true;
      }
      if (walk.failed) return;
      --blockLeft;
      bits |= uint32_t{walk.Byte()} << count;
      if (walk.failed) return;
      count += 8;
    }
    const int code = static_cast<int>(bits & static_cast<uint32_t>(maxCode));
    bits >>= size;
    count -= size;
    if (code == endCode) break;
    if (code == clearCode) {
      nextFree = firstFree;
      size = minimumSize + 1;
      maxCode = (1 << size) - 1;
      oldCode = -1;
      continue;
    }
    if (oldCode < 0) {
      if (code > clearCode) break;
      written += 1;
      oldCode = code;
      continue;
    }
    if (code > nextFree) break;
    const auto old = static_cast<size_t>(oldCode);
    written += code == nextFree ? length[old] + 1u : length[static_cast<size_t>(code)];
    if (nextFree < 4096) {
      length[static_cast<size_t>(nextFree)] = static_cast<uint16_t>(length[old] + 1);
      if (++nextFree > maxCode && size < 12) {
        ++size;
        maxCode = 2 * maxCode + 1;
      }
    }
    oldCode = code;
  }
  walk.Skip(blockLeft);
}

void WalkImage(GifWalk& walk, PictureFacts& facts) {
  const size_t descriptor = walk.at;
  walk.Skip(8);
  const uint32_t left = Word(walk.file, descriptor), top = Word(walk.file, descriptor + 2);
  const uint32_t width = Word(walk.file, descriptor + 4), height = Word(walk.file, descriptor + 6);
  facts.width = std::max<int32_t>(facts.width, static_cast<int32_t>(left + width));
  facts.height = std::max<int32_t>(facts.height, static_cast<int32_t>(top + height));
  const uint8_t packed = walk.Byte();
  if ((packed & 0x80) != 0) walk.Skip(3 * (size_t{2} << (packed & 7)));
  const uint8_t minimumSize = walk.Byte();
  if (walk.failed) return;
  if (minimumSize < 12 && width > 0 && height > 0) {
    WalkCodes(walk, minimumSize, uint64_t{width} * height);
  }
  if (!walk.failed) walk.SkipSubBlocks();
}

void WalkExtension(GifWalk& walk, uint8_t label) {
  if (label != 0xF9) {
    walk.SkipSubBlocks();
    return;
  }
  walk.Byte();
  walk.Byte();
  walk.Skip(2);
  walk.Byte();
  walk.Byte();
}

std::string CheckGif(std::span<const uint8_t> file, PictureFacts& facts) {
  GifWalk walk{.file = file};
  facts.width = static_cast<int32_t>(Word(file, 6));
  facts.height = static_cast<int32_t>(Word(file, 8));
  walk.Skip(10);
  const uint8_t packed = walk.Byte();
  walk.Byte();
  walk.Byte();
  if ((packed & 0x80) != 0) walk.Skip(3 * (size_t{2} << (packed & 7)));
  for (bool done = false; !done && !walk.failed;) {
    switch (walk.Byte()) {
      case 0x2C:
        WalkImage(walk, facts);
        done = true;
        break;
      case 0x3B:
        done = true;
        break;
      case 0x21:
        WalkExtension(walk, walk.Byte());
        break;
      default:
        walk.Skip(walk.Byte());
        if (walk.Byte() != 0 && !walk.failed) return "GIF Decode Error: Terminator block not found";
        WalkExtension(walk, walk.Byte());
        break;
    }
  }
  if (walk.failed) return "The file ends too early";
  if (facts.width <= 0 || facts.height <= 0) return "Empty picture";
  return "";
}

// The loader a name goes to, with the name as that loader completes it.
PictureKind KindOf(std::string& name) {
  const std::string extension = Extension(name);
  if (extension == ".gif") return PictureKind::kGif;
  if (extension == ".pcx") return PictureKind::kPcx;
  if (name.find('.') == std::string::npos) name += ".bmp";
  const std::string lower = host::AsciiLower(name);
  if (lower.find(".bmp") != std::string::npos) return PictureKind::kBitmap;
  return PictureKind::kIcon;
}

}  // namespace

PictureFacts CheckPicture(const std::string& fileName) {
  PictureFacts facts;
  std::string name = fileName;
  facts.kind = KindOf(name);
  const std::string lower = host::AsciiLower(name);
  if (facts.kind == PictureKind::kIcon && lower.find(".ico") == std::string::npos &&
      lower.find(".cur") == std::string::npos) {
    facts.reason = "Not a picture ZEPA reads";
    return facts;
  }
  const host::FileFacts file = host::LookUpFile(name);
  if (!file.exists) {
    facts.reason = "File not found";
  } else if (!file.regular) {
    facts.reason = "Not a file that can be read";
  } else if (file.size > kLargestPicture) {
    facts.reason = "File too large";
  }
  if (!facts.reason.empty()) return facts;
  const int16_t number = host::OpenBinaryFile(name, true);
  std::vector<uint8_t> bytes(static_cast<size_t>(host::FileLength(number)));
  if (!bytes.empty()) host::ReadBytes(number, 1, bytes);
  host::CloseFile(number);
  switch (facts.kind) {
    case PictureKind::kBitmap:
      facts.reason = CheckBitmap(bytes, facts);
      break;
    case PictureKind::kIcon:
      facts.reason = CheckIcon(bytes, facts);
      break;
    case PictureKind::kPcx:
      facts.reason = CheckPcx(bytes, facts);
      break;
    case PictureKind::kGif:
      facts.reason = CheckGif(bytes, facts);
      break;
  }
  return facts;
}

void DrawPicture(const std::string& fileName, const PictureFacts& facts, int16_t x, int16_t y) {
  std::string name = fileName;
  switch (facts.kind) {
    case PictureKind::kGif:
      import::LoadGif(name, x, y);
      break;
    case PictureKind::kPcx:
      import::LoadPcx(name, x, y);
      break;
    default:
      import::LoadImage(name, x, y);
      break;
  }
}

}  // namespace programs
