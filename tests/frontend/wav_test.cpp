// Speaker recordings: the WAV header fields, sample counts from machine time, the square wave
// with its ramps.
#include "frontend/capture/wav.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "frontend/headless/headless.h"
#include "machine/front_end.h"
#include "machine/ports.h"
#include "machine/power.h"
#include "machine/timer.h"
#include "support/bytes.h"
#include "support/files.h"
#include "support/wav.h"

namespace frontend {
namespace {

using test_support::ReadWholeFile;
using test_support::TempPath;

using test_support::LittleEndian;

TEST(SpeakerRecording, WritesPcmWavOfTheSquareWave) {
  const TempPath file("wave.wav");
  const std::string& path = file.path;
  SpeakerRecording recording;
  ASSERT_TRUE(recording.Open(path));
  // 2205 Hz from 1 ms to 11 ms: a period of 20 samples at 44100 a second.
  recording.Record({{1000, 2205}, {11000, 0}}, 15000);
  recording.Record({}, 20000);
  ASSERT_TRUE(recording.Close());
  std::string wav = ReadWholeFile(path);
  ASSERT_EQ(wav.size(), 44u + 2 * 882u);  // 20 ms of samples
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(LittleEndian(wav, 4, 4), 36u + 2 * 882u);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(LittleEndian(wav, 16, 4), 16u);     // format chunk size
  EXPECT_EQ(LittleEndian(wav, 20, 2), 1u);      // PCM
  EXPECT_EQ(LittleEndian(wav, 22, 2), 1u);      // mono
  EXPECT_EQ(LittleEndian(wav, 24, 4), 44100u);  // samples a second
  EXPECT_EQ(LittleEndian(wav, 28, 4), 88200u);  // bytes a second
  EXPECT_EQ(LittleEndian(wav, 32, 2), 2u);      // block size
  EXPECT_EQ(LittleEndian(wav, 34, 2), 16u);     // bits a sample
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(LittleEndian(wav, 40, 4), 2 * 882u);
  const test_support::Recording read = test_support::ReadWav(path);
  ASSERT_EQ(read.samples.size(), 882u);
  for (size_t i = 0; i < 44; ++i) EXPECT_EQ(read.samples[i], 0) << i;  // before 1 ms: silence
  // The ramps: within a millisecond of the start and of the end, and silence after.
  for (size_t i = 44 + 45; i < 485; ++i) EXPECT_GE(std::abs(read.samples[i]), 7000) << i;
  for (size_t i = 485 + 45; i < 882; ++i) EXPECT_EQ(read.samples[i], 0) << i;
  // No click: the loudness (8000 at full) climbs from silence and falls back to it in a straight
  // line over a millisecond, 44.1 samples, one step a sample.
  const double step = 8000 / 44.1;
  for (size_t i = 0; i < 44; ++i) {
    EXPECT_NEAR(std::abs(read.samples[45 + i]), (i + 1) * step, step) << i;
    EXPECT_NEAR(std::abs(read.samples[486 + i]), 8000 - (i + 1) * step, step) << i;
  }
  const auto tones = test_support::HeardTones(read);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].startSeconds, 0.0015, 0.0002);  // half loudness half a ramp in
  EXPECT_NEAR(tones[0].seconds, 0.010, 0.0002);
  EXPECT_NEAR(tones[0].hertz, 2205, 1);
}

// The headless machine records the speaker over the machine time its polls and waits pass.
TEST(SpeakerRecording, FollowsTheMachineSpeakerInHeadlessRuns) {
  machine::PowerOn(machine::MachineConfig{});
  const TempPath file("speaker.wav");
  const std::string& path = file.path;
  SpeakerRecording recording;
  ASSERT_TRUE(recording.Open(path));
  std::vector<Action> actions(1);
  actions[0].milliseconds = 1000;
  HeadlessFrontEnd frontEnd(std::move(actions), &recording);
  machine::SetFrontEnd(&frontEnd);
  machine::Pump();  // 1 ms of silence
  // Timer channel 2 counting 1193182 / 1193 times a second, the speaker gate on.
  machine::OutPort(0x43, 0xB6);
  machine::OutPort(0x42, 1193 & 0xFF);
  machine::OutPort(0x42, 1193 >> 8);
  machine::OutPort(0x61, 0x03);
  double hertz = machine::SpeakerHertz();
  ASSERT_NEAR(hertz, 1193182.0 / 1193, 0.01);
  machine::WaitRequest wait;
  wait.untilMicros = 101000;  // 100 ms of tone
  machine::Wait(wait);
  machine::SetFrontEnd(nullptr);
  ASSERT_TRUE(recording.Close());
  const auto tones = test_support::HeardTones(test_support::ReadWav(path));
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].startSeconds, 0.0015, 0.0002);
  EXPECT_NEAR(tones[0].seconds, 0.101 - 0.0015, 0.0002);  // still sounding when the run ends
  EXPECT_NEAR(tones[0].hertz, 1193182.0 / 1193, 0.5);
}

}  // namespace
}  // namespace frontend
