// zepa-window: zepa with the window front end, which zepa runs when a window is to open.
#include "app/main.h"
#include "frontend/sdl/window.h"

int main(int argc, char** argv) { return app::Main(argc, argv, frontend::OpenWindow); }
