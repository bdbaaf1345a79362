#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/files.h"
#include "machine/keyboard.h"
#include "machine/power.h"
#include "svga/svga.h"
#include "tests/support/key_answer.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

struct ScratchFolder {
  fs::path path;
};

ScratchFolder scratch;

// Inside the screen, cut at the top left, running past the bottom right, and at the ends of
// the coordinate range.
constexpr std::array<Position, 4> kPositions = {{{0, 0}, {-10, -10}, {600, 460}, {-32768, 32700}}};
constexpr std::array<int16_t, 5> kDepths = {8, 15, 16, 24, 32};

struct Screen {
  bool poweredOn = false;
  int16_t bits = 0;  // 0: no graphics mode set (also after the program ended)
};

Screen screen;

void RemoveScratchFolder() {
  std::error_code ignored;
  fs::remove_all(scratch.path, ignored);
}

void MakeScratchFolder() {
  const fs::path temporary = fs::absolute(fs::temp_directory_path());
  // The image loader tells the kinds of file apart by the extensions anywhere in the name.
  Require(temporary.string().find('.') == std::string::npos,
          "the temporary directory's path holds no dot (set TMPDIR)");
  std::string pattern = (temporary / "zepa-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("zepa fuzz: scratch folder");
    std::abort();
  }
  scratch.path = pattern;
  std::atexit(RemoveScratchFolder);
}

}  // namespace

std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  if (scratch.path.empty()) MakeScratchFolder();
  const std::string path = (scratch.path / name).string();
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Require(descriptor >= 0, "the scratch file can be written");
  size_t written = 0;
  while (written < size) {
    const ssize_t count = write(descriptor, data + written, size - written);
    Require(count > 0, "the scratch file can be written");
    written += static_cast<size_t>(count);
  }
  close(descriptor);
  return path;
}

void UseScreenOf(uint8_t control) {
  const int16_t bits = kDepths[(control & 7) % kDepths.size()];
  if (!screen.poweredOn) {
    // Every mode set clears the video memory: one 640 x 480 x 32 page is all a run needs.
    machine::MachineConfig config;
    config.vramBytes = 2u << 20;
    machine::PowerOn(config);
    screen.poweredOn = true;
  }
  if (screen.bits == bits) return;
  int16_t requested = bits;
  svga::FindAndSetMode(640, 480, requested);
  screen.bits = bits;
}

Position PositionOf(uint8_t control) { return kPositions[(control >> 4) & 3]; }

void ScreenLost() { screen.bits = 0; }

bool EndedFatally(int status) {
  Require(status == -1 || status == 1, "the loader returns or ends with a fatal status");
  if (status == -1) return false;
  ScreenLost();
  host::CloseAllFiles();
  return true;
}

void RequireClosed(const std::string& path) {
  const int16_t file = host::OpenBinaryFile(path, true);
  Require(file == 1, "the loader closes its file");
  host::CloseFile(file);
}

void ArmKey() {
  static test_support::KeyAnswer person;
  while (machine::KeyWaiting()) machine::ReadKey();
  machine::PushKey(0x1C0D);  // Enter
}

void Require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "zepa fuzz: broken rule: %s\n", rule);
  std::abort();
}

}  // namespace fuzz
