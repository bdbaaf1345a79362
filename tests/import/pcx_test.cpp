// The PCX loader: files run-length encoded by the tests' own encoder or written byte by byte,
// pixels and DAC values worked out from the recipes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/display.h"
#include "import/import.h"
#include "loader_test_support.h"

namespace import_test {
namespace {

using Bytes = std::vector<uint8_t>;

// The run-length code of one plane of one row: runs of up to 63 bytes as C0h + count and the
// byte, single bytes below C0h as themselves.
Bytes RunLength(const Bytes& plane) {
  Bytes out;
  for (size_t i = 0; i < plane.size();) {
    size_t run = 1;
    while (i + run < plane.size() && run < 63 && plane[i + run] == plane[i]) ++run;
    if (run > 1 || plane[i] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 + run));
    out.push_back(plane[i]);
    i += run;
  }
  return out;
}

struct Pcx {
  uint8_t manufacturer = 0x0A;
  uint8_t bits = 8;
  int16_t yMin = 0, yMax = 0;
  uint8_t planes = 1;
  int16_t bytesPerLine = 0;
  Bytes data = Bytes{};     // the encoded pixels
  Bytes palette = Bytes{};  // 768 bytes after a 0Ch mark; empty: none
};

Bytes PcxFile(const Pcx& pcx) {
  Bytes file(128, 0);
  file.reserve(128 + pcx.data.size() + 1 + pcx.palette.size());
  file[0] = pcx.manufacturer;
  file[1] = 5;
  file[2] = 1;
  file[3] = pcx.bits;
  PutWord(file, 6, static_cast<uint16_t>(pcx.yMin));
  PutWord(file, 8, 99);  // x maximum, not used
  PutWord(file, 10, static_cast<uint16_t>(pcx.yMax));
  file[65] = pcx.planes;
  PutWord(file, 66, static_cast<uint16_t>(pcx.bytesPerLine));
  Append(file, pcx.data);
  if (!pcx.palette.empty()) {
    file.push_back(0x0C);
    Append(file, pcx.palette);
  }
  return file;
}

// Entry i: red 255 - i, green i * 3, blue i; so entry 0 has red 255, entry 255 blue 255.
Bytes Palette() {
  Bytes palette;
  for (int i = 0; i < 256; ++i) {
    palette.insert(palette.end(), {static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3),
                                   static_cast<uint8_t>(i)});
  }
  return palette;
}

uint32_t PaletteColour(const Bytes& palette, size_t i) {
  return uint32_t{palette[3 * i]} << 16 | uint32_t{palette[3 * i + 1]} << 8 | palette[3 * i + 2];
}

// Rows of bytes-per-line indices, each encoded whole.
Bytes IndexedData(const std::vector<Bytes>& rows) {
  Bytes data;
  for (const Bytes& row : rows) Append(data, RunLength(row));
  return data;
}

class LoadPcxTest : public LoaderTest {
 protected:
  static void Load(const Bytes& file, int16_t x = 0, int16_t y = 0) {
    WriteFile("pic.pcx", file);
    std::string name = "pic.pcx";
    import::LoadPcx(name, x, y);
  }

  // rows[r][c] is the stored value at (x + c, y + r); the marker everywhere else.
  void ExpectRows(const std::vector<std::vector<uint32_t>>& rows, int x = 0, int y = 0) {
    const test_support::Frame shown = test_support::ShownFrame();
    test_support::Frame expected = shown;
    for (int sy = 0; sy < 480; ++sy)
      for (int sx = 0; sx < 640; ++sx) {
        const int c = sx - x, r = sy - y;
        expected.At(sx, sy) = marker_;
        if (r >= 0 && r < static_cast<int>(rows.size()) && c >= 0 &&
            c < static_cast<int>(rows[static_cast<size_t>(r)].size())) {
          expected.At(sx, sy) = rows[static_cast<size_t>(r)][static_cast<size_t>(c)];
        }
      }
    EXPECT_TRUE(test_support::SameFrame(shown, expected, "screen")) << "format " << format_;
  }

  // The stored value of palette index i: the index itself at 8 bits.
  uint32_t IndexPixel(const Bytes& palette, uint8_t i) const {
    return format_ == 0 ? i : PixelOf(format_, PaletteColour(palette, i));
  }
};

// ----- Every pixel format

class PcxInFormat : public LoadPcxTest, public ::testing::WithParamInterface<Depth> {};

// Six indices a row, four rows (y from 0 to 3), drawn at (3, 2).
TEST_P(PcxInFormat, DrawsIndicesThroughThePaletteAndLoadsTheDac) {
  StartMode(GetParam().bits);
  const std::vector<Bytes> rows = {{0, 1, 2, 3, 255, 255},
                                   {7, 7, 7, 7, 7, 7},
                                   {200, 201, 0xC0, 0xC1, 0xFF, 0x10},
                                   {9, 8, 7, 6, 5, 4}};
  const Bytes palette = Palette();
  Load(PcxFile({.yMax = 3, .bytesPerLine = 6, .data = IndexedData(rows), .palette = palette}), 3,
       2);
  std::vector<std::vector<uint32_t>> expected;
  for (const Bytes& row : rows) {
    expected.emplace_back();
    for (const uint8_t i : row) expected.back().push_back(IndexPixel(palette, i));
  }
  ExpectRows(expected, 3, 2);

  std::array<uint8_t, 768> dac = dacBefore_;
  if (format_ == 0) {
    for (size_t i = 0; i < 768; ++i) dac[i] = static_cast<uint8_t>(palette[i] / 4.05);
    EXPECT_EQ(dac[0], 62) << "red 255 of entry 0: 62.96";
    EXPECT_EQ(dac[3 * 5], 61) << "red 250 of entry 5: 61.73";
    EXPECT_EQ(dac[3 * 4 + 2], 0) << "blue 4 of entry 4: 0.99";
  }
  EXPECT_EQ(Dac(), dac);
  EXPECT_TRUE(AllFilesClosed());
}

// Five pixels wide with a padding byte: each line is 6 pixels of red, green and blue planes,
// drawn with MakeColour, so at 8 bits the blue byte is the index.
TEST_P(PcxInFormat, DrawsThreePlanesLineByLineBytesPerLinePixelsWide) {
  StartMode(GetParam().bits);
  const std::vector<std::vector<Bytes>> lines = {
      {{255, 0, 16, 128, 1, 2}, {0, 255, 32, 128, 2, 3}, {0, 0, 64, 128, 3, 4}},
      {{10, 20, 30, 40, 50, 60}, {200, 200, 200, 200, 200, 200}, {0xC0, 0xC1, 7, 7, 7, 250}},
  };
  Bytes data;
  for (const auto& line : lines)
    for (const Bytes& plane : line) Append(data, RunLength(plane));
  Load(PcxFile({.yMax = 1, .planes = 3, .bytesPerLine = 6, .data = data, .palette = Palette()}));
  std::vector<std::vector<uint32_t>> expected;
  for (const auto& line : lines) {
    expected.emplace_back();
    for (size_t k = 0; k < 6; ++k) {
      const uint32_t rgb = uint32_t{line[0][k]} << 16 | uint32_t{line[1][k]} << 8 | line[2][k];
      expected.back().push_back(format_ == 0 ? line[2][k] : PixelOf(format_, rgb));
    }
  }
  ExpectRows(expected);
}

INSTANTIATE_TEST_SUITE_P(All, PcxInFormat, ::testing::ValuesIn(kDepths),
                         [](const auto& info) { return std::to_string(info.param.bits) + "bits"; });

// ----- The run-length code and the rows

TEST_F(LoadPcxTest, ARunC5h07hIsFivePixelsOfIndex7) {
  StartMode(8);
  Load(PcxFile({.bytesPerLine = 8, .data = {0xC5, 0x07, 3, 4, 5}, .palette = Palette()}));
  ExpectRows({{7, 7, 7, 7, 7, 3, 4, 5}});
}

// y minimum 0 and y maximum 99: rows 0 to 99, though the data holds 110 rows.
TEST_F(LoadPcxTest, DrawsRowsFromYMinimumToYMaximumAndStopsAtThe101st) {
  StartMode(8);
  std::vector<Bytes> rows;
  std::vector<std::vector<uint32_t>> expected;
  for (uint8_t r = 0; r < 110; ++r) {
    rows.push_back({r, r, static_cast<uint8_t>(r + 1), 9});
    if (r < 100) expected.push_back({r, r, static_cast<uint32_t>(r + 1), 9});
  }
  Load(PcxFile(
      {.yMin = 0, .yMax = 99, .bytesPerLine = 4, .data = IndexedData(rows), .palette = Palette()}));
  ExpectRows(expected);
  // The same rows with the two fields the other way round.
  StartMode(8);
  Load(PcxFile(
      {.yMin = 99, .yMax = 0, .bytesPerLine = 4, .data = IndexedData(rows), .palette = Palette()}));
  ExpectRows(expected);
}

// Columns and rows off the top left are dropped; the rest is drawn in place.
TEST_F(LoadPcxTest, ImagesCutAtTheTopLeftShowTheirOtherPixels) {
  StartMode(8);
  Load(PcxFile({.yMax = 2,
                .bytesPerLine = 4,
                .data = IndexedData({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}),
                .palette = Palette()}),
       -2, -1);
  ExpectRows({{7, 8}, {11, 12}});
}

// A run of 8 bytes in a line of 2 × 3 bytes fills the line and stops at its end; the next line
// starts with the bytes after the run.
TEST_F(LoadPcxTest, AThreePlaneRunPassingTheEndOfTheLineIsCutAtIt) {
  StartMode(32);
  Load(PcxFile({.yMax = 1,
                .planes = 3,
                .bytesPerLine = 2,
                .data = {0xC8, 0x10, 1, 2, 3, 4, 5, 6},
                .palette = Palette()}));
  ExpectRows({{0x101010, 0x101010}, {0x010305, 0x020406}});
}

// ----- Files that draw nothing, or draw without a palette

struct QuietCase {
  const char* what;
  Bytes file;
};

class QuietPcx : public LoadPcxTest, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(QuietPcx, DrawsNothing) {
  StartMode(16);
  Load(GetParam().file, 1, 1);
  ExpectRows({});
  EXPECT_TRUE(AllFilesClosed());
}

INSTANTIATE_TEST_SUITE_P(
    All, QuietPcx,
    ::testing::Values(
        QuietCase{"empty", {}},
        QuietCase{
            "twoPlanes",
            PcxFile({.planes = 2, .bytesPerLine = 2, .data = {1, 2, 3, 4}, .palette = Palette()})},
        QuietCase{
            "bytesPerLine0",
            PcxFile({.planes = 3, .bytesPerLine = 0, .data = {1, 2, 3}, .palette = Palette()})},
        QuietCase{"bytesPerLineNegative",
                  PcxFile({.bytesPerLine = -4, .data = {1, 2, 3}, .palette = Palette()})},
        QuietCase{"indexedWithoutPalette", PcxFile({.bytesPerLine = 2, .data = {1, 2}})}),
    [](const auto& info) { return std::string(info.param.what); });

// A three-plane file of 140 bytes has no palette: its lines are drawn and the DAC stays.
TEST_F(LoadPcxTest, AThreePlaneFileShorterThanAPaletteIsDrawnAndLeavesTheDac) {
  StartMode(8);
  Load(PcxFile({.yMax = 1,
                .planes = 3,
                .bytesPerLine = 2,
                .data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}));
  ExpectRows({{5, 6}, {11, 12}});
  EXPECT_EQ(Dac(), dacBefore_);
}

TEST_F(LoadPcxTest, ANameWithoutADotGetsPcxAndAMissingFileIsNotCreated) {
  StartMode(8);
  WriteFile("LOGO.PCX", PcxFile({.bytesPerLine = 1, .data = {5}, .palette = Palette()}));
  std::string name = "LOGO";
  import::LoadPcx(name, 0, 0);
  EXPECT_EQ(name, "LOGO.PCX");
  ExpectRows({{5}});

  const std::set<std::string> before = FolderEntries();
  name = "none.pcx";
  import::LoadPcx(name, 0, 0);
  EXPECT_EQ(name, "none.pcx");
  EXPECT_EQ(FolderEntries(), before);
  EXPECT_TRUE(AllFilesClosed());
}

// ----- Fatal messages

struct PcxFatalCase {
  const char* what;
  Bytes file;
  const char* message;
};

class PcxFatal : public LoadPcxTest, public ::testing::WithParamInterface<PcxFatalCase> {};

TEST_P(PcxFatal, ShowsTheMessageWaitsForAKeyAndEndsWithStatus1) {
  StartMode(16);
  WriteFile("bad.pcx", GetParam().file);
  ExpectMessageEnd(GetParam().message, [] {
    std::string name = "bad.pcx";
    import::LoadPcx(name, 0, 0);
  });
}

INSTANTIATE_TEST_SUITE_P(
    All, PcxFatal,
    ::testing::Values(PcxFatalCase{"manufacturer", PcxFile({.manufacturer = 5, .bytesPerLine = 1}),
                                   "Unknown type."},
                      PcxFatalCase{"fourBits", PcxFile({.bits = 4, .bytesPerLine = 1}),
                                   "Not an 8 bit image."},
                      PcxFatalCase{"oneByte", {0x0A}, "Not an 8 bit image."}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace import_test
