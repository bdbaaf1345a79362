#include "host/text_case.h"

#include <gtest/gtest.h>

namespace {

// The bytes around both letter ranges ('@' and '[' beside A-Z, '`' and '{' beside a-z) and
// code page 437 letters (80h, E1h) stay as they are.
TEST(TextCase, OnlyAsciiLettersChange) {
  EXPECT_EQ(host::AsciiLower("Zebra.BMP"), "zebra.bmp");
  EXPECT_EQ(host::AsciiUpper("shell"), "SHELL");
  EXPECT_EQ(host::AsciiLower("@AZ[`az{\x80\xE1"), "@az[`az{\x80\xE1");
  EXPECT_EQ(host::AsciiUpper("@AZ[`az{\x80\xE1"), "@AZ[`AZ{\x80\xE1");
  EXPECT_EQ(host::AsciiLower(std::string_view("A\0B", 3)), std::string("a\0b", 3));
}

}  // namespace
