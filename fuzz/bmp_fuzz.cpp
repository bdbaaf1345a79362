// The BMP/ICO/CUR loader on hostile files. The first byte chooses the screen depth, the kind
// of name and the position; the rest is the image file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "import/import.h"
#include "machine/video_card.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  fuzz::UseScreenOf(control);
  const fuzz::Position position = fuzz::PositionOf(control);
  const std::string name =
      fuzz::WriteScratchFile(control & 8 ? "image.ico" : "image.bmp", data + 1, size - 1);

  fuzz::ArmKey();
  std::string fileName = name;
  const int status = fuzz::EndStatus([&] { import::LoadImage(fileName, position.x, position.y); });
  if (fuzz::EndedFatally(status)) return 0;
  fuzz::Require(machine::CurrentDisplay().graphics, "a drawn image leaves the graphics mode set");
  fuzz::Require(fileName == name, "a name with a dot is kept as it is");
  fuzz::RequireClosed(name);
  return 0;
}
