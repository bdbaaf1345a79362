/*
 * Reads a recording with a plain 44-byte header and finds its tones by loudness relative to its
 * own peak, so the absolute volume does not matter.
 */
#include "support/wav.h"

#include <algorithm>
#include <cstdlib>

#include "support/bytes.h"
#include "support/files.h"

namespace test_support {

Recording ReadWav(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  Recording recording;
  // Format 1 (PCM), one channel and 16 bits are required, with the data chunk directly after the
  // format; anything else gives an empty recording.
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") ||
      LittleEndian(bytes, 20, 2) != 1 || LittleEndian(bytes, 22, 2) != 1 ||
      LittleEndian(bytes, 34, 2) != 16 || bytes.compare(36, 4, "data") != 0) {
    return recording;
  }
  recording.sampleRate = LittleEndian(bytes, 24, 4);
  // The smaller of the stated and the present size counts: 1000 stated in a 244-byte file gives
  // 200 / 2 = 100 samples.
  const size_t count = std::min<size_t>(LittleEndian(bytes, 40, 4), bytes.size() - 44) / 2;
  for (size_t i = 0; i < count; ++i) {
    recording.samples.push_back(static_cast<int16_t>(Word(bytes, 44 + 2 * i)));
  }
  return recording;
}

std::vector<HeardTone> HeardTones(const Recording& recording, double minGapSeconds) {
  const std::vector<int16_t>& s = recording.samples;
  int loudest = 0;
  for (int16_t sample : s) loudest = std::max(loudest, std::abs(int{sample}));
  std::vector<HeardTone> tones;
  if (loudest == 0) return tones;
  const double rate = recording.sampleRate;
  // At 44100 Hz the default gives 22 samples: 22 quiet ones are bridged, the 23rd ends the tone.
  const size_t minGap = static_cast<size_t>(minGapSeconds * rate);
  auto loud = [&](size_t i) { return 2 * std::abs(int{s[i]}) >= loudest; };
  size_t i = 0;
  while (i < s.size()) {
    if (!loud(i)) {
      ++i;
      continue;
    }
    const size_t start = i;
    size_t end = i;  // one past the last loud sample
    size_t quiet = 0;
    for (; i < s.size() && quiet <= minGap; ++i) {
      if (loud(i)) {
        end = i + 1;
        quiet = 0;
      } else {
        ++quiet;
      }
    }
    i = end;
    // Sign changes among the loud samples: two per period.
    size_t firstChange = 0, lastChange = 0, changes = 0;
    int sign = 0;
    for (size_t j = start; j < end; ++j) {
      if (!loud(j)) continue;
      const int now = s[j] > 0 ? 1 : -1;
      if (sign != 0 && now != sign) {
        if (changes++ == 0) firstChange = j;
        lastChange = j;
      }
      sign = now;
    }
    // Changes enclose one half period fewer than their number: 5 changes over 2 ms give 4 / 2 /
    // 0.002 = 1000 Hz.
    const double hertz =
        changes < 2 ? 0 : (changes - 1) / 2.0 / ((lastChange - firstChange) / rate);
    tones.push_back({start / rate, (end - start) / rate, hertz});
  }
  return tones;
}

}  // namespace test_support
