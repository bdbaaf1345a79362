// The terminal of running programs: xterm output onto the text screen, keys as an xterm sends
// them. Expected sequences are the xterm's (ctlseqs), attributes the PC's colour numbers.
#include "host/terminal.h"

#include "host/host_fixture.h"
#include "machine/text_screen.h"

namespace {

using host_test::ScreenRow;

class TerminalTest : public host_test::HostTest {
 protected:
  uint16_t Cell(int column, int row) const {
    return machine::Text().cells[row * machine::Text().columns + column];
  }
  uint8_t AttributeAt(int column, int row) const { return Cell(column, row) >> 8; }
  uint8_t CharacterAt(int column, int row) const { return Cell(column, row) & 0xFF; }
};

TEST_F(TerminalTest, TextLandsAtTheCursorAndLeavesTheRestOfTheScreen) {
  machine::ConsoleWrite("kept\r\nab");
  host::TerminalHandle terminal = host::OpenTerminal();
  host::WriteToTerminal(*terminal, "cd\r\nef\x1b[3;10Hg");
  EXPECT_EQ(ScreenRow(0), "kept");
  EXPECT_EQ(ScreenRow(1), "abcd");
  EXPECT_EQ(ScreenRow(2), "ef       g");
  EXPECT_EQ(machine::Text().cursorRow, 2);
  EXPECT_EQ(machine::Text().cursorColumn, 10);
}

TEST_F(TerminalTest, ColoursAndStylesBecomePcAttributes) {
  host::TerminalHandle terminal = host::OpenTerminal();
  host::WriteToTerminal(*terminal,
                        "\x1b[31mr"               // red: PC 4
                        "\x1b[1;32mg"             // bold green: bright green, PC 10
                        "\x1b[0;44;37mb"          // white on blue
                        "\x1b[7mv"                // the same, reversed
                        "\x1b[0m."                // default: light grey on black
                        "\x1b[93my"               // bright yellow: PC 14
                        "\x1b[38;5;196mx"         // 256-colour red (FF0000): nearest is PC 4
                        "\x1b[38;2;255;255;85mz"  // FFFF55 is PC 14 exactly
                        "\x1b[0;5mk"              // blink: the attribute's top bit
                        "\x1b[0;105mw");          // bright magenta background: dim magenta
  const uint8_t expected[] = {0x04, 0x0A, 0x17, 0x71, 0x07, 0x0E, 0x04, 0x0E, 0x87, 0x57};
  for (int column = 0; column < static_cast<int>(std::size(expected)); ++column) {
    EXPECT_EQ(AttributeAt(column, 0), expected[column]) << column;
  }
  EXPECT_EQ(ScreenRow(0), "rgbv.yxzkw");
}

TEST_F(TerminalTest, UnicodeIsShownInCodePage437) {
  host::TerminalHandle terminal = host::OpenTerminal();
  // é ─ € 中 .
  host::WriteToTerminal(*terminal, "\xc3\xa9\xe2\x94\x80\xe2\x82\xac\xe4\xb8\xad.");
  EXPECT_EQ(CharacterAt(0, 0), 0x82);
  EXPECT_EQ(CharacterAt(1, 0), 0xC4);
  EXPECT_EQ(CharacterAt(2, 0), '?');  // no euro sign in the code page
  EXPECT_EQ(CharacterAt(3, 0), '?');  // a double-width character takes two cells
  EXPECT_EQ(CharacterAt(4, 0), ' ');
  EXPECT_EQ(CharacterAt(5, 0), '.');
}

TEST_F(TerminalTest, OutputBeyondTheLastRowScrollsTheScreen) {
  host::TerminalHandle terminal = host::OpenTerminal();
  std::string output;
  for (int line = 1; line <= 30; ++line) output += "line " + std::to_string(line) + "\r\n";
  host::WriteToTerminal(*terminal, output);
  EXPECT_EQ(ScreenRow(0), "line 7");
  EXPECT_EQ(ScreenRow(23), "line 30");
  EXPECT_EQ(ScreenRow(24), "");
  EXPECT_EQ(machine::Text().cursorRow, 24);

  host::WriteToTerminal(*terminal, "\x1b[2;24r\x1b[24H\n");  // scrolling rows 2 to 24 only
  EXPECT_EQ(ScreenRow(0), "line 7");
  EXPECT_EQ(ScreenRow(1), "line 9");
  EXPECT_EQ(ScreenRow(22), "line 30");
  EXPECT_EQ(ScreenRow(23), "");
}

// Text from before the program scrolls with the program's own.
TEST_F(TerminalTest, ScrollingCarriesTheEarlierText) {
  machine::ConsoleWrite("\r\nbefore\r\n");
  host::TerminalHandle terminal = host::OpenTerminal();
  host::WriteToTerminal(*terminal, std::string(22, '\n') + "last\n");
  EXPECT_EQ(ScreenRow(0), "before");
  EXPECT_EQ(ScreenRow(23), "last");
}

TEST_F(TerminalTest, KeysAreSentAsAnXtermSendsThem) {
  host::TerminalHandle terminal = host::OpenTerminal();
  const struct {
    uint16_t key;
    std::string bytes;
  } cases[] = {
      {0x1E61, "a"},
      {0x1E41, "A"},
      {0x1C0D, "\r"},
      {0x0E08, "\x7f"},
      {0x2308, "\b"},
      {0x0F09, "\t"},  // Backspace is DEL, Ctrl+H BS
      {0x0F00, "\x1b[Z"},
      {0x011B, "\x1b"},
      {0x2E03, "\x03"},
      {0x1C0A, "\n"},
      {0x4800, "\x1b[A"},
      {0x5000, "\x1b[B"},
      {0x4D00, "\x1b[C"},
      {0x4B00, "\x1b[D"},
      {0x4700, "\x1b[H"},
      {0x4F00, "\x1b[F"},
      {0x4900, "\x1b[5~"},
      {0x5100, "\x1b[6~"},
      {0x5200, "\x1b[2~"},
      {0x5300, "\x1b[3~"},
      {0x3B00, "\x1bOP"},
      {0x3F00, "\x1b[15~"},
      {0x4400, "\x1b[21~"},
      {0x8600, "\x1b[24~"},
      // Shift+F1, Ctrl+Right, Alt+X
      {0x5400, "\x1b[1;2P"},
      {0x7400, "\x1b[1;5C"},
      {0x2D00, "\x1bx"},
      {0x7800,
       "\x1b"
       "1"},
      {0x1282, "\xc3\xa9"},  // Alt+1, the code page's é
  };
  for (const auto& c : cases) {
    host::TypeOnTerminal(*terminal, c.key);
    EXPECT_EQ(host::TakeTerminalInput(*terminal), c.bytes) << std::hex << c.key;
  }
}

// A program that asks for application cursor keys, or for the cursor position, gets them.
TEST_F(TerminalTest, TheProgramsModesAndQueriesAreAnswered) {
  host::TerminalHandle terminal = host::OpenTerminal();
  host::WriteToTerminal(*terminal, "\x1b[?1h");
  host::TypeOnTerminal(*terminal, 0x4800);
  EXPECT_EQ(host::TakeTerminalInput(*terminal), "\x1bOA");
  host::WriteToTerminal(*terminal, "\x1b[4;7H\x1b[6n");
  EXPECT_EQ(host::TakeTerminalInput(*terminal), "\x1b[4;7R");
}

// Output each of which once crashed or hung the terminal library: afterwards the terminal
// goes on showing text.
TEST_F(TerminalTest, OutputTheLibraryCannotHoldLeavesTheTerminalWorking) {
  const std::string seventeen = "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17";
  const std::string cases[] = {
      "\x1b[" + seventeen + "m",  // a 17th parameter over the parser's callbacks
      "\x1b[4ha\xc2\x99\xc2\x99"
      "bcd\x1b[4l",                // C1 controls of width -1 in insert mode
      "\x1bP$qx\x1b\\",            // a status request the library misformats
      "\x1b[5b\xcc\x81\x1b[5b",    // REP after no character and a lone mark
      "\x1b([" + seventeen + "m",  // intermediates before '[' start a CSI anyway
  };
  for (const std::string& output : cases) {
    host::TerminalHandle terminal = host::OpenTerminal();
    host::WriteToTerminal(*terminal, "\x1b[H\x1b[2J" + output + "\x1b[m\x1b[2J\x1b[Hok");
    EXPECT_EQ(ScreenRow(0), "ok") << testing::PrintToString(output);
  }
}

}  // namespace
