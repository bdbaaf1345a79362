// import::CheckImage: the verdict on files each loader draws, refuses or would end the program
// on, found without drawing and without ending the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import.h"
#include "loader_test_support.h"

namespace import_test {
namespace {

using Bytes = std::vector<uint8_t>;

void PutLe(Bytes& bytes, size_t at, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// A 2 × 2 bitmap of 24 bits, rows of 8 bytes from offset 54.
Bytes Bitmap24(uint32_t dataStart, uint32_t compression) {
  Bytes bytes(54 + 16, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  PutLe(bytes, 10, dataStart, 4);
  PutLe(bytes, 14, 40, 4);
  PutLe(bytes, 18, 2, 4);
  PutLe(bytes, 22, 2, 4);
  PutLe(bytes, 26, 1, 2);
  PutLe(bytes, 28, 24, 2);
  PutLe(bytes, 30, compression, 4);
  return bytes;
}

// One directory entry whose image starts at infoStart.
Bytes Icon(uint32_t infoStart) {
  Bytes bytes(22, 0);
  PutLe(bytes, 2, 1, 2);
  PutLe(bytes, 4, 1, 2);
  PutLe(bytes, 18, infoStart, 4);
  return bytes;
}

Bytes Pcx(uint8_t first, uint8_t depth) {
  Bytes bytes(128 + 4, 0);
  bytes[0] = first;
  bytes[3] = depth;
  PutLe(bytes, 10, 2, 2);  // rows 0 to 2
  bytes[65] = 1;
  PutLe(bytes, 66, 4, 2);
  return bytes;
}

Bytes Then(Bytes bytes, const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

// A logical screen of 8 × 8 without a global table, then the given bytes.
Bytes Gif(const Bytes& blocks) {
  return Then({'G', 'I', 'F', '8', '9', 'a', 8, 0, 8, 0, 0, 0, 0}, blocks);
}

const Bytes kImage8x8 = {0x2C, 0, 0, 0, 0, 8, 0, 8, 0, 0};

struct CheckCase {
  const char* name;
  Bytes content;  // not written when empty
  import::ImageVerdict verdict;
  std::string message;
  int32_t width = 0, height = 0;
};

class CheckImageTest : public LoaderTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckImageTest, GivesTheLoadersVerdictAndNeverEndsTheProgram) {
  const CheckCase& c = GetParam();
  StartMode(16);
  if (!c.content.empty()) WriteFile(c.name, c.content);
  import::ImageFacts facts;
  ASSERT_EQ(EndStatus([&] { facts = import::CheckImage(c.name); }), -1);
  EXPECT_EQ(facts.verdict, c.verdict);
  EXPECT_EQ(facts.message, c.message);
  if (c.verdict == import::ImageVerdict::kDrawable) {
    EXPECT_EQ(facts.width, c.width);
    EXPECT_EQ(facts.height, c.height);
  }
  EXPECT_TRUE(AllFilesClosed());
}

using enum import::ImageVerdict;

INSTANTIATE_TEST_SUITE_P(
    Files, CheckImageTest,
    ::testing::Values(
        CheckCase{"NONE.GIF", {}, kMissing, ""},
        CheckCase{"NOTES.TXT", {'h', 'i'}, kNotAnImageName, ""},
        CheckCase{"A.BMP", Bitmap24(54, 0), kDrawable, "", 2, 2},
        CheckCase{"PACKED.BMP", Bitmap24(54, 1), kLoaderEnds, "Unknown type."},
        // Stored row 1 lies at offset 7FFFFFFCh + 8, a position past 7FFFFFFFh.
        CheckCase{"FAR.BMP", Bitmap24(0x7FFFFFFC, 0), kLoaderEnds, "Bad record number"},
        CheckCase{"FAR.ICO", Icon(0x7FFFFFFF), kLoaderEnds, "Bad record number"},
        CheckCase{"NONE.ICO", Icon(22), kDrawsNothing, ""},
        CheckCase{"A.PCX", Pcx(0x0A, 8), kDrawable, "", 4, 3},
        CheckCase{"ODD.PCX", Pcx(0x05, 8), kLoaderEnds, "Unknown type."},
        CheckCase{"DEEP.PCX", Pcx(0x0A, 4), kLoaderEnds, "Not an 8 bit image."},
        CheckCase{"CUT.GIF", {'G', 'I', 'F', '8', '9', 'a', 8, 0}, kLoaderEnds, "Illegal function call"},
        CheckCase{"EMPTY.GIF", Gif({0x3B}), kDrawable, "", 8, 8},
        // The unknown block 99h of size 0 meets 5 in place of its terminator at position 16; the number is
        // written with the blank of a positive one.
        CheckCase{"BLOCK.GIF", Gif({0x99, 0, 5}), kLoaderEnds,
                  "GIF Decode Error: Terminator block not found(Block type:5) pos: 17"},
        // Codes still expected after the first sub-block: a sub-block of size 0 comes.
        CheckCase{"EARLY.GIF", Gif(Then(kImage8x8, {2, 1, 0x04, 0})), kLoaderEnds,
                  "Illegal function call"},
        // Clear code 4, then the end code 5, in 3-bit codes: 100 101 -> 00101100b.
        CheckCase{"ENDS.GIF", Gif(Then(kImage8x8, {2, 1, 0x2C, 0, 0x3B})), kDrawable, "", 8, 8}));

}  // namespace
}  // namespace import_test
