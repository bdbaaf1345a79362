// Little-endian fields, as the PC's files and BIOS blocks hold them: written into a file being
// built, and read back from bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace test_support {

// Appends the low count bytes of the value, least significant first.
inline void PutLittleEndian(std::string& out, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

// The value of the count bytes from at, least significant first.
template <typename Bytes>
uint32_t LittleEndian(const Bytes& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

// The 16-bit word at at.
template <typename Bytes>
uint16_t Word(const Bytes& bytes, size_t at) {
  return static_cast<uint16_t>(LittleEndian(bytes, at, 2));
}

}  // namespace test_support
