// The pieces the shell's windows and buttons are built from: the hit test of every button and
// icon, the bevelled bar (text field, button face, progress bar) and the window frame. They keep
// no state and never wait.
#pragma once

#include <cstdint>
#include <string>

namespace shell {

// Whether the left button is down with the pointer strictly inside the rectangle: its border
// does not count. Level-triggered: true in every call while the button is held there.
bool ClickedIn(const int16_t& x1, const int16_t& y1, const int16_t& x2, const int16_t& y2);

// The bar from (x, y) to (x + width, y + 20): a grey gradient track, a blue gradient fill from
// x to x + fill and a black frame.
void DrawBar(const int16_t& x, const int16_t& y, const int16_t& width, const int16_t& fill);

// A window body in grey 55 with a gradient title bar, the close-button picture "xbut.bmp" at
// its right end, a black outline and the title.
void DrawWindow(const int16_t& x1, const int16_t& y1, const int16_t& x2, const int16_t& y2,
                const std::string& title);

}  // namespace shell
