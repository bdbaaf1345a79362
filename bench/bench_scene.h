// What the image loader benchmarks share: a folder of their own as the working folder, the
// files written into it, and the machine in a 640 × 480 mode at 16 bits per pixel.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/power.h"
#include "svga/svga.h"

namespace bench {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

class BenchScene {
 public:
  explicit BenchScene(const std::string& name) {
    folder_ = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
    machine::PowerOn(machine::MachineConfig{});
    int16_t bits = 16;
    svga::FindAndSetMode(kWidth, kHeight, bits);
  }
  ~BenchScene() { std::filesystem::remove_all(folder_); }
  BenchScene(const BenchScene&) = delete;
  BenchScene& operator=(const BenchScene&) = delete;

  static void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace bench
