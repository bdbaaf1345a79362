/*
 * Turns speaker changes into a WAV file while the machine runs. Open writes a header for zero
 * samples, Record appends the sound block by block and counts it in samples_, and Close goes back
 * to the start to write the header again with the final count. Until Close has run, the header
 * describes an empty recording.
 */
#include "frontend/capture/wav.h"

#include <array>

namespace frontend {

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kBytesPerSample = 2;
// WAV sizes are 32-bit; a recording stops growing before it would pass them.
constexpr uint32_t kMaxSamples = (0xFFFFFFFFu - kHeaderBytes) / kBytesPerSample;

void Put(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string Header(uint32_t samples) {
  const uint32_t dataBytes = samples * kBytesPerSample;
  std::string header = "RIFF";
  // The RIFF size leaves out the file's first 8 bytes: 100 samples give 200 data bytes and a size
  // of 236.
  Put(header, kHeaderBytes - 8 + dataBytes, 4);
  header += "WAVEfmt ";
  Put(header, 16, 4);  // format chunk size
  Put(header, 1, 2);   // PCM
  Put(header, 1, 2);   // mono
  Put(header, SpeakerRecording::kSampleRate, 4);
  Put(header, SpeakerRecording::kSampleRate * kBytesPerSample, 4);  // bytes a second
  Put(header, kBytesPerSample, 2);                                  // bytes a sample
  Put(header, 8 * kBytesPerSample, 2);                              // bits a sample
  header += "data";
  Put(header, dataBytes, 4);
  return header;
}

}  // namespace

bool SpeakerRecording::Open(const std::string& path, uint64_t startMicros) {
  wave_ = SpeakerWave(kSampleRate, startMicros);
  samples_ = 0;
  file_.open(path, std::ios::binary | std::ios::trunc);
  file_ << Header(0);
  return bool(file_);
}

void SpeakerRecording::Record(const std::vector<machine::SpeakerChange>& changes,
                              uint64_t untilMicros) {
  for (const machine::SpeakerChange& change : changes) wave_.Add(change);
  uint64_t count = wave_.SamplesUntil(untilMicros);
  // samples_ never passes kMaxSamples, so the subtraction cannot wrap; at the limit count becomes
  // 0 and further sound is dropped.
  if (count > kMaxSamples - samples_) count = kMaxSamples - samples_;
  std::array<int16_t, 2048> block;
  std::array<char, 2 * 2048> bytes;
  while (count > 0) {
    const size_t length = count < block.size() ? static_cast<size_t>(count) : block.size();
    wave_.Render(std::span(block.data(), length));
    for (size_t i = 0; i < length; ++i) {  // little-endian whatever the host
      const auto value = static_cast<uint16_t>(block[i]);
      bytes[2 * i] = static_cast<char>(value & 0xFF);
      bytes[2 * i + 1] = static_cast<char>(value >> 8);
    }
    file_.write(bytes.data(), static_cast<std::streamsize>(2 * length));
    samples_ += static_cast<uint32_t>(length);
    count -= length;
  }
}

bool SpeakerRecording::Close() {
  // The header takes 44 bytes whatever the count, so the new one replaces the first without
  // touching a sample.
  file_.seekp(0);
  file_ << Header(samples_);
  file_.close();
  return !file_.fail();
}

}  // namespace frontend
