// The PC speaker through the host's sound device: the samples of frontend/speaker_wave.h,
// played a fixed latency behind machine time. The device is opened at the first tone and closed
// again after a while of silence, so a silent machine keeps no sound thread busy.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "frontend/speaker_wave.h"
#include "machine/timer.h"

namespace frontend {

class SpeakerSound {
 public:
  SpeakerSound() = default;
  ~SpeakerSound();
  SpeakerSound(const SpeakerSound&) = delete;
  SpeakerSound& operator=(const SpeakerSound&) = delete;

  // The speaker's changes since the last call, machine time being nowMicros.
  void Follow(const std::vector<machine::SpeakerChange>& changes, uint64_t nowMicros);

 private:
  bool Open(uint64_t nowMicros);
  void Close();
  static void Fill(void* self, uint8_t* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  bool unavailable_ = false;  // opening failed once: the host has no sound
  double hertz_ = 0;          // the tone last set
  uint64_t silentSinceMicros_ = 0;
  // Shared with the sound thread, under the device's lock.
  std::unique_ptr<SpeakerWave> wave_;
  uint64_t horizonMicros_ = 0;  // machine time of the latest changes handed over
};

}  // namespace frontend
