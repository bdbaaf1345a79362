// LoadImage drawing 24-bit and 8-bit bitmaps of 320 × 240, 640 × 480 and 1024 × 768 onto a
// 1024 × 768 × 16 screen, beside stb_image decoding the same files from memory, the peer that
// LoadImage should not fall behind.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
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

void PutLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A bottom-up BMP with a 40-byte info header; pixel(c, r) gives the stored bytes of a pixel.
template <typename Pixel>
std::vector<uint8_t> BmpFile(uint32_t width, uint32_t height, uint16_t bits, uint32_t tableEntries,
                             Pixel pixel) {
  const uint32_t stride = (width * bits + 31) / 32 * 4;
  const uint32_t dataOffset = 14 + 40 + 4 * tableEntries;
  std::vector<uint8_t> file = {'B', 'M'};
  PutLittleEndian(file, dataOffset + stride * height, 4);
  PutLittleEndian(file, 0, 4);
  PutLittleEndian(file, dataOffset, 4);
  for (const uint32_t field : {40u, width, height}) PutLittleEndian(file, field, 4);
  PutLittleEndian(file, 1, 2);
  PutLittleEndian(file, bits, 2);
  for (int i = 0; i < 6; ++i) PutLittleEndian(file, 0, 4);
  for (uint32_t i = 0; i < tableEntries; ++i) PutLittleEndian(file, i * 0x010305u & 0xFFFFFF, 4);
  for (int r = static_cast<int>(height) - 1; r >= 0; --r) {
    std::vector<uint8_t> row;
    for (uint32_t c = 0; c < width; ++c) pixel(row, static_cast<int>(c), r);
    row.resize(stride, 0);
    file.insert(file.end(), row.begin(), row.end());
  }
  return file;
}

void Gradient24(std::vector<uint8_t>& row, int c, int r) {
  row.insert(row.end(),
             {static_cast<uint8_t>(c), static_cast<uint8_t>(r), static_cast<uint8_t>(c + r)});
}

void Diagonals8(std::vector<uint8_t>& row, int c, int r) {
  row.push_back(static_cast<uint8_t>(c + 3 * r));
}

struct Picture {
  const char* name;
  uint32_t width, height;
  uint16_t bits;
};
constexpr Picture kPictures[] = {
    {"small8.bmp", 320, 240, 8},   {"small24.bmp", 320, 240, 24}, {"photo8.bmp", 640, 480, 8},
    {"photo24.bmp", 640, 480, 24}, {"large8.bmp", 1024, 768, 8},  {"large24.bmp", 1024, 768, 24},
};

// The files, in a folder of their own that becomes the working folder, their bytes for
// stb_image, and a 1024 × 768 mode at 16 bits per pixel.
struct Scene {
  std::filesystem::path folder;
  std::map<std::string, std::vector<uint8_t>> files;
  Scene() {
    folder =
        std::filesystem::temp_directory_path() / ("zepa-bmp-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    for (const Picture& picture : kPictures) {
      files[picture.name] = picture.bits == 8
                                ? BmpFile(picture.width, picture.height, 8, 256, Diagonals8)
                                : BmpFile(picture.width, picture.height, 24, 0, Gradient24);
      Write(picture.name, files[picture.name]);
    }
    machine::PowerOn(machine::MachineConfig{});
    int16_t bits = 16;
    svga::FindAndSetMode(1024, 768, bits);
  }
  ~Scene() { std::filesystem::remove_all(folder); }
  static void Write(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void LoadImageToScreen(benchmark::State& state, const char* name) {
  TheScene();
  for (auto _ : state) {
    std::string fileName = name;
    import::LoadImage(fileName, 0, 0);
  }
}

void StbDecode(benchmark::State& state, const char* name) {
  const std::vector<uint8_t>& file = TheScene().files[name];
  for (auto _ : state) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width,
                                            &height, &channels, 0);
    if (pixels == nullptr) {
      state.SkipWithError("stb_image could not decode the file");
      break;
    }
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
}

void RegisterPictures() {
  for (const Picture& picture : kPictures) {
    const std::string size = std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                             "x" + std::to_string(picture.bits);
    benchmark::RegisterBenchmark(("LoadImageToScreen/" + size).c_str(), LoadImageToScreen,
                                 picture.name)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("StbDecode/" + size).c_str(), StbDecode, picture.name)
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterPictures();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
