#include "graphics/window.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cwchar>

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

// 32-bit stores through the C library's wide-character fill (wchar_t is 32 bits here), which
// runs at memset speed; a run that does not start on a double word takes the plain loop.
void StoreRepeated32(uint8_t* target, uint32_t bytes, uint64_t pattern) {
  static_assert(sizeof(wchar_t) == 4);
  if (reinterpret_cast<uintptr_t>(target) % alignof(wchar_t) != 0) {
    StoreUnits<uint32_t>(target, bytes, pattern);
    return;
  }
  std::wmemset(reinterpret_cast<wchar_t*>(target), static_cast<wchar_t>(pattern), bytes / 4);
  if (bytes % 4 != 0) std::memcpy(target + bytes - 2, &pattern, 2);
}

// Blue, green, red repeated: the double words BGRB, GRBG, RBGR cycle every four pixels; a
// block holds four such cycles.
void StoreRepeated24(uint8_t* target, uint32_t bytes, uint32_t pixel) {
  constexpr uint32_t kBlockBytes = 48;
  uint8_t block[kBlockBytes];
  for (uint32_t i = 0; i < kBlockBytes; i += 3) {
    block[i] = static_cast<uint8_t>(pixel);
    block[i + 1] = static_cast<uint8_t>(pixel >> 8);
    block[i + 2] = static_cast<uint8_t>(pixel >> 16);
  }
  for (; bytes >= kBlockBytes; bytes -= kBlockBytes, target += kBlockBytes) {
    std::memcpy(target, block, kBlockBytes);
  }
  std::memcpy(target, block, bytes);
}

// A run of whole pixels that lies inside one window.
void FillInsideWindow(uint8_t* target, uint32_t pixel, uint32_t count) {
  const DriverState& state = Driver();
  const bool eightByteStores = state.wideStores != 0;
  const auto store = eightByteStores ? StoreUnits<uint64_t> : StoreRepeated32;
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
  const uint32_t red = colour >> 16 & 0xFF;
  const uint32_t green = colour >> 8 & 0xFF;
  const uint32_t blue = colour & 0xFF;
  switch (GetBitsPerPixel()) {
    case 8:
      return blue;
    case 15:
      return (red * 1024 + green * 32 + blue) & 0xFFFF;
    case 16:
      return (red * 2048 + green * 32 + blue) & 0xFFFF;
    case 24:
      return colour & 0xFFFFFF;
    default:
      return colour;
  }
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
  while (count > 0) {
    const uint32_t room = machine::kWindowBytes - (address & kWindowMask);
    const uint32_t whole = std::min(count, room / bytes);
    if (whole > 0) {
      FillInsideWindow(WindowAt(address), pixel, whole);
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

void PutKeyedPixels(uint32_t address, const uint8_t* source, uint32_t count, uint32_t key,
                    uint32_t keyMask) {
  const uint16_t bytes = Driver().bytesPerPixel;
  for (; count > 0; --count, address += bytes, source += bytes) {
    const uint32_t pixel = ReadPixelValue(source);
    if ((pixel & keyMask) != key) StorePixel(address, pixel);
  }
}

}  // namespace graphics
