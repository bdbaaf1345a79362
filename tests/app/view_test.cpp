// zepa view FILE [X Y], run headless: the picture on a black 640 × 480 × 16 screen, the wait
// for a key, and the statuses of its ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/desktop_support.h"
#include "app/run_zepa.h"
#include "support/files.h"
#include "support/picture.h"

namespace zepa_test {
namespace {

namespace fs = std::filesystem;

// A 3 × 2 bitmap at 24 bits per pixel. Rows are stored bottom-up, blue, green, red per
// pixel, padded to 12 bytes.
std::string ThreeByTwo() {
  const unsigned char bytes[] = {
      'B', 'M', 78,  0,   0,   0,   0,  0,   0,  0,   54, 0, 0, 0,  // file header, pixels at 54
      40,  0,   0,   0,   3,   0,   0,  0,   2,  0,   0,  0,        // info header: 3 wide, 2 high,
      1,   0,   24,  0,   0,   0,   0,  0,  // one plane, 24 bits, no compression
      24,  0,   0,   0,   0,   0,   0,  0,   0,  0,   0,  0, 0, 0, 0, 0, 0,
      0,   0,   0,   0,   0,   255, 0,  255, 0,  255, 0,  0, 0, 0, 0,  // bottom: red, green, blue
      255, 255, 255, 128, 128, 128, 64, 32,  16, 0,   0,  0,  // top: white, grey, (16, 32, 64)
  };
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

class View : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(folder_.Path("pic.bmp"), std::ios::binary) << ThreeByTwo();
  }

  // zepa --headless --dir folder --input script view words...; the script is the lines given.
  ZepaRun RunView(const std::string& script, const std::vector<std::string>& words) {
    const std::string scriptPath = folder_.Path("script.txt");
    std::ofstream(scriptPath) << script;
    std::vector<std::string> arguments = {"--headless", "--dir",    folder_.path(),
                                          "--input",    scriptPath, "view"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return RunZepa(arguments);
  }

  std::string ShotPath() const { return folder_.Path("shot.png"); }

  test_support::TempFolder folder_{"view"};
};

// --bpp chooses the depth of the mode: at 24 bits the file's colours reach the screen whole.
TEST_F(View, DrawsInTheDepthThatBppNames) {
  const std::string scriptPath = folder_.Path("script.txt");
  std::ofstream(scriptPath) << "wait 20\nshot " << ShotPath() << "\nkey a\n";
  const ZepaRun run = RunZepa({"--headless", "--dir", folder_.path(), "--input", scriptPath,
                               "--bpp", "24", "view", "pic.bmp"});
  ASSERT_EQ(run.status, 0) << run.err;
  const zepa_test::Shot shot = ReadShot(ShotPath());
  const uint8_t expected[2][3][3] = {{{255, 255, 255}, {128, 128, 128}, {16, 32, 64}},
                                     {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(shot.picture.rgb[(r * 640 + c) * 3 + k], expected[r][c][k]) << c << "," << r;
}

TEST_F(View, DrawsThePictureAtItsPlaceOnBlackAndEndsAfterAKey) {
  for (const auto& [words, x, y] :
       {std::tuple{std::vector<std::string>{"pic.bmp", "10", "20"}, 10, 20},
        std::tuple{std::vector<std::string>{"pic"}, 0, 0}}) {
    const ZepaRun run = RunView("wait 20\nshot " + ShotPath() + "\nkey a\nwait 20\n", words);
    ASSERT_EQ(run.status, 0) << run.err;
    const zepa_test::Shot shot = ReadShot(ShotPath());
    ASSERT_EQ(shot.picture.width, 640);
    ASSERT_EQ(shot.picture.height, 480);
    const uint16_t expected[2][3] = {
        {Pack565(255, 255, 255), Pack565(128, 128, 128), Pack565(16, 32, 64)},
        {Pack565(255, 0, 0), Pack565(0, 255, 0), Pack565(0, 0, 255)}};
    test_support::Frame want = shot.stored;
    for (int sy = 0; sy < 480; ++sy)
      for (int sx = 0; sx < 640; ++sx) {
        const int c = sx - x, r = sy - y;
        const bool inside = c >= 0 && c < 3 && r >= 0 && r < 2;
        want.At(sx, sy) = inside ? expected[r][c] : kBlack;
      }
    EXPECT_TRUE(test_support::SameFrame(shot.stored, want, "view")) << "at " << x << ", " << y;
  }
}

TEST_F(View, WaitsForAKey) { EXPECT_EQ(RunView("wait 500\n", {"pic.bmp"}).status, 124); }

TEST_F(View, UnknownTypeEndsWithStatus1AndCreatesNothing) {
  EXPECT_EQ(RunView("key a\n", {"missing.bmp"}).status, 1);
  EXPECT_FALSE(fs::exists(folder_.Path("missing.bmp")));
}

TEST_F(View, RefusesABadPosition) {
  for (const std::vector<std::string>& words : {std::vector<std::string>{"pic.bmp", "10"},
                                                {"pic.bmp", "x", "5"},
                                                {"pic.bmp", "40000", "0"},
                                                {"pic.bmp", "1", "2", "3"},
                                                {}}) {
    const ZepaRun run = RunView("key a\n", words);
    EXPECT_EQ(run.status, 2) << words.size() << " words";
    EXPECT_NE(run.err.find("view"), std::string::npos);
  }
}

}  // namespace
}  // namespace zepa_test
