// The import module's check of a picture before a loader draws it, as the paint program makes
// it, on hostile files: the check itself never ends the program, and a file it finds drawable is drawn by its loader without
// ending the program either. The first byte chooses the name's extension (bits 0-1: .bmp,
// .ico, .pcx, .gif); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "graphics/primitives.h"
#include "import/import.h"
#include "programs/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"image.bmp", "image.ico", "image.pcx", "image.gif"};
  fuzz::UseScreenOf(2);  // 16 bits per pixel, as the paint program runs
  const std::string name = fuzz::WriteScratchFile(kNames[data[0] & 3], data + 1, size - 1);
  fuzz::ArmKey();
  import::ImageFacts facts;
  fuzz::Require(fuzz::EndStatus([&] { facts = import::CheckImage(name); }) == -1,
                "checking a picture never ends the program");
  fuzz::RequireClosed(name);
  if (facts.verdict != import::ImageVerdict::kDrawable) return 0;
  fuzz::Require(facts.width > 0 && facts.height > 0, "a drawable picture has pixels");
  fuzz::ArmKey();
  graphics::SetClip(0, 46, 640, 446);
  const int status = fuzz::EndStatus([&] { programs::DrawPicture(name, facts.type, 0, 46); });
  graphics::SetClip(0, 0, 640, 480);
  if (status != -1) fuzz::ScreenLost();
  fuzz::Require(status == -1, "a picture found drawable is drawn without ending the program");
  fuzz::RequireClosed(name);
  return 0;
}
