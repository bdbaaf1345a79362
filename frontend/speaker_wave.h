// The speaker's sound as samples: a square wave at the tone the machine's speaker plays, made
// from its changes in machine time (machine/timer.h). A tone starts and ends with a short ramp
// of its loudness, so that no click is heard; the ramp at its end follows the end, so a tone
// keeps its length measured at half loudness. Silence is 0. Both the sound device and the WAV
// recording take their samples from here.
#pragma once

#include <cstdint>
#include <deque>
#include <span>

#include "machine/timer.h"

namespace frontend {

class SpeakerWave {
 public:
  static constexpr int16_t kAmplitude = 8000;  // a speaker, not a full-scale blast
  static constexpr uint32_t kRampMicros = 1000;

  // Sample 0 is at machine time startMicros; sample n is n / sampleRate seconds later.
  SpeakerWave(uint32_t sampleRate, uint64_t startMicros);

  // Changes are added in time order; one before the next sample applies to it.
  void Add(const machine::SpeakerChange& change);
  // The next samples.
  void Render(std::span<int16_t> samples);
  // Samples from the next one up to (not including) machine time micros.
  uint64_t SamplesUntil(uint64_t micros) const;
  // Machine time of the next sample.
  uint64_t NextSampleMicros() const;
  // Moves the next sample to machine time micros, taking up the changes passed over.
  void SkipTo(uint64_t micros);
  // Whether no tone sounds, its ramp included.
  bool Silent() const { return hertz_ == 0 && gain_ == 0; }

 private:
  uint64_t SampleIndex(uint64_t micros) const;  // the first sample at or after micros
  void TakeDueChanges();

  uint32_t sampleRate_;
  uint64_t startMicros_;
  uint64_t next_ = 0;  // index of the next sample
  std::deque<machine::SpeakerChange> pending_;
  double hertz_ = 0;  // the tone now, 0 when silent
  double tone_ = 0;   // the tone last sounded, which a ramp down goes on with
  double gain_ = 0;   // 0 to 1
  double phase_ = 0;  // place in the wave's period, 0 to 1
  double rampStep_;
};

}  // namespace frontend
