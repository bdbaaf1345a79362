// The graphics driver's hot paths at 640 × 480: the screen clear in every depth, with plain and
// with 8-byte stores, against a plain memset of the same bytes; at 16 bits a large box, the
// pointer's 16 × 16 save and restore, and one line of text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/blit.h"
#include "graphics/display.h"
#include "graphics/primitives.h"
#include "graphics/text.h"
#include "machine/power.h"
#include "svga/svga.h"

namespace {

constexpr uint16_t kMode = 0x111;

void StartDesktopMode() {
  machine::MachineConfig config;
  config.modes = {{kMode, 640, 480, 16, 5, 6, 5, 6}};
  machine::PowerOn(config);
  graphics::ResetDriver();
  graphics::SetPixelFormat(graphics::kFormat16);
  graphics::SetMode(kMode);
  graphics::SetFont(1);
}

// ClearScreen's reference: memset of the bytes a 640 × 480 screen of the depth holds.
void BM_MemsetScreenBytes(benchmark::State& state) {
  std::vector<uint8_t> screen(640 * 480 * static_cast<size_t>((state.range(0) + 7) / 8));
  uint8_t value = 0;
  for (auto _ : state) {
    std::memset(screen.data(), ++value, screen.size());
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(screen.size()));
}
BENCHMARK(BM_MemsetScreenBytes)->Arg(8)->Arg(15)->Arg(16)->Arg(24)->Arg(32);

// ClearScreen at 640 × 480 in a depth (first argument) with plain (0) or 8-byte stores (1).
void BM_ClearScreen(benchmark::State& state) {
  machine::PowerOn(machine::MachineConfig{});
  int16_t bits = static_cast<int16_t>(state.range(0));
  svga::FindAndSetMode(640, 480, bits);
  graphics::SetMmx(static_cast<uint16_t>(state.range(1)));
  uint32_t colour = 0x123456;
  for (auto _ : state) {
    graphics::ClearScreen(++colour & 0xFFFFFF);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 640 * 480 *
                          graphics::Driver().bytesPerPixel);
}
BENCHMARK(BM_ClearScreen)->ArgsProduct({{8, 15, 16, 24, 32}, {0, 1}});

void BM_FillBox400x300(benchmark::State& state) {
  StartDesktopMode();
  uint32_t colour = 0;
  for (auto _ : state) {
    graphics::FillBox(100, 80, 499, 379, ++colour & 0xFFFF);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillBox400x300);

void BM_GetImage16(benchmark::State& state) {
  StartDesktopMode();
  std::vector<uint8_t> buffer(graphics::ImageBufferSize(16, 16));
  for (auto _ : state) {
    graphics::GetImage(300, 200, 315, 215, buffer.data());
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_GetImage16);

void BM_PutImage16(benchmark::State& state) {
  StartDesktopMode();
  std::vector<uint8_t> buffer(graphics::ImageBufferSize(16, 16));
  graphics::GetImage(300, 200, 315, 215, buffer.data());
  for (auto _ : state) {
    graphics::PutImage(300, 200, buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PutImage16);

// What the pointer does on every movement: put the saved square back, save the new one.
void BM_PointerSaveAndRestore(benchmark::State& state) {
  StartDesktopMode();
  std::vector<uint8_t> saveUnder(graphics::ImageBufferSize(16, 16));
  graphics::GetImage(300, 200, 315, 215, saveUnder.data());
  int16_t x = 300;
  for (auto _ : state) {
    graphics::PutImage(x, 200, saveUnder.data());
    x = static_cast<int16_t>(x == 300 ? 301 : 300);
    graphics::GetImage(x, 200, static_cast<int16_t>(x + 15), 215, saveUnder.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PointerSaveAndRestore);

void BM_DrawText40(benchmark::State& state) {
  StartDesktopMode();
  const char* line = "The quick brown fox jumps over the lazy.";  // 40 characters
  for (auto _ : state) {
    graphics::DrawText(20, 100, line, 0xFFFF, graphics::kNoColour);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawText40);

}  // namespace

BENCHMARK_MAIN();
