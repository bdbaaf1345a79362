// The music language of PLAY on arbitrary text, played on the machine with no front end, so
// that waits jump through virtual time. The call returns or ends the program with the fatal
// "Illegal function call" (status 1), which silences the speaker. Music left playing in the
// background ends, and then the speaker is silent.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "host/sound.h"
#include "machine/power.h"
#include "machine/timer.h"

namespace {

// Longer strings add nothing but playing time: each note may last 11 s of machine time.
constexpr size_t kMaxInput = 128;

struct Setup {
  bool done = false;
};

Setup setup;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  // Each dot makes a note 1.5 times as long, up to an hour: past a few, dots only add playing
  // time. The refusal of too many is a test of the host's.
  if (std::count(data, data + size, '.') > 6) return 0;
  if (!setup.done) {
    machine::PowerOn(machine::MachineConfig());
    setup.done = true;
  }
  host::StopSound();
  fuzz::ArmKey();
  const std::string_view music(reinterpret_cast<const char*>(data), size);
  const int status = fuzz::EndStatus([&] { host::PlayMusic(music); });
  fuzz::Require(status == -1 || status == 1, "music returns or ends with a fatal status");
  if (status == 1) {
    fuzz::Require(machine::SpeakerHertz() == 0, "a fatal error silences the speaker");
    return 0;
  }
  // A string ending in the foreground has sounded all of its music; one that leaves the
  // background on may leave notes playing, which StopSound ends.
  host::PlayMusic("MF");
  host::PlayTone(37, 1);
  fuzz::Require(machine::SpeakerHertz() == 0, "the foreground returns when its music has sounded");
  return 0;
}
