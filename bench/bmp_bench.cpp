// LoadImage drawing 640 × 480 bitmaps (24-bit and 8-bit) onto a 16-bit screen, beside
// stb_image decoding the same files into memory, the peer LoadImage should not fall behind.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "import/import.h"
#include "machine/power.h"
#include "svga/svga.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Lowest byte first, as BMP fields are stored: 1078 (0x0436) with a count of 4 appends 36 04 00
// 00.
void PutLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A bottom-up BMP with a 40-byte info header; pixel(c, r) gives the stored bytes of a pixel.
template <typename Pixel>
std::vector<uint8_t> BmpFile(uint16_t bits, uint32_t tableEntries, Pixel pixel) {
  // Rows are rounded up to whole 32-bit words, as BMP requires: 1920 bytes at 24 bits, 640 at 8.
  const uint32_t stride = (kWidth * bits + 31) / 32 * 4;
  // File header, info header, then four bytes per palette entry: 54 without a table, 1078 with 256
  // entries.
  const uint32_t dataOffset = 14 + 40 + 4 * tableEntries;
  std::vector<uint8_t> file = {'B', 'M'};
  PutLittleEndian(file, dataOffset + stride * kHeight, 4);
  PutLittleEndian(file, 0, 4);
  PutLittleEndian(file, dataOffset, 4);
  for (const uint32_t field : {40u, uint32_t{kWidth}, uint32_t{kHeight}})
    PutLittleEndian(file, field, 4);
  PutLittleEndian(file, 1, 2);
  PutLittleEndian(file, bits, 2);
  // The zeros complete the 40-byte header: no compression, and a colour count of 0, which means
  // the full 2^bits table. An 8-bit file must therefore be given 256 entries.
  for (int i = 0; i < 6; ++i) PutLittleEndian(file, 0, 4);
  // Entries are stored blue, green, red, zero. The mask keeps that fourth byte zero once the
  // product outgrows 24 bits, from entry 254 on.
  for (uint32_t i = 0; i < tableEntries; ++i) PutLittleEndian(file, i * 0x010305u & 0xFFFFFF, 4);
  // The positive height in the header means the bottom row comes first, so r, counted from the
  // top, runs downwards.
  for (int r = kHeight - 1; r >= 0; --r) {
    std::vector<uint8_t> row = pixel(r);
    row.resize(stride, 0);
    file.insert(file.end(), row.begin(), row.end());
  }
  return file;
}

// Bytes go in BMP order, blue, green, red, and wrap at 256: column 300 stores blue 44.
std::vector<uint8_t> Gradient24(int r) {
  std::vector<uint8_t> row;
  for (int c = 0; c < kWidth; ++c) {
    row.insert(row.end(),
               {static_cast<uint8_t>(c), static_cast<uint8_t>(r), static_cast<uint8_t>(c + r)});
  }
  return row;
}

// Indices wrap at 256, so each has an entry in the 256-colour table: column 10 of row 100 gives
// 310, stored as 54.
std::vector<uint8_t> Diagonals8(int r) {
  std::vector<uint8_t> row;
  for (int c = 0; c < kWidth; ++c) row.push_back(static_cast<uint8_t>(c + 3 * r));
  return row;
}

// The files, in a folder of their own that becomes the working folder, and a 640 × 480 mode
// at 16 bits per pixel.
struct Scene {
  std::filesystem::path folder;
  Scene() {
    folder =
        std::filesystem::temp_directory_path() / ("zepa-bmp-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Must come before the writes: they and the benchmarks use bare file names.
    std::filesystem::current_path(folder);
    Write("photo24.bmp", BmpFile(24, 0, Gradient24));
    Write("photo8.bmp", BmpFile(8, 256, Diagonals8));
    machine::PowerOn(machine::MachineConfig{});
    int16_t bits = 16;
    svga::FindAndSetMode(kWidth, kHeight, bits);
  }
  ~Scene() { std::filesystem::remove_all(folder); }
  static void Write(const char* name, const std::vector<uint8_t>& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded.
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
};

// Built on the first call and shared by the benchmarks after it; the folder is removed at program
// exit.
Scene& TheScene() {
  static Scene scene;
  return scene;
}

void LoadImageToScreen(benchmark::State& state, const char* name) {
  // Called ahead of the loop to keep the set-up out of the measured time.
  TheScene();
  for (auto _ : state) {
    std::string fileName = name;
    import::LoadImage(fileName, 0, 0);
  }
  // Items are pixels, here and in StbDecode, so the two rates compare directly.
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void StbDecode(benchmark::State& state, const char* name) {
  TheScene();
  for (auto _ : state) {
    int width = 0, height = 0, channels = 0;
    // The final 0 asks for no conversion to another channel count.
    stbi_uc* pixels = stbi_load(name, &width, &height, &channels, 0);
    if (pixels == nullptr) {
      state.SkipWithError("stb_image could not decode the file");
      // SkipWithError does not leave the loop by itself.
      break;
    }
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK_CAPTURE(LoadImageToScreen, bmp24, "photo24.bmp")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StbDecode, bmp24, "photo24.bmp")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LoadImageToScreen, bmp8, "photo8.bmp")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StbDecode, bmp8, "photo8.bmp")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
