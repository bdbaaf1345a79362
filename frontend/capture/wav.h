// The speaker recorded as a WAV file: 16-bit mono PCM at 44100 samples a second, the samples of
// frontend/speaker_wave.h from the machine time it is opened at. Samples are written as machine
// time passes, so a long run takes no memory. The headless machine's --wav and the window's
// Ctrl+F6 both record with it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/speaker_wave.h"
#include "machine/timer.h"

namespace frontend {

class SpeakerRecording {
 public:
  static constexpr uint32_t kSampleRate = 44100;

  // The recording starts at machine time startMicros, silent until a change says otherwise.
  bool Open(const std::string& path, uint64_t startMicros = 0);
  // The speaker's changes since the last call; records its sound up to machine time untilMicros.
  void Record(const std::vector<machine::SpeakerChange>& changes, uint64_t untilMicros);
  // Completes the file's header; false when the file could not be written.
  bool Close();

 private:
  std::ofstream file_;
  uint32_t samples_ = 0;
  SpeakerWave wave_{kSampleRate, 0};  // made anew by Open
};

}  // namespace frontend
