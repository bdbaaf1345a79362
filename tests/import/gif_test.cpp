// The GIF decoder: files written by the tests' own encoder, pixels worked out from the
// recipes and the pixel value layouts, the record's life over several calls, and the ends.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gif_fixtures.h"
#include "graphics/display.h"
#include "import/import.h"
#include "loader_test_support.h"

namespace import_test {
namespace {

// Four colours whose channels differ in their low bits, so every reduction shows.
const std::vector<uint32_t> kFour = {0xFF0000, 0x11EE22, 0x0733F9, 0xC0C0C0};
const std::vector<uint32_t> kOther = {0x101010, 0xFFFF00, 0x00FFFF, 0x804020};

std::vector<uint32_t> Colours(size_t count) {
  std::vector<uint32_t> colours;
  for (uint32_t i = 0; i < count; ++i) {
    colours.push_back(((i * 37 + 11) & 255) << 16 | ((i * 101 + 60) & 255) << 8 |
                      ((255 - i * 23) & 255));
  }
  return colours;
}

std::vector<uint8_t> RandomIndices(size_t count, int k, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> indices;
  for (size_t i = 0; i < count; ++i) indices.push_back(static_cast<uint8_t>(random() % (1u << k)));
  return indices;
}

// What the screen should hold at (sx, sy); the marker where this gives nothing.
using Expected = std::function<bool(int sx, int sy, uint32_t& pixel)>;

class GifTest : public LoaderTest {
 protected:
  // The stored value of index i of a table in this format: the index itself at 8 bits.
  uint32_t PixelOfIndex(const std::vector<uint32_t>& table, size_t i) const {
    if (format_ == 0) return static_cast<uint32_t>(i);
    return i < table.size() ? PixelOf(format_, table[i]) : 0;
  }

  void ExpectScreen(const Expected& expected, const std::string& what = "screen") {
    const test_support::Frame shown = test_support::ShownFrame();
    test_support::Frame want = shown;
    for (int sy = 0; sy < 480; ++sy)
      for (int sx = 0; sx < 640; ++sx) {
        want.At(sx, sy) = marker_;
        expected(sx, sy, want.At(sx, sy));
      }
    EXPECT_TRUE(test_support::SameFrame(shown, want, what)) << "format " << format_;
  }

  // The screen shows width × height indices at (x, y), row by row, through the table.
  Expected Picture(int x, int y, int width, int height, const std::vector<uint8_t>& indices,
                   const std::vector<uint32_t>& table) const {
    return [=, this](int sx, int sy, uint32_t& pixel) {
      const int c = sx - x, r = sy - y;
      if (c < 0 || c >= width || r < 0 || r >= height) return false;
      pixel = PixelOfIndex(table, indices[static_cast<size_t>(r * width + c)]);
      return true;
    };
  }

  static Expected Over(Expected top, Expected below) {
    return
        [=](int sx, int sy, uint32_t& pixel) { return top(sx, sy, pixel) || below(sx, sy, pixel); };
  }

  static Expected Filled(int x, int y, int width, int height, uint32_t pixel) {
    return [=](int sx, int sy, uint32_t& out) {
      if (sx < x || sx >= x + width || sy < y || sy >= y + height) return false;
      out = pixel;
      return true;
    };
  }

  static void Open(const Bytes& file, import::GifDecoder& record) {
    WriteFile("anim.gif", file);
    std::string name = "anim.gif";
    import::OpenGif(name, record);
  }
};

// ----- Names

struct NameCase {
  const char* given;
  const char* opened;
};

class GifNames : public GifTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(GifNames, GetGifAppendedUnlessTheyEndInItInAnyCase) {
  StartMode(16);
  WriteFile(GetParam().opened,
            GifFile(1, 1, kFour, 0, {ImageBlock({.width = 1, .height = 1, .indices = {2}})}));
  std::string name = GetParam().given;
  import::LoadGif(name, 0, 0);
  EXPECT_EQ(name, GetParam().opened);
  EXPECT_EQ(ShownPixel(0, 0), PixelOf(format_, kFour[2]));
  EXPECT_TRUE(AllFilesClosed());
}

INSTANTIATE_TEST_SUITE_P(All, GifNames,
                         ::testing::Values(NameCase{"LOGO", "LOGO.GIF"},
                                           NameCase{"logo.gif", "logo.gif"},
                                           NameCase{"logo.gi", "logo.gi.GIF"},
                                           NameCase{"a.gif.bmp", "a.gif.bmp.GIF"},
                                           NameCase{"Pic.GiF", "Pic.GiF"}));

// ----- Every pixel format: the background, the image, the DAC

class GifInFormat : public GifTest, public ::testing::WithParamInterface<Depth> {};

// An 8 × 6 logical screen in background colour 3 with a 3 × 2 image at (2, 1), drawn at (5, 7).
TEST_P(GifInFormat, FillsTheLogicalScreenAndDrawsTheImageLoadingTheGlobalTableIntoTheDac) {
  StartMode(GetParam().bits);
  const std::vector<uint8_t> indices = {0, 1, 2, 2, 1, 0};
  WriteFile("pic.gif", GifFile(8, 6, kFour, 3,
                               {ImageBlock({.left = 2,
                                            .top = 1,
                                            .width = 3,
                                            .height = 2,
                                            .minimumCodeSize = 2,
                                            .indices = indices})}));
  std::string name = "pic.gif";
  import::LoadGif(name, 5, 7);
  ExpectScreen(
      Over(Picture(7, 8, 3, 2, indices, kFour), Filled(5, 7, 8, 6, PixelOfIndex(kFour, 3))));
  std::array<uint8_t, 768> dac = dacBefore_;
  if (format_ == 0) {
    const Bytes triples = Triples(kFour);
    for (size_t i = 0; i < triples.size(); ++i) dac[i] = triples[i] / 4;
  }
  EXPECT_EQ(Dac(), dac);
  EXPECT_TRUE(AllFilesClosed());
}

// A file without a global table: the background is colour 0 in the direct-colour formats and
// the index itself at 8 bits; the local table colours the image and never reaches the DAC.
TEST_P(GifInFormat, WithoutAGlobalTableFillsWithColour0AndUsesTheLocalTable) {
  StartMode(GetParam().bits);
  const std::vector<uint8_t> indices = {3, 0, 1, 2};
  WriteFile("local.gif", GifFile(5, 3, {}, 7,
                                 {ImageBlock({.left = 1,
                                              .top = 1,
                                              .width = 4,
                                              .height = 1,
                                              .localTable = kOther,
                                              .minimumCodeSize = 2,
                                              .indices = indices})}));
  std::string name = "local.gif";
  import::LoadGif(name, 0, 0);
  ExpectScreen(
      Over(Picture(1, 1, 4, 1, indices, kOther), Filled(0, 0, 5, 3, format_ == 0 ? 7 : 0)));
  EXPECT_EQ(Dac(), dacBefore_);
}

// The second image's index 2 is transparent and keeps what the first drew; a third image's
// local table makes its index 0 transparent. No colour is transparent after each call.
TEST_P(GifInFormat, TransparentPixelsKeepWhatIsOnTheScreen) {
  StartMode(GetParam().bits);
  import::GifDecoder record;
  Open(
      GifFile(4, 1, kFour, 0,
              {ImageBlock({.width = 4, .height = 1, .minimumCodeSize = 2, .indices = {0, 1, 2, 3}}),
               GraphicControl(0, 2),
               ImageBlock({.width = 4, .height = 1, .minimumCodeSize = 2, .indices = {2, 2, 1, 2}}),
               GraphicControl(0, 0),
               ImageBlock({.width = 4,
                           .height = 1,
                           .localTable = kOther,
                           .minimumCodeSize = 2,
                           .indices = {0, 3, 0, 3}})}),
      record);
  import::DecodeGif(0, 0, record);
  import::DecodeGif(0, 0, record);
  EXPECT_EQ(graphics::Driver().transparentColour, graphics::kNoColour);
  ExpectScreen(Picture(0, 0, 4, 1, {0, 1, 1, 3}, kFour), "second-image");
  import::DecodeGif(0, 0, record);
  EXPECT_EQ(graphics::Driver().transparentColour, graphics::kNoColour);
  const std::vector<uint32_t> seen = {PixelOfIndex(kFour, 0), PixelOfIndex(kOther, 3),
                                      PixelOfIndex(kFour, 1), PixelOfIndex(kOther, 3)};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(ShownPixel(c, 0), seen[static_cast<size_t>(c)]) << c;
  import::CloseGif(record);
}

INSTANTIATE_TEST_SUITE_P(All, GifInFormat, ::testing::ValuesIn(kDepths),
                         [](const auto& info) { return std::to_string(info.param.bits) + "bits"; });

// ----- Interlace

// Stored row s holds the value s; the four passes put rows 0, 8, 16, then 4, 12, then
// 2, 6, 10, 14, 18, then the odd ones of a 20-row image drawn at top 10.
TEST_F(GifTest, InterlacedRowsGoInFourPasses) {
  StartMode(8);
  const std::vector<int> screenRows = {10, 18, 26, 14, 22, 12, 16, 20, 24, 28,
                                       11, 13, 15, 17, 19, 21, 23, 25, 27, 29};
  std::vector<uint8_t> stored;
  for (uint8_t s = 0; s < 20; ++s) stored.insert(stored.end(), {s, s});
  WriteFile("inter.gif", GifFile(2, 20, Colours(32), 0,
                                 {ImageBlock({.width = 2,
                                              .height = 20,
                                              .interlaced = true,
                                              .minimumCodeSize = 5,
                                              .indices = stored})}));
  std::string name = "inter.gif";
  import::LoadGif(name, 0, 10);
  for (size_t s = 0; s < screenRows.size(); ++s) {
    EXPECT_EQ(ShownPixel(0, screenRows[s]), s) << "stored row " << s;
    EXPECT_EQ(ShownPixel(1, screenRows[s]), s) << "stored row " << s;
  }
}

// ----- Images larger than the screen

// An image descriptor at (0, 0) with its data, without a local table.
Bytes ImageWithData(uint16_t width, uint16_t height, bool interlaced, int k, const Bytes& lzw) {
  Bytes out = {0x2C, 0, 0, 0, 0};
  PutWordAt(out, width);
  PutWordAt(out, height);
  out.push_back(interlaced ? 0x40 : 0);
  out.push_back(static_cast<uint8_t>(k));
  Append(out, SubBlocks(lzw));
  return out;
}

// 65535 × 65535 pixels of index 1: the screen shows its top left, and the next call draws the
// image after it, so the data was read to its end.
TEST_F(GifTest, AnImageFarLargerThanTheScreenIsReadToItsEnd) {
  StartMode(16);
  const Bytes huge = ImageWithData(65535, 65535, false, 2, ConstantLzw(1, 2, 65535ull * 65535));
  import::GifDecoder record;
  Open(GifFile(65535, 65535, kFour, 3,
               {huge, ImageBlock({.width = 1, .height = 1, .minimumCodeSize = 2, .indices = {2}}),
                {kTrailer}}),
       record);
  import::DecodeGif(0, 0, record);
  ExpectScreen(Filled(0, 0, 640, 480, PixelOf(format_, kFour[1])), "huge image");
  import::DecodeGif(0, 0, record);
  EXPECT_EQ(ShownPixel(0, 0), PixelOf(format_, kFour[2]));
  EXPECT_EQ(ShownPixel(1, 0), PixelOf(format_, kFour[1]));
  import::CloseGif(record);
}

// An interlaced image 1000 rows high drawn at top 100: every row the four passes put on the
// screen shows its stored row, those below it none, and the image after it is found.
TEST_F(GifTest, AnInterlacedImageTallerThanTheScreenShowsItsVisibleRows) {
  StartMode(8);
  std::vector<int> imageRows;  // image row of each stored row
  for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
    for (int r = start; r < 1000; r += step) imageRows.push_back(r);
  std::vector<uint8_t> stored;
  for (size_t s = 0; s < imageRows.size(); ++s)
    stored.insert(stored.end(), 3, static_cast<uint8_t>(s % 32));
  import::GifDecoder record;
  Open(GifFile(3, 1000, Colours(32), 0,
               {ImageBlock({.width = 3, .height = 1000, .interlaced = true,
                            .minimumCodeSize = 5, .indices = stored}),
                ImageBlock({.width = 1, .height = 1, .minimumCodeSize = 5, .indices = {31}}),
                {kTrailer}}),
       record);
  import::DecodeGif(0, 100, record);
  std::vector<int> valueAtRow(1000, -1);
  for (size_t s = 0; s < imageRows.size(); ++s)
    valueAtRow[static_cast<size_t>(imageRows[s])] = static_cast<int>(s % 32);
  ExpectScreen(
      [&](int sx, int sy, uint32_t& pixel) {
        if (sx >= 3 || sy < 100) return false;
        pixel = static_cast<uint32_t>(valueAtRow[static_cast<size_t>(sy - 100)]);
        return true;
      },
      "interlaced");
  import::DecodeGif(0, 0, record);
  EXPECT_EQ(ShownPixel(0, 0), 31u);
  import::CloseGif(record);
}

// What ends the program still ends it where nothing of the image can be seen any more: here
// the file ends half way through the data of a 65535 × 65535 image.
TEST_F(GifTest, AFileCutBelowTheScreenStillEndsWithTheHostsError) {
  StartMode(16);
  Bytes file = GifFile(65535, 65535, kFour, 0,
                       {ImageWithData(65535, 65535, false, 2, ConstantLzw(1, 2, 65535ull * 65535))});
  file.resize(file.size() / 2);
  WriteFile("cut.gif", file);
  machine::PushKey(0x1C0D);  // for the report's wait
  EXPECT_EQ(EndStatus([] {
              std::string name = "cut.gif";
              import::LoadGif(name, 0, 0);
            }),
            1);
  EXPECT_EQ(FatalReport(), "Illegal function call in module IMPORT  ");
}

// Positions past 7FFFFFFFh do not fit the host's 32-bit file positions: a file of 2.2 GB
// (sparse) whose blocks run across that position ends with the host's "Overflow" there.
TEST_F(GifTest, APositionPastTheHostsRangeIsOverflow) {
  StartMode(16);
  const int64_t blocks = 0x7FFFFFFFll - 1000;  // 0-based offset of the blocks
  Bytes comment = {0x21, 0xFE};
  for (int i = 0; i < 100; ++i) {
    comment.push_back(255);
    comment.insert(comment.end(), 255, 'x');
  }
  comment.push_back(0);
  WriteFile("big.gif", GifFile(1, 1, kFour, 0, {}));
  {
    std::fstream out("big.gif", std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(blocks);
    out.write(reinterpret_cast<const char*>(comment.data()), static_cast<std::streamsize>(comment.size()));
    out.seekp(2200000000ll);
    out.put(0);
  }
  import::GifDecoder record;
  std::string name = "big.gif";
  import::OpenGif(name, record);
  record.resumePosition = static_cast<int32_t>(blocks + 1);
  machine::PushKey(0x1C0D);  // for the report's wait
  EXPECT_EQ(EndStatus([&] { import::DecodeGif(0, 0, record); }), 1);
  EXPECT_EQ(FatalReport(), "Overflow in module IMPORT  ");
  fs::remove("big.gif");
}

// ----- One record, several calls

TEST_F(GifTest, EachCallDrawsTheNextImageTheBackgroundOnlyBeforeTheFirst) {
  StartMode(16);
  import::GifDecoder record;
  Open(GifFile(6, 6, kFour, 3,
               {ImageBlock({.width = 4,
                            .height = 4,
                            .minimumCodeSize = 2,
                            .indices = std::vector<uint8_t>(16, 1)}),
                CommentBlock({'h', 'i'}),
                ImageBlock({.left = 2,
                            .top = 2,
                            .width = 2,
                            .height = 2,
                            .minimumCodeSize = 2,
                            .indices = {2, 2, 2, 2}}),
                {kTrailer}}),
       record);
  const Expected firstImage = Filled(10, 10, 4, 4, PixelOfIndex(kFour, 1));
  const Expected first = Over(firstImage, Filled(10, 10, 6, 6, PixelOfIndex(kFour, 3)));
  const Expected second = Over(Filled(12, 12, 2, 2, PixelOfIndex(kFour, 2)), first);
  import::DecodeGif(10, 10, record);
  ExpectScreen(first, "first-call");
  import::DecodeGif(10, 10, record);
  ExpectScreen(second, "second-call");
  EXPECT_EQ(record.endReached, 0);

  const int32_t resume = record.resumePosition;
  import::DecodeGif(10, 10, record);  // the trailer
  EXPECT_EQ(record.endReached, 1);
  EXPECT_EQ(record.resumePosition, resume);
  FillWithMarker(format_);
  import::DecodeGif(10, 10, record);  // returns at once: no background, no image
  ExpectScreen([](int, int, uint32_t&) { return false; }, "after-the-trailer");

  record.repeat = 1;  // starts again at the first image, without the background
  import::DecodeGif(10, 10, record);
  EXPECT_EQ(record.endReached, 0);
  ExpectScreen(firstImage, "repeated");
  import::CloseGif(record);
  EXPECT_EQ(record.file, 0);
  EXPECT_EQ(record.resumePosition, 0);
  EXPECT_TRUE(AllFilesClosed());
}

TEST_F(GifTest, NextGifDelayTellsTheDelayOfTheNextImage) {
  StartMode(16);
  const Bytes image = ImageBlock({.width = 1, .height = 1, .minimumCodeSize = 2, .indices = {1}});
  import::GifDecoder record;
  Open(GifFile(1, 1, kFour, 0,
               {GraphicControl(50),
                image,
                CommentBlock({'x'}),
                GraphicControl(7, 1),
                CommentBlock({'y'}),
                image,
                image,
                {kTrailer}}),
       record);
  record.repeat = 1;
  for (const int16_t delay : {50, 7, 0, 0, 50}) {
    EXPECT_EQ(import::NextGifDelay(record), delay);
    import::DecodeGif(0, 0, record);
  }
  import::CloseGif(record);
}

// The look-ahead reads the blocks as DecodeGif does: a block of an unknown type before the
// graphic control extension does not hide its delay, and with one between two extensions the
// delay and the transparent colour both come from the second.
TEST_F(GifTest, NextGifDelayReadsUnknownBlocksAsTheDecoderDoes) {
  StartMode(16);
  Bytes secondControl = GraphicControl(60, 1);
  secondControl.erase(secondControl.begin());  // after an unknown block the label comes next
  const Bytes unknown = {0x99, 2, 'a', 'b', 0};
  Bytes unknownThenControl = unknown;
  Append(unknownThenControl, secondControl);
  const Bytes image =
      ImageBlock({.width = 2, .height = 1, .minimumCodeSize = 2, .indices = {1, 2}});
  import::GifDecoder record;
  Open(GifFile(2, 1, kFour, 3, {unknownThenControl, image, GraphicControl(30), unknownThenControl,
                                image, {kTrailer}}),
       record);
  EXPECT_EQ(import::NextGifDelay(record), 60);
  import::DecodeGif(0, 0, record);
  EXPECT_EQ(import::NextGifDelay(record), 60);
  FillWithMarker(format_);
  import::DecodeGif(0, 0, record);
  EXPECT_EQ(ShownPixel(0, 0), marker_) << "index 1 is transparent";
  EXPECT_EQ(ShownPixel(1, 0), PixelOf(format_, kFour[2]));
  import::CloseGif(record);
}

// Where DecodeGif meets the end of the file (the host's "Illegal function call") no image
// comes, and the look-ahead says so without ending the program: no delay.
TEST_F(GifTest, NextGifDelayIsNoneWhereTheFileEndsBeforeAnImage) {
  const Bytes control = GraphicControl(50);
  for (const size_t cut : {control.size(), control.size() - 3}) {
    StartMode(16);
    Bytes file = GifFile(1, 1, kFour, 0, {control});
    file.resize(file.size() - control.size() + cut);
    import::GifDecoder record;
    Open(file, record);
    EXPECT_EQ(EndStatus([&] { EXPECT_EQ(import::NextGifDelay(record), 0) << cut; }), -1);
    machine::PushKey(0x1C0D);  // for the report's wait
    EXPECT_EQ(EndStatus([&] { import::DecodeGif(0, 0, record); }), 1) << cut;
    EXPECT_EQ(FatalReport(), "Illegal function call in module IMPORT  ") << cut;
  }
}

// ----- Code sizes

struct CodeCase {
  const char* what;
  int k;
  LzwOptions options;
};

class CodeSizes : public GifTest, public ::testing::WithParamInterface<CodeCase> {};

// 120 × 100 random indices need far more than 4096 codes: the code size grows from k + 1 to
// 12, and the table either starts again at each clear code or stays full at 12 bits.
TEST_P(CodeSizes, GrowToTwelveBitsAndStayThereUntilAClearCode) {
  StartMode(8);
  const int k = GetParam().k;
  const std::vector<uint8_t> indices = RandomIndices(120 * 100, k, static_cast<uint32_t>(k));
  WriteFile("codes.gif", GifFile(120, 100, Colours(256), 0,
                                 {ImageBlock({.width = 120,
                                              .height = 100,
                                              .minimumCodeSize = k,
                                              .indices = indices,
                                              .lzw = GetParam().options})}));
  std::string name = "codes.gif";
  import::LoadGif(name, 3, 4);
  ExpectScreen(Picture(3, 4, 120, 100, indices, {}));
}

INSTANTIATE_TEST_SUITE_P(All, CodeSizes,
                         ::testing::Values(CodeCase{"eightClearWhenFull", 8, {0}},
                                           CodeCase{"eightNeverClear", 8, {-1}},
                                           CodeCase{"eightFullFor300Codes", 8, {300}},
                                           CodeCase{"twoNeverClear", 2, {-1}},
                                           CodeCase{"fiveFullFor10Codes", 5, {10}}),
                         [](const auto& info) { return std::string(info.param.what); });

// ----- Clipping: any width up to 65535, drawn only where it lies on the screen

struct ClipCase {
  uint16_t width, height;
  int16_t x, y;
};

class Clipping : public GifTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(Clipping, DrawsTheVisiblePartOfAnImageOfAnySize) {
  StartMode(32);
  const ClipCase c = GetParam();
  std::vector<uint8_t> indices;
  for (int r = 0; r < c.height; ++r)
    for (int col = 0; col < c.width; ++col) indices.push_back(static_cast<uint8_t>((col + r) % 4));
  WriteFile(
      "clip.gif",
      GifFile(
          c.width, c.height, kFour, 0,
          {ImageBlock(
              {.width = c.width, .height = c.height, .minimumCodeSize = 2, .indices = indices})}));
  std::string name = "clip.gif";
  import::LoadGif(name, c.x, c.y);
  ExpectScreen(Picture(c.x, c.y, c.width, c.height, indices, kFour));
}

INSTANTIATE_TEST_SUITE_P(All, Clipping,
                         ::testing::Values(ClipCase{65535, 2, -32768, 3}, ClipCase{65535, 1, 0, 0},
                                           ClipCase{20, 20, 630, 470}, ClipCase{20, 20, -15, -12},
                                           ClipCase{700, 3, -30, 0}, ClipCase{5, 5, 32767, 32767}));

// ----- Images that end quietly

TEST_F(GifTest, ABadCodeOrAMinimumCodeSizeOf12EndsTheImageAndTheNextOneIsDrawn) {
  StartMode(16);
  // 3-bit codes: clear (4), 1, then 7, beyond the next free code 6. A second sub-block
  // follows the bad code.
  const Bytes badCode = {0x2C, 0, 0, 0, 0, 1, 0, 2, 0, 0, 2, 2, 0xCC, 0x01, 1, 0xFF, 0};
  const Bytes size12 = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 12, 3, 1, 2, 3, 0};
  const Bytes last =
      ImageBlock({.left = 1, .width = 1, .height = 1, .minimumCodeSize = 2, .indices = {3}});
  import::GifDecoder record;
  Open(GifFile(2, 2, kFour, 0, {badCode, size12, last, {kTrailer}}), record);
  import::DecodeGif(0, 0, record);
  const uint32_t background = PixelOf(format_, kFour[0]);
  EXPECT_EQ(ShownPixel(0, 0), PixelOf(format_, kFour[1]));
  EXPECT_EQ(ShownPixel(0, 1), background) << "the row after the bad code";
  import::DecodeGif(0, 0, record);
  EXPECT_EQ(ShownPixel(0, 1), background) << "the image of code size 12";
  import::DecodeGif(0, 0, record);
  EXPECT_EQ(ShownPixel(1, 0), PixelOf(format_, kFour[3]));
  EXPECT_EQ(record.endReached, 0);
  import::DecodeGif(0, 0, record);
  EXPECT_EQ(record.endReached, 1);
  import::CloseGif(record);
}

// ----- Fatal ends

struct TerminatorCase {
  uint8_t found;
  const char* message;
};

class BadTerminator : public GifTest, public ::testing::WithParamInterface<TerminatorCase> {};

// 13 bytes of header and screen and a 64-entry table (192 bytes): the block of type 01h starts
// at position 206, its 138 bytes at 208, so the byte after them is at 346 and the next at 347.
TEST_P(BadTerminator, EndsWithTheGifDecodeErrorAfterAKey) {
  StartMode(16);
  Bytes block = {0x01, 138};
  block.resize(2 + 138, 0x41);
  block.push_back(GetParam().found);
  WriteFile("bad.gif", GifFile(4, 4, Colours(64), 0, {block}));
  ExpectMessageEnd(GetParam().message, [] {
    std::string name = "bad.gif";
    import::LoadGif(name, 0, 0);
  });
}

INSTANTIATE_TEST_SUITE_P(
    All, BadTerminator,
    ::testing::Values(
        TerminatorCase{0x5A,
                       "GIF Decode Error: Terminator block not found(Block type:5A) pos: 347"},
        TerminatorCase{0x05, "GIF Decode Error: Terminator block not found(Block type:5) pos: 347"},
        TerminatorCase{0xFF,
                       "GIF Decode Error: Terminator block not found(Block type:FF) pos: 347"}));

TEST_F(GifTest, ABlockOfAnotherTypeEndedBy0IsFollowedByAnExtensionLabel) {
  StartMode(16);
  const Bytes unknown = {0x07, 2, 'a', 'b', 0, 0xFE, 1, 'c', 0};
  WriteFile("odd.gif",
            GifFile(1, 1, kFour, 0,
                    {unknown,
                     ImageBlock({.width = 1, .height = 1, .minimumCodeSize = 2, .indices = {2}})}));
  std::string name = "odd.gif";
  import::LoadGif(name, 0, 0);
  EXPECT_EQ(ShownPixel(0, 0), PixelOf(format_, kFour[2]));
}

// Every cut of a file short of the first image's terminator meets the end of the file where a
// byte is read one at a time: the host's fatal "Illegal function call". A zero-size
// sub-block where codes are still expected, and a missing file, end the same way.
TEST_F(GifTest, AFileEndingEarlyIsTheHostsIllegalFunctionCall) {
  const Bytes whole = GifFile(
      3, 2, kFour, 0,
      {GraphicControl(3, 1),
       CommentBlock({'c'}),
       ImageBlock({.width = 3, .height = 2, .minimumCodeSize = 2, .indices = {0, 1, 2, 3, 2, 1}}),
       {kTrailer}});
  std::vector<std::pair<std::string, Bytes>> files;
  for (size_t length = 0; length + 1 < whole.size(); ++length)
    files.push_back(
        {"cut " + std::to_string(length), Bytes(whole.begin(), whole.begin() + long(length))});
  files.push_back(
      {"zero sub-block", GifFile(2, 1, kFour, 0, {{0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 0}})});
  for (const auto& [what, bytes] : files) {
    StartMode(16);
    WriteFile("cut.gif", bytes);
    machine::PushKey(0x1C0D);  // for the report's wait
    EXPECT_EQ(EndStatus([] {
                std::string name = "cut.gif";
                import::LoadGif(name, 0, 0);
              }),
              1)
        << what;
    EXPECT_EQ(FatalReport(), "Illegal function call in module IMPORT  ") << what;
    EXPECT_TRUE(AllFilesClosed()) << what;
  }
  StartMode(16);
  const std::set<std::string> before = FolderEntries();
  EXPECT_EQ(EndStatus([] {
              std::string name = "missing";
              import::LoadGif(name, 0, 0);
            }),
            1);
  EXPECT_EQ(FatalReport(), "Illegal function call in module IMPORT  ");
  EXPECT_EQ(FolderEntries(), before) << "nothing is created";

  StartMode(16);
  WriteFile("cut.gif", Bytes(whole.begin(), whole.end() - 1));  // without the trailer
  std::string name = "cut.gif";
  import::LoadGif(name, 0, 0);
  EXPECT_EQ(ShownPixel(1, 1), PixelOf(format_, kFour[2]));
}

}  // namespace
}  // namespace import_test
