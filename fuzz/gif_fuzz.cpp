// The GIF decoder on hostile files: one record opened, then several DecodeGif calls on it,
// each after a NextGifDelay look-ahead. The first byte chooses the screen depth, the repeat
// flag (bit 3) and the position; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "graphics/display.h"
#include "import/import.h"
#include "machine/video_card.h"

namespace {

constexpr int kCalls = 4;

// Compares field by field; against a default-constructed record it also serves to check that
// CloseGif cleared the record.
bool Same(const import::GifDecoder& a, const import::GifDecoder& b) {
  return a.file == b.file && a.screenWidth == b.screenWidth && a.screenHeight == b.screenHeight &&
         a.backgroundIndex == b.backgroundIndex && a.noGlobalTable == b.noGlobalTable &&
         a.colourCount == b.colourCount && a.globalTable == b.globalTable && a.repeat == b.repeat &&
         a.startPosition == b.startPosition && a.resumePosition == b.resumePosition &&
         a.endReached == b.endReached;
}

// What holds after every DecodeGif call that returns.
void CheckCall(const import::GifDecoder& before, const import::GifDecoder& after,
               int32_t fileLength) {
  fuzz::Require(machine::CurrentDisplay().graphics, "a decoded image leaves the graphics mode set");
  fuzz::Require(graphics::Driver().transparentColour == graphics::kNoColour,
                "no colour is transparent after a call");
  fuzz::Require(after.file == before.file && after.startPosition == before.startPosition &&
                    after.globalTable == before.globalTable,
                "a call keeps the file and what OpenGif read");
  fuzz::Require(after.endReached == 0 || after.endReached == 1, "the end flag is 0 or 1");
  // The limit is one past the file's length: with a 10-byte file the resume position may be 11 but
  // not 12.
  fuzz::Require(
      after.startPosition <= after.resumePosition && after.resumePosition <= fileLength + 1,
      "the resume position lies between the first block and the end of the file");
  // A record with repeat set is exempt, since a call after the end may then change it.
  if (before.endReached == 1 && before.repeat != 1) {
    fuzz::Require(Same(before, after), "after the trailer a call changes nothing");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  fuzz::UseScreenOf(control);
  const fuzz::Position position = fuzz::PositionOf(control);
  const std::string name = fuzz::WriteScratchFile("image.gif", data + 1, size - 1);
  // The control byte is not part of the file, so a 1-byte input gives an empty file of length 0.
  const auto fileLength = static_cast<int32_t>(size - 1);

  fuzz::ArmKey();
  std::string fileName = name;
  import::GifDecoder record;
  int status = fuzz::EndStatus([&] { import::OpenGif(fileName, record); });
  // If OpenGif ended the program, status is not -1 and no call is made. A fatal DecodeGif likewise
  // stops the loop, and its status goes on to EndedFatally.
  for (int call = 0; call < kCalls && status == -1; ++call) {
    if (call == 0) {
      fuzz::Require(fileName == name, "a name ending in .gif is kept as it is");
      // Set after OpenGif has returned and before the first snapshot, so Same sees the flag on
      // both sides.
      record.repeat = (control & 8) != 0 ? 1 : 0;
    }
    const import::GifDecoder before = record;
    fuzz::Require(fuzz::EndStatus([&] { import::NextGifDelay(record); }) == -1,
                  "the delay look-ahead never ends the program");
    fuzz::Require(Same(before, record), "the delay look-ahead leaves the record as it was");
    // An earlier call may have used up the key; ArmKey empties the buffer first, so exactly one is
    // waiting.
    fuzz::ArmKey();
    status = fuzz::EndStatus([&] { import::DecodeGif(position.x, position.y, record); });
    if (status == -1) CheckCall(before, record, fileLength);
  }
  // EndedFatally closes every file on the fatal path, so CloseGif and the checks after it run only
  // when all the calls returned.
  if (fuzz::EndedFatally(status)) return 0;
  import::CloseGif(record);
  fuzz::Require(Same(record, import::GifDecoder{}), "CloseGif clears the record");
  fuzz::RequireClosed(name);
  return 0;
}
