// Speaker recordings: the WAV header fields, sample counts from machine time, the square wave.
#include "frontend/headless/wav.h"

#include <gtest/gtest.h>

#include "frontend/headless/headless.h"
#include "machine/front_end.h"
#include "machine/ports.h"
#include "machine/power.h"
#include "machine/timer.h"
#include "support/bytes.h"
#include "support/files.h"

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
  recording.Record(0, 0, 1000);         // samples 0 to 22.05: 22 of silence
  recording.Record(2205, 1000, 11000);  // up to sample 242.55: 220 samples, period 10
  recording.Record(0, 11000, 11000);    // no time, no samples
  ASSERT_TRUE(recording.Close());
  std::string wav = ReadWholeFile(path);
  ASSERT_EQ(wav.size(), 44u + 242u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(LittleEndian(wav, 4, 4), 36u + 242u);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(LittleEndian(wav, 16, 4), 16u);     // format chunk size
  EXPECT_EQ(LittleEndian(wav, 20, 2), 1u);      // PCM
  EXPECT_EQ(LittleEndian(wav, 22, 2), 1u);      // mono
  EXPECT_EQ(LittleEndian(wav, 24, 4), 22050u);  // samples a second
  EXPECT_EQ(LittleEndian(wav, 28, 4), 22050u);  // bytes a second
  EXPECT_EQ(LittleEndian(wav, 32, 2), 1u);      // block size
  EXPECT_EQ(LittleEndian(wav, 34, 2), 8u);      // bits a sample
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(LittleEndian(wav, 40, 4), 242u);
  for (size_t i = 0; i < 22; ++i) EXPECT_EQ(static_cast<uint8_t>(wav[44 + i]), 0x80) << i;
  for (size_t i = 0; i < 220; ++i) {
    bool high = i % 10 < 5;
    EXPECT_EQ(static_cast<uint8_t>(wav[44 + 22 + i]), high ? 0xC0 : 0x40) << i;
  }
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
  std::string wav = ReadWholeFile(path);
  // Samples 0 to 22 silent (22.05 of the first millisecond), then up to 2227 (101 ms) tone.
  ASSERT_EQ(wav.size(), 44u + 2227u);
  EXPECT_EQ(static_cast<uint8_t>(wav[44 + 21]), 0x80);
  int rises = 0;
  for (size_t i = 44 + 23; i < wav.size(); ++i)
    rises += wav[i - 1] == 0x40 && wav[i] == static_cast<char>(0xC0);
  EXPECT_NEAR(rises, 100, 1);  // a 1000 Hz wave rises 100 times in 100 ms
}

}  // namespace
}  // namespace frontend
