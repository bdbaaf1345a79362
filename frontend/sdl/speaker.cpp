#include "frontend/sdl/speaker.h"

#include <dlfcn.h>

namespace frontend {

namespace {

constexpr int kWantedRate = 44100;
constexpr uint16_t kBufferSamples = 512;  // about 12 ms at 44100 a second
// How far the sound trails machine time: the event pump hands changes over every few
// milliseconds, so they are in before their samples are made. With the device's buffer the
// delay stays under 50 ms.
constexpr uint64_t kLatencyMicros = 20000;
// The sound thread's clock and machine time part this far before the sound is put back in step.
constexpr uint64_t kResyncMicros = 60000;
constexpr uint64_t kCloseAfterMicros = 2000000;  // silence after which the device is closed

// ALSA's library reports every step of a failed open on standard error (a machine without a
// sound card gets about nine lines at the first beep). Where SDL may use it, its reports are
// turned off: without a device the speaker is silent, and that needs no words. The library is
// SDL's to load; it is only looked up here, so ZEPA does not depend on it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietenAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (alsa == nullptr) return;
  using SetHandler = int (*)(AlsaErrorHandler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
    set(IgnoreAlsaError);
  }
  // The library stays loaded, with the handler, for SDL to use.
}

}  // namespace

SpeakerSound::~SpeakerSound() { Close(); }

void SpeakerSound::Follow(const std::vector<machine::SpeakerChange>& changes, uint64_t nowMicros) {
  bool toneBegan = false;  // even one that has ended again since the last call
  for (const machine::SpeakerChange& change : changes) {
    hertz_ = change.hertz;
    toneBegan = toneBegan || hertz_ > 0;
    if (hertz_ == 0) silentSinceMicros_ = change.micros;
  }
  if (device_ == 0) {
    if (!toneBegan || !Open(nowMicros)) return;
    SDL_PauseAudioDevice(device_, 0);
  }
  SDL_LockAudioDevice(device_);
  for (const machine::SpeakerChange& change : changes) wave_->Add(change);
  horizonMicros_ = nowMicros;
  const bool silent = wave_->Silent();
  SDL_UnlockAudioDevice(device_);
  if (hertz_ == 0 && silent && nowMicros - silentSinceMicros_ > kCloseAfterMicros) Close();
}

bool SpeakerSound::Open(uint64_t nowMicros) {
  if (unavailable_) return false;
  // Tried once: a machine without a sound device stays silent from then on.
  unavailable_ = true;
  QuietenAlsa();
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
  // The first changes handed over are those of the tone that opened the device.
  const uint64_t start = nowMicros > kLatencyMicros ? nowMicros - kLatencyMicros : 0;
  wave_ = std::make_unique<SpeakerWave>(static_cast<uint32_t>(obtained.freq), start);
  horizonMicros_ = nowMicros;
  unavailable_ = false;
  return true;
}

void SpeakerSound::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device_ = 0;
  wave_.reset();
}

// The sound thread, with the device locked: the next samples, kept about kLatencyMicros behind
// the machine time last handed over.
void SpeakerSound::Fill(void* self, uint8_t* stream, int bytes) {
  auto* sound = static_cast<SpeakerSound*>(self);
  SpeakerWave& wave = *sound->wave_;
  const uint64_t target =
      sound->horizonMicros_ > kLatencyMicros ? sound->horizonMicros_ - kLatencyMicros : 0;
  if (wave.NextSampleMicros() + kResyncMicros < target) wave.SkipTo(target);
  wave.Render(std::span(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / 2));
}

}  // namespace frontend
