#include "frontend/sdl/speaker.h"

namespace frontend {

namespace {

constexpr int kWantedRate = 44100;
constexpr uint16_t kBufferSamples = 512;         // about 12 ms: tones start and stop promptly
constexpr int16_t kAmplitude = 4000;             // a speaker, not a full-scale blast
constexpr uint64_t kCloseAfterMicros = 2000000;  // silence after which the device is closed

}  // namespace

SpeakerSound::~SpeakerSound() { Close(); }

void SpeakerSound::Follow(double hertz, uint64_t nowMicros) {
  if (hertz != playing_) {
    if (hertz > 0 && device_ == 0 && !Open()) return;
    playing_ = hertz;
    hertz_.store(hertz);
    if (hertz == 0) silentSinceMicros_ = nowMicros;
    if (device_ != 0) SDL_PauseAudioDevice(device_, hertz > 0 ? 0 : 1);
  } else if (hertz == 0 && device_ != 0 && nowMicros - silentSinceMicros_ > kCloseAfterMicros) {
    Close();
  }
}

bool SpeakerSound::Open() {
  if (unavailable_) return false;
  unavailable_ = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = kWantedRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kBufferSamples;
  wanted.callback = Fill;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  sampleRate_ = obtained.freq;
  unavailable_ = false;
  return true;
}

void SpeakerSound::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device_ = 0;
}

void SpeakerSound::Fill(void* self, uint8_t* stream, int bytes) {
  auto* sound = static_cast<SpeakerSound*>(self);
  double step = sound->hertz_.load() / sound->sampleRate_;
  auto* samples = reinterpret_cast<int16_t*>(stream);
  for (int i = 0; i < bytes / 2; ++i) {
    if (step <= 0) {
      samples[i] = 0;
      continue;
    }
    samples[i] = sound->phase_ < 0.5 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
    sound->phase_ += step;
    sound->phase_ -= static_cast<int>(sound->phase_);
  }
}

}  // namespace frontend
