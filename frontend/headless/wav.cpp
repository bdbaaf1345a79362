#include "frontend/headless/wav.h"

namespace frontend {

namespace {

constexpr uint8_t kSilence = 0x80;
constexpr uint8_t kHigh = 0xC0;
constexpr uint8_t kLow = 0x40;
constexpr uint32_t kHeaderBytes = 44;
// WAV sizes are 32-bit; a recording stops growing before it would pass them.
constexpr uint32_t kMaxSamples = 0xFFFFFFFFu - kHeaderBytes;

void Put(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string Header(uint32_t samples) {
  std::string header = "RIFF";
  Put(header, kHeaderBytes - 8 + samples, 4);
  header += "WAVEfmt ";
  Put(header, 16, 4);  // format chunk size
  Put(header, 1, 2);   // PCM
  Put(header, 1, 2);   // mono
  Put(header, SpeakerRecording::kSampleRate, 4);
  Put(header, SpeakerRecording::kSampleRate, 4);  // bytes a second
  Put(header, 1, 2);                              // bytes a sample
  Put(header, 8, 2);                              // bits a sample
  header += "data";
  Put(header, samples, 4);
  return header;
}

// Which sample a machine time falls in.
uint64_t SampleAt(uint64_t micros) {
  constexpr uint64_t kRate = SpeakerRecording::kSampleRate;
  return micros / 1000000 * kRate + micros % 1000000 * kRate / 1000000;
}

}  // namespace

bool SpeakerRecording::Open(const std::string& path) {
  file_.open(path, std::ios::binary | std::ios::trunc);
  file_ << Header(0);
  return bool(file_);
}

void SpeakerRecording::Record(double hertz, uint64_t fromMicros, uint64_t toMicros) {
  if (toMicros <= fromMicros) return;
  uint64_t count = SampleAt(toMicros) - SampleAt(fromMicros);
  if (count > kMaxSamples - samples_) count = kMaxSamples - samples_;
  if (hertz != toneHertz_) {
    toneHertz_ = hertz;
    toneSamples_ = 0;
  }
  uint8_t block[4096];
  while (count > 0) {
    size_t length = count < sizeof block ? static_cast<size_t>(count) : sizeof block;
    for (size_t i = 0; i < length; ++i) {
      // The wave's place for each sample from the tone's start, so no rounding accumulates.
      double periods = static_cast<double>(toneSamples_++) * hertz / kSampleRate;
      block[i] = hertz <= 0                                       ? kSilence
                 : periods - static_cast<uint64_t>(periods) < 0.5 ? kHigh
                                                                  : kLow;
    }
    file_.write(reinterpret_cast<const char*>(block), std::streamsize(length));
    samples_ += static_cast<uint32_t>(length);
    count -= length;
  }
}

bool SpeakerRecording::Close() {
  file_.seekp(0);
  file_ << Header(samples_);
  file_.close();
  return !file_.fail();
}

}  // namespace frontend
