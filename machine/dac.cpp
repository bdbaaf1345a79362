// The VGA DAC: 256 palette entries of three 6-bit values, reached through ports 3C7h-3C9h.
#include "machine/machine_state.h"
#include "machine/ports.h"

namespace machine {

namespace {

constexpr uint8_t kGreyRamp[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// The five channel levels of each block of 24 hues, from the weakest to the full intensity:
// high, medium and low intensity, each at high, medium and low saturation.
constexpr uint8_t kHueLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

// Level numbers of red, green and blue for the hue steps of one block: blue, magenta, red,
// yellow, green, cyan and back towards blue, four steps between each pair.
constexpr uint8_t kHueWalk[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};

Dac& TheDac() { return theMachine.dac; }

// Moves one channel on; after blue the entry index moves on (wrapping after 255).
void StepComponent(uint8_t& index, uint8_t& component) {
  if (++component == 3) {
    component = 0;
    ++index;
  }
}

}  // namespace

void LoadStandardPalette() {
  std::array<uint8_t, 768>& entries = TheDac().entries;
  entries.fill(0);
  // The text colours first, then a grey ramp, then nine blocks of hues.
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) entries[i * 3 + c] = kTextColours[i][c];
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) entries[(16 + i) * 3 + c] = kGreyRamp[i];
  for (int block = 0; block < 9; ++block)
    for (int hue = 0; hue < 24; ++hue)
      for (int c = 0; c < 3; ++c)
        entries[(32 + block * 24 + hue) * 3 + c] = kHueLevels[block][kHueWalk[hue][c]];
}

void DacOut(uint16_t port, uint8_t value) {
  Dac& dac = TheDac();
  switch (port) {
    case port::kDacReadIndex:
      dac.readIndex = value;
      dac.readComponent = 0;
      break;
    case port::kDacWriteIndex:
      dac.writeIndex = value;
      dac.writeComponent = 0;
      break;
    case port::kDacData:
      dac.entries[dac.writeIndex * 3 + dac.writeComponent] = value & 0x3F;
      StepComponent(dac.writeIndex, dac.writeComponent);
      MarkDisplayChanged();
      break;
  }
}

uint8_t DacIn(uint16_t port) {
  Dac& dac = TheDac();
  if (port == port::kDacWriteIndex) return dac.writeIndex;
  uint8_t value = dac.entries[dac.readIndex * 3 + dac.readComponent];
  StepComponent(dac.readIndex, dac.readComponent);
  return value;
}

}  // namespace machine
