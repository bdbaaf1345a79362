// GIF files written from readable recipes: the blocks one by one, and the image data by a
// small LZW encoder of the tests' own that follows the format's definition (codes least
// significant bit first, the code size growing with the decoder's table, which is one entry
// behind the encoder's).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "bmp_fixtures.h"

namespace import_test {

using Bytes = std::vector<uint8_t>;

// What the encoder does once its table holds 4096 entries: a clear code at once, or that many
// more codes at 12 bits first (-1: never a clear code).
struct LzwOptions {
  int codesWhenFull = 0;
};

class CodeWriter {
 public:
  explicit CodeWriter(Bytes& out) : out_(out) {}
  void Put(uint32_t code, int size) {
    bits_ |= code << count_;
    count_ += size;
    for (; count_ >= 8; count_ -= 8, bits_ >>= 8) out_.push_back(static_cast<uint8_t>(bits_));
  }
  void Flush() {
    if (count_ > 0) out_.push_back(static_cast<uint8_t>(bits_));
    bits_ = 0;
    count_ = 0;
  }

 private:
  Bytes& out_;
  uint32_t bits_ = 0;
  int count_ = 0;
};

// The LZW data of the indices (each below 2^k): a clear code, the codes, the end code. The
// table maps a string's code and a following index to the code of the longer string; an
// index alone is its own code.
inline Bytes Lzw(const std::vector<uint8_t>& indices, int k, LzwOptions options = {}) {
  Bytes out;
  CodeWriter writer(out);
  const uint32_t clear = 1u << k, end = clear + 1;
  std::map<uint32_t, uint32_t> table;
  uint32_t free = 0;     // the encoder's next entry
  uint32_t decoded = 0;  // the decoder's next entry, one behind
  int size = k + 1;
  int codesSinceClear = 0;
  int codesAtFull = 0;
  const auto reset = [&] {
    writer.Put(clear, size);
    table.clear();
    free = decoded = clear + 2;
    size = k + 1;
    codesSinceClear = 0;
    codesAtFull = 0;
  };
  const auto emit = [&](uint32_t code) {
    writer.Put(code, size);
    if (codesSinceClear++ > 0 && decoded < 4096 && ++decoded > (1u << size) - 1 && size < 12)
      ++size;
  };
  reset();
  uint32_t word = indices.at(0);
  for (size_t i = 1; i < indices.size(); ++i) {
    const uint32_t key = word << 8 | indices[i];
    if (const auto longer = table.find(key); longer != table.end()) {
      word = longer->second;
      continue;
    }
    emit(word);
    if (free < 4096) {
      table[key] = free++;
    } else if (options.codesWhenFull >= 0 && codesAtFull++ == options.codesWhenFull) {
      reset();
    }
    word = indices[i];
  }
  emit(word);
  writer.Put(end, size);
  writer.Flush();
  return out;
}

// The LZW data of count pixels of one index, without building the table: after the clear
// code the index, then each new code in turn (code 2^k + 2 + j stands for j + 2 indices), and
// once the table is full its longest string again and again, the rest by the code of its
// length; then the end code. The code size grows as in Lzw.
inline Bytes ConstantLzw(uint8_t index, int k, uint64_t count) {
  Bytes out;
  CodeWriter writer(out);
  const uint32_t clear = 1u << k, firstFree = clear + 2;
  const auto codeOfLength = [&](uint64_t length) {
    return length == 1 ? uint32_t{index} : static_cast<uint32_t>(firstFree + length - 2);
  };
  int size = k + 1;
  uint32_t decoded = firstFree;
  bool first = true;
  const auto emit = [&](uint32_t code) {
    writer.Put(code, size);
    if (!first && decoded < 4096 && ++decoded > (1u << size) - 1 && size < 12) ++size;
    first = false;
  };
  writer.Put(clear, size);
  uint64_t longest = 1;  // the longest string the decoder's table holds after the next code
  while (count > 0) {
    const uint64_t length = std::min(count, longest);
    emit(codeOfLength(length));
    count -= length;
    if (decoded < 4096) longest = decoded - firstFree + 2;
  }
  writer.Put(clear + 1, size);
  writer.Flush();
  return out;
}

// Data cut into sub-blocks of at most size bytes, then the terminator 0.
inline Bytes SubBlocks(const Bytes& data, size_t size = 255) {
  Bytes out;
  for (size_t at = 0; at < data.size(); at += size) {
    const size_t count = std::min(size, data.size() - at);
    out.push_back(static_cast<uint8_t>(count));
    out.insert(out.end(), data.begin() + static_cast<long>(at),
               data.begin() + static_cast<long>(at + count));
  }
  out.push_back(0);
  return out;
}

// Red, green, blue per entry.
inline Bytes Triples(const std::vector<uint32_t>& colours) {
  Bytes out;
  for (const uint32_t c : colours) {
    out.insert(out.end(), {static_cast<uint8_t>(Red(c)), static_cast<uint8_t>(Green(c)),
                           static_cast<uint8_t>(Blue(c))});
  }
  return out;
}

// The size field n of a table of 2^(n + 1) entries.
inline uint8_t TableSizeField(size_t entries) {
  uint8_t n = 0;
  while ((size_t{2} << n) < entries) ++n;
  return n;
}

inline void PutWordAt(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

struct GifImage {
  uint16_t left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  std::vector<uint32_t> localTable{};  // 00RRGGBBh, 2^(m + 1) entries; empty: none
  int minimumCodeSize = 8;
  std::vector<uint8_t> indices{};  // in the order they are stored
  LzwOptions lzw{};
};

// An image descriptor with its local table and data.
inline Bytes ImageBlock(const GifImage& image) {
  Bytes out = {0x2C};
  for (const uint32_t v : {image.left, image.top, image.width, image.height}) PutWordAt(out, v);
  uint8_t packed = image.interlaced ? 0x40 : 0;
  if (!image.localTable.empty()) packed |= 0x80 | TableSizeField(image.localTable.size());
  out.push_back(packed);
  Append(out, Triples(image.localTable));
  out.push_back(static_cast<uint8_t>(image.minimumCodeSize));
  Append(out, SubBlocks(Lzw(image.indices, image.minimumCodeSize, image.lzw)));
  return out;
}

// A graphic control extension; transparent -1: no transparent colour; disposal in bits 2-4.
inline Bytes GraphicControl(uint16_t delay, int transparent = -1, uint8_t disposal = 0) {
  Bytes out = {0x21, 0xF9, 4,
               static_cast<uint8_t>(disposal << 2 | (transparent >= 0 ? 1 : 0))};
  PutWordAt(out, delay);
  out.push_back(static_cast<uint8_t>(transparent >= 0 ? transparent : 0));
  out.push_back(0);
  return out;
}

// The NETSCAPE2.0 application extension: the animation plays count + 1 times, 0 for ever.
inline Bytes LoopExtension(uint16_t count) {
  Bytes out = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1};
  PutWordAt(out, count);
  out.push_back(0);
  return out;
}

inline Bytes CommentBlock(const Bytes& text) {
  Bytes out = {0x21, 0xFE};
  Append(out, SubBlocks(text));
  return out;
}

constexpr uint8_t kTrailer = 0x3B;

// Header, logical screen, global table (none when empty), the blocks as given.
inline Bytes GifFile(uint16_t width, uint16_t height, const std::vector<uint32_t>& globalTable,
                     uint8_t background, const std::vector<Bytes>& blocks) {
  Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  PutWordAt(out, width);
  PutWordAt(out, height);
  out.push_back(globalTable.empty() ? 0 : 0x80 | TableSizeField(globalTable.size()));
  out.push_back(background);
  out.push_back(0);
  Append(out, Triples(globalTable));
  for (const Bytes& block : blocks) Append(out, block);
  return out;
}

}  // namespace import_test
