// The display core of the graphics driver: VBE detection and mode setting, the driver state,
// colour packing, single pixels in banked video memory, fonts and the pointer-event record.
//
// Colours are 32-bit device colours 00RRGGBBh with the channels already reduced to the widths
// of the current mode; kNoColour (-1) means "none" where an operation accepts it.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>

#include "machine/vbe_blocks.h"

namespace graphics {

constexpr uint32_t kNoColour = 0xFFFFFFFF;

// Pixel format codes of SetPixelFormat: 32 bits is 3 and 24 bits is 4.
enum PixelFormat : uint16_t {
  kFormat8 = 0,
  kFormat15 = 1,
  kFormat16 = 2,
  kFormat32 = 3,
  kFormat24 = 4,
};

// What each pixel format stands for, indexed by its code: the bits and bytes of a pixel, the
// address step (pixelShift: 3-byte pixels step by 2 and add the column once more) and the widths
// of red, green and blue in a device colour. A depth of no format is drawn as 32 bits are.
struct PixelLayout {
  uint16_t bitsPerPixel;
  uint16_t bytesPerPixel;
  uint8_t pixelShift;
  uint8_t redBits, greenBits, blueBits;
};
inline constexpr PixelLayout kPixelLayouts[] = {
    {8, 1, 0, 8, 8, 8},    // kFormat8: the colour is the palette index, in the blue byte
    {15, 2, 1, 5, 5, 5},   // kFormat15
    {16, 2, 1, 5, 6, 5},   // kFormat16
    {32, 4, 2, 8, 8, 8},   // kFormat32
    {24, 3, 1, 8, 8, 8},   // kFormat24
};

// The format code of a depth, or -1 when no format has it.
constexpr int16_t FormatOfBits(uint16_t bits) {
  for (int16_t format = 0; format < static_cast<int16_t>(std::size(kPixelLayouts)); ++format)
    if (kPixelLayouts[format].bitsPerPixel == bits) return format;
  return -1;
}

constexpr const PixelLayout& LayoutOfBits(uint16_t bits) {
  const int16_t format = FormatOfBits(bits);
  return kPixelLayouts[format < 0 ? int16_t{kFormat32} : format];
}

// Whether a device colour of the layout holds channels narrower than a byte (15 and 16 bits),
// so that it differs from the pixel value.
constexpr bool HasNarrowChannels(const PixelLayout& layout) {
  return layout.redBits < 8 || layout.greenBits < 8 || layout.blueBits < 8;
}

// The fields the driver uses in the VBE information blocks.
using machine::vbe::kControllerSignature;
using machine::vbe::kControllerTotalMemory;
using machine::vbe::kModeBitsPerPixel;
using machine::vbe::kModeBytesPerLine;
using machine::vbe::kModeGranularity;
using machine::vbe::kModeHeight;
using machine::vbe::kModeLastPage;
using machine::vbe::kModeWidth;

// The current font: 256 glyphs of height bytes each, bit 7 the leftmost pixel.
struct Font {
  const uint8_t* glyphs = nullptr;
  uint16_t width = 8;
  uint16_t height = 0;
};

// What the mouse driver last reported to MouseEventHandler, or the position the pointer code
// last recorded (buttons: bit 0 left, bit 1 right, bit 2 middle).
struct PointerEvent {
  int16_t x = 0;
  int16_t y = 0;
  uint16_t buttons = 0;
};

// The driver's whole state, one instance for the run. Only the driver's own operations write
// it; the rest of the system reads it through Driver().
struct DriverState {
  std::array<uint8_t, 256> controllerInfo{'A', 'S', 'E', 'V', 0x00, 0x02};  // version 0200h
  std::array<uint8_t, 256> modeInfo{};

  // Geometry as the last SetMode recorded it; SetDrawPage copies it back into modeInfo.
  uint16_t screenWidth = 0;
  uint16_t screenHeight = 0;
  uint16_t screenBytesPerLine = 0;

  uint8_t pixelShift = 0;
  uint16_t bytesPerPixel = 1;
  uint16_t bankShift = 0;
  uint16_t currentBank = 0;  // window position last given to the BIOS, granularity units

  int16_t clipLeft = 0;  // left and top inclusive, right and bottom exclusive
  int16_t clipTop = 0;
  int16_t clipRight = 0;
  int16_t clipBottom = 0;

  uint16_t drawPage = 0;
  uint16_t drawOriginX = 0;
  uint16_t drawOriginY = 0;
  uint16_t shownPage = 0;
  uint16_t shownOriginX = 0;
  uint16_t shownOriginY = 0;

  uint8_t modeChanged = 1;
  uint32_t transparentColour = kNoColour;  // a pixel value of the current mode
  uint16_t blendLevel = 0;
  uint16_t wideStores = 0;  // SetMmx: 8-byte stores in spans, fills and row copies

  Font font;
  PointerEvent pointer;
};

// The one driver state, for reading.
const DriverState& Driver();

// The driver as a freshly loaded program finds it: no mode, no font, the controller block
// preset.
void ResetDriver();

// The blit settings the pointer changes while it draws (draw origin, transparent colour, blend
// level), saved when the scope begins and put back when it ends.
class BlitSettingsScope {
 public:
  BlitSettingsScope();
  ~BlitSettingsScope();
  BlitSettingsScope(const BlitSettingsScope&) = delete;
  BlitSettingsScope& operator=(const BlitSettingsScope&) = delete;

  // Blits address the page whose top left is at this origin.
  void SetDrawOrigin(uint16_t x, uint16_t y);
  // A pixel value of the current mode, taken as it is (kNoColour: none).
  void SetTransparentPixel(uint32_t pixel);

 private:
  uint16_t drawOriginX_;
  uint16_t drawOriginY_;
  uint32_t transparentColour_;
  uint16_t blendLevel_;
};

// Whether SetMode has run since the last call; the flag is lowered.
bool TakeModeChanged();
// Records page as the shown one, with its origin at (0, page × screen height). Telling the
// card is the caller's step.
void SetShownPage(uint16_t page);
// Records a pointer position the caller took from or gave to the mouse driver.
void RecordPointerPosition(int16_t x, int16_t y);
// The recorded buttons read as released until the mouse driver reports again.
void ForgetHeldButtons();
// Makes a glyph table of the caller's the current font; SetFont picks the ROM ones.
void UseFont(const Font& font);

// Bank shift for a window granularity in KB: how often 64 is halved to reach it. A
// granularity the card cannot report (not 1, 2, 4, 8, 16, 32 or 64) is taken as 64.
uint16_t BankShiftForGranularity(uint16_t granularityKB);

// 4F00h into the controller info block: -1 when its signature then reads "VESA", 0 otherwise.
int16_t DetectVesa();
// Pixel shift and bytes per pixel for a format code 0-4; another code changes nothing.
void SetPixelFormat(uint16_t format);
// Sets a VBE mode, or standard mode 13h, and installs the pointer-event handler. The draw and
// shown origins return to (0, 0); the draw and shown page numbers keep their values.
void SetMode(uint16_t mode);

// Only the low byte of each channel is used.
uint32_t MakeColour(uint16_t r, uint16_t g, uint16_t b);
uint32_t RgbToPixel(uint16_t r, uint16_t g, uint16_t b);
// Device colour of a pixel value of the current mode.
uint32_t PixelToColour(uint32_t pixel);
// The channels of a device colour widened back to 0-255.
void SplitColour(uint32_t colour, int16_t& red, int16_t& green, int16_t& blue);

void PutPixel(int16_t x, int16_t y, uint32_t colour);
// kNoColour outside the clip rectangle.
uint32_t GetPixel(int16_t x, int16_t y);

// The low byte of page as a signed number, clamped to 0 .. the highest page.
void SetDrawPage(int16_t page);
uint16_t GetBitsPerPixel();
uint16_t GetBytesPerLine();
uint16_t GetScreenWidth();
uint16_t GetScreenHeight();
uint16_t GetLastPage();
uint16_t GetDrawPage();
uint32_t GetVideoMemory();

// 0: ROM 8 × 8, 1: ROM 8 × 16, 2: ROM 8 × 14; another size changes nothing.
void SetFont(int16_t size);

// The level's low byte is kept. Writes store their colour unchanged at every level.
void SetBlendLevel(uint16_t level);
// 1 lets spans, fills and row copies move 8 bytes at a time; the picture is the same.
void SetMmx(uint16_t flag);
// -1 when the processor reports MMX, 0 otherwise.
int16_t HasMmx();
// The count of timer channel 2: port 42h read twice, low byte first.
uint16_t ReadTimer2();

// The event routine SetMode installs in the mouse driver: records x, y and buttons.
void MouseEventHandler(uint16_t events, uint16_t buttons, int16_t x, int16_t y);

}  // namespace graphics
