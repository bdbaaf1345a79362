// WAV recordings of the speaker read back and measured on their own terms: the tones heard,
// each with its start, its length (the samples at half loudness or more) and its frequency (from
// the sign changes of its wave).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct Recording {
  uint32_t sampleRate = 0;
  std::vector<int16_t> samples;  // empty when the file is no 16-bit mono PCM WAV
};
Recording ReadWav(const std::string& path);

struct HeardTone {
  double startSeconds;
  double seconds;
  double hertz;
};

// The tones: runs of samples at or above half the loudest one's size. A pause shorter than
// minGapSeconds does not part two runs.
std::vector<HeardTone> HeardTones(const Recording& recording, double minGapSeconds = 0.0005);

}  // namespace test_support
