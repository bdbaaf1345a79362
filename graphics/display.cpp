/*
 * Keeps the one driver state that drawing works from: the mode's description, the clip rectangle,
 * page origins, transparent colour, font and pointer. Setting a mode fills the mode info block
 * first and then derives the screen size, clip rectangle and mouse limits from it, so those steps
 * must stay in that order. The size and depth getters read that block, and the colour conversions
 * choose their channel widths by its bits per pixel. The pixel format is a separate setting, which
 * a mode set leaves alone.
 */
#include "graphics/display.h"

#include <cstring>
#include <iterator>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "graphics/window.h"
#include "machine/mouse_driver.h"
#include "machine/ports.h"
#include "machine/video_card.h"

namespace graphics {

namespace {

DriverState state;

// No card has this many banks, so the first access after a mode set always moves the window.
constexpr uint16_t kNoBank = 0xFFFF;

constexpr uint16_t kMode13 = 0x13;
constexpr uint16_t kMode12 = 0x12;

// Stores the low byte first, as the block holds its words: 320 (140h) becomes 40h, 01h.
void SetModeField(int offset, uint16_t value) {
  state.modeInfo[offset] = static_cast<uint8_t>(value);
  state.modeInfo[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// The 320 × 200 × 256 standard mode, described by fixed values instead of a mode info block.
void SetStandardMode13() {
  // When the mode is already current no mode is set, but the fields below are still written, as
  // the block may describe another mode.
  if (machine::VbeCurrentMode() != kMode13) machine::SetStandardMode(kMode13);
  SetModeField(kModeBytesPerLine, 320);
  SetModeField(kModeWidth, 320);
  SetModeField(kModeHeight, 200);
  state.modeInfo[kModeBitsPerPixel] = 8;
  state.modeInfo[kModeLastPage] = 0;
}

// Passing through mode 12h first makes the BIOS clear video memory before the new mode.
void SetVbeMode(uint16_t mode) {
  // The block is read even when the mode is already current, since the bank shift below and the
  // sizes in SetMode come from it.
  machine::VbeModeInfo(mode, state.modeInfo.data());
  if (machine::VbeCurrentMode() != mode) {
    machine::VbeSetMode(kMode12);
    if (machine::VbeCurrentMode() != 0x0C) machine::SetStandardMode(kMode12);
    machine::VbeSetMode(mode);
  }
  state.bankShift = BankShiftForGranularity(ModeField(kModeGranularity));
}

}  // namespace

const DriverState& Driver() { return state; }

DriverState& DriverForUpdate() { return state; }

void ResetDriver() { state = DriverState{}; }

// Saves four settings, which the destructor puts back whatever was done to them in between. Nested
// scopes must therefore end in reverse order, and a ResetDriver inside a scope does not last for
// these four.
BlitSettingsScope::BlitSettingsScope()
    : drawOriginX_(state.drawOriginX),
      drawOriginY_(state.drawOriginY),
      transparentColour_(state.transparentColour),
      blendLevel_(state.blendLevel) {}

BlitSettingsScope::~BlitSettingsScope() {
  state.drawOriginX = drawOriginX_;
  state.drawOriginY = drawOriginY_;
  state.transparentColour = transparentColour_;
  state.blendLevel = blendLevel_;
}

void BlitSettingsScope::SetDrawOrigin(uint16_t x, uint16_t y) {
  state.drawOriginX = x;
  state.drawOriginY = y;
}

// Takes a pixel value as it lies in video memory and stores it unchanged, where
// SetTransparentColour packs a colour in the narrow-channel modes.
void BlitSettingsScope::SetTransparentPixel(uint32_t pixel) { state.transparentColour = pixel; }

// Reading clears the mark, so a mode set is reported to one caller only.
bool TakeModeChanged() {
  const bool changed = state.modeChanged != 0;
  state.modeChanged = 0;
  return changed;
}

// Only records the page and its origin: page 1 of a 480-row mode starts at row 480. Nothing is
// asked of the video card here.
void SetShownPage(uint16_t page) {
  state.shownPage = page;
  state.shownOriginX = 0;
  state.shownOriginY = static_cast<uint16_t>(page * GetScreenHeight());
}

void RecordPointerPosition(int16_t x, int16_t y) {
  state.pointer.x = x;
  state.pointer.y = y;
}

// The buttons count as released until the next mouse event brings their state again.
void ForgetHeldButtons() { state.pointer.buttons = 0; }

void UseFont(const Font& font) { state.font = font; }

// Counts the halvings from 64 KB down to the granularity: 64 gives 0, 16 gives 2, 4 gives 4. A
// value that is zero, above 64 or no power of two is never met, and the result is then 0.
uint16_t BankShiftForGranularity(uint16_t granularityKB) {
  uint16_t shift = 0;
  for (uint16_t size = 64; size != granularityKB; size /= 2) {
    if (size == 1) return 0;
    ++shift;
  }
  return shift;
}

// Fills the controller block that GetVideoMemory reads later. True is -1, all bits set, as in
// HasMmx.
int16_t DetectVesa() {
  machine::VbeControllerInfo(state.controllerInfo.data());
  return std::memcmp(state.controllerInfo.data() + kControllerSignature, "VESA", 4) == 0 ? -1 : 0;
}

// An unknown format keeps the previous shift and size. Callers must choose the format that fits
// the mode, since SetMode does not.
void SetPixelFormat(uint16_t format) {
  if (format >= std::size(kPixelLayouts)) return;
  state.pixelShift = kPixelLayouts[format].pixelShift;
  state.bytesPerPixel = kPixelLayouts[format].bytesPerPixel;
}

void SetMode(uint16_t mode) {
  // The origins go back to the top left; the draw and shown page numbers keep their values.
  state.modeChanged = 1;
  state.drawOriginX = state.drawOriginY = 0;
  state.shownOriginX = state.shownOriginY = 0;
  if (mode == kMode13) {
    SetStandardMode13();
  } else {
    SetVbeMode(mode);
  }
  state.currentBank = kNoBank;

  // These copies let SetDrawPage restore the block if its fields have been changed since.
  state.screenWidth = ModeField(kModeWidth);
  state.screenHeight = ModeField(kModeHeight);
  state.screenBytesPerLine = ModeField(kModeBytesPerLine);
  state.clipLeft = state.clipTop = 0;
  state.clipRight = static_cast<int16_t>(state.screenWidth);
  state.clipBottom = static_cast<int16_t>(state.screenHeight);

  machine::MouseSetEventRoutine(0x7F, MouseEventHandler);
  machine::MouseSetHorizontalLimits(0, static_cast<int16_t>(state.screenWidth));
  machine::MouseSetVerticalLimits(0, static_cast<int16_t>(state.screenHeight));
}

// Keeps the top bits of each channel, one channel to a byte, not yet packed. In 5:6:5, (255, 128,
// 8) gives 31, 32 and 1, so 1F2001h.
uint32_t MakeColour(uint16_t r, uint16_t g, uint16_t b) {
  const PixelLayout& layout = LayoutOfBits(GetBitsPerPixel());
  const uint32_t red = (r & 0xFFu) >> (8 - layout.redBits);
  const uint32_t green = (g & 0xFFu) >> (8 - layout.greenBits);
  const uint32_t blue = (b & 0xFFu) >> (8 - layout.blueBits);
  return red << 16 | green << 8 | blue;
}

uint32_t RgbToPixel(uint16_t r, uint16_t g, uint16_t b) { return PackColour(MakeColour(r, g, b)); }

// Undoes the packing but does not widen the channels: in 5:6:5, F801h gives red 31, green 0, blue
// 1, so 1F0001h.
uint32_t PixelToColour(uint32_t pixel) {
  const PixelLayout& layout = LayoutOfBits(GetBitsPerPixel());
  if (layout.bytesPerPixel == 1) return pixel & 0xFF;
  const uint32_t blueMask = (1u << layout.blueBits) - 1, greenMask = (1u << layout.greenBits) - 1;
  const uint32_t redMask = (1u << layout.redBits) - 1;
  const uint32_t red = pixel >> (layout.greenBits + layout.blueBits) & redMask;
  const uint32_t green = pixel >> layout.blueBits & greenMask;
  return red << 16 | green << 8 | (pixel & blueMask);
}

// Shifts each channel back to the top of its byte with zeros below, so a full 5-bit channel gives
// 31 << 3 = 248, not 255.
void SplitColour(uint32_t colour, int16_t& red, int16_t& green, int16_t& blue) {
  const PixelLayout& layout = LayoutOfBits(GetBitsPerPixel());
  red = static_cast<int16_t>((colour >> 16 & 0xFF) << (8 - layout.redBits));
  green = static_cast<int16_t>((colour >> 8 & 0xFF) << (8 - layout.greenBits));
  blue = static_cast<int16_t>((colour & 0xFF) << (8 - layout.blueBits));
}

void PutPixel(int16_t x, int16_t y, uint32_t colour) {
  if (!InsideClip(x, y)) return;
  StorePixel(PixelAddress(x, y), PackColour(colour));
}

// Reads are clipped like writes: a point outside the clip rectangle gives kNoColour even when it
// is on the screen.
uint32_t GetPixel(int16_t x, int16_t y) {
  if (!InsideClip(x, y)) return kNoColour;
  const uint32_t pixel = LoadPixel(PixelAddress(x, y));
  return HasNarrowChannels(LayoutOfBits(GetBitsPerPixel())) ? PixelToColour(pixel) : pixel;
}

void SetDrawPage(int16_t page) {
  SetModeField(kModeWidth, state.screenWidth);
  SetModeField(kModeHeight, state.screenHeight);
  SetModeField(kModeBytesPerLine, state.screenBytesPerLine);
  // Only the low byte counts, as a signed number: 256 becomes page 0, and 255 becomes -1, which
  // the limits below turn into 0.
  int16_t chosen = static_cast<int8_t>(page & 0xFF);
  if (chosen > GetLastPage()) chosen = static_cast<int16_t>(GetLastPage());
  if (chosen < 0) chosen = 0;
  state.drawPage = static_cast<uint16_t>(chosen);
  state.drawOriginX = 0;
  state.drawOriginY = static_cast<uint16_t>(chosen * state.screenHeight);
}

uint16_t GetBitsPerPixel() { return state.modeInfo[kModeBitsPerPixel]; }
uint16_t GetBytesPerLine() { return ModeField(kModeBytesPerLine); }
uint16_t GetScreenWidth() { return ModeField(kModeWidth); }
uint16_t GetScreenHeight() { return ModeField(kModeHeight); }
uint16_t GetLastPage() { return state.modeInfo[kModeLastPage]; }
uint16_t GetDrawPage() { return state.drawPage; }

uint32_t GetVideoMemory() {
  const auto& block = state.controllerInfo;
  const uint32_t units = block[kControllerTotalMemory] | block[kControllerTotalMemory + 1] << 8;
  // The count is in units of 64 KB, so 16 means 1 MB; the largest 16-bit count still fits in 32
  // bits.
  return units * 65536;
}

// The size is an index, not a height: 0, 1 and 2 give 8, 16 and 14 rows. Other values keep the
// current font.
void SetFont(int16_t size) {
  struct Request {
    uint8_t code;
    uint16_t height;
  };
  static constexpr Request kRequests[] = {{0x03, 8}, {0x06, 16}, {0x02, 14}};
  if (size < 0 || size >= static_cast<int16_t>(std::size(kRequests))) return;
  state.font.glyphs = machine::RomFont(kRequests[size].code).glyphs;
  state.font.width = 8;
  state.font.height = kRequests[size].height;
}

// Only the low byte is kept, so 256 becomes 0.
void SetBlendLevel(uint16_t level) { state.blendLevel = level & 0xFF; }

void SetMmx(uint16_t flag) { state.wideStores = flag; }

int16_t HasMmx() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // A zero result means that the processor does not offer this CPUID leaf, so the flags were not
  // filled in.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return 0;
  return (edx & bit_MMX) != 0 ? -1 : 0;
#else
  return 0;
#endif
}

uint16_t ReadTimer2() {
  // Both bytes come from the same port, the low one first, so the two reads must stay separate and
  // in this order: 34h then 12h gives 1234h.
  const uint8_t low = machine::InPort(machine::port::kTimer2);
  const uint8_t high = machine::InPort(machine::port::kTimer2);
  return static_cast<uint16_t>(low | high << 8);
}

void MouseEventHandler(uint16_t /*events*/, uint16_t buttons, int16_t x, int16_t y) {
  state.pointer.x = x;
  state.pointer.y = y;
  state.pointer.buttons = buttons;
}

}  // namespace graphics
