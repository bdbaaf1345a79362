// The mouse: position and buttons as the mouse driver reported them, the pointer that this
// module draws itself over a save-under buffer, and page display that carries the pointer
// along. The driver's own cursor is never switched on.
//
// Every drawing that may cover the pointer's 16 × 16 square while it is shown is bracketed by
// HidePointer and ShowPointer; otherwise the next restore puts stale pixels back.
#pragma once

#include <array>
#include <cstdint>

namespace mouse {

// Room for an image buffer of 16 × 16 pixels of up to 4 bytes after its 4-byte header.
constexpr int kPointerSide = 16;
constexpr int kPointerBufferBytes = 4 + kPointerSide * kPointerSide * 4;
using PointerBuffer = std::array<uint8_t, kPointerBufferBytes>;

// The pointer's whole state, one instance for the run.
struct PointerState {
  uint16_t onScreen = 0;  // 1 while the picture is on the screen and saveUnder holds what it covers
  int16_t drawnX = 0;     // where the picture was last drawn and saveUnder taken
  int16_t drawnY = 0;
  uint32_t keyValue = 0x000000FF;  // pixel value of the picture's transparent pixels
  PointerBuffer picture{};
  PointerBuffer saveUnder{};
  PointerBuffer pageFlip{};  // what the pointer covers on the page ShowPage hides
  // Which pixels of each row of the picture are not the key value (bit 0 the leftmost), found
  // for shownBytes bytes per pixel; 0 when the picture or the key has changed since.
  std::array<uint64_t, kPointerSide> shownRows{};
  uint16_t shownBytes = 0;
};

// The one pointer state, for reading.
const PointerState& Pointer();

// The position and buttons (bit 0 left, bit 1 right, bit 2 middle) last recorded.
int16_t MouseX();
int16_t MouseY();
uint16_t MouseButtons();

// Takes the position from the mouse driver and draws the pointer there if it is hidden; after
// a mode change it first builds the arrow in the new depth.
void ShowPointer();
// Puts the covered pixels back if the pointer is shown.
void HidePointer();
// Moves a shown pointer to the recorded position if that has changed; asks nothing of the
// mouse driver.
void UpdatePointer();

// Moves the pointer in the mouse driver and redraws it there if it was shown.
void SetMousePosition(int16_t x, int16_t y);
// The pixel value (stored form of the current mode) that the picture's transparent pixels hold.
void SetPointerKeyColour(uint32_t value);
// Installs 16 × 16 pixel values of the current mode, rows top to bottom, as the picture and
// shows the pointer; it lasts until the next mode change brings the arrow back.
void LoadPointerImage(const uint8_t* pixels);
// Limits pointer movement to the rectangle; the corners may come in either order.
void SetMouseRange(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// The mouse driver's horizontal and vertical speed, with a double-speed threshold of 64.
void SetMouseSensitivity(uint16_t horizontal, uint16_t vertical);

// Shows another page of the graphics driver and carries a shown pointer over to it. A page
// above the highest one, below 0 or already shown changes nothing.
void ShowPage(int16_t page);

}  // namespace mouse
