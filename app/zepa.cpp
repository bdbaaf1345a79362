// zepa: runs headless itself and leaves a window to zepa-window.
#include "app/main.h"

int main(int argc, char** argv) { return app::Main(argc, argv, nullptr); }
