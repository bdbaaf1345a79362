// LoadPcx drawing 640 × 480 PCX images onto a 16-bit screen: one plane of 8-bit indices with
// its palette, and three planes of red, green and blue. Both are photograph-like, so most
// bytes stand alone and some form short runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "import/import.h"

namespace {

using bench::kHeight;
using bench::kWidth;

uint8_t Shade(int x, int y, int plane, std::mt19937& random) {
  const double value = 128 + 60 * std::sin((x + 40 * plane) / 37.0) + 40 * std::cos(y / 23.0);
  // Every third pixel repeats its left neighbour's grain, so that runs occur.
  const int grain = static_cast<int>(random() % 9) - 4;
  return static_cast<uint8_t>(static_cast<int>(value) + (x % 3 == 0 ? 0 : grain));
}

void AppendRuns(std::vector<uint8_t>& out, const std::vector<uint8_t>& line) {
  for (size_t i = 0; i < line.size();) {
    size_t run = 1;
    while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
    if (run > 1 || line[i] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 + run));
    out.push_back(line[i]);
    i += run;
  }
}

std::vector<uint8_t> PcxFile(uint8_t planes) {
  std::vector<uint8_t> file(128, 0);
  file[0] = 0x0A;
  file[1] = 5;
  file[2] = 1;
  file[3] = 8;
  file[8] = (kWidth - 1) & 0xFF;
  file[9] = (kWidth - 1) >> 8;
  file[10] = (kHeight - 1) & 0xFF;
  file[11] = (kHeight - 1) >> 8;
  file[65] = planes;
  file[66] = kWidth & 0xFF;
  file[67] = kWidth >> 8;
  std::mt19937 random(3);
  for (int y = 0; y < kHeight; ++y)
    for (int plane = 0; plane < planes; ++plane) {
      std::vector<uint8_t> line;
      for (int x = 0; x < kWidth; ++x) line.push_back(Shade(x, y, plane, random));
      AppendRuns(file, line);
    }
  file.push_back(0x0C);
  for (int i = 0; i < 256; ++i) {
    file.insert(file.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                             static_cast<uint8_t>(i / 2)});
  }
  return file;
}

struct Scene {
  bench::BenchScene scene{"zepa-pcx-bench"};
  Scene() {
    bench::BenchScene::Write("indexed.pcx", PcxFile(1));
    bench::BenchScene::Write("planes.pcx", PcxFile(3));
  }
};

void LoadPcxToScreen(benchmark::State& state, const char* name) {
  static Scene scene;
  for (auto _ : state) {
    std::string fileName = name;
    import::LoadPcx(fileName, 0, 0);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK_CAPTURE(LoadPcxToScreen, indexed, "indexed.pcx")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LoadPcxToScreen, planes, "planes.pcx")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
