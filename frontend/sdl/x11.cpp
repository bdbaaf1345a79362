/*
 * Chains an error handler in front of the one Xlib had, and reads the X11 window id and connection
 * out of SDL. The handler and the functions share the static record in Errors(), so a window's id
 * must be noted there before its errors arrive.
 */
#include "frontend/sdl/x11.h"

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
  // A BadWindow from another request, or about another window, still goes on to the earlier
  // handler.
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
  if (setHandler) Errors().before = setHandler(OnXError);
}

namespace {

bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
  // SDL checks this version before it fills in the rest, so it must be set ahead of the query.
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

void PassOverEventsSentTo(SDL_Window* window) {
  SDL_SysWMinfo info;
  // One id is kept: a later call replaces it.
  if (X11Info(window, info)) Errors().closed = info.info.x11.window;
}

int XConnectionOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  return X11Info(window, info) ? ConnectionNumber(info.info.x11.display) : -1;
}

}  // namespace frontend
