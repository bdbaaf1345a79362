// What the window does with X11 itself, beyond SDL: its connection's descriptor, and the X
// errors of a window being closed. SDL wakes a wait for events by sending an event to the
// window on a second connection to the X server, also for events its own wait read; the X
// server may handle the last one after the window is gone, and the error it reports would end
// the program with status 1 when SDL closes that connection (SDL_Quit).
#pragma once

#include <SDL.h>

namespace frontend {

// Before SDL opens the display: X errors come first to a handler of ours, which passes them on
// to Xlib's own (SDL puts back the handler it found when it closes the display). Nothing
// without Xlib.
void CatchXErrors();

// From now on, an X error for an event sent to the window (about to be destroyed) is passed
// over. Nothing on a window system other than X11.
void PassOverEventsSentTo(SDL_Window* window);

// The descriptor of the window's connection to the X server, readable when events come; -1 on
// a window system other than X11.
int XConnectionOf(SDL_Window* window);

}  // namespace frontend
