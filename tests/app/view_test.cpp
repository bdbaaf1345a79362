// zepa view FILE [X Y], run headless: the picture on a black 640 × 480 × 16 screen, the wait
// for a key, and the statuses of its ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "app/desktop_support.h"
#include "app/run_zepa.h"
#include "import/gif_fixtures.h"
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

// A 3 × 2 GIF of red, green and blue on a logical screen of its size.
const std::vector<uint32_t> kColours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
const std::vector<uint8_t> kIndices = {1, 2, 3, 3, 2, 1};

std::string AsText(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string ThreeByTwoGif() {
  using namespace import_test;
  return AsText(
      GifFile(3, 2, kColours, 0,
              {ImageBlock({.width = 3, .height = 2, .minimumCodeSize = 2, .indices = kIndices}),
               {kTrailer}}));
}

// The same indices as a one-plane PCX, 4 bytes a line (a padding index 0), with the colours at
// the start of its palette.
std::string ThreeByTwoPcx() {
  std::vector<uint8_t> file(128, 0);
  file[0] = 0x0A;
  file[3] = 8;
  file[10] = 1;  // y maximum
  file[65] = 1;
  file[66] = 4;  // bytes per line
  for (const uint8_t byte : {1, 2, 3, 0, 3, 2, 1, 0}) file.push_back(byte);
  file.push_back(0x0C);
  std::vector<uint8_t> palette(768, 0);
  for (size_t i = 0; i < kColours.size(); ++i) {
    palette[3 * i] = static_cast<uint8_t>(kColours[i] >> 16);
    palette[3 * i + 1] = static_cast<uint8_t>(kColours[i] >> 8);
    palette[3 * i + 2] = static_cast<uint8_t>(kColours[i]);
  }
  file.insert(file.end(), palette.begin(), palette.end());
  return AsText(file);
}

class View : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(folder_.Path("pic.bmp"), std::ios::binary) << ThreeByTwo();
    std::ofstream(folder_.Path("pic.GIF"), std::ios::binary) << ThreeByTwoGif();
    std::ofstream(folder_.Path("pic.Pcx"), std::ios::binary) << ThreeByTwoPcx();
  }

  // zepa --headless --dir folder --input script view words...; the script is the lines given.
  ZepaRun RunView(const std::string& script, const std::vector<std::string>& words) {
    const std::string scriptPath = folder_.Path("script.txt");
    std::ofstream(scriptPath) << script;
    std::vector<std::string> arguments = {"--headless", "--dir",    folder_.path(),
                                          "--input",    scriptPath, "view"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return RunZepaIn(folder_.path(), arguments);
  }

  std::string ShotPath() const { return folder_.Path("shot.png"); }

  test_support::TempFolder folder_{"view"};
};

// --bpp chooses the depth of the mode: at 24 bits the file's colours reach the screen whole.
TEST_F(View, DrawsInTheDepthThatBppNames) {
  const std::string scriptPath = folder_.Path("script.txt");
  std::ofstream(scriptPath) << "wait 20\nshot " << ShotPath() << "\nkey a\n";
  const ZepaRun run = RunZepaIn(folder_.path(), {"--headless", "--dir", folder_.path(), "--input",
                                                 scriptPath, "--bpp", "24", "view", "pic.bmp"});
  ASSERT_EQ(run.status, 0) << run.err;
  const zepa_test::Shot shot = ReadShot(ShotPath());
  const uint8_t expected[2][3][3] = {{{255, 255, 255}, {128, 128, 128}, {16, 32, 64}},
                                     {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(shot.picture.rgb[(r * 640 + c) * 3 + k], expected[r][c][k]) << c << "," << r;
}

// FILE is the caller's, taken from the current directory (here a folder beside the working
// folder), and its name reaches the machine's loaders whole, letters outside ASCII included.
TEST_F(View, TakesTheFileFromTheCallersDirectory) {
  fs::create_directories(folder_.Path("pics"));
  fs::copy_file(folder_.Path("pic.bmp"), folder_.Path("pics/M\xC3\xBCller.bmp"));
  const std::string scriptPath = folder_.Path("script.txt");
  std::ofstream(scriptPath) << "wait 20\nshot " << ShotPath() << "\nkey a\n";
  const ZepaRun run =
      RunZepaIn(folder_.Path("pics"), {"--headless", "--dir", folder_.path(), "--input",
                                       scriptPath, "--bpp", "24", "view", "./M\xC3\xBCller.bmp"});
  ASSERT_EQ(run.status, 0) << run.err;
  const zepa_test::Shot shot = ReadShot(ShotPath());
  EXPECT_EQ(shot.picture.rgb[0], 255);  // the picture's white top left pixel
  EXPECT_EQ(shot.picture.rgb[3], 128);
  // A name the code page cannot carry is refused, naming it.
  const ZepaRun cyrillic = RunZepaIn(folder_.path(), {"--headless", "--dir", folder_.path(),
                                                      "--input", scriptPath, "view",
                                                      "\xD1\x8F.bmp"});
  EXPECT_EQ(cyrillic.status, 1);
  EXPECT_NE(cyrillic.err.find(folder_.Path("\xD1\x8F.bmp")), std::string::npos) << cyrillic.err;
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

TEST_F(View, UnknownTypeEndsWithStatus1AndSaysSo) {
  std::ofstream(folder_.Path("bad.bmp")) << "not a bitmap";
  const ZepaRun run = RunView("key a\n", {"bad.bmp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "zepa: Unknown type.\n");
}

// Checked before any mode is set or window opened, by the name rule of the loader that would
// open the file: here no window could open at all, so a file that passes the check ends with
// the window's failure instead. Nothing is read from a FIFO or a device.
TEST_F(View, AFileThatCannotBeReadEndsWithStatus1BeforeAnythingIsShown) {
  fs::create_directories(folder_.Path("folder.gif"));
  ASSERT_EQ(mkfifo(folder_.Path("pipe.bmp").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", folder_.Path("device.pcx"));
  std::ofstream(folder_.Path("calc.png")) << "png";
  std::ofstream(folder_.Path("anim1.gif"), std::ios::binary) << ThreeByTwoGif();
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "x11", 1);
  for (const auto& [words, message] :
       {std::pair{std::vector<std::string>{"missing.gif"},
                  "missing.gif: No such file or directory"},
        std::pair{std::vector<std::string>{"--animate", "folder.gif", "1", "2"},
                  "folder.gif: not a regular file"},
        std::pair{std::vector<std::string>{"pipe.bmp"}, "pipe.bmp: not a regular file"},
        std::pair{std::vector<std::string>{"device.pcx"}, "device.pcx: not a regular file"},
        std::pair{std::vector<std::string>{"calc.png"},
                  "calc.png: not a picture ZEPA reads (BMP, ICO, CUR, PCX, GIF)"},
        std::pair{std::vector<std::string>{"--animate", "pic.pcx"},
                  "pic.pcx: --animate plays GIF files only"},
        std::pair{std::vector<std::string>{"--animate", "anim1"}, ""},
        std::pair{std::vector<std::string>{"pic.pcx"}, ""},
        std::pair{std::vector<std::string>{"photo"}, "photo.bmp: No such file or directory"}}) {
    std::vector<std::string> arguments = {"--dir", folder_.path(), "view"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const ZepaRun run = RunZepaIn(folder_.path(), arguments);
    EXPECT_EQ(run.status, 1) << words[0];
    if (*message) {
      EXPECT_EQ(run.err, "zepa: " + folder_.Path(message) + "\n");
    } else {
      EXPECT_NE(run.err.find("window"), std::string::npos) << run.err;  // the check passed
    }
    EXPECT_FALSE(fs::exists(folder_.Path("missing.gif")));
  }
  unsetenv("SDL_VIDEODRIVER");
  if (display) setenv("DISPLAY", saved.c_str(), 1);
}

// ----- GIF and PCX in every depth

struct DepthCase {
  const char* bits;
  const char* file;
  int full;  // what a channel of 255 shows
};

class ViewDepths : public View, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(ViewDepths, ShowTheImageInItsColours) {
  const std::string scriptPath = folder_.Path("script.txt");
  std::ofstream(scriptPath) << "wait 20\nshot " << ShotPath() << "\nkey a\n";
  const ZepaRun run =
      RunZepaIn(folder_.path(), {"--headless", "--dir", folder_.path(), "--input", scriptPath,
                                 "--bpp", GetParam().bits, "view", GetParam().file, "4", "5"});
  ASSERT_EQ(run.status, 0) << run.err;
  const zepa_test::Shot shot = ReadShot(ShotPath());
  int wrong = 0;
  for (int sy = 0; sy < 480; ++sy)
    for (int sx = 0; sx < 640; ++sx) {
      const int c = sx - 4, r = sy - 5;
      uint32_t colour = 0;
      if (c >= 0 && c < 3 && r >= 0 && r < 2) colour = kColours[kIndices[r * 3 + c]];
      for (int k = 0; k < 3; ++k) {
        const int channel = (colour >> (16 - 8 * k) & 255) ? GetParam().full : 0;
        if (shot.picture.rgb[(sy * 640 + sx) * 3 + k] != channel) ++wrong;
      }
    }
  EXPECT_EQ(wrong, 0);
}

// In the 8-bit format the GIF's DAC values are 255 / 4 = 63, widened to 255; the PCX's are
// INT(255 / 4.05) = 62, widened to 62 << 2 | 62 >> 4 = 251.
INSTANTIATE_TEST_SUITE_P(
    All, ViewDepths,
    ::testing::Values(DepthCase{"8", "pic.GIF", 255}, DepthCase{"15", "pic.gif", 255},
                      DepthCase{"16", "pic.gif", 255}, DepthCase{"24", "pic.gif", 255},
                      DepthCase{"32", "pic.gif", 255}, DepthCase{"8", "pic.pcx", 251},
                      DepthCase{"15", "pic.PCX", 255}, DepthCase{"16", "pic.pcx", 255},
                      DepthCase{"24", "pic.pcx", 255}, DepthCase{"32", "pic.pcx", 255}));

// Red on all four pixels for 300 ms, then green over the right half for 100 ms (a delay of 0
// counts as 10), then blue there for 500 ms, then red again: a loop count of 0 starts the file
// over for ever.
TEST_F(View, AnimatePlaysTheImagesWithTheirDelaysUntilAKey) {
  using namespace import_test;
  const auto image = [](uint16_t left, uint8_t index) {
    return ImageBlock({.left = left,
                       .width = static_cast<uint16_t>(left == 0 ? 4 : 2),
                       .height = 1,
                       .minimumCodeSize = 2,
                       .indices = std::vector<uint8_t>(left == 0 ? 4 : 2, index)});
  };
  std::ofstream(folder_.Path("anim.gif"), std::ios::binary) << AsText(GifFile(4, 1, kColours, 0,
                                                                              {LoopExtension(0),
                                                                               GraphicControl(30),
                                                                               image(0, 1),
                                                                               GraphicControl(0),
                                                                               image(2, 2),
                                                                               GraphicControl(50),
                                                                               image(2, 3),
                                                                               {kTrailer}}));
  std::string script;
  for (const auto& [wait, name] : {std::pair{150, "a"}, {200, "b"}, {250, "c"}, {400, "d"}})
    script += "wait " + std::to_string(wait) + "\nshot " + folder_.Path(name) + ".png\n";
  const ZepaRun run = RunView(script + "key a\nwait 20\n", {"--animate", "anim.gif"});
  ASSERT_EQ(run.status, 0) << run.err;
  const uint16_t red = Pack565(255, 0, 0), green = Pack565(0, 255, 0), blue = Pack565(0, 0, 255);
  for (const auto& [name, pixels] : {std::pair{"a", std::vector<uint16_t>{red, red, red, red}},
                                     {"b", std::vector<uint16_t>{red, red, green, green}},
                                     {"c", std::vector<uint16_t>{red, red, blue, blue}},
                                     {"d", std::vector<uint16_t>{red, red, red, red}}}) {
    const Shot shot = ReadShot(folder_.Path(name) + ".png");
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(shot.At(x, 0), pixels[static_cast<size_t>(x)]) << name << x;
    EXPECT_EQ(shot.At(4, 0), kBlack);
  }
}

// view --animate FILE with a screenshot at each of the machine times (ms, rising) and a key
// after the last; the pictures in order.
class Animation : public View {
 protected:
  std::vector<Shot> Shots(const std::string& file, const std::vector<int>& times) {
    std::string script;
    int now = 0;
    for (size_t i = 0; i < times.size(); ++i) {
      script += "wait " + std::to_string(times[i] - now) + "\nshot " +
                folder_.Path("frame" + std::to_string(i)) + ".png\n";
      now = times[i];
    }
    const ZepaRun run = RunView(script + "key a\nwait 20\n", {"--animate", file});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<Shot> shots;
    for (size_t i = 0; i < times.size(); ++i)
      shots.push_back(ReadShot(folder_.Path("frame" + std::to_string(i)) + ".png"));
    return shots;
  }
};

// Four images of 200 ms on a 4 × 1 screen of black background, played twice (loop count 1):
// red over columns 0-2 (disposal 1: stays), blue over 1-2 (disposal 2: back to the
// background), blue over 0 (disposal 3: back to what was there), green over 3. The second pass
// starts from the background, and after it the last picture stays.
TEST_F(Animation, HonoursDisposalLoopStartAndLoopCount) {
  using namespace import_test;
  const auto image = [](uint16_t left, uint16_t width, uint8_t index) {
    return ImageBlock({.left = left, .width = width, .height = 1, .minimumCodeSize = 2,
                       .indices = std::vector<uint8_t>(width, index)});
  };
  std::ofstream(folder_.Path("anim.gif"), std::ios::binary)
      << AsText(GifFile(4, 1, kColours, 0,
                        {LoopExtension(1), GraphicControl(20, -1, 1), image(0, 3, 1),
                         GraphicControl(20, -1, 2), image(1, 2, 3), GraphicControl(20, -1, 3),
                         image(0, 1, 3), GraphicControl(20, -1, 0), image(3, 1, 2),
                         {kTrailer}}));
  const uint16_t k = kBlack, r = Pack565(255, 0, 0), g = Pack565(0, 255, 0),
                 b = Pack565(0, 0, 255);
  const std::vector<std::pair<int, std::vector<uint16_t>>> expected = {
      {100, {r, r, r, k}}, {300, {r, b, b, k}}, {500, {b, k, k, k}}, {700, {r, k, k, g}},
      {900, {r, r, r, k}}, {1500, {r, k, k, g}}, {2500, {r, k, k, g}}};
  std::vector<int> times;
  for (const auto& [time, pixels] : expected) times.push_back(time);
  const std::vector<Shot> shots = Shots("anim.gif", times);
  for (size_t i = 0; i < shots.size() && i < expected.size(); ++i)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(shots[i].At(x, 0), expected[i].second[static_cast<size_t>(x)])
          << "at " << expected[i].first << " ms, column " << x;
}

// A yellow sprite moving over a black background, written by Pillow with disposal 2: each
// image of the file after the first is only the sprite's rectangle. Pillow's own frames of the file, read back, are
// what the screen must show in the middle of each image's delay: one sprite, never a trail.
TEST_F(Animation, ShowsASpriteGifAsPillowPlaysIt) {
  const std::string gif = folder_.Path("sprite.gif");
  const std::string frames = folder_.Path("frames.rgb");
  const std::string program =
      "import sys\n"
      "from PIL import Image, ImageDraw\n"
      "images = []\n"
      "for i in range(4):\n"
      "    im = Image.new('P', (24, 12), 0)\n"
      "    im.putpalette([0, 0, 0, 255, 255, 0])\n"
      "    ImageDraw.Draw(im).rectangle([4 * i + 2, 3, 4 * i + 7, 8], fill=1)\n"
      "    images.append(im)\n"
      "images[0].save(sys.argv[1], save_all=True, append_images=images[1:], duration=200,\n"
      "               loop=0, disposal=2)\n"
      "played = Image.open(sys.argv[1])\n"
      "with open(sys.argv[2], 'wb') as out:\n"
      "    for i in range(4):\n"
      "        played.seek(i)\n"
      "        out.write(played.convert('RGB').tobytes())\n";
  const std::string programPath = folder_.Path("sprite.py");
  std::ofstream(programPath) << program;
  ASSERT_EQ(std::system(("/usr/bin/python3 " + programPath + " " + gif + " " + frames).c_str()), 0)
      << "Pillow (python3-pil) writes the file";
  std::ifstream in(frames, std::ios::binary);
  const std::string rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(rgb.size(), 4u * 24 * 12 * 3);
  const std::vector<Shot> shots = Shots("sprite.gif", {100, 300, 500, 700, 900});
  for (size_t i = 0; i < shots.size(); ++i) {
    const size_t frame = i % 4;
    int wrong = 0;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 24; ++x) {
        const size_t at = ((frame * 12 + static_cast<size_t>(y)) * 24 + static_cast<size_t>(x)) * 3;
        const auto channel = [&](size_t c) { return static_cast<uint8_t>(rgb[at + c]); };
        if (shots[i].At(x, y) != Pack565(channel(0), channel(1), channel(2))) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << "shot " << i << " against Pillow's frame " << frame;
  }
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
