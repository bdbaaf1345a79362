#include "graphics/window.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <cwchar>
#include <type_traits>

#include "graphics/display.h"
#include "machine/video_card.h"

namespace graphics {

static_assert(std::endian::native == std::endian::little,
              "pixel values are stored with plain little-endian copies");

namespace {

constexpr uint32_t kWindowMask = machine::kWindowBytes - 1;

uint8_t* WindowAt(uint32_t address) {
  SetBank(static_cast<uint16_t>(address >> 16));
  return machine::VideoWindow() + (address & kWindowMask);
}

const uint8_t* WindowForReadAt(uint32_t address) {
  SetBank(static_cast<uint16_t>(address >> 16));
  return machine::VideoWindowForRead() + (address & kWindowMask);
}

// Stores of one Unit (4 or 8 bytes) of a pattern of 2- or 4-byte pixels over an even number
// of bytes, a fixed block of them at a time, then a double word and a word for the remainder.
template <typename Unit>
void StoreUnits(uint8_t* target, uint32_t bytes, uint64_t pattern) {
  const auto unit = static_cast<Unit>(pattern);
  constexpr uint32_t kBlockBytes = 64;
  for (; bytes >= kBlockBytes; bytes -= kBlockBytes, target += kBlockBytes) {
    for (uint32_t i = 0; i < kBlockBytes; i += sizeof(Unit))
      std::memcpy(target + i, &unit, sizeof(Unit));
  }
  for (; bytes >= sizeof(Unit); bytes -= sizeof(Unit), target += sizeof(Unit)) {
    std::memcpy(target, &unit, sizeof(Unit));
  }
  const auto pattern32 = static_cast<uint32_t>(pattern);
  if (bytes >= 4) {
    std::memcpy(target, &pattern32, 4);
    target += 4;
    bytes -= 4;
  }
  if (bytes >= 2) std::memcpy(target, &pattern32, 2);
}

// The processor's string stores of whole Units, the rest as above: they write whole cache
// lines without reading them first, as the C library's memset does with long runs.
template <typename Unit>
void StoreString(uint8_t* target, uint32_t bytes, uint64_t pattern) {
  const auto unit = static_cast<Unit>(pattern);
  size_t units = bytes / sizeof(Unit);
  uint8_t* rest = target + units * sizeof(Unit);
#if defined(__x86_64__)
  if constexpr (sizeof(Unit) == 8) {
    asm volatile("rep stosq" : "+D"(target), "+c"(units) : "a"(unit) : "memory");
  } else {
    asm volatile("rep stosl" : "+D"(target), "+c"(units) : "a"(unit) : "memory");
  }
#else
  for (; units > 0; --units, target += sizeof(Unit)) std::memcpy(target, &unit, sizeof(Unit));
#endif
  StoreUnits<Unit>(rest, bytes % sizeof(Unit), pattern);
}

// 32-bit stores through the C library's wide-character fill (wchar_t is 32 bits here), its
// widest vector stores; a run that does not start on a double word takes the plain loop.
void StoreRepeated32(uint8_t* target, uint32_t bytes, uint64_t pattern) {
  static_assert(sizeof(wchar_t) == 4);
  if (reinterpret_cast<uintptr_t>(target) % alignof(wchar_t) != 0) {
    StoreUnits<uint32_t>(target, bytes, pattern);
    return;
  }
  std::wmemset(reinterpret_cast<wchar_t*>(target), static_cast<wchar_t>(pattern), bytes / 4);
  if (bytes % 4 != 0) std::memcpy(target + bytes - 2, &pattern, 2);
}

// A fill larger than the processor's second-level cache goes out of it anyway: string stores,
// which do not read the lines first, are quicker for it; a smaller one stays in the cache,
// where vector stores are quicker. 0 when the system does not tell.
uint64_t SecondLevelCacheBytes() {
  static const uint64_t bytes = static_cast<uint64_t>(std::max(sysconf(_SC_LEVEL2_CACHE_SIZE), 0L));
  return bytes;
}

// Blue, green, red repeated: the double words BGRB, GRBG, RBGR cycle every four pixels, so a
// block of 64 pixels is 192 bytes, three of the widest stores the processor may have. The
// pattern holds eight pixels more, so that a block can be read from it at any phase.
constexpr uint32_t kBlock24Bytes = 192;
using Pattern24 = std::array<uint8_t, kBlock24Bytes + 24>;

#if defined(__x86_64__)
// The start of a run of at least a block with aligned stores of a Vector (32 or 64 bytes),
// unaligned for the first, up to fewer than three vectors before its end. The caller's wrapper
// compiles it for the processor's vector width after asking whether the processor has it.
// Returns the bytes stored.
template <typename Vector>
[[gnu::always_inline]] inline uint32_t StoreVectors24(uint8_t* target, uint32_t bytes,
                                                      const Pattern24& pattern) {
  constexpr uint32_t kWidth = sizeof(Vector), kTriple = 3 * kWidth;
  Vector first, second, third;
  std::memcpy(&first, pattern.data(), kWidth);
  std::memcpy(target, &first, kWidth);
  const auto skip = static_cast<uint32_t>(kWidth - reinterpret_cast<uintptr_t>(target) % kWidth);
  const uint8_t* phase = pattern.data() + skip % 3;
  std::memcpy(&first, phase, kWidth);
  std::memcpy(&second, phase + kWidth, kWidth);
  std::memcpy(&third, phase + 2 * kWidth, kWidth);
  const uint32_t triples = (bytes - skip) / kTriple;
  uint8_t* at = target + skip;
  for (uint32_t i = 0; i < triples; ++i, at += kTriple) {
    auto* aligned = static_cast<uint8_t*>(__builtin_assume_aligned(at, kWidth));
    std::memcpy(aligned, &first, kWidth);
    std::memcpy(aligned + kWidth, &second, kWidth);
    std::memcpy(aligned + 2 * kWidth, &third, kWidth);
  }
  return skip + triples * kTriple;
}

using Vector64 = uint8_t __attribute__((vector_size(64)));
using Vector32 = uint8_t __attribute__((vector_size(32)));

__attribute__((target("avx512f"))) uint32_t StoreBlocks24Avx512(uint8_t* target, uint32_t bytes,
                                                                const Pattern24& pattern) {
  return StoreVectors24<Vector64>(target, bytes, pattern);
}

__attribute__((target("avx2"))) uint32_t StoreBlocks24Avx2(uint8_t* target, uint32_t bytes,
                                                           const Pattern24& pattern) {
  return StoreVectors24<Vector32>(target, bytes, pattern);
}

// The widest aligned vector stores the processor has (64 or 32 bytes), none without either.
using StoreBlocks24 = uint32_t (*)(uint8_t*, uint32_t, const Pattern24&);
StoreBlocks24 WideStores24() {
  static const StoreBlocks24 store = __builtin_cpu_supports("avx512f") != 0 ? StoreBlocks24Avx512
                                     : __builtin_cpu_supports("avx2") != 0  ? StoreBlocks24Avx2
                                                                            : nullptr;
  return store;
}
#endif

void StoreRepeated24(uint8_t* target, uint32_t bytes, uint32_t pixel) {
  // Eight pixels are three quad words.
  const uint64_t p = pixel & 0xFFFFFF;
  const uint64_t words[3] = {p | p << 24 | p << 48, p >> 16 | p << 8 | p << 32 | p << 56,
                             p >> 8 | p << 16 | p << 40};
  Pattern24 pattern;
  for (uint32_t i = 0; i < pattern.size(); i += sizeof(words))
    std::memcpy(&pattern[i], words, sizeof(words));
  const uint8_t* phase = pattern.data();
#if defined(__x86_64__)
  if (bytes >= kBlock24Bytes && WideStores24() != nullptr) {
    const uint32_t stored = WideStores24()(target, bytes, pattern);
    target += stored;
    bytes -= stored;
    phase += stored % 3;
  }
#endif
  for (; bytes >= kBlock24Bytes; bytes -= kBlock24Bytes, target += kBlock24Bytes) {
    std::memcpy(target, phase, kBlock24Bytes);
  }
  std::memcpy(target, phase, bytes);
}

// A run of whole pixels that lies inside one window, part of a fill larger than the
// second-level cache or not. String stores are 8 bytes wide where 8-byte stores are allowed.
void FillInsideWindow(uint8_t* target, uint32_t pixel, uint32_t count, bool pastCache) {
  const DriverState& state = Driver();
  const auto stringStore = state.wideStores != 0 ? StoreString<uint64_t> : StoreString<uint32_t>;
  const auto store = pastCache ? stringStore : StoreRepeated32;
  switch (state.bytesPerPixel) {
    case 1:
      std::memset(target, static_cast<int>(pixel & 0xFF), count);
      break;
    case 2: {
      const uint64_t word = pixel & 0xFFFF;
      // A word first brings a run that starts between double words onto one.
      if (reinterpret_cast<uintptr_t>(target) % 4 == 2 && count > 0) {
        std::memcpy(target, &word, 2);
        target += 2;
        --count;
      }
      store(target, count * 2, word * 0x0001000100010001ull);
      break;
    }
    case 3:
      StoreRepeated24(target, count * 3, pixel);
      break;
    default:
      store(target, count * 4, uint64_t{pixel} << 32 | pixel);
      break;
  }
}

// The Bytes bytes at source, little-endian. Three bytes are put together in a register: a
// 3-byte copy into a zeroed word goes through the stack and stalls the load that follows.
template <unsigned Bytes>
uint32_t LoadLow(const uint8_t* source) {
  if constexpr (Bytes == 3) {
    return uint32_t{source[0]} | uint32_t{source[1]} << 8 | uint32_t{source[2]} << 16;
  } else {
    std::conditional_t<Bytes == 1, uint8_t, std::conditional_t<Bytes == 2, uint16_t, uint32_t>>
        value;
    std::memcpy(&value, source, Bytes);
    return value;
  }
}

// Copies n bytes (at least one) with a few fixed-size moves that may overlap, inside the n
// bytes: the stretches of a keyed blit are short, and a copy of unknown size costs more to
// start than to do.
void CopyStretch(uint8_t* target, const uint8_t* source, uint32_t n) {
  const auto moveEnds = [&](auto width) {
    std::memcpy(target, source, width);
    std::memcpy(target + n - width, source + n - width, width);
  };
  if (n > 64) {
    std::memcpy(target, source, n);
  } else if (n > 32) {
    moveEnds(std::integral_constant<uint32_t, 32>{});
  } else if (n >= 16) {
    moveEnds(std::integral_constant<uint32_t, 16>{});
  } else if (n >= 8) {
    moveEnds(std::integral_constant<uint32_t, 8>{});
  } else if (n >= 4) {
    moveEnds(std::integral_constant<uint32_t, 4>{});
  } else {
    target[0] = source[0];
    if (n > 1) moveEnds(std::integral_constant<uint32_t, 2>{});
  }
}

// A keyed run of whole pixels that lies inside one window.
template <unsigned Bytes>
void PutKeyedInsideWindow(uint8_t* target, const uint8_t* source, uint32_t count, uint32_t key,
                          uint32_t keyMask) {
  for (; count > 0; --count, target += Bytes, source += Bytes) {
    const uint32_t pixel = LoadLow<Bytes>(source);
    if ((pixel & keyMask) != key) std::memcpy(target, &pixel, Bytes);
  }
}

// Calls copy(first, count) for each stretch of set bits of shown, bit 0 the first pixel.
template <typename Copy>
void ForEachShownStretch(uint64_t shown, Copy copy) {
  for (uint32_t i = 0; shown != 0;) {
    const int skipped = std::countr_zero(shown);
    i += static_cast<uint32_t>(skipped);
    shown >>= skipped;
    const int run = std::countr_one(shown);
    copy(i, static_cast<uint32_t>(run));
    i += static_cast<uint32_t>(run);
    shown = run == 64 ? 0 : shown >> run;
  }
}

// Calls inWindow(address, first, group, lineBytes) for each group of rows that lie wholly
// inside one window, and crossing(address, row) for each row that crosses a window edge; the
// rows are bytes long and one scan line apart, the first at address.
template <typename InWindow, typename Crossing>
void ForEachRowGroup(uint32_t address, uint32_t bytes, uint32_t rows, InWindow inWindow,
                     Crossing crossing) {
  const uint32_t lineBytes = ModeField(kModeBytesPerLine);
  for (uint32_t row = 0; row < rows;) {
    const uint32_t offset = address & kWindowMask;
    if (offset + bytes > machine::kWindowBytes) {
      crossing(address, row);
      ++row;
      address += lineBytes;
      continue;
    }
    const uint32_t room = machine::kWindowBytes - bytes - offset;
    const uint32_t group = std::min(rows - row, room / std::max(lineBytes, 1u) + 1);
    inWindow(address, row, group, lineBytes);
    row += group;
    address += group * lineBytes;
  }
}

void CopyToVideo(uint32_t address, const uint8_t* source, uint32_t bytes) {
  while (bytes > 0) {
    const uint32_t part = std::min(bytes, machine::kWindowBytes - (address & kWindowMask));
    std::memcpy(WindowAt(address), source, part);
    address += part;
    source += part;
    bytes -= part;
  }
}

void CopyFromVideo(uint32_t address, uint8_t* destination, uint32_t bytes) {
  while (bytes > 0) {
    const uint32_t part = std::min(bytes, machine::kWindowBytes - (address & kWindowMask));
    std::memcpy(destination, WindowForReadAt(address), part);
    address += part;
    destination += part;
    bytes -= part;
  }
}

// count pixels from source, those whose value masked with keyMask equals key left out; the
// run may cross window edges.
void PutKeyedPixels(uint32_t address, const uint8_t* source, uint32_t count, uint32_t key,
                    uint32_t keyMask) {
  const uint16_t bytes = Driver().bytesPerPixel;
  while (count > 0) {
    const uint32_t room = machine::kWindowBytes - (address & kWindowMask);
    const uint32_t whole = std::min(count, room / bytes);
    if (whole > 0) {
      WithPixelBytes(bytes, [&](auto size) {
        PutKeyedInsideWindow<size>(WindowAt(address), source, whole, key, keyMask);
      });
      address += whole * bytes;
      source += whole * bytes;
      count -= whole;
    }
    if (count > 0 && whole * bytes < room) {  // a pixel that straddles the window edge
      const uint32_t pixel = ReadPixelValue(source);
      if ((pixel & keyMask) != key) StorePixel(address, pixel);
      address += bytes;
      source += bytes;
      --count;
    }
  }
}

}  // namespace

uint16_t ModeField(int offset) {
  const auto& block = Driver().modeInfo;
  return static_cast<uint16_t>(block[offset] | block[offset + 1] << 8);
}

Span ClipColumns() { return {Driver().clipLeft, Driver().clipRight - 1}; }
Span ClipRows() { return {Driver().clipTop, Driver().clipBottom - 1}; }
Span ScreenColumns() { return {0, GetScreenWidth() - 1}; }
Span ScreenRows() { return {0, GetScreenHeight() - 1}; }

bool InsideClip(int32_t x, int32_t y) { return ClipColumns().Holds(x) && ClipRows().Holds(y); }

uint32_t PixelAddress(int16_t x, int16_t y) {
  const DriverState& state = Driver();
  const auto row = static_cast<uint16_t>(y + state.drawOriginY);
  const auto column = static_cast<uint16_t>(x + state.drawOriginX);
  uint32_t address = uint32_t{row} * ModeField(kModeBytesPerLine);
  address += static_cast<uint16_t>(column << state.pixelShift);
  if (state.bytesPerPixel == 3) address += column;
  return address;
}

void SetBank(uint16_t block) {
  DriverState& state = DriverForUpdate();
  const auto bank = static_cast<uint16_t>(block << state.bankShift);
  if (bank == state.currentBank) return;
  machine::VbeSetWindow(0, bank);
  machine::VbeSetWindow(1, bank);
  state.currentBank = bank;
}

uint32_t PackColour(uint32_t colour) {
  const PixelLayout& layout = LayoutOfBits(GetBitsPerPixel());
  if (HasNarrowChannels(layout)) {
    const uint32_t red = colour >> 16 & 0xFF, green = colour >> 8 & 0xFF, blue = colour & 0xFF;
    const uint32_t packed = (red << (layout.greenBits + layout.blueBits)) +
                            (green << layout.blueBits) + blue;
    return packed & 0xFFFF;
  }
  // Whole bytes: the colour's own bytes, as many as a pixel stores.
  return layout.bytesPerPixel == 4 ? colour : colour & ((1u << 8 * layout.bytesPerPixel) - 1);
}

uint32_t ReadPixelValue(const uint8_t* source) {
  uint32_t pixel = 0;
  std::memcpy(&pixel, source, Driver().bytesPerPixel);
  return pixel;
}

void StorePixel(uint32_t address, uint32_t pixel) {
  const uint16_t bytes = Driver().bytesPerPixel;
  if ((address & kWindowMask) + bytes <= machine::kWindowBytes) {
    std::memcpy(WindowAt(address), &pixel, bytes);
    return;
  }
  for (uint16_t i = 0; i < bytes; ++i)
    *WindowAt(address + i) = static_cast<uint8_t>(pixel >> 8 * i);
}

uint32_t LoadPixel(uint32_t address) {
  const uint16_t bytes = Driver().bytesPerPixel;
  uint32_t pixel = 0;
  if ((address & kWindowMask) + bytes <= machine::kWindowBytes) {
    std::memcpy(&pixel, WindowForReadAt(address), bytes);
    return pixel;
  }
  for (uint16_t i = 0; i < bytes; ++i) pixel |= uint32_t{*WindowForReadAt(address + i)} << 8 * i;
  return pixel;
}

void FillPixels(uint32_t address, uint32_t pixel, uint32_t count) {
  const uint16_t bytes = Driver().bytesPerPixel;
  const bool pastCache = uint64_t{count} * bytes > SecondLevelCacheBytes();
  while (count > 0) {
    const uint32_t room = machine::kWindowBytes - (address & kWindowMask);
    const uint32_t whole = std::min(count, room / bytes);
    if (whole > 0) {
      FillInsideWindow(WindowAt(address), pixel, whole, pastCache);
      address += whole * bytes;
      count -= whole;
    }
    if (count > 0 && whole * bytes < room) {  // a pixel that straddles the window edge
      StorePixel(address, pixel);
      address += bytes;
      --count;
    }
  }
}

void FillRows(uint32_t address, uint32_t pixel, uint32_t count, uint32_t rows) {
  const uint32_t rowBytes = count * Driver().bytesPerPixel;
  const uint32_t lineBytes = ModeField(kModeBytesPerLine);
  // Rows that fill whole scan lines are one run, window by window.
  if (rowBytes == lineBytes) {
    FillPixels(address, pixel, count * rows);
    return;
  }
  for (; rows > 0; --rows, address += lineBytes) FillPixels(address, pixel, count);
}

void CopyRowsToVideo(uint32_t address, const uint8_t* source, uint32_t bytes, size_t stride,
                     uint32_t rows) {
  ForEachRowGroup(
      address, bytes, rows,
      [&](uint32_t at, uint32_t first, uint32_t group, uint32_t lineBytes) {
        uint8_t* target = WindowAt(at);
        for (uint32_t k = 0; k < group; ++k, target += lineBytes)
          std::memcpy(target, source + (first + k) * stride, bytes);
      },
      [&](uint32_t at, uint32_t row) { CopyToVideo(at, source + row * stride, bytes); });
}

void CopyRowsFromVideo(uint32_t address, uint8_t* destination, uint32_t bytes, size_t stride,
                       uint32_t rows) {
  ForEachRowGroup(
      address, bytes, rows,
      [&](uint32_t at, uint32_t first, uint32_t group, uint32_t lineBytes) {
        const uint8_t* from = WindowForReadAt(at);
        for (uint32_t k = 0; k < group; ++k, from += lineBytes)
          std::memcpy(destination + (first + k) * stride, from, bytes);
      },
      [&](uint32_t at, uint32_t row) { CopyFromVideo(at, destination + row * stride, bytes); });
}

void PutKeyedRows(uint32_t address, const uint8_t* source, uint32_t count, size_t stride,
                  uint32_t rows, uint32_t key, uint32_t keyMask) {
  const uint16_t bytes = Driver().bytesPerPixel;
  WithPixelBytes(bytes, [&](auto size) {
    ForEachRowGroup(
        address, count * bytes, rows,
        [&](uint32_t at, uint32_t first, uint32_t group, uint32_t lineBytes) {
          uint8_t* target = WindowAt(at);
          for (uint32_t k = 0; k < group; ++k, target += lineBytes)
            PutKeyedInsideWindow<size>(target, source + (first + k) * stride, count, key, keyMask);
        },
        [&](uint32_t at, uint32_t row) {
          PutKeyedPixels(at, source + row * stride, count, key, keyMask);
        });
  });
}

void PutShownRows(uint32_t address, const uint8_t* source, uint32_t count, size_t stride,
                  uint32_t rows, const uint64_t* shown, uint32_t firstColumn) {
  const uint16_t bytes = Driver().bytesPerPixel;
  const uint64_t columns = count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
  const auto rowShown = [&](uint32_t row) { return shown[row] >> firstColumn & columns; };
  ForEachRowGroup(
      address, count * bytes, rows,
      [&](uint32_t at, uint32_t first, uint32_t group, uint32_t lineBytes) {
        uint8_t* target = WindowAt(at);
        for (uint32_t k = 0; k < group; ++k, target += lineBytes) {
          const uint8_t* from = source + (first + k) * stride;
          ForEachShownStretch(rowShown(first + k), [&](uint32_t i, uint32_t run) {
            CopyStretch(target + i * bytes, from + i * bytes, run * bytes);
          });
        }
      },
      [&](uint32_t at, uint32_t row) {
        ForEachShownStretch(rowShown(row), [&](uint32_t i, uint32_t run) {
          CopyToVideo(at + i * bytes, source + row * stride + i * bytes, run * bytes);
        });
      });
}

}  // namespace graphics
