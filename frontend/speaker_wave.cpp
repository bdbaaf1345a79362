/*
 * Turns queued speaker changes into a square wave, sample by sample. Add queues changes; Render
 * and SkipTo take up those due by the next sample, so a change must be queued before the samples
 * it affects are rendered. Times are converted from the sample count since the start, so rounding
 * does not build up.
 */
#include "frontend/speaker_wave.h"

#include <algorithm>

namespace frontend {

SpeakerWave::SpeakerWave(uint32_t sampleRate, uint64_t startMicros)
    : sampleRate_(sampleRate),
      startMicros_(startMicros),
      rampStep_(1e6 / (static_cast<double>(kRampMicros) * sampleRate)) {}

uint64_t SpeakerWave::SampleIndex(uint64_t micros) const {
  if (micros <= startMicros_) return 0;
  const auto scaled = static_cast<unsigned __int128>(micros - startMicros_) * sampleRate_;
  // Rounds up to the first sample not before the time: at 44100 Hz, 100 µs is 4.41 samples, which
  // gives 5.
  return static_cast<uint64_t>((scaled + 999999) / 1000000);
}

uint64_t SpeakerWave::SamplesUntil(uint64_t micros) const {
  const uint64_t until = SampleIndex(micros);
  return until > next_ ? until - next_ : 0;
}

uint64_t SpeakerWave::NextSampleMicros() const {
  const auto scaled = static_cast<unsigned __int128>(next_) * 1000000;
  return startMicros_ + static_cast<uint64_t>(scaled / sampleRate_);
}

void SpeakerWave::Add(const machine::SpeakerChange& change) { pending_.push_back(change); }

void SpeakerWave::TakeDueChanges() {
  while (!pending_.empty() && SampleIndex(pending_.front().micros) <= next_) {
    hertz_ = pending_.front().hertz;
    if (hertz_ > 0) tone_ = hertz_;
    pending_.pop_front();
  }
}

void SpeakerWave::Render(std::span<int16_t> samples) {
  for (int16_t& sample : samples) {
    TakeDueChanges();
    ++next_;
    gain_ = hertz_ > 0 ? std::min(1.0, gain_ + rampStep_) : std::max(0.0, gain_ - rampStep_);
    if (gain_ == 0) {
      sample = 0;
      phase_ = 0;  // every tone from silence starts on the same edge
      continue;
    }
    const double level = phase_ < 0.5 ? kAmplitude : -kAmplitude;
    sample = static_cast<int16_t>(level * gain_);
    // The phase advances by tone_, since hertz_ is already 0 while a tone ramps down.
    phase_ += tone_ / sampleRate_;
    phase_ -= static_cast<uint64_t>(phase_);
  }
}

void SpeakerWave::SkipTo(uint64_t micros) {
  next_ = SampleIndex(micros);
  TakeDueChanges();
}

}  // namespace frontend
