// One full repaint of the desktop with the bundled folder (wallpaper, eight icons, labels and
// the date remark) on the 640 × 480 × 16 screen, and one taskbar. Goal: a repaint under 2 ms.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "graphics/display.h"
#include "graphics/primitives.h"
#include "machine/clock.h"
#include "machine/power.h"
#include "shell/desktop.h"
#include "svga/svga.h"

namespace {

// The bundled folder as the working folder, the mode set and the desktop colour made, as
// start-up leaves them.
void StartDesktop() {
  std::filesystem::current_path(ZEPA_SOURCE_DIR "/assets/desktop");
  machine::PowerOn(machine::MachineConfig{});
  machine::SetClock({2021, 5, 6, 10, 20, 0, 0});
  int16_t bits = 16;
  svga::Mode640x480(bits);
  shell::Shell() = shell::ShellState{};
  shell::Shell().desktopColour = graphics::MakeColour(0, 50, 140);
  graphics::ClearScreen(shell::Shell().desktopColour);
}

void BM_PaintDesktop(benchmark::State& state) {
  StartDesktop();
  for (auto _ : state) shell::PaintDesktop();
}
BENCHMARK(BM_PaintDesktop)->Unit(benchmark::kMicrosecond);

void BM_DrawTaskbar(benchmark::State& state) {
  StartDesktop();
  for (auto _ : state) shell::DrawTaskbar();
}
BENCHMARK(BM_DrawTaskbar)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
