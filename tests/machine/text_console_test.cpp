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

// The console's scrolling keeps its rows too, underlining dropped where it writes; the view
// looks back within the rows kept, and a cleared screen is shown with the rows still kept.
TEST(TextConsole, ScrolledRowsAreKeptToLookBackAt) {
  PowerOn(MachineConfig());
  PutTextCell(0, 0, 0x0700 | 'u', true);
  PutTextCell(0, 1, 0x0700 | 'v', true);
  ConsoleWrite("\nw");  // over the "v"
  EXPECT_FALSE(Text().underlined[80]);
  ConsoleWrite(std::string(24, '\n'));
  ASSERT_EQ(Text().scrollback.size(), 1u);
  EXPECT_EQ(Text().scrollback[0].cells[0], 0x0700 | 'u');
  EXPECT_TRUE(Text().scrollback[0].underlined[0]);
  EXPECT_EQ(RowText(0), "w");

  const struct {
    int rows;
    int viewBack;
  } looks[] = {{1, 1}, {5, 1}, {-3, 0}, {-1, 0}};
  for (const auto& look : looks) {
    LookBack(look.rows);
    EXPECT_EQ(Text().viewBack, look.viewBack) << look.rows;
  }
  ConsoleWrite(std::string(3000, '\n'));
  EXPECT_EQ(Text().scrollback.size(), static_cast<size_t>(kScrollbackRows));
  LookBack(2);
  ConsoleWrite("\n");  // the view stays on its rows
  EXPECT_EQ(Text().viewBack, 3);
  ViewScreen();
  EXPECT_EQ(Text().viewBack, 0);
  LookBack(2);
  ClearTextScreen();
  EXPECT_EQ(Text().viewBack, 0);
  EXPECT_EQ(Text().scrollback.size(), static_cast<size_t>(kScrollbackRows));
}

}  // namespace
}  // namespace machine
