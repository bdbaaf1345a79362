// Pictures compared pixel by pixel in stored values, as the card holds them or as a 16-bit
// shot reads back. A failing comparison keeps both pictures as PNG files in the test's own
// folder under the temporary directory and names them in its message, so that the difference
// can be looked at.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/display.h"

namespace test_support {

// Stored pixel values row by row, and the layout that turns them into colours: bits per
// pixel, channel sizes for direct colour, and the DAC (6-bit entries) for 8 bits per pixel.
struct Frame {
  uint16_t width = 0, height = 0;
  uint8_t bitsPerPixel = 16;
  uint8_t redSize = 5, greenSize = 6, blueSize = 5;
  std::array<uint8_t, 768> dac{};
  std::vector<uint32_t> values;

  uint32_t At(int x, int y) const { return values[Index(x, y)]; }
  uint32_t& At(int x, int y) { return values[Index(x, y)]; }
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * width + x; }
};

// A page of the current mode (see VramPixel), and the screen shown (see ShownPixel).
Frame PageFrame(int page);
Frame ShownFrame();

// A picture of 8-bit channels as a 16-bit shot stores it: the top bits of each channel.
Frame Frame565(const frontend::Picture& picture);
// A picture of 8-bit channels whole, as 8:8:8 values.
Frame Frame888(const frontend::Picture& picture);

// Decodes a PNG file as 8-bit RGB.
bool ReadPng(const std::string& path, frontend::Picture& picture);

// The test's own folder for the pictures of its failures: the test's name in the temporary
// directory. It is made on the first failure and kept.
std::string KeptPicturesFolder();

// Every pixel of the two frames alike; otherwise the first differences and their count, with
// both frames kept as NAME-actual.png and NAME-expected.png in KeptPicturesFolder().
::testing::AssertionResult SameFrame(const Frame& actual, const Frame& expected,
                                     const std::string& name);

}  // namespace test_support
