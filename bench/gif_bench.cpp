// LoadGif decoding a 640 × 480 photograph-like GIF (256 colours, most codes 12 bits long) and
// drawing it onto a 16-bit screen, beside giflib's DGifSlurp and stb_image decoding the same
// bytes into memory: the peers LoadGif should not fall behind. The file is written by giflib's
// encoder.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "graphics/blit.h"
#include "graphics/display.h"
#include "import/import.h"
#include "import/gif_fixtures.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

using bench::kHeight;
using bench::kWidth;

// Smooth shapes with grain, as a photograph has: few strings repeat, so most codes are 12 bits.
std::vector<uint8_t> PhotoIndices() {
  std::mt19937 random(7);
  std::vector<uint8_t> indices;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double shade = 128 + 60 * std::sin(x / 37.0) + 40 * std::cos(y / 23.0) +
                           20 * std::sin((x + 2 * y) / 11.0);
      const int grain = static_cast<int>(random() % 17) - 8;
      indices.push_back(static_cast<uint8_t>(std::clamp(static_cast<int>(shade) + grain, 0, 255)));
    }
  return indices;
}

int WriteToVector(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

std::vector<uint8_t> EncodePhoto() {
  std::vector<uint8_t> bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, WriteToVector, &error);
  std::vector<GifColorType> colours(256);
  for (int i = 0; i < 256; ++i) {
    colours[static_cast<size_t>(i)] = {static_cast<GifByteType>(i),
                                       static_cast<GifByteType>(255 - i / 2),
                                       static_cast<GifByteType>(i * 3)};
  }
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr);
  std::vector<uint8_t> indices = PhotoIndices();
  for (int y = 0; y < kHeight; ++y) EGifPutLine(gif, indices.data() + y * kWidth, kWidth);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

struct Scene {
  bench::BenchScene scene{"zepa-gif-bench"};
  std::vector<uint8_t> photo = EncodePhoto();
  Scene() { bench::BenchScene::Write("photo.gif", photo); }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

struct MemoryReader {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* into, int count) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(count), reader->bytes->size() - reader->at);
  std::memcpy(into, reader->bytes->data() + reader->at, n);
  reader->at += n;
  return static_cast<int>(n);
}

// Whether the screen shows what giflib decodes from the same bytes, each index as the pixel
// value of its colour.
bool ShowsGiflibsPicture(const std::vector<uint8_t>& photo) {
  MemoryReader reader{&photo};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
  if (gif == nullptr || DGifSlurp(gif) != GIF_OK) return false;
  const GifByteType* indices = gif->SavedImages[0].RasterBits;
  const GifColorType* colours = gif->SColorMap->Colors;
  bool same = true;
  std::vector<uint8_t> row(2 * kWidth);
  for (int y = 0; y < kHeight && same; ++y) {
    graphics::GetSpan(static_cast<int16_t>(y), 0, kWidth - 1, row.data());
    for (int x = 0; x < kWidth && same; ++x) {
      const GifColorType& c = colours[indices[y * kWidth + x]];
      const auto pixel = static_cast<uint32_t>(row[2 * x] | row[2 * x + 1] << 8);
      same = pixel == graphics::RgbToPixel(c.Red, c.Green, c.Blue);
    }
  }
  DGifCloseFile(gif, &error);
  return same;
}

void LoadGifToScreen(benchmark::State& state) {
  const Scene& scene = TheScene();
  for (auto _ : state) {
    std::string fileName = "photo.gif";
    import::LoadGif(fileName, 0, 0);
  }
  if (!ShowsGiflibsPicture(scene.photo)) state.SkipWithError("LoadGif drew another picture");
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  // The file's bytes read per second; about 1.5 bytes a pixel: most codes are 12 bits long and
  // stand for one or two pixels.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(scene.photo.size()));
}

void GiflibSlurp(benchmark::State& state) {
  const Scene& scene = TheScene();
  for (auto _ : state) {
    MemoryReader reader{&scene.photo};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
      state.SkipWithError("giflib could not decode the file");
      break;
    }
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
    DGifCloseFile(gif, &error);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void StbDecode(benchmark::State& state) {
  const Scene& scene = TheScene();
  for (auto _ : state) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(
        scene.photo.data(), static_cast<int>(scene.photo.size()), &width, &height, &channels, 0);
    if (pixels == nullptr) {
      state.SkipWithError("stb_image could not decode the file");
      break;
    }
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// One image of 65535 × 65535 pixels of one colour, about 1.6 MB of 12-bit codes from the
// tests' encoder: LoadGif draws what the 640 × 480 screen shows and reads the rest to the end
// of its data without writing it. Goal: under 50 ms.
void LoadHugeGifToScreen(benchmark::State& state) {
  using namespace import_test;
  static const bool written = [] {
    Bytes image = {0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2};
    Append(image, SubBlocks(ConstantLzw(1, 2, 65535ull * 65535)));
    TheScene();
    bench::BenchScene::Write("huge.gif",
                             GifFile(65535, 65535, {0, 0xFF0000, 0x00FF00, 0x0000FF}, 0,
                                     {image, {kTrailer}}));
    return true;
  }();
  benchmark::DoNotOptimize(written);
  for (auto _ : state) {
    std::string fileName = "huge.gif";
    import::LoadGif(fileName, 0, 0);
  }
}

BENCHMARK(LoadGifToScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadHugeGifToScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(GiflibSlurp)->Unit(benchmark::kMicrosecond);
BENCHMARK(StbDecode)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
