// The text console: teletype writing on the text screen and the echo to standard output.
#include <gtest/gtest.h>

#include <string>

#include "machine/power.h"
#include "machine/text_screen.h"
#include "machine/video_card.h"

namespace machine {
namespace {

// The characters of one row, without attributes and trailing blanks.
std::string RowText(int row) {
  const TextScreen& text = Text();
  std::string line;
  for (int column = 0; column < text.columns; ++column)
    line += static_cast<char>(text.cells[row * text.columns + column] & 0xFF);
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

TEST(TextConsole, ControlCharactersMoveTheCursor) {
  struct Case {
    const char* bytes;
    const char* row0;
    const char* row1;
    uint8_t column, row;
  } cases[] = {
      {"AB\r\nC", "AB", "C", 1, 1}, {"AB\nC", "AB", "C", 1, 1}, {"ABC\rx", "xBC", "", 1, 0},
      {"AB\bX", "AX", "", 2, 0},    {"\b\bA", "A", "", 1, 0},  // backspace stops at the line start
  };
  for (const Case& c : cases) {
    PowerOn(MachineConfig());
    ConsoleWrite(c.bytes);
    EXPECT_EQ(RowText(0), c.row0) << c.bytes;
    EXPECT_EQ(RowText(1), c.row1) << c.bytes;
    EXPECT_EQ(Text().cursorColumn, c.column) << c.bytes;
    EXPECT_EQ(Text().cursorRow, c.row) << c.bytes;
  }
  EXPECT_EQ(Text().cells[0], 0x0700 | 'A');
}

TEST(TextConsole, WrapsAtTheLineEnd) {
  for (uint8_t mode : {0x03, 0x01}) {
    PowerOn(MachineConfig());
    SetStandardMode(mode);
    int columns = Text().columns;
    ConsoleWrite(std::string(columns, 'a') + "b");
    EXPECT_EQ(RowText(0), std::string(columns, 'a'));
    EXPECT_EQ(RowText(1), "b");
    EXPECT_EQ(Text().cursorColumn, 1);
    EXPECT_EQ(Text().cursorRow, 1);
  }
}

TEST(TextConsole, ScrollsUpAtTheBottom) {
  PowerOn(MachineConfig());
  ConsoleWrite("top\n2nd\n");
  ConsoleWrite(std::string(22, '\n'));
  ConsoleWrite("last");
  EXPECT_EQ(Text().cursorRow, 24);
  EXPECT_EQ(RowText(0), "top");

  ConsoleWrite("\n");
  EXPECT_EQ(RowText(0), "2nd");
  EXPECT_EQ(RowText(23), "last");
  EXPECT_EQ(RowText(24), "");
  EXPECT_EQ(Text().cells[24 * 80], 0x0720);
  EXPECT_EQ(Text().cursorRow, 24);
  EXPECT_EQ(Text().cursorColumn, 0);

  // Writing the bottom right cell scrolls as well.
  ConsoleWrite(std::string(80, 'z'));
  EXPECT_EQ(RowText(23), std::string(80, 'z'));
  EXPECT_EQ(Text().cursorRow, 24);
}

TEST(TextConsole, EchoCopiesTheBytesToStandardOutput) {
  PowerOn(MachineConfig());
  testing::internal::CaptureStdout();
  ConsoleWrite("quiet");
  SetConsoleEcho(true);
  PowerOn(MachineConfig());  // the echo stays on
  ConsoleWrite("hi\r\n");
  SetConsoleEcho(false);
  ConsoleWrite("quiet");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "hi\r\n");
}

}  // namespace
}  // namespace machine
