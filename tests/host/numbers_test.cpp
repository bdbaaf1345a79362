/*
 * Two tables pin how text becomes a double and how a 32-bit integer becomes text; the calls need
 * no machine set up, so the tests use no fixture.
 */
#include "host/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// The longest start that forms a number counts and the rest is ignored: "1e+" gives 1 because an
// exponent without digits is not taken, while "2d2" gives 200 because D marks an exponent as E
// does.
TEST(NumbersTest, TextToNumberReadsTheDecimalNumberAtTheStart) {
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},
      {"   ", 0},
      {"2020", 2020},
      {"  42", 42},
      {"\t7", 7},
      {"-17abc", -17},
      {"+5", 5},
      {"3.5", 3.5},
      {".5", 0.5},
      {"7.", 7},
      {"1E3", 1000},
      {"2d2", 200},
      {"25e-1", 2.5},
      {"1E+2", 100},
      {"1e", 1},
      {"1e+", 1},
      {"12 34", 12},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"x12", 0},
      {"0x1F", 0},
      {"inf", 0},
      {"1e400", infinity},
      {"-1e400", -infinity},
      {"1e-400", 0},
      {"0.0001e-320", 0},
      {"999999999999999", 999999999999999.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::TextToNumber(c.text), c.value) << c.text;
  }
  const std::string longDigits(400, '9');  // far beyond a double
  EXPECT_EQ(host::TextToNumber(longDigits), infinity);
  // The 1 stands at 10^-401, below the smallest double of about 4.9e-324, so it becomes 0.
  EXPECT_EQ(host::TextToNumber("0." + std::string(400, '0') + "1"), 0);
}

TEST(NumbersTest, NumberToTextPutsABlankOrAMinusBeforeTheDigits) {
  const struct {
    int32_t number;
    const char* text;
  } cases[] = {{0, " 0"},
               {4, " 4"},
               {-2, "-2"},
               {347, " 347"},
               {32767, " 32767"},
               {-32768, "-32768"},
               {std::numeric_limits<int32_t>::min(), "-2147483648"}};
  for (const auto& c : cases) {
    EXPECT_EQ(host::NumberToText(c.number), c.text) << c.number;
  }
}

}  // namespace
