// The PC speaker through the host's sound device: a square wave at the tone the machine's
// speaker plays. The device is opened at the first tone and closed again after a while of
// silence, so a silent machine keeps no sound thread busy.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>

namespace frontend {

class SpeakerSound {
 public:
  SpeakerSound() = default;
  ~SpeakerSound();
  SpeakerSound(const SpeakerSound&) = delete;
  SpeakerSound& operator=(const SpeakerSound&) = delete;

  // The speaker plays hertz (0: silent) at machine time nowMicros.
  void Follow(double hertz, uint64_t nowMicros);

 private:
  bool Open();
  void Close();
  static void Fill(void* self, uint8_t* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  bool unavailable_ = false;  // opening failed once: the host has no sound
  int sampleRate_ = 0;
  std::atomic<double> hertz_{0};
  double playing_ = 0;  // the tone last set, seen by the main thread only
  uint64_t silentSinceMicros_ = 0;
  double phase_ = 0;  // the sound thread's place in the wave's period, 0 to 1
};

}  // namespace frontend
