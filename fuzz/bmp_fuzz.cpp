// LoadImage on arbitrary files. The first byte chooses the screen depth and the kind of name
// (bitmap or icon), the next two the position; the rest is the file. A fatal message is
// answered with a key, so every input ends.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "import/bmp.h"
#include "machine/machine.h"
#include "svga/svga.h"

namespace {

constexpr int16_t kDepths[] = {8, 15, 16, 24, 32};

class KeyAtEveryPoll : public machine::FrontEnd {
 public:
  void Pump() override {
    if (!machine::KeyWaiting()) machine::PushKey(0x1C0D);
  }
  void Wait(const machine::WaitRequest&) override {}
};

std::filesystem::path& Folder() {
  static std::filesystem::path folder;
  return folder;
}

// A folder of the run's own as the working folder, removed at exit, and the machine turned
// on, once.
void StartOnce() {
  if (!Folder().empty()) return;
  Folder() = std::filesystem::temp_directory_path() / ("zepa-bmp-fuzz-" + std::to_string(getpid()));
  std::filesystem::create_directories(Folder());
  std::filesystem::current_path(Folder());
  std::atexit([] { std::filesystem::remove_all(Folder()); });
  machine::PowerOn(machine::MachineConfig{});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  StartOnce();
  static KeyAtEveryPoll keys;
  machine::SetFrontEnd(&keys);
  int16_t bits = kDepths[(data[0] & 7) % 5];
  svga::FindAndSetMode(640, 480, bits);

  std::string name = (data[0] & 8) != 0 ? "fuzz.ico" : "fuzz.bmp";
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 3), static_cast<std::streamsize>(size - 3));
  const auto x = static_cast<int16_t>(static_cast<int8_t>(data[1]) * 8);
  const auto y = static_cast<int16_t>(static_cast<int8_t>(data[2]) * 4);
  try {
    import::LoadImage(name, x, y);
  } catch (const machine::Halt&) {
  }
  machine::SetFrontEnd(nullptr);
  return 0;
}
