// The speaker recorded as a WAV file: 8-bit mono PCM at 22050 samples a second, a square wave
// at the tone the machine's speaker plays, silence (80h) while it is off. Samples are written
// as machine time passes, so a long run takes no memory.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace frontend {

class SpeakerRecording {
 public:
  static constexpr uint32_t kSampleRate = 22050;

  bool Open(const std::string& path);
  // The speaker played hertz (0: silent) from machine time fromMicros to toMicros.
  void Record(double hertz, uint64_t fromMicros, uint64_t toMicros);
  // Completes the file's header; false when the file could not be written.
  bool Close();

 private:
  std::ofstream file_;
  uint32_t samples_ = 0;
  double toneHertz_ = 0;      // the tone being recorded
  uint64_t toneSamples_ = 0;  // samples recorded since it began
};

}  // namespace frontend
