// The PCX loader on hostile files. The first byte chooses the screen depth, the name (bit 3:
// "image" without an extension, which the loader completes, else "image.pcx") and the
// position; the rest is the image file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "graphics/display.h"
#include "import/import.h"
#include "machine/video_card.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  fuzz::UseScreenOf(control);
  const fuzz::Position position = fuzz::PositionOf(control);
  const bool bare = (control & 8) != 0;
  const std::string path =
      fuzz::WriteScratchFile(bare ? "image.PCX" : "image.pcx", data + 1, size - 1);
  const std::string given = bare ? path.substr(0, path.size() - 4) : path;

  fuzz::ArmKey();
  std::string fileName = given;
  const int status = fuzz::EndStatus([&] { import::LoadPcx(fileName, position.x, position.y); });
  if (fuzz::EndedFatally(status)) return 0;
  fuzz::Require(machine::CurrentDisplay().graphics, "a drawn image leaves the graphics mode set");
  fuzz::Require(graphics::Driver().transparentColour == graphics::kNoColour,
                "the loader sets no transparent colour");
  fuzz::Require(fileName == path, "a name without a dot gets .PCX, others are kept");
  fuzz::RequireClosed(path);
  return 0;
}
