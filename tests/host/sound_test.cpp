// Music and tones judged by ear, so to speak: each run is recorded by the headless machine as a
// WAV file, and the tones heard there (frequency from the wave's period, length from its
// samples) are compared with values worked out from the music language's rules:
// 440 × 2^((12 × octave + semitone - 33) / 12) Hz, and (4 / n) × (60 / tempo) seconds for a note
// of length 1/n, of which MN sounds 7/8, ML all and MS 3/4.
#include "host/sound.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "frontend/headless/headless.h"
#include "frontend/capture/wav.h"
#include "host/host_fixture.h"
#include "host/terminal.h"
#include "machine/clock.h"
#include "machine/front_end.h"
#include "support/files.h"
#include "support/wav.h"

namespace {

using host_test::FatalMessage;
using test_support::HeardTone;

class SoundTest : public host_test::HostTest {};

double Pitch(int octave, int semitone) {
  return 440.0 * std::pow(2.0, (12 * octave + semitone - 33) / 12.0);
}

// What the speaker played while the call ran and then for the given seconds more.
std::vector<HeardTone> Heard(const std::function<void()>& call, double thenSeconds = 0,
                             uint64_t* callMicros = nullptr) {
  const test_support::TempPath file("sound.wav");
  frontend::SpeakerRecording recording;
  EXPECT_TRUE(recording.Open(file.path));
  std::vector<frontend::Action> actions(1);
  actions[0].milliseconds = 60000;
  frontend::HeadlessFrontEnd frontEnd(std::move(actions), &recording);
  machine::SetFrontEnd(&frontEnd);
  const uint64_t start = machine::NowMicros();
  call();
  if (callMicros) *callMicros = machine::NowMicros() - start;
  machine::WaitRequest rest;
  rest.untilMicros = machine::NowMicros() + static_cast<uint64_t>(thenSeconds * 1e6) + 20000;
  machine::Wait(rest);
  machine::SetFrontEnd(nullptr);
  EXPECT_TRUE(recording.Close());
  return test_support::HeardTones(test_support::ReadWav(file.path));
}

constexpr double kSecondsTolerance = 0.0015;  // interrupts of about 1 ms, and the ramps

void ExpectTones(const std::vector<HeardTone>& heard, const std::vector<HeardTone>& expected,
                 const std::string& what) {
  ASSERT_EQ(heard.size(), expected.size()) << what;
  const double start = heard.empty() ? 0 : heard[0].startSeconds;
  for (size_t i = 0; i < heard.size(); ++i) {
    // The timer divides 1193182 Hz by a whole number: half a step of it, and 0.1 % for the
    // measurement.
    const double hertz = expected[i].hertz;
    const double tolerance = hertz * hertz / 1193182 / 2 + hertz * 0.001;
    EXPECT_NEAR(heard[i].hertz, hertz, tolerance) << what << " " << i;
    EXPECT_NEAR(heard[i].seconds, expected[i].seconds, kSecondsTolerance) << what << " " << i;
    EXPECT_NEAR(heard[i].startSeconds - start, expected[i].startSeconds, kSecondsTolerance)
        << what << " " << i;
  }
}

// At tempo 120 a quarter note lasts 0.5 s; MN sounds 7/8 of it.
TEST_F(SoundTest, NotesSoundAtTheirPitchForTheirLength) {
  const double quarter = 0.5 * 7 / 8;
  const struct {
    const char* music;
    std::vector<HeardTone> tones;  // start from the first tone, seconds, hertz
  } cases[] = {
      {"O2A", {{0, quarter, 440}}},
      {"o2a", {{0, quarter, 440}}},
      {"O4C", {{0, quarter, 1046.502}}},
      {"O2 A# B- A+",
       {{0, quarter, Pitch(2, 10)}, {0.5, quarter, Pitch(2, 10)}, {1.0, quarter, Pitch(2, 10)}}},
      {"O3 C-", {{0, quarter, Pitch(2, 11)}}},
      {"N34 N1 N84",
       {{0, quarter, 440}, {0.5, quarter, Pitch(0, 0)}, {1.0, quarter, Pitch(6, 11)}}},
      {"N0 N34", {{0, quarter, 440}}},  // the rest before it is silence
      {"O2 A8 A16 A0 A1",
       {{0, 0.25 * 7 / 8, 440},
        {0.25, 0.125 * 7 / 8, 440},
        {0.375, quarter, 440},
        {0.875, 2 * 7 / 8.0, 440}}},
      {"L8 O2 A", {{0, 0.25 * 7 / 8, 440}}},
      {"O2 A. A..", {{0, 0.75 * 7 / 8, 440}, {0.75, 1.125 * 7 / 8, 440}}},
      {"O2 P4 A P8. A", {{0, quarter, 440}, {0.5 + 0.375, quarter, 440}}},
      {"T60 O2 A", {{0, 1.0 * 7 / 8, 440}}},
      {"T255 L64 O2 A", {{0, 4.0 / 64 * 60 / 255 * 7 / 8, 440}}},
      {"MS O2 A", {{0, 0.375, 440}}},
      {"O2 A > A < < A", {{0, quarter, 440}, {0.5, quarter, 880}, {1.0, quarter, 220}}},
      {"O6 > A O0 < C", {{0, quarter, Pitch(6, 9)}, {0.5, quarter, Pitch(0, 0)}}},
      // The ends of the ranges: T32 with L1, a whole note of 7.5 s; L64 with P1 and P64.
      {"T32 L1 O2 A", {{0, 7.5 * 7 / 8, 440}}},
      {"L64 O2 A P1 A P64 A",
       {{0, 0.03125 * 7 / 8, 440},
        {0.03125 + 2, 0.03125 * 7 / 8, 440},
        {0.03125 + 2 + 0.03125 + 0.03125, 0.03125 * 7 / 8, 440}}},
  };
  for (const auto& c : cases) {
    host::StopSound();
    ExpectTones(Heard([&] { host::PlayMusic(c.music); }), c.tones, c.music);
  }
}

// ML joins the notes: one stretch of sound whose first half is the first note.
TEST_F(SoundTest, LegatoNotesSoundTheirWholeLength) {
  const auto heard = Heard([] { host::PlayMusic("ML O2 A A"); });
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_NEAR(heard[0].seconds, 1.0, kSecondsTolerance);
  EXPECT_NEAR(heard[0].hertz, 440, 1);
}

TEST_F(SoundTest, SettingsLastFromOnePlayToTheNext) {
  const auto heard = Heard([] {
    host::PlayMusic("O2 L8 T60 MS");
    host::PlayMusic("A");
  });
  ExpectTones(heard, {{0, 0.5 * 3 / 4, 440}}, "O2 L8 T60 MS, then A");
}

// In the foreground PLAY returns when its music has sounded; in the background at once, while
// the machine's timer plays on; a queue of 32 full waits for room.
TEST_F(SoundTest, BackgroundMusicPlaysOnAfterThePlayReturns) {
  uint64_t micros = 0;
  auto heard = Heard([] { host::PlayMusic("O2 A B"); }, 0, &micros);
  EXPECT_NEAR(micros / 1e6, 1.0, kSecondsTolerance);
  EXPECT_EQ(heard.size(), 2u);

  host::StopSound();
  heard = Heard([] { host::PlayMusic("MB O2 A B"); }, 1.0, &micros);
  EXPECT_LT(micros, 1000u);
  ExpectTones(heard, {{0, 0.4375, 440}, {0.5, 0.4375, Pitch(2, 11)}}, "MB");

  // 40 sixteenths of 0.125 s: one sounds, 32 wait, and each of the other 7 waits for a note to
  // end.
  host::StopSound();
  std::string music = "MB L16 O2";
  for (int i = 0; i < 40; ++i) music += "A";
  heard = Heard([&] { host::PlayMusic(music); }, 5.0, &micros);
  EXPECT_NEAR(micros / 1e6, 7 * 0.125, kSecondsTolerance);
  EXPECT_EQ(heard.size(), 40u);
}

// SOUND: 18 ticks of 1/18.2 s is about 0.99 s; a duration of 0 stops the tone in the
// background.
TEST_F(SoundTest, ToneSoundsForItsTicksAndZeroStopsIt) {
  uint64_t micros = 0;
  auto heard = Heard([] { host::PlayTone(440, 18); }, 0, &micros);
  const double seconds = 18 * 65536.0 / 1193182;
  ExpectTones(heard, {{0, seconds, 440}}, "SOUND 440,18");
  EXPECT_NEAR(micros / 1e6, seconds, kSecondsTolerance);

  host::StopSound();
  heard = Heard(
      [] {
        host::PlayMusic("MB");
        host::PlayTone(1000, 18);
        host::PlayMusic("O2 A");
        machine::WaitRequest wait;
        wait.untilMicros = machine::NowMicros() + 200000;
        machine::Wait(wait);
        host::PlayTone(440, 0);
      },
      1.0);
  ExpectTones(heard, {{0, 0.2, 1000}}, "SOUND 1000,18 stopped by SOUND 440,0");
}

// BEL written by a program on the terminal beeps 800 Hz for 1/8 s, and the program goes on.
TEST_F(SoundTest, TheTerminalsBellBeeps) {
  uint64_t micros = 0;
  const auto heard = Heard(
      [] {
        host::TerminalHandle terminal = host::OpenTerminal();
        host::WriteToTerminal(*terminal, "ring\a");
      },
      0.5, &micros);
  EXPECT_EQ(micros, 0u);
  ExpectTones(heard, {{0, 0.125, 800}}, "BEL");
}

TEST_F(SoundTest, BadMusicAndTonesAreIllegalFunctionCalls) {
  for (const char* music : {"H", "X", "A;", "O7", "O", "L0", "L65", "L", "T31", "T256", "P0", "P65",
                            "P", "N85", "N", "A65", "MX", "M", "O0 C-", "O6 B#",
                            // 0.5 s × 1.5^22 is beyond 65535 ticks of 1/18.2 s.
                            "A......................"}) {
    host::StopSound();
    EXPECT_EQ(FatalMessage([&] { host::PlayMusic(music); }), "Illegal function call") << music;
  }
  for (const auto& [hertz, ticks] :
       std::vector<std::pair<int32_t, int32_t>>{{36, 1}, {32768, 1}, {440, -1}, {440, 65536}}) {
    EXPECT_EQ(FatalMessage([h = hertz, t = ticks] { host::PlayTone(h, t); }),
              "Illegal function call")
        << hertz << "," << ticks;
  }
}

}  // namespace
