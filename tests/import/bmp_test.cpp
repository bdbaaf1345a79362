#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "host/files.h"
#include "import/import.h"
#include "loader_test_support.h"
#include "machine/front_end.h"
#include "machine/keyboard.h"
#include "machine/power.h"
#include "machine/rom_fonts.h"
#include "machine/text_screen.h"
#include "machine/video_card.h"
#include "support/files.h"
#include "support/key_answer.h"
#include "support/picture.h"
#include "svga/svga.h"

namespace import_test {
namespace {

namespace fs = std::filesystem;

// 256 colours spread over the channels, low bits set, so that every reduction shows.
std::vector<uint32_t> Palette() {
  std::vector<uint32_t> palette;
  for (uint32_t i = 0; i < 256; ++i) {
    palette.push_back(((i * 37 + 11) & 255) << 16 | ((i * 101 + 60) & 255) << 8 |
                      ((255 - i * 23) & 255));
  }
  return palette;
}

Bitmap Eight() {
  return {.width = 3,
          .height = 2,
          .bits = 8,
          .palette = Palette(),
          .rows = {{0, 1, 200}, {255, 17, 3}}};
}
Bitmap Four() {
  return {
      .width = 3, .height = 2, .bits = 4, .palette = Palette(), .rows = {{1, 15, 7}, {0, 9, 12}}};
}
Bitmap TwentyFour() {
  return {
      .width = 4,
      .height = 2,
      .bits = 24,
      .palette = {},
      .rows = {{0xFF8040, 0x123456, 0x0000FF, 0x808080}, {0xFFFFFF, 0x7F7F7F, 0x01FE02, 0x000000}}};
}
// 20 pixels wide, drawn 32 wide: the values past column 19 are the row's padding bits. The
// table (blue, red) does not colour it.
Bitmap One() {
  return {.width = 20,
          .height = 2,
          .bits = 1,
          .palette = {0x0000FF, 0xFF0000},
          .rows = {{1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0,  //
                    1, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0},
                   {0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1,  //
                    0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 1}}};
}

// w × h pixels whose values run along the diagonals, wrapping at the depth's range; shift
// moves them along.
Bitmap Diagonals(uint16_t bits, int32_t w, int32_t h, uint32_t shift = 0) {
  Bitmap bitmap{.width = w, .height = h, .bits = bits, .palette = Palette(), .rows = {}};
  const int columns = bits == 1 ? (w + 15) / 16 * 16 : w;
  for (int r = 0; r < h; ++r) {
    std::vector<uint32_t> row;
    for (int c = 0; c < columns; ++c) {
      const uint32_t v = static_cast<uint32_t>(c + 3 * r) + shift;
      row.push_back(bits == 24 ? (v * 0x030507) & 0xFFFFFF : v % (1u << bits));
    }
    bitmap.rows.push_back(row);
  }
  return bitmap;
}

class LoadImageTest : public LoaderTest {
 protected:
  static void Load(std::string name, int16_t x, int16_t y) { import::LoadImage(name, x, y); }

  // Every pixel of the screen: the picture's where it lies, the marker everywhere else.
  void ExpectPicture(const Bitmap& bitmap, int x, int y) {
    const test_support::Frame shown = test_support::ShownFrame();
    test_support::Frame expected = shown;
    for (int sy = 0; sy < 480; ++sy) {
      for (int sx = 0; sx < 640; ++sx) {
        const int c = sx - x, r = sy - y;
        const bool inside = c >= 0 && c < DrawnWidth(bitmap) && r >= 0 && r < bitmap.height;
        expected.At(sx, sy) = inside ? ExpectedPixel(bitmap, format_, c, r) : marker_;
      }
    }
    EXPECT_TRUE(test_support::SameFrame(shown, expected, "screen"))
        << "format " << format_ << ", " << bitmap.bits << " bits";
  }

  void ExpectUntouched() { ExpectPicture(Bitmap{}, 0, 0); }
};

// ----- Every depth in every pixel format

struct FormatCase {
  Depth depth;
  Bitmap (*recipe)();
};

class DepthInFormat : public LoadImageTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(DepthInFormat, DrawsThePictureAndProgramsTheDacOnlyInTheIndexedFormat) {
  const Bitmap bitmap = GetParam().recipe();
  StartMode(GetParam().depth.bits);
  ASSERT_EQ(format_, GetParam().depth.format);
  WriteFile("picture.bmp", BmpFile(bitmap));
  Load("picture.bmp", 5, 7);

  if (format_ == 0 && bitmap.bits == 24) {
    ExpectUntouched();
  } else {
    ExpectPicture(bitmap, 5, 7);
  }
  std::array<uint8_t, 768> dac = dacBefore_;
  if (format_ == 0 && (bitmap.bits == 8 || bitmap.bits == 4)) {
    for (uint32_t i = 0; i < TableEntriesOf(bitmap.bits); ++i) {
      dac[3 * i] = static_cast<uint8_t>(Red(bitmap.palette[i]) / 4);
      dac[3 * i + 1] = static_cast<uint8_t>(Green(bitmap.palette[i]) / 4);
      dac[3 * i + 2] = static_cast<uint8_t>(Blue(bitmap.palette[i]) / 4);
    }
  }
  EXPECT_EQ(Dac(), dac);
  EXPECT_TRUE(AllFilesClosed());
}

std::vector<FormatCase> AllFormatCases() {
  std::vector<FormatCase> cases;
  for (const Depth& depth : kDepths)
    for (Bitmap (*recipe)() : {Eight, Four, TwentyFour, One}) cases.push_back({depth, recipe});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(All, DepthInFormat, ::testing::ValuesIn(AllFormatCases()),
                         [](const auto& info) {
                           return "format" + std::to_string(info.param.depth.format) + "_" +
                                  std::to_string(info.param.recipe().bits) + "bits";
                         });

// ----- Placement: rows above and below the screen, columns clipped at both sides

struct PlacementCase {
  uint16_t bits;
  int16_t x, y;
};

class Placement : public LoadImageTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Placement, ShowsOnlyTheRowsAndColumnsOnTheScreen) {
  const Bitmap bitmap = Diagonals(GetParam().bits, 37, 20);
  StartMode(16);
  WriteFile("diagonals.bmp", BmpFile(bitmap));
  Load("diagonals.bmp", GetParam().x, GetParam().y);
  ExpectPicture(bitmap, GetParam().x, GetParam().y);
}

std::vector<PlacementCase> AllPlacements() {
  const std::vector<std::pair<int16_t, int16_t>> places = {
      {100, -10}, {100, 470}, {-5, 50}, {-20, 50}, {-33, -19}, {630, 300}, {620, 465}, {603, 0}};
  std::vector<PlacementCase> cases;
  for (const uint16_t bits : {1, 4, 8, 24})
    for (const auto& [x, y] : places) cases.push_back({bits, x, y});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(All, Placement, ::testing::ValuesIn(AllPlacements()),
                         [](const auto& info) {
                           const auto coordinate = [](int v) {
                             return v < 0 ? std::string("m").append(std::to_string(-v)) : std::to_string(v);
                           };
                           return std::to_string(info.param.bits) + "bits_at_" +
                                  coordinate(info.param.x) + "_" + coordinate(info.param.y);
                         });

TEST_F(LoadImageTest, OneBitRowsOf33PixelsAreEightBytesApartAndDrawn48Wide) {
  const Bitmap bitmap = Diagonals(1, 33, 3);
  EXPECT_EQ(PackedRows(bitmap).size(), 3u * 8);
  StartMode(16);
  WriteFile("wide.bmp", BmpFile(bitmap));
  Load("wide.bmp", 0, 0);
  ExpectPicture(bitmap, 0, 0);
}

// ----- Names

struct NameCase {
  const char* given;
  const char* onDisk;  // nullptr: no file
  bool icon;           // the file holds an icon, not a bitmap
  const char* nameAfter;
  bool drawn;
};

class Names : public LoadImageTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(Names, ChooseTheKindAndAppendTheDefaultExtension) {
  const NameCase& c = GetParam();
  const Bitmap bitmap = Eight();
  StartMode(16);
  if (c.onDisk != nullptr) WriteFile(c.onDisk, c.icon ? IconFile(1, {bitmap}) : BmpFile(bitmap));
  const std::set<std::string> before = FolderEntries();

  std::string name = c.given;
  import::LoadImage(name, 0, 0);

  EXPECT_EQ(name, c.nameAfter);
  if (c.drawn) {
    ExpectPicture(bitmap, 0, 0);
  } else {
    ExpectUntouched();
  }
  EXPECT_EQ(FolderEntries(), before);
  EXPECT_TRUE(AllFilesClosed());
}

INSTANTIATE_TEST_SUITE_P(
    All, Names,
    ::testing::Values(NameCase{"photo", "photo.bmp", false, "photo.bmp", true},
                      NameCase{"photo   ", "photo.bmp", false, "photo.bmp", true},
                      NameCase{"system.BMP", "system.BMP", false, "system.BMP", true},
                      NameCase{"a.ico.bmp", "a.ico.bmp", false, "a.ico.bmp", true},
                      NameCase{"a.bmp.ico", "a.bmp.ico", false, "a.bmp.ico", true},
                      NameCase{"CLOCK.ICO", "CLOCK.ICO", true, "CLOCK.ICO", true},
                      NameCase{"x.Cursor", "x.Cursor", true, "x.Cursor", true},
                      NameCase{"picture.txt", "picture.txt", false, "picture.txt", false},
                      NameCase{"missing.pcx", nullptr, false, "missing.pcx", false},
                      NameCase{"", nullptr, false, "", false}));

// ----- The fatal message

struct FatalCase {
  const char* what;
  const char* name;
  std::vector<uint8_t> bytes;  // empty: no file
};

std::vector<uint8_t> WithCompression(uint32_t compression) {
  Bitmap bitmap = Eight();
  bitmap.compression = compression;
  return BmpFile(bitmap);
}

std::vector<uint8_t> WithSignature(char first, char second) {
  std::vector<uint8_t> file = BmpFile(Eight());
  file[kBmpSignature] = static_cast<uint8_t>(first);
  file[kBmpSignature + 1] = static_cast<uint8_t>(second);
  return file;
}

class Fatal : public LoadImageTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(Fatal, ShowsUnknownTypeAlsoOnStandardErrorWaitsForAKeyAndEndsWithStatus1) {
  StartMode(16);
  if (!GetParam().bytes.empty()) WriteFile(GetParam().name, GetParam().bytes);
  const std::set<std::string> before = FolderEntries();
  ExpectMessageEnd("Unknown type.", [] { Load(GetParam().name, 40, 40); });
  EXPECT_EQ(machine::Text().columns, 80);
  EXPECT_EQ(FolderEntries(), before) << "nothing is created";
  EXPECT_TRUE(AllFilesClosed());
}

INSTANTIATE_TEST_SUITE_P(
    All, Fatal,
    ::testing::Values(FatalCase{"rle8", "rle8.bmp", WithCompression(1)},
                      FatalCase{"rle4", "rle4.bmp", WithCompression(2)},
                      FatalCase{"bitfields", "fields.bmp", WithCompression(3)},
                      FatalCase{"signature", "ba.bmp", WithSignature('B', 'A')},
                      FatalCase{"missingBitmap", "missing.bmp", {}},
                      FatalCase{"iconType3", "three.ico", IconFile(3, {Eight()})},
                      FatalCase{"missingIcon", "missing.ico", {}}),
    [](const auto& info) { return std::string(info.param.what); });

// ----- Files that draw nothing and say nothing

struct SilentCase {
  const char* what;
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> BitmapWith(uint16_t bits, int32_t width, int32_t height) {
  Bitmap bitmap = Diagonals(bits == 16 || bits == 32 ? 24 : 8, 4, 2);
  bitmap.bits = bits;
  bitmap.width = width;
  bitmap.height = height;
  return BmpFile(bitmap);
}

class Silent : public LoadImageTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(Silent, DrawsNothing) {
  StartMode(16);
  WriteFile(GetParam().name, GetParam().bytes);
  Load(GetParam().name, 10, 10);
  ExpectUntouched();
  EXPECT_EQ(Dac(), dacBefore_);
  EXPECT_TRUE(AllFilesClosed());
}

INSTANTIATE_TEST_SUITE_P(
    All, Silent,
    ::testing::Values(SilentCase{"depth16", "a.bmp", BitmapWith(16, 4, 2)},
                      SilentCase{"depth32", "a.bmp", BitmapWith(32, 4, 2)},
                      SilentCase{"depth2", "a.bmp", BitmapWith(2, 4, 2)},
                      SilentCase{"heightZero", "a.bmp", BitmapWith(8, 4, 0)},
                      SilentCase{"topDown", "a.bmp", BitmapWith(8, 4, -2)},
                      SilentCase{"widthZero", "a.bmp", BitmapWith(8, 0, 2)},
                      SilentCase{"widthNegative", "a.bmp", BitmapWith(8, -3, 2)},
                      SilentCase{"icon24Only", "a.ico", IconFile(1, {TwentyFour()})},
                      SilentCase{"iconEmpty", "a.ico", IconFile(1, {})},
                      SilentCase{"iconCountPastTheFile", "a.ico", {0, 0, 1, 0, 0xFF, 0xFF}}),
    [](const auto& info) { return std::string(info.param.what); });

// ----- Icons and cursors

struct IconCase {
  const char* what;
  std::vector<uint16_t> depths;  // directory order
  int chosen;                    // index of the image drawn
};

Bitmap IconImage(uint16_t bits, uint32_t shift = 0) {
  Bitmap image = Diagonals(bits, bits == 1 ? 16 : 5, 4, shift);
  // Index 255 (8 bits) and 15 (4 bits) are what mask bytes of FFh would show.
  image.palette[255] = image.palette[15] = 0x00FF00;
  return image;
}

class IconChoice : public LoadImageTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(IconChoice, DrawsTheXorBitmapOfTheDeepestImage) {
  std::vector<Bitmap> images;
  for (const uint16_t bits : GetParam().depths) {
    images.push_back(IconImage(bits, static_cast<uint32_t>(images.size())));
  }
  StartMode(16);
  WriteFile("x.ico", IconFile(1, images));
  WriteFile("x.cur", IconFile(2, images));
  Load("x.ico", 2, 3);
  ExpectPicture(images[static_cast<size_t>(GetParam().chosen)], 2, 3);
  FillWithMarker(format_);
  Load("x.cur", 2, 3);
  ExpectPicture(images[static_cast<size_t>(GetParam().chosen)], 2, 3);
}

INSTANTIATE_TEST_SUITE_P(All, IconChoice,
                         ::testing::Values(IconCase{"fourThenEight", {4, 8}, 1},
                                           IconCase{"eightThenFour", {8, 4}, 0},
                                           IconCase{"oneThenFour", {1, 4}, 1},
                                           IconCase{"twoFoursTakesTheFirst", {24, 4, 4}, 1},
                                           IconCase{"oneAfter24", {24, 1}, 1}),
                         [](const auto& info) { return std::string(info.param.what); });

// Entry 0's info header at position 7FFFFFF1h lies past the end and reads as zeros (no depth);
// the search stops at entry 1, so entry 2's offset, which would be position 0, is never used.
TEST_F(LoadImageTest, IconEntryPastTheFileIsPassedOverAndNoneAfterTheChoiceIsRead) {
  const std::vector<Bitmap> images = {IconImage(8, 0), IconImage(8, 1), IconImage(8, 2)};
  std::vector<uint8_t> file = IconFile(1, images);
  PutLong(file, 6 + 12, 0x7FFFFFF0);
  PutLong(file, 6 + 2 * 16 + 12, 0xFFFFFFFF);
  StartMode(16);
  WriteFile("far.ico", file);
  Load("far.ico", 0, 0);
  ExpectPicture(images[1], 0, 0);
}

// ----- File positions of 0 or less: the host's fatal error

struct BadPositionCase {
  const char* what;
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> WithDataOffset(uint32_t offset) {
  std::vector<uint8_t> file = BmpFile(Eight());
  PutLong(file, kBmpDataOffset, offset);
  return file;
}

std::vector<uint8_t> IconWithFirstOffset(uint32_t offset) {
  std::vector<uint8_t> file = IconFile(1, {IconImage(8)});
  PutLong(file, 6 + 12, offset);
  return file;
}

class BadPosition : public LoadImageTest, public ::testing::WithParamInterface<BadPositionCase> {};

TEST_P(BadPosition, EndsWithTheHostsBadRecordNumber) {
  StartMode(16);
  WriteFile(GetParam().name, GetParam().bytes);
  const test_support::KeyAnswer person;  // for the report's wait

  int status = -1;
  try {
    Load(GetParam().name, 0, 0);
  } catch (const machine::Halt& halt) {
    status = halt.status;
  }

  EXPECT_EQ(status, 1);
  EXPECT_FALSE(machine::CurrentDisplay().graphics);
  EXPECT_EQ(FatalReport(), "Bad record number in module IMPORT  ");
  EXPECT_TRUE(AllFilesClosed());
}

// Eight() is 3 × 2 at 8 bits, a stride of 4; screen row 0 is stored row 1, read first.
INSTANTIATE_TEST_SUITE_P(
    All, BadPosition,
    ::testing::Values(
        // The info header at FFFFFFFFh + 1 = position 0.
        BadPositionCase{"iconOffsetFFFFFFFF", "far.ico", IconWithFirstOffset(0xFFFFFFFF)},
        // Stored row 1 at FFFFFFFFh + 4 + 1 = position 4 is read; stored row 0 is at position 0.
        BadPositionCase{"dataOffsetFFFFFFFF", "far.bmp", WithDataOffset(0xFFFFFFFF)},
        // Stored row 1 at 7FFFFFFFh + 4 + 1 = 80000004h, a negative position.
        BadPositionCase{"dataOffset7FFFFFFF", "far.bmp", WithDataOffset(0x7FFFFFFF)}),
    [](const auto& info) { return std::string(info.param.what); });

// ----- Cut short and hostile headers

TEST_F(LoadImageTest, EveryCutOfEveryKindOfFileEndsSafely) {
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"cut.bmp", BmpFile(Eight())},
      {"cut.bmp", BmpFile(Four())},
      {"cut.bmp", BmpFile(TwentyFour())},
      {"cut.bmp", BmpFile(One())},
      {"cut.ico", IconFile(1, {IconImage(1), IconImage(4), IconImage(8)})},
  };
  KeyFeeder keys(true);
  for (const auto& [name, whole] : files) {
    StartMode(16);
    machine::SetFrontEnd(&keys);
    // The bitmap signature ends at byte 2, the icon type at byte 3: shorter files are unknown.
    const size_t shortest = name == "cut.bmp" ? 2 : 3;
    for (size_t length = 0; length < whole.size(); ++length) {
      WriteFile(name,
                std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(length)));
      bool halted = false;
      try {
        Load(name, 0, 0);
      } catch (const machine::Halt& halt) {
        halted = true;
        EXPECT_EQ(halt.status, 1);
        StartMode(16);
      }
      EXPECT_EQ(halted, length < shortest) << name << " cut to " << length << " bytes";
    }
    machine::SetFrontEnd(nullptr);
    EXPECT_TRUE(AllFilesClosed());
  }
}

// A file that ends inside its pixel data: stored rows past the end are not read and the raw
// row keeps its bytes (zeros before any read); the row cut through keeps what it got.
TEST_F(LoadImageTest, RowsCutShortKeepTheBytesTheyHad) {
  const Bitmap whole{.width = 4,
                     .height = 4,
                     .bits = 8,
                     .palette = Palette(),
                     .rows = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
  std::vector<uint8_t> file = BmpFile(whole);
  // Stored rows are bottom-up: keep stored rows 0 and 1 whole and two bytes of stored row 2.
  file.resize(file.size() - 4 - 2);
  StartMode(16);
  WriteFile("cut.bmp", file);
  Load("cut.bmp", 0, 0);
  Bitmap seen = whole;
  seen.rows[0] = {0, 0, 0, 0};
  seen.rows[1] = {5, 6, 0, 0};
  ExpectPicture(seen, 0, 0);
}

// The same with the whole rows spanning more than one large read (80,000 bytes) and the
// picture's left eight columns off the screen.
TEST_F(LoadImageTest, ManyRowsCutShortKeepTheBytesTheyHad) {
  const Bitmap whole = Diagonals(8, 200, 400);
  std::vector<uint8_t> file = BmpFile(whole);
  // Drop the top three stored rows and all but the first 50 bytes of the fourth.
  file.resize(file.size() - 3 * 200 - 150);
  StartMode(16);
  WriteFile("cut.bmp", file);
  Load("cut.bmp", -8, 0);
  Bitmap seen = whole;
  for (int r = 0; r < 3; ++r) seen.rows[r].assign(200, 0);
  std::fill(seen.rows[3].begin() + 50, seen.rows[3].end(), 0);
  ExpectPicture(seen, -8, 0);
}

TEST_F(LoadImageTest, RowsWiderThanTheScreenAreSteppedByTheirWholeStride) {
  const Bitmap wide = Diagonals(8, 70000, 2);
  StartMode(16);
  WriteFile("wide.bmp", BmpFile(wide));
  Load("wide.bmp", 0, 0);
  ExpectPicture(wide, 0, 0);
}

// Columns and rows are counted with the low 16 bits of width and height: a height of 10002h
// is 2 rows, and a width or height of 7FFFFFFFh (low bits FFFFh, -1) is no picture at all.
TEST_F(LoadImageTest, DimensionsCountWithTheirLow16Bits) {
  StartMode(16);
  std::vector<uint8_t> file = BmpFile(TwentyFour());
  PutLong(file, kBmpInfo + 8, 0x00010002);
  WriteFile("tall.bmp", file);
  Load("tall.bmp", 0, 0);
  ExpectPicture(TwentyFour(), 0, 0);

  for (const int field : {kBmpInfo + 4, kBmpInfo + 8}) {
    StartMode(16);
    std::vector<uint8_t> huge = BmpFile(TwentyFour());
    PutLong(huge, field, 0x7FFFFFFF);
    WriteFile("huge.bmp", huge);
    Load("huge.bmp", 0, 0);
    ExpectUntouched();
  }
}

// Stored rows 1 and 0 at positions 7FFFFFF5h and 7FFFFFF1h, both past the end of the file.
TEST_F(LoadImageTest, PixelDataOffsetPastTheEndDrawsZeroBytes) {
  std::vector<uint8_t> file = BmpFile(Eight());
  PutLong(file, kBmpDataOffset, 0x7FFFFFF0);
  StartMode(16);
  WriteFile("far.bmp", file);
  Load("far.bmp", 0, 0);
  Bitmap zeros = Eight();
  zeros.rows = {{0, 0, 0}, {0, 0, 0}};
  ExpectPicture(zeros, 0, 0);
}

}  // namespace
}  // namespace import_test
