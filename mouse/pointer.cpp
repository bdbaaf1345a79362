// The drawn mouse pointer over its save-under buffer, and page display.
#include "mouse/pointer.h"

#include <cstring>
#include <utility>

#include "graphics/blit.h"
#include "graphics/display.h"
#include "machine/mouse_driver.h"
#include "machine/ports.h"
#include "machine/video_card.h"

namespace mouse {
namespace {

PointerState state;

constexpr uint32_t kDefaultKey = 0x000000FF;
constexpr uint8_t kVerticalRetrace = 0x08;
constexpr uint16_t kDoubleSpeedThreshold = 64;

// The built-in arrow, one word per row, bit 15 the leftmost column: a mask bit of 1 is
// transparent, otherwise the shape bit picks white (1) or black (0).
constexpr std::array<uint16_t, kPointerSide> kArrowMask = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
    0x003F, 0x003F, 0x01FF, 0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC7F};
constexpr std::array<uint16_t, kPointerSide> kArrowShape = {
    0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
    0x7F80, 0x7800, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000};

// The arrow's transparent value reads as FFh in every depth (index 255, word 00FFh, bytes
// FFh 00h 00h, double word 000000FFh); black is 0.
constexpr uint32_t kArrowTransparent = 0x000000FF;

// White: index 15 of the VGA palette in 8 bits, else every bit of a 2-byte pixel or of the
// three colour bytes of a larger one.
uint32_t ArrowWhite(uint16_t bitsPerPixel) {
  switch (graphics::LayoutOfBits(bitsPerPixel).bytesPerPixel) {
    case 1:
      return 0x0F;
    case 2:
      return 0xFFFF;
    default:
      return 0x00FFFFFF;
  }
}

void WriteHeader(PointerBuffer& buffer) {
  constexpr uint8_t kSideMinusOne = kPointerSide - 1;
  buffer[0] = kSideMinusOne;
  buffer[1] = 0;
  buffer[2] = kSideMinusOne;
  buffer[3] = 0;
}

void WriteHeaders() {
  WriteHeader(state.picture);
  WriteHeader(state.saveUnder);
  WriteHeader(state.pageFlip);
}

uint16_t BytesPerPixel() { return graphics::Driver().bytesPerPixel; }

// Puts a buffer back opaquely at (x, y) of the page whose origin is given.
void PutBack(int16_t x, int16_t y, const PointerBuffer& buffer, uint16_t originX,
             uint16_t originY) {
  graphics::BlitSettingsScope settings;
  graphics::SetBlendLevel(0);
  settings.SetDrawOrigin(originX, originY);
  settings.SetTransparentPixel(graphics::kNoColour);
  graphics::PutImage(x, y, buffer.data());
}

void RestoreBackground() {
  const graphics::DriverState& d = graphics::Driver();
  PutBack(state.drawnX, state.drawnY, state.saveUnder, d.shownOriginX, d.shownOriginY);
}

// The pixels of each row of the picture that are drawn: those that are not the key value (all
// when the key is the value for none).
void FindShownPixels() {
  const uint16_t bytes = BytesPerPixel();
  const uint8_t* pixel = state.picture.data() + 4;
  for (uint64_t& shown : state.shownRows) {
    shown = 0;
    for (int column = 0; column < kPointerSide; ++column, pixel += bytes) {
      uint32_t value = 0;
      std::memcpy(&value, pixel, bytes);
      if (state.keyValue == graphics::kNoColour || value != state.keyValue)
        shown |= uint64_t{1} << column;
    }
  }
  state.shownBytes = bytes;
}

// Saves what the pointer will cover on the shown page, then draws the picture over it with
// the key value as the transparent colour.
void DrawPointer() {
  const graphics::DriverState& d = graphics::Driver();
  graphics::BlitSettingsScope settings;
  settings.SetDrawOrigin(d.shownOriginX, d.shownOriginY);
  const int16_t x = d.pointer.x;
  const int16_t y = d.pointer.y;
  state.drawnX = x;
  state.drawnY = y;
  const auto corner = [](int16_t v) { return static_cast<int16_t>(v + (kPointerSide - 1)); };
  graphics::GetImage(x, y, corner(x), corner(y), state.saveUnder.data());
  if (state.shownBytes != BytesPerPixel()) FindShownPixels();
  graphics::PutImageShown(x, y, state.picture.data(), state.shownRows.data());
}

void WritePixel(uint8_t* at, uint32_t value, uint16_t bytes) {
  for (uint16_t i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The arrow in the current depth; it replaces any installed picture and the key value.
void BuildPointerPicture() {
  HidePointer();
  WriteHeaders();
  state.keyValue = kDefaultKey;
  state.shownBytes = 0;
  const uint16_t bytes = BytesPerPixel();
  const uint32_t white = ArrowWhite(graphics::GetBitsPerPixel());
  uint8_t* out = state.picture.data() + 4;
  for (int row = 0; row < kPointerSide; ++row) {
    for (int bit = kPointerSide - 1; bit >= 0; --bit) {
      uint32_t value = 0;
      if (kArrowMask[row] >> bit & 1) {
        value = kArrowTransparent;
      } else if (kArrowShape[row] >> bit & 1) {
        value = white;
      }
      WritePixel(out, value, bytes);
      out += bytes;
    }
  }
}

void WaitForRetraceStart() {
  while (machine::InPort(machine::port::kInputStatus) & kVerticalRetrace) {
  }
  while (!(machine::InPort(machine::port::kInputStatus) & kVerticalRetrace)) {
  }
}

}  // namespace

const PointerState& Pointer() { return state; }

int16_t MouseX() { return graphics::Driver().pointer.x; }
int16_t MouseY() { return graphics::Driver().pointer.y; }
uint16_t MouseButtons() { return graphics::Driver().pointer.buttons; }

void ShowPointer() {
  int16_t x = 0, y = 0;
  uint16_t buttons = 0;  // the event routine's record of the buttons stands
  machine::MouseGetState(x, y, buttons);
  graphics::RecordPointerPosition(x, y);
  if (graphics::TakeModeChanged()) BuildPointerPicture();
  if (state.onScreen) return;
  state.onScreen = 1;
  DrawPointer();
}

void HidePointer() {
  if (!state.onScreen) return;
  state.onScreen = 0;
  RestoreBackground();
}

void UpdatePointer() {
  if (!state.onScreen) return;
  const graphics::PointerEvent& pointer = graphics::Driver().pointer;
  if (pointer.x == state.drawnX && pointer.y == state.drawnY) return;
  RestoreBackground();
  DrawPointer();
}

void SetMousePosition(int16_t x, int16_t y) {
  const bool wasShown = state.onScreen;
  HidePointer();
  graphics::RecordPointerPosition(x, y);
  machine::MouseSetPosition(x, y);
  if (wasShown) ShowPointer();
}

void SetPointerKeyColour(uint32_t value) {
  state.keyValue = value;
  state.shownBytes = 0;
}

void LoadPointerImage(const uint8_t* pixels) {
  HidePointer();
  WriteHeaders();
  state.shownBytes = 0;
  std::memcpy(state.picture.data() + 4, pixels, kPointerSide * kPointerSide * BytesPerPixel());
  graphics::TakeModeChanged();  // the picture stands until the next mode change
  ShowPointer();
}

void SetMouseRange(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (x1 >= x2) std::swap(x1, x2);
  if (y1 >= y2) std::swap(y1, y2);
  machine::MouseSetHorizontalLimits(x1, x2);
  machine::MouseSetVerticalLimits(y1, y2);
}

void SetMouseSensitivity(uint16_t horizontal, uint16_t vertical) {
  machine::MouseSetSensitivity(horizontal, vertical, kDoubleSpeedThreshold);
}

void ShowPage(int16_t page) {
  const graphics::DriverState& d = graphics::Driver();
  if (page < 0 || page > static_cast<int16_t>(graphics::GetLastPage()) ||
      page == static_cast<int16_t>(d.shownPage)) {
    return;
  }
  const bool carryPointer = state.onScreen;
  const uint16_t oldOriginX = d.shownOriginX;
  const uint16_t oldOriginY = d.shownOriginY;
  const int16_t oldX = state.drawnX;
  const int16_t oldY = state.drawnY;

  graphics::SetShownPage(static_cast<uint16_t>(page));
  if (carryPointer) {
    state.pageFlip = state.saveUnder;
    state.onScreen = 0;
    ShowPointer();
  }
  machine::VbeSetDisplayStart(d.shownOriginX, d.shownOriginY);
  if (carryPointer) {
    WaitForRetraceStart();
    PutBack(oldX, oldY, state.pageFlip, oldOriginX, oldOriginY);
  }
}

}  // namespace mouse
