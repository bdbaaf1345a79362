// A headless run of the desktop: the same input gives the same PNG bytes, and the PNG holds
// the stored pixel values, each channel widened by repeating its bits.
#include <gtest/gtest.h>

#include <array>

#include "app/run_zepa.h"
#include "support/files.h"
#include "support/picture.h"

namespace zepa_test {
namespace {

using test_support::ReadPng;
using test_support::ReadWholeFile;

uint8_t Widen5(uint32_t v) { return static_cast<uint8_t>(v << 3 | v >> 2); }
uint8_t Widen6(uint32_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); }

// What a 16-bit (5:6:5) mode stores for MakeColour(r, g, b), as it reads back from the PNG.
std::array<uint8_t, 3> Shown565(int r, int g, int b) {
  return {Widen5(static_cast<uint32_t>(r) >> 3), Widen6(static_cast<uint32_t>(g) >> 2),
          Widen5(static_cast<uint32_t>(b) >> 3)};
}

std::array<uint8_t, 3> PixelAt(const frontend::Picture& picture, int x, int y) {
  const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
  return {p[0], p[1], p[2]};
}

TEST(HeadlessRun, DesktopShotsRepeatAndShowTheStoredColours) {
  std::string shot[2] = {WriteTempFile("desktop_1.png", ""), WriteTempFile("desktop_2.png", "")};
  for (int run = 0; run < 2; ++run) {
    std::string script = WriteTempFile("desktop_script.txt",
                                       "move 100 100\nwait 300\nshot " + shot[run] + "\nkey esc\n");
    ZepaRun zepa = RunZepa({"--headless", "--clock", "2024-05-06 12:00:00", "--input", script});
    ASSERT_EQ(zepa.status, 0) << zepa.err;
  }
  std::string bytes = ReadWholeFile(shot[0]);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes, ReadWholeFile(shot[1]));

  frontend::Picture picture;
  ASSERT_TRUE(ReadPng(shot[0], picture));
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 480);
  // The taskbar: a black top edge, then rows of grey 255 - 5i, and the tray at the right end
  // in (0, 155 - 5i, 255 - 5i); x 300 and 638 are clear of the title, button and clock.
  EXPECT_EQ(PixelAt(picture, 300, 458), (std::array<uint8_t, 3>{0, 0, 0}));
  for (int i = 0; i <= 20; ++i) {
    int grey = 255 - 5 * i;
    EXPECT_EQ(PixelAt(picture, 300, 459 + i), Shown565(grey, grey, grey)) << i;
    EXPECT_EQ(PixelAt(picture, 638, 459 + i), Shown565(0, 155 - 5 * i, 255 - 5 * i)) << i;
  }
}

}  // namespace
}  // namespace zepa_test
