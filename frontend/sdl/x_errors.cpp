/*
 * Swallows one kind of X error, a failed send to the window whose id was noted, and hands the rest
 * to the handler installed before. Both are kept in the static record of Errors(), since Xlib
 * gives its callback no argument for them.
 */
#include "frontend/sdl/x_errors.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace frontend {

namespace {

struct XErrors {
  XErrorHandler before = nullptr;  // Xlib's own
  Window closed = 0;               // 0: none yet
};

XErrors& Errors() {
  static XErrors errors;
  return errors;
}

int OnXError(Display* display, XErrorEvent* error) {
  const XErrors& errors = Errors();
  if (errors.closed != 0 && error->error_code == BadWindow &&
      error->request_code == X_SendEvent && error->resourceid == errors.closed) {
    return 0;
  }
  return errors.before ? errors.before(display, error) : 0;
}

}  // namespace

// Xlib is the one SDL loads; it stays loaded for the handler's sake.
void CatchXErrors() {
  void* xlib = SDL_LoadObject("libX11.so.6");
  if (!xlib) return;
  using SetHandler = XErrorHandler (*)(XErrorHandler);
  auto setHandler = reinterpret_cast<SetHandler>(SDL_LoadFunction(xlib, "XSetErrorHandler"));
  // To be run once: a second call would get OnXError back as the earlier handler, which would then
  // call itself without end.
  if (setHandler) Errors().before = setHandler(OnXError);
}

void PassOverEventsSentTo(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    Errors().closed = info.info.x11.window;
}

}  // namespace frontend
