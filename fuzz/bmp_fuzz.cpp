// The BMP/ICO/CUR loader on hostile files. The first byte chooses the screen depth, the kind
// of name and the position; the rest is the image file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/files.h"
#include "import/import.h"
#include "machine/power.h"
#include "machine/video_card.h"
#include "svga/svga.h"

namespace {

struct Position {
  int16_t x, y;
};

// Inside the screen, cut at the top left, running past the bottom right, and at the ends of
// the coordinate range.
constexpr std::array<Position, 4> kPositions = {{{0, 0}, {-10, -10}, {600, 460}, {-32768, 32700}}};
constexpr std::array<int16_t, 5> kDepths = {8, 15, 16, 24, 32};

struct Screen {
  bool poweredOn = false;
  int16_t bits = 0;  // 0: no graphics mode set (also after the program ended)
};

Screen screen;

void UseDepth(int16_t bits) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  UseDepth(kDepths[(control & 7) % kDepths.size()]);
  const Position position = kPositions[(control >> 4) & 3];
  const std::string name =
      fuzz::WriteScratchFile(control & 8 ? "image.ico" : "image.bmp", data + 1, size - 1);

  fuzz::ArmKey();
  std::string fileName = name;
  const int status = fuzz::EndStatus([&] { import::LoadImage(fileName, position.x, position.y); });
  fuzz::Require(status == -1 || status == 1, "the loader returns or ends with a fatal status");
  if (status == 1) {
    screen.bits = 0;  // the program left graphics mode on its way out
    host::CloseAllFiles();
    return 0;
  }
  fuzz::Require(machine::CurrentDisplay().graphics, "a drawn image leaves the graphics mode set");
  fuzz::Require(fileName == name, "a name with a dot is kept as it is");
  const int16_t file = host::OpenBinaryFile(name, true);
  fuzz::Require(file == 1, "the loader closes its file");
  host::CloseFile(file);
  return 0;
}
