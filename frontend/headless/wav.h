// The speaker recorded as a WAV file: 16-bit mono PCM at 44100 samples a second, the samples of
// frontend/speaker_wave.h from machine time 0 on. Samples are written as machine time passes, so
// a long run takes no memory.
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

  bool Open(const std::string& path);
  // The speaker's changes since the last call; records its sound up to machine time untilMicros.
  void Record(const std::vector<machine::SpeakerChange>& changes, uint64_t untilMicros);
  // Completes the file's header; false when the file could not be written.
  bool Close();

 private:
  std::ofstream file_;
  uint32_t samples_ = 0;
  SpeakerWave wave_{kSampleRate, 0};
};

}  // namespace frontend
