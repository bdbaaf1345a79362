// The card's mode-list parser on arbitrary text. A list it accepts, written out again in the
// same notation, must give the same modes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "machine/mode_list.h"

namespace {

// Separates entries by commas and writes the mode number in hexadecimal: number 0x111 at 640 × 480
// with 16 bits and channels 5, 6, 5 becomes 111:640x480x16:565. The channel sizes have no
// separator between them, so the text is unambiguous only while each is a single digit.
std::string WriteModeList(const std::vector<machine::VbeMode>& modes) {
  std::string text;
  for (const machine::VbeMode& mode : modes) {
    char entry[64];
    std::snprintf(entry, sizeof entry, "%s%X:%ux%ux%u:%u%u%u", text.empty() ? "" : ",", mode.number,
                  mode.width, mode.height, mode.bitsPerPixel, mode.redSize, mode.greenSize,
                  mode.blueSize);
    text += entry;
  }
  return text;
}

bool SameModes(const std::vector<machine::VbeMode>& a, const std::vector<machine::VbeMode>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // WriteModeList leaves memoryModel out, so a match here shows that the parser sets it the same
    // way from the rest of the entry.
    if (a[i].number != b[i].number || a[i].width != b[i].width || a[i].height != b[i].height ||
        a[i].bitsPerPixel != b[i].bitsPerPixel || a[i].redSize != b[i].redSize ||
        a[i].greenSize != b[i].greenSize || a[i].blueSize != b[i].blueSize ||
        a[i].memoryModel != b[i].memoryModel)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input may hold zero bytes and has no terminator; the view carries its length instead.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<machine::VbeMode> modes;
  std::string error;
  if (!machine::ParseModeList(text, modes, error)) {
    fuzz::Require(!error.empty(), "a rejected list says why");
    return 0;
  }
  fuzz::Require(!modes.empty(), "an accepted list holds a mode");
  for (const machine::VbeMode& mode : modes) {
    fuzz::Require(mode.width > 0 && mode.height > 0, "an accepted mode has a size");
    fuzz::Require(mode.redSize + mode.greenSize + mode.blueSize <= mode.bitsPerPixel,
                  "the channels fit in the pixel");
  }
  std::vector<machine::VbeMode> again;
  // SameModes compares by position, so order and duplicates must survive the round trip too.
  fuzz::Require(
      machine::ParseModeList(WriteModeList(modes), again, error) && SameModes(modes, again),
      "an accepted list written out again reads back the same");
  return 0;
}
