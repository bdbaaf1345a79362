// The drawn pointer at 640 × 480 in every depth: hiding and showing it again (one opaque
// 16 × 16 blit back, one 16 × 16 read and one keyed 16 × 16 blit), and moving it by one pixel
// (UpdatePointer). The reference copies the same bytes three times with memcpy. Goal: each
// pointer operation under 0.5 µs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/display.h"
#include "graphics/primitives.h"
#include "machine/power.h"
#include "mouse/pointer.h"
#include "svga/svga.h"

namespace {

constexpr int kSide = mouse::kPointerSide;

// A 640 × 480 mode of the depth with a grey screen and the arrow shown at (300, 200).
void StartPointer(int16_t bits) {
  machine::PowerOn(machine::MachineConfig{});
  svga::FindAndSetMode(640, 480, bits);
  graphics::ClearScreen(graphics::MakeColour(128, 128, 128));
  mouse::SetMousePosition(300, 200);
  mouse::ShowPointer();
}

void BM_PointerHideShow(benchmark::State& state) {
  StartPointer(static_cast<int16_t>(state.range(0)));
  for (auto _ : state) {
    mouse::HidePointer();
    mouse::ShowPointer();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PointerHideShow)->Arg(8)->Arg(15)->Arg(16)->Arg(24)->Arg(32);

void BM_PointerMoveOnePixel(benchmark::State& state) {
  StartPointer(static_cast<int16_t>(state.range(0)));
  int16_t x = 300;
  for (auto _ : state) {
    x = static_cast<int16_t>(x == 300 ? 301 : 300);
    graphics::RecordPointerPosition(x, 200);
    mouse::UpdatePointer();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PointerMoveOnePixel)->Arg(8)->Arg(15)->Arg(16)->Arg(24)->Arg(32);

// Three 16-row copies of the pointer's square between a picture and a 640-wide screen.
void BM_PointerMemcpyReference(benchmark::State& state) {
  const auto bytes = static_cast<size_t>((state.range(0) + 7) / 8);
  const size_t line = 640 * bytes, rowBytes = kSide * bytes;
  std::vector<uint8_t> screen(480 * line, 0x80), square(kSide * rowBytes, 0x40);
  for (auto _ : state) {
    for (int pass = 0; pass < 3; ++pass) {
      uint8_t* at = screen.data() + 200 * line + 300 * bytes;
      for (int row = 0; row < kSide; ++row, at += line) {
        if (pass == 1) {
          std::memcpy(square.data() + row * rowBytes, at, rowBytes);
        } else {
          std::memcpy(at, square.data() + row * rowBytes, rowBytes);
        }
      }
      benchmark::ClobberMemory();
    }
  }
}
BENCHMARK(BM_PointerMemcpyReference)->Arg(8)->Arg(15)->Arg(16)->Arg(24)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
