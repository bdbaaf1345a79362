// The video BIOS and its VESA extension: modes, the 64 KB window over VRAM, display start.
#include <algorithm>
#include <cstring>

#include "machine/machine_state.h"

namespace machine {

namespace {

// Switches the video card in theMachine.video between modes and answers the VESA calls about the
// modes in the configuration. Standard and VESA mode setting meet in EnterMode, which resets the
// window and display start, clears VRAM if asked and maps window A. Programs write VRAM through
// the pointer from VideoWindow, and the display reads it through CurrentDisplay and polls
// TakeDisplayChanged. Since writes through pointers go unseen, VRAM is recorded as touched when it
// becomes reachable, and a clear zeroes only that range. ResetVideo allocates the memory that all
// of this points into.
constexpr uint16_t kVbeSuccess = 0x004F;
constexpr uint16_t kVbeFailure = 0x014F;
constexpr uint16_t kKeepMemoryBit = 0x8000;
constexpr uint8_t kNotStandardMode = 0xFF;

VideoCard& Card() { return theMachine.video; }

// Rounds up to whole bytes, so 15 bits take 2.
int BytesPerPixel(uint8_t bitsPerPixel) { return (bitsPerPixel + 7) / 8; }

int PlanesOf(uint8_t bitsPerPixel) { return bitsPerPixel == 4 ? 4 : 1; }

// Returns a pointer into the configuration's own list, or null when no mode has the number; the
// first match wins.
const VbeMode* FindMode(uint16_t number) {
  for (const VbeMode& mode : theMachine.config.modes)
    if (mode.number == number) return &mode;
  return nullptr;
}

VideoGeometry GeometryOf(const VbeMode& mode) {
  return VideoGeometry{true,
                       mode.bitsPerPixel == 4,
                       mode.width,
                       mode.height,
                       static_cast<uint16_t>(LineBytes(mode.width, mode.bitsPerPixel)),
                       mode.bitsPerPixel,
                       mode.redSize,
                       mode.greenSize,
                       mode.blueSize};
}

// The highest page number: how many whole screens fit in VRAM, less one, at most 255.
uint8_t HighestPage(const VbeMode& mode) {
  // LineBytes counts one plane, hence the factor for planes. A 640 by 480 mode of 8 bits needs
  // 307200 bytes, so 1 MB holds 3 whole screens and the result is 2.
  uint64_t screenBytes = uint64_t{LineBytes(mode.width, mode.bitsPerPixel)} * mode.height *
                         PlanesOf(mode.bitsPerPixel);
  uint64_t pages = theMachine.config.vramBytes / std::max<uint64_t>(screenBytes, 1);
  // Clamping to at least 1 before the subtraction makes a mode larger than VRAM report 0 instead
  // of wrapping to 255.
  return static_cast<uint8_t>(std::clamp<uint64_t>(pages, 1, 256) - 1);
}

void Put16(uint8_t* block, int offset, uint16_t value) {
  block[offset] = static_cast<uint8_t>(value);
  block[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Field positions follow the channel sizes: blue lowest, then green, red and the unused top.
void PutChannelLayout(const VbeMode& mode, uint8_t* block) {
  // In other memory models the fields stay at the zeros VbeModeInfo filled the block with.
  if (mode.memoryModel != vbe::kDirectColour) return;
  int storedBits = BytesPerPixel(mode.bitsPerPixel) * 8;
  int used = mode.redSize + mode.greenSize + mode.blueSize;
  block[vbe::kModeRedSize] = mode.redSize;
  // For 5:6:5 this puts red at bit 11 and green at bit 5.
  block[vbe::kModeRedPosition] = static_cast<uint8_t>(mode.blueSize + mode.greenSize);
  block[vbe::kModeGreenSize] = mode.greenSize;
  block[vbe::kModeGreenPosition] = mode.blueSize;
  block[vbe::kModeBlueSize] = mode.blueSize;
  block[vbe::kModeBluePosition] = 0;
  // 5:5:5 is stored in 16 bits and leaves 1 unused bit at position 15; 8:8:8 in 32 bits leaves 8
  // at position 24.
  if (storedBits > used) {
    block[vbe::kModeUnusedSize] = static_cast<uint8_t>(storedBits - used);
    block[vbe::kModeUnusedPosition] = static_cast<uint8_t>(used);
  }
}

// Widens the part of VRAM that may hold non-zero bytes by [from, to), within VRAM and its guard.
void Touch(uint64_t from, uint64_t to) {
  VideoCard& card = Card();
  to = std::min<uint64_t>(to, card.vram.size());
  if (from >= to) return;
  // Equal ends mean nothing is touched. The first range then replaces them, as merging with 0
  // would stretch it down to the start of VRAM. Later ranges join into one span that includes the
  // gap between them.
  bool empty = card.touchedFrom == card.touchedTo;
  card.touchedFrom = empty ? from : std::min(card.touchedFrom, from);
  card.touchedTo = empty ? to : std::max(card.touchedTo, to);
}

// The page the display shows can be written through the display's own view of VRAM.
void TouchShownPage() {
  const VideoCard& card = Card();
  Touch(card.startOffset,
        card.startOffset + uint64_t{card.geometry.bytesPerLine} * card.geometry.height);
}

// Clears VRAM: only the part touched since the last clear can hold anything but zero.
void ClearVram() {
  VideoCard& card = Card();
  std::fill(card.vram.begin() + static_cast<std::ptrdiff_t>(card.touchedFrom),
            card.vram.begin() + static_cast<std::ptrdiff_t>(card.touchedTo), 0);
  card.touchedFrom = card.touchedTo = 0;
}

// Points window A at VRAM: at its position in VESA modes, at offset 0 in standard modes; a
// window that starts past the end of VRAM sees the scratch area.
void MapWindow() {
  VideoCard& card = Card();
  uint64_t base = 0;
  // Window positions count in granularity units: position 2 at 64 KB is offset 131072.
  if (card.mode >= 0x100)
    base = uint64_t{card.windowPosition[0]} * theMachine.config.granularityKB * 1024;
  if (base < theMachine.config.vramBytes) {
    card.windowA = card.vram.data() + base;
    // The whole window counts as touched once mapped. One that starts near the end of VRAM runs on
    // into the guard, the extra kWindowBytes that ResetVideo allocates.
    Touch(base, base + kWindowBytes);
  } else {
    card.windowA = card.scratch.data();
  }
}

void EnterMode(uint16_t number, const VideoGeometry& geometry, bool clearMemory) {
  VideoCard& card = Card();
  // Set before MapWindow, which tells VESA from standard modes by this number.
  card.mode = number;
  card.geometry = geometry;
  card.windowPosition = {0, 0};
  card.startOffset = 0;
  // Clearing empties the touched range, so it must come before the two calls that add the new
  // window and page to it. In the other order, bytes written afterwards could survive the next
  // clear.
  if (clearMemory) ClearVram();
  MapWindow();
  TouchShownPage();
  MarkDisplayChanged();
}

bool EnterStandardMode(uint8_t number, bool clearMemory) {
  VideoGeometry geometry;
  switch (number) {
    case 0x01:
    case 0x03:
      // Text modes leave VRAM as it is whatever the caller asked, and clear the text cells below
      // instead.
      EnterMode(number, geometry, false);
      theMachine.text.columns = number == 0x01 ? 40 : 80;
      theMachine.text.rows = 25;
      ClearTextScreen();
      return true;
    case 0x12:
      geometry = VideoGeometry{true, true, 640, 480, 80, 4, 0, 0, 0};
      break;
    case 0x13:
      geometry = VideoGeometry{true, false, 320, 200, 320, 8, 0, 0, 0};
      break;
    default:
      return false;
  }
  EnterMode(number, geometry, clearMemory);
  return true;
}

}  // namespace

uint32_t LineBytes(uint16_t width, uint8_t bitsPerPixel) {
  // Planar modes hold 8 pixels in each byte of a plane, so this is the length in one plane: 80
  // bytes for 640 pixels.
  if (bitsPerPixel == 4) return (width + 7u) / 8u;
  return uint32_t{width} * static_cast<uint32_t>(BytesPerPixel(bitsPerPixel));
}

void MarkDisplayChanged() { Card().displayChanged = true; }

void ResetVideo() {
  VideoCard& card = Card();
  // Fresh memory rather than the old block cleared: it comes zero from the system.
  Vram fresh(uint64_t{theMachine.config.vramBytes} + kWindowBytes);
  // The old block now belongs to fresh and goes when this function returns. Window A still points
  // into it until the mode set at the end maps the window again.
  card.vram.swap(fresh);
  card.touchedFrom = card.touchedTo = 0;
  card.scratch.assign(kWindowBytes, 0);
  LoadStandardPalette();
  EnterStandardMode(0x03, true);
}

uint16_t VbeControllerInfo(uint8_t* block256) {
  if (!theMachine.config.hasVbe) return kVbeFailure;
  std::memset(block256, 0, 256);
  std::memcpy(block256 + vbe::kControllerSignature, "VESA", 4);
  Put16(block256, vbe::kControllerVersion, 0x0200);
  // 4 MB is 64 units; a remainder under 64 KB is not counted.
  uint32_t units = theMachine.config.vramBytes / 0x10000;
  Put16(block256, vbe::kControllerTotalMemory,
        static_cast<uint16_t>(std::min<uint32_t>(units, 0xFFFF)));
  return kVbeSuccess;
}

uint16_t VbeModeInfo(uint16_t number, uint8_t* block256) {
  // On failure the caller's block is left unwritten.
  const VbeMode* mode = theMachine.config.hasVbe ? FindMode(number) : nullptr;
  if (mode == nullptr) return kVbeFailure;
  std::memset(block256, 0, 256);
  // Supported, optional fields present, colour, graphics.
  Put16(block256, vbe::kModeAttributes, 0x001B);
  block256[vbe::kModeWindowAAttributes] = 0x07;  // present, readable, writable
  block256[vbe::kModeWindowBAttributes] = 0x07;
  Put16(block256, vbe::kModeGranularity, theMachine.config.granularityKB);
  Put16(block256, vbe::kModeWindowSize, 64);
  Put16(block256, vbe::kModeWindowASegment, 0xA000);
  Put16(block256, vbe::kModeWindowBSegment, 0xA000);
  Put16(block256, vbe::kModeBytesPerLine,
        static_cast<uint16_t>(LineBytes(mode->width, mode->bitsPerPixel)));
  Put16(block256, vbe::kModeWidth, mode->width);
  Put16(block256, vbe::kModeHeight, mode->height);
  block256[vbe::kModeCharacterWidth] = 8;
  block256[vbe::kModeCharacterHeight] = 16;
  block256[vbe::kModePlanes] = static_cast<uint8_t>(PlanesOf(mode->bitsPerPixel));
  block256[vbe::kModeBitsPerPixel] = mode->bitsPerPixel;
  block256[vbe::kModeBanks] = 1;
  block256[vbe::kModeMemoryModel] = mode->memoryModel;
  block256[vbe::kModeLastPage] = HighestPage(*mode);
  block256[vbe::kModeReserved] = 1;
  PutChannelLayout(*mode, block256);
  return kVbeSuccess;
}

uint16_t VbeSetMode(uint16_t mode) {
  if (!theMachine.config.hasVbe) return kVbeFailure;
  // The top bit is a flag, not part of the number: 8101h sets mode 101h and keeps the contents of
  // VRAM.
  bool clearMemory = (mode & kKeepMemoryBit) == 0;
  uint16_t number = mode & ~kKeepMemoryBit;
  if (number < 0x100)
    return EnterStandardMode(static_cast<uint8_t>(number), clearMemory) ? kVbeSuccess : kVbeFailure;
  const VbeMode* found = FindMode(number);
  if (found == nullptr) return kVbeFailure;
  EnterMode(number, GeometryOf(*found), clearMemory);
  return kVbeSuccess;
}

uint16_t VbeCurrentMode() { return Card().mode; }

void VbeSetWindow(uint8_t window, uint16_t position) {
  if (window > 1) return;
  Card().windowPosition[window] = position;
  // This may move window A, so a pointer taken from VideoWindow earlier has to be fetched again.
  MapWindow();
}

uint16_t VbeGetWindow(uint8_t window) { return window > 1 ? 0 : Card().windowPosition[window]; }

void VbeSetDisplayStart(uint16_t column, uint16_t row) {
  const VideoGeometry& geometry = Card().geometry;
  // Planar modes can start only on a byte, so column 12 rounds down to byte 1, pixel 8.
  uint64_t columnBytes = geometry.bitsPerPixel == 4
                             ? column / 8u
                             : uint64_t{column} * BytesPerPixel(geometry.bitsPerPixel);
  uint64_t offset = uint64_t{row} * geometry.bytesPerLine + columnBytes;
  Card().startOffset =
      static_cast<uint32_t>(std::min<uint64_t>(offset, theMachine.config.vramBytes));
  TouchShownPage();
  MarkDisplayChanged();
}

// An unknown mode number changes nothing, and the caller is not told.
void SetStandardMode(uint8_t mode) { EnterStandardMode(mode, true); }

uint8_t StandardMode() {
  uint16_t mode = Card().mode;
  return mode < 0x100 ? static_cast<uint8_t>(mode) : kNotStandardMode;
}

uint8_t* VideoWindow() {
  // Marked when the pointer is handed out, since the writes through it are not seen. A caller that
  // keeps the pointer must ask again for later writes to be noticed.
  MarkDisplayChanged();
  return Card().windowA;
}

const uint8_t* VideoWindowForRead() { return Card().windowA; }

Display CurrentDisplay() {
  const VideoCard& card = Card();
  Display display;
  // Copies just the geometry part of Display. VRAM, palette and text are passed as pointers, so
  // they show later changes, and the VRAM pointer does not outlast a ResetVideo.
  static_cast<VideoGeometry&>(display) = card.geometry;
  display.startOffset = card.startOffset;
  display.vram = card.vram.data();
  display.vramBytes = theMachine.config.vramBytes;
  display.dac = &theMachine.dac.entries;
  display.text = &theMachine.text;
  return display;
}

// Reading resets the flag, so a second poller would miss changes the first one took.
bool TakeDisplayChanged() {
  bool changed = Card().displayChanged;
  Card().displayChanged = false;
  return changed;
}

}  // namespace machine
