// SDL key events as PC key presses (US layout, by key position).
#pragma once

#include <SDL.h>

#include "frontend/keys.h"

namespace frontend {

// The PC key press for a key going down with these modifiers; false for keys the PC
// keyboard has no code for (the shift keys themselves, keys PCs lack).
bool StrokeForSdlKey(SDL_Scancode scancode, uint16_t modifiers, KeyStroke& stroke);

}  // namespace frontend
