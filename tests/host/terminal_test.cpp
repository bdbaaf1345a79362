// The terminal of running programs: xterm output onto the text screen, keys as an xterm sends
// them. Expected sequences are the xterm's (ctlseqs), attributes the PC's colour numbers.
#include "host/terminal.h"

#include "host/host_fixture.h"
#include "machine/keyboard.h"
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
                        "\x1b[0;5mk"              // blink: not shown, the top bit is the background's
                        "\x1b[0;105mw"            // bright magenta background: PC 13
                        "\x1b[0;100md"            // bright black (dark grey) background: PC 8
                        "\x1b[0;48;5;242mg"       // 6C6C6C: nearest is dark grey, 555555
                        "\x1b[0;1;7mr");          // bold reversed: white background
  const uint8_t expected[] = {0x04, 0x0A, 0x17, 0x71, 0x07, 0x0E, 0x04,
                              0x0E, 0x07, 0xD7, 0x87, 0x87, 0xF0};
  for (int column = 0; column < static_cast<int>(std::size(expected)); ++column) {
    EXPECT_EQ(AttributeAt(column, 0), expected[column]) << column;
  }
  EXPECT_EQ(ScreenRow(0), "rgbv.yxzkwdgr");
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

// Characters the code page lacks show their stand-in where one exists; those it holds show as
// themselves.
TEST_F(TerminalTest, CharactersTheCodePageLacksShowAStandIn) {
  host::TerminalHandle terminal = host::OpenTerminal();
  const struct {
    const char* utf8;
    uint8_t code;
  } cases[] = {
      {"\u2018", '\''}, {"\u2019", '\''}, {"\u201C", '"'},   {"\u201D", '"'},
      {"\u2013", '-'},  {"\u2014", '-'},  {"\u2026", '.'},   {"\u03B2", 0xE1},
      {"\u03BC", 0xE6}, {"\u00C0", 'A'},  {"\u2022", 0x07},  {"\u03B1", 0xE0},
      {"\u03C0", 0xE3}, {"\u221A", 0xFB}, {"\u00A9", '?'},   {"\u2713", '?'},
  };
  for (const auto& c : cases) {
    host::WriteToTerminal(*terminal, std::string("\x1b[H") + c.utf8);
    EXPECT_EQ(CharacterAt(0, 0), c.code) << c.utf8;
  }
  EXPECT_EQ(machine::Cp437StandIn(U'\u2026'), "...");
  EXPECT_EQ(machine::Cp437StandIn(U'\u00A9'), "(C)");
  EXPECT_EQ(machine::Cp437StandIn(U'\u2713'), "");
}

// DEC line drawing (ESC ( 0) holds after a UTF-8 character in the same piece of output: q is
// the horizontal line, x the vertical.
TEST_F(TerminalTest, LineDrawingHoldsAfterUtf8Text) {
  host::TerminalHandle terminal = host::OpenTerminal();
  host::WriteToTerminal(*terminal, "\x1b(0q\xc3\xa9qx\x1b(Bq");
  const uint8_t expected[] = {0xC4, 0x82, 0xC4, 0xB3, 'q'};
  for (int column = 0; column < 5; ++column) EXPECT_EQ(CharacterAt(column, 0), expected[column]);
}

// DEC special graphics as the VT100 draws them (≤ ≥ ♦ from y z `), a letter and a combining
// mark as the code page's letter with the mark where it has one, else the letter alone.
TEST_F(TerminalTest, LineDrawingAndCombiningMarksShowAsCodePage437) {
  host::TerminalHandle terminal = host::OpenTerminal();
  host::WriteToTerminal(*terminal, "\x1b(0yz`\x1b(Be\xcc\x81u\xcc\x88x\xcc\x81");
  const uint8_t expected[] = {0xF3, 0xF2, 0x04, 0x82, 0x81, 'x', ' '};
  for (int column = 0; column < 7; ++column) {
    EXPECT_EQ(CharacterAt(column, 0), expected[column]) << column;
  }
}

// CSI ?25l hides the cursor and CSI ?25h shows it; the end of the program shows it again.
TEST_F(TerminalTest, TheProgramHidesTheCursor) {
  host::TerminalHandle terminal = host::OpenTerminal();
  host::WriteToTerminal(*terminal, "\x1b[?25l");
  EXPECT_FALSE(machine::Text().cursorShown);
  host::WriteToTerminal(*terminal, "\x1b[?25h");
  EXPECT_TRUE(machine::Text().cursorShown);
  host::WriteToTerminal(*terminal, "\x1b[?25l");
  terminal.reset();
  EXPECT_TRUE(machine::Text().cursorShown);
}

// Requests an xterm of 80 × 25 answers (ctlseqs): DECREQTPARM, XTVERSION, the size in
// characters, device attributes, status and settings.
TEST_F(TerminalTest, RequestsAreAnsweredAsAnXtermAnswers) {
  host::TerminalHandle terminal = host::OpenTerminal();
  const struct {
    const char* request;
    const char* answer;
  } cases[] = {
      {"\x1b[x", "\x1b[2;1;1;128;128;1;0x"},
      {"\x1b[1x", "\x1b[3;1;1;128;128;1;0x"},
      {"\x1b[>q", "\x1bP>|ZEPA\x1b\\"},
      {"\x1b[18t", "\x1b[8;25;80t"},
      // Device attributes as a VT100 with advanced video, status, the cursor, and DECRQSS
      // (DCS 1 $ r, the setting, ST) for SGR, the region and the cursor style.
      {"\x1b[c", "\x1b[?1;2c"},
      {"\x1b[>c", "\x1b[>0;100;0c"},
      {"\x1b[5n", "\x1b[0n"},
      {"\x1b[3;7H\x1b[?6n", "\x1b[?3;7R"},
      {"\x1b[1;31m\x1bP$qm\x1b\\", "\x1bP1$r0;1;31m\x1b\\"},
      {"\x1b[0m\x1b[3;20r\x1bP$qr\x1b\\", "\x1bP1$r3;20r\x1b\\"},
      {"\x1b[r\x1b[4 q\x1bP$q q\x1b\\", "\x1bP1$r4 q\x1b\\"},
  };
  for (const auto& c : cases) {
    host::WriteToTerminal(*terminal, c.request);
    EXPECT_EQ(host::TakeTerminalInput(*terminal), c.answer) << c.request + 1;
  }
}

// DECSCNM shows the whole screen in reverse video (ctlseqs), each cell's colours exchanged,
// until it is reset; DECRQM reports it.
TEST_F(TerminalTest, ReverseScreenModeExchangesEveryCellsColours) {
  host::TerminalHandle terminal = host::OpenTerminal();
  host::WriteToTerminal(*terminal, "a\x1b[1;34mb\x1b[0;101mc\x1b[?5h\x1b[?5$p");
  const uint8_t reversed[] = {0x70, 0x90, 0x7C, 0x70};  // blue is PC 1, bright red PC 12
  for (int column = 0; column < 4; ++column) {
    EXPECT_EQ(AttributeAt(column, 0), reversed[column]) << column;
  }
  EXPECT_EQ(host::TakeTerminalInput(*terminal), "\x1b[?5;1$y");
  host::WriteToTerminal(*terminal, "\x1b[?5l");
  EXPECT_EQ(AttributeAt(1, 0), 0x09);
  EXPECT_EQ(AttributeAt(2, 0), 0xC7);
}

// Concealed text (SGR 8) shows as blanks until SGR 28 or a reset; a colour of 256 numbered 8
// does not conceal. The line-drawing set's '_' is a blank.
TEST_F(TerminalTest, ConcealedTextAndTheLineDrawingBlankShowBlank) {
  host::TerminalHandle terminal = host::OpenTerminal();
  host::WriteToTerminal(*terminal,
                        "a\x1b[8mbc\x1b[28md\x1b[1;8me\x1b[mf\x1b[38;5;8mg\x1b(0_\x1b(B_");
  EXPECT_EQ(ScreenRow(0), "a  d fg _");
}

// The screens as an xterm keeps them (ctlseqs): 47 and 1047 switch without saving the cursor,
// 1047 clears the second screen as it leaves it, 1049 saves the cursor and clears the second
// screen on the way in and restores the cursor on the way out; each screen has a DECSC of its
// own; DECRC restores the character sets DECSC saw.
TEST_F(TerminalTest, TheSecondScreenAndTheSavedCursorsAreAnXtermS) {
  host::TerminalHandle terminal = host::OpenTerminal();
  host::WriteToTerminal(*terminal, "main\x1b[?47hsecond\x1b[?47l");
  EXPECT_EQ(ScreenRow(0), "main");
  host::WriteToTerminal(*terminal, "\x1b[?47h");
  EXPECT_EQ(ScreenRow(0), "    second");  // 47 kept it, and the cursor stayed
  host::WriteToTerminal(*terminal, "\x1b[?47l\x1b[?1049h");
  EXPECT_EQ(ScreenRow(0), "");  // 1049 cleared it

  host::WriteToTerminal(*terminal, "\x1b[?1049l\x1b[3;3H\x1b" "7\x1b[?1047h\x1b[10;10H\x1b" "7"
                                   "\x1b[?1047l\x1b[H\x1b" "8");
  EXPECT_EQ(machine::Text().cursorRow, 2);  // the main screen's own saved cursor
  EXPECT_EQ(machine::Text().cursorColumn, 2);
  host::WriteToTerminal(*terminal, "\x1b[?1047h\x1b[H\x1b" "8");
  EXPECT_EQ(machine::Text().cursorRow, 9);  // the second screen's
  host::WriteToTerminal(*terminal, "\x1b[?1047l\x1b[5;5H\x1b[?1049h\x1b[20;1H\x1b[?1049l");
  EXPECT_EQ(machine::Text().cursorRow, 4);
  EXPECT_EQ(machine::Text().cursorColumn, 4);

  host::WriteToTerminal(*terminal, "\x1b[2J\x1b[Habc\x1b" "7\x1b(0\x1b" "8q");
  EXPECT_EQ(ScreenRow(0), "abcq");
  // The pen too: FFFF55 (PC 14) on 256-colour blue 4 (PC 1), underlined.
  host::WriteToTerminal(*terminal, "\x1b[H\x1b[4;38;2;255;255;85;48;5;4m\x1b" "7\x1b[0m\x1b" "8X");
  EXPECT_EQ(AttributeAt(0, 0), 0x1E);
  EXPECT_TRUE(machine::Text().underlined[0]);
}

// DECRQM for the modes an xterm of 80 columns reports: ANSI and autorepeat set, 132 columns and
// smooth scrolling reset; the second screen as it is.
TEST_F(TerminalTest, ModeRequestsAreAnsweredAsAnXtermAnswers) {
  host::TerminalHandle terminal = host::OpenTerminal();
  const struct {
    const char* request;
    const char* answer;
  } cases[] = {
      {"\x1b[?2$p", "\x1b[?2;1$y"},       {"\x1b[?3$p", "\x1b[?3;2$y"},
      {"\x1b[?4$p", "\x1b[?4;2$y"},       {"\x1b[?8$p", "\x1b[?8;1$y"},
      {"\x1b[?1049$p", "\x1b[?1049;2$y"}, {"\x1b[?1049h\x1b[?1049$p", "\x1b[?1049;1$y"},
      {"\x1b[?25$p", "\x1b[?25;1$y"},
  };
  for (const auto& c : cases) {
    host::WriteToTerminal(*terminal, c.request);
    EXPECT_EQ(host::TakeTerminalInput(*terminal), c.answer) << c.request + 1;
  }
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

// A scroll down (reverse index on the top row, and CSI T in a region) moves the earlier text
// down, the program's and the text from before it alike.
TEST_F(TerminalTest, ScrollingDownCarriesTheEarlierText) {
  machine::ConsoleWrite("before\r\n");
  host::TerminalHandle terminal = host::OpenTerminal();
  host::WriteToTerminal(*terminal, "mine\x1b[H\x1bM");
  EXPECT_EQ(ScreenRow(0), "");
  EXPECT_EQ(ScreenRow(1), "before");
  EXPECT_EQ(ScreenRow(2), "mine");
  host::WriteToTerminal(*terminal, "\x1b[2;3r\x1b[T");  // rows 2 and 3 only, down by one
  EXPECT_EQ(ScreenRow(1), "");
  EXPECT_EQ(ScreenRow(2), "before");
  EXPECT_EQ(ScreenRow(3), "");
}

// With left and right margins (DECLRMM, DECSLRM) a scroll moves only the columns between them.
TEST_F(TerminalTest, ScrollingBetweenMarginsMovesOnlyTheirColumns) {
  host::TerminalHandle terminal = host::OpenTerminal();
  host::WriteToTerminal(*terminal, "abcd\r\nefgh\x1b[?69h\x1b[2;3s\x1b[S");
  EXPECT_EQ(ScreenRow(0), "afgd");
  EXPECT_EQ(ScreenRow(1), "e  h");
}

// Output and the screen it leaves, each on a fresh terminal over a blank screen: rows from the
// top (trailing blanks dropped) and the cursor. Expected screens follow the sequences'
// definitions (VT100 and VT420 manuals, ctlseqs), checked against tmux where it has them.
struct ScreenCase {
  const char* what;
  std::string output;
  std::vector<std::string> rows;
  int cursorRow, cursorColumn;
};

std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (const std::string_view part : parts) joined += part;
  return joined;
}

void ExpectScreens(const std::vector<ScreenCase>& cases) {
  for (const ScreenCase& c : cases) {
    machine::ClearTextScreen();
    host::TerminalHandle terminal = host::OpenTerminal();
    host::WriteToTerminal(*terminal, c.output);
    for (size_t row = 0; row < c.rows.size(); ++row) {
      EXPECT_EQ(ScreenRow(static_cast<int>(row)), c.rows[row]) << c.what << ", row " << row;
    }
    EXPECT_EQ(machine::Text().cursorRow, c.cursorRow) << c.what;
    EXPECT_EQ(machine::Text().cursorColumn, c.cursorColumn) << c.what;
  }
}

// The last column: a character written there leaves the cursor on it, and the next one starts
// the next row (autowrap); a carriage return, a line feed or a cursor move first ends the wait;
// without autowrap each further character replaces the last one. A double-width character that does not fit in the
// last column goes to the next row whole.
TEST_F(TerminalTest, TheRightMarginWrapsWhenTheNextCharacterComes) {
  const std::string a80(80, 'a'), a79(79, 'a');
  ExpectScreens({
      {"80 characters", a80, {a80, ""}, 0, 79},
      {"and one more", Joined({a80, "b"}), {a80, "b"}, 1, 1},
      {"then CR", Joined({a80, "\rb"}), {Joined({"b", a79}), ""}, 0, 1},
      // xterm 379: LF and a cursor move down end the wait, the cursor staying on the last column
      {"then LF", Joined({a80, "\nb"}), {a80, Joined({std::string(79, ' '), "b"})}, 1, 79},
      {"then CUD", Joined({a80, "\x1b[Bb"}), {a80, Joined({std::string(79, ' '), "b"})}, 1, 79},
      {"no autowrap", Joined({"\x1b[?7l", a80, "bcd"}), {Joined({a79, "d"}), ""}, 0, 79},
      {"wide at the end", Joined({a79, "\xe4\xb8\xadx"}), {a79, "? x"}, 1, 3},
      {"a region's bottom row scrolls the region", Joined({"top\x1b[2;3r\x1b[3;1H", a80, "b"}),
       {"top", a80, "b"}, 2, 1},
  });
}

// DECOM: positions count from the scrolling region's top and stay inside it; the cursor report
// counts from it too. DECSC and DECRC keep the origin mode with the position on the screen.
TEST_F(TerminalTest, OriginModeCountsFromTheScrollingRegion) {
  ExpectScreens({
      {"home and clamped", "\x1b[5;10r\x1b[?6h\x1b[1;1HX\x1b[20;3HY",
       {"", "", "", "", "X", "", "", "", "", "  Y"}, 9, 3},
      {"DECRC restores the mode saved", "abc\x1b" "7\x1b[5;10r\x1b[?6h\x1b" "8X", {"abcX"}, 0, 4},
      {"DECRC with the mode saved off", "\x1b[5;10r\x1b[4;1Hq\x1b" "7\x1b[?6h\x1b[H\x1b" "8Z",
       {"", "", "", "qZ"}, 3, 2},
  });
  host::TerminalHandle terminal = host::OpenTerminal();
  host::WriteToTerminal(*terminal, "\x1b[5;10r\x1b[?6h\x1b[20;3H\x1b[6n");
  EXPECT_EQ(host::TakeTerminalInput(*terminal), "\x1b[6;3R");
  host::WriteToTerminal(*terminal, "\x1b[?6l\x1b[6n");
  EXPECT_EQ(host::TakeTerminalInput(*terminal), "\x1b[1;1R");
}

// DECSLRM (with DECLRMM): text wraps at the right margin back to the left one; ICH, DCH and ECH
// work within the row as the VT420 defines them, SL and SR on the columns (ECMA-48); DECCOLM
// clears the screen where column switching is allowed (mode 40), as xterm does.
TEST_F(TerminalTest, MarginsAndInsertingAndDeletingCharacters) {
  ExpectScreens({
      {"wrap between margins", "\x1b[?69h\x1b[5;10s\x1b[1;5Habcdefgh",
       {"    abcdef", "    gh"}, 1, 6},
      {"insert mode", "abcdef\x1b[1;3H\x1b[4hXY\x1b[4l", {"abXYcdef"}, 0, 4},
      {"DCH", "abcdef\x1b[1;2H\x1b[2P", {"adef"}, 0, 1},
      {"ICH then ECH", "abcdef\x1b[1;2H\x1b[2@\x1b[3X", {"a   cdef"}, 0, 1},
      {"SL", "abcdef\x1b[2 @", {"cdef"}, 0, 6},
      {"SR", "abcdef\x1b[ A", {" abcdef"}, 0, 6},
      {"DECCOLM clears with column switching allowed", "abc\x1b[?40h\x1b[?3h", {""}, 0, 0},
      {"and not without", "abc\x1b[?40l\x1b[?3l", {"abc"}, 0, 3},
      {"ICH stops at the right margin", "abcdef\x1b[?69h\x1b[1;4s\x1b[1;2H\x1b[@",
       {"a bcef"}, 0, 1},
  });
}

// Tab stops every 8 columns; HTS sets one, TBC clears one or all; CHT and CBT move by stops,
// to the last column or the first where there are no more; a tab that cannot move leaves a
// wrap waiting (xterm).
// DECSCA guards what is drawn after it from the selective erases DECSED and DECSEL only (SGR
// leaves the guard as it is); ED, EL and a guarded cell written over without the guard clear it.
TEST_F(TerminalTest, GuardedCharactersOutlastOnlyTheSelectiveErases) {
  host::TerminalHandle terminal = host::OpenTerminal();
  host::WriteToTerminal(*terminal, "\x1b[1\"qke\x1b[0mep\x1b[0\"q gone\r\nab\x1b[1\"qcd\x1b[2\"qef");
  host::WriteToTerminal(*terminal, "\x1bP$q\"q\x1b\\");
  EXPECT_EQ(host::TakeTerminalInput(*terminal), "\x1bP1$r0\"q\x1b\\");
  host::WriteToTerminal(*terminal, "\x1b[?2J");
  EXPECT_EQ(ScreenRow(0), "keep");
  EXPECT_EQ(ScreenRow(1), "  cd");
  host::WriteToTerminal(*terminal, "\x1b[2;3H\x1b[?1K");
  EXPECT_EQ(ScreenRow(1), "  cd");
  host::WriteToTerminal(*terminal, "\x1b[1;1HK\x1b[?2J\x1b[2;1H\x1b[2K");
  EXPECT_EQ(ScreenRow(0), " eep");
  EXPECT_EQ(ScreenRow(1), "");
  host::WriteToTerminal(*terminal, "\x1b[1\"q\x1bP$q\"q\x1b\\\x1b[2J\x1b[0\"q\x1b[?2J");
  EXPECT_EQ(host::TakeTerminalInput(*terminal), "\x1bP1$r1\"q\x1b\\");
  EXPECT_EQ(ScreenRow(0), "");
}

// The VT420's rectangular areas (positions from 1, bottom and right included) and DECBI/DECFI,
// as xterm's ctlseqs define them; the cursor stays where it was.
TEST_F(TerminalTest, RectangularAreasAndColumnIndexes) {
  ExpectScreens({
      {"DECFRA fills", "\x1b[42;2;3;3;5$x", {"", "  ***", "  ***"}, 0, 0},
      {"DECFRA clipped at the screen's edge", "\x1b[35;1;79;1;999$x",
       {Joined({std::string(78, ' '), "##"})}, 0, 0},
      {"DECERA blanks", "abcdef\r\nghijkl\x1b[1;2;2;4$z", {"a   ef", "g   kl"}, 1, 6},
      {"DECSERA spares the guarded", "a\x1b[1\"qbc\x1b[0\"qd\x1b[1;1;1;4${", {" bc"}, 0, 4},
      {"DECCRA copies, overlapping", "abcd\x1b[1;1;1;3;1;1;2;1$v", {"aabc"}, 0, 4},
      {"DECCRA to another row", "ab\x1b[1;1;1;2;1;3;1;1$v", {"ab", "", "ab"}, 0, 2},
      {"DECBI at the left margin", "ab\r\x1b" "6x", {"xab"}, 0, 1},
      {"DECBI moves back", "ab\x1b" "6x", {"ax"}, 0, 2},
      {"DECFI at the right margin", "\x1b[1;79Hyz\x1b[1;80H\x1b" "9",
       {Joined({std::string(77, ' '), "yz"})}, 0, 79},
  });
}

TEST_F(TerminalTest, TabStopsAreSetClearedAndFollowed) {
  ExpectScreens({
      {"the default stop", "\tA", {"        A"}, 0, 9},
      {"at the last column the wrap still waits", Joined({std::string(80, 'a'), "\tb"}),
       {std::string(80, 'a'), "b"}, 1, 1},
      {"all cleared, a tab goes to the last column", "\x1b[3g\tB",
       {Joined({std::string(79, ' '), "B"})}, 0, 79},
      {"one set", "\x1b[3g\x1b[1;4H\x1bH\r\tC\tD", {Joined({"   C", std::string(75, ' '), "D"})}, 0, 79},
      {"CBT", "\x1b[1;20H\x1b[ZE\x1b[1;17H\x1b[2ZF", {Joined({"F", std::string(15, ' '), "E"})}, 0, 1},
      {"CHT", "\x1b[2IG\x1b[1;9H\x1b[g\x1b[1;2H\x1b[IH",
       {Joined({std::string(16, ' '), "H"})}, 0, 17},
  });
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
      // Characters typed as text (scan code 0) below 20h and at 7Fh are the code page's
      // glyphs, never controls: § 15h, ¶ 14h, ☺ 01h, ⌂ 7Fh.
      {0x0015, "\xc2\xa7"},
      {0x0014, "\xc2\xb6"},
      {0x0001, "\xe2\x98\xba"},
      {0x007F, "\xe2\x8c\x82"},
  };
  for (const auto& c : cases) {
    host::TypeOnTerminal(*terminal, c.key);
    EXPECT_EQ(host::TakeTerminalInput(*terminal), c.bytes) << std::hex << c.key;
  }
}

// Keys with Shift, Alt or Ctrl as xterm's PC-style keys send them (ctlseqs): CSI 1 ; m for the
// cursor keys, Home, End and F1 to F4, CSI n ; m ~ for the others, m being 1 + Shift 1, Alt 2,
// Ctrl 4; in application cursor mode the unmodified cursor keys, Home and End as SS3; Alt with
// a key of its own as ESC and the key's byte; Enter in newline mode as CR LF.
TEST_F(TerminalTest, ModifiedKeysAreSentAsAnXtermSendsThem) {
  host::TerminalHandle terminal = host::OpenTerminal();
  const struct {
    const char* modes;
    uint16_t key;
    const char* bytes;
  } cases[] = {
      {"", 0x8D00, "\x1b[1;5A"},    // Ctrl+Up
      {"", 0x9800, "\x1b[1;3A"},    // Alt+Up
      {"", 0x7700, "\x1b[1;5H"},    // Ctrl+Home
      {"", 0x9F00, "\x1b[1;3F"},    // Alt+End
      {"", 0x5E00, "\x1b[1;5P"},    // Ctrl+F1
      {"", 0x6B00, "\x1b[1;3S"},    // Alt+F4
      {"", 0x5800, "\x1b[15;2~"},   // Shift+F5
      {"", 0x6200, "\x1b[15;5~"},   // Ctrl+F5
      {"", 0x8C00, "\x1b[24;3~"},   // Alt+F12
      {"", 0x8400, "\x1b[5;5~"},    // Ctrl+PgUp
      {"", 0xA300, "\x1b[3;3~"},    // Alt+Del
      {"", 0x0E00, "\x1b\x7f"},      // Alt+Backspace
      {"", 0x1C00, "\x1b\r"},        // Alt+Enter
      {"", 0x0100, "\x1b\x1b"},      // Alt+Esc
      {"\x1b[?1h", 0x4700, "\x1bOH"},  // Home, End and the arrows in application mode
      {"", 0x4F00, "\x1bOF"},
      {"", 0x4B00, "\x1bOD"},
      {"", 0x7300, "\x1b[1;5D"},    // Ctrl+Left: CSI whatever the mode
      {"", 0x3B00, "\x1bOP"},
      {"\x1b[?1l\x1b[20h", 0x1C0D, "\r\n"},
      {"\x1b[20l", 0x1C0D, "\r"},
  };
  for (const auto& c : cases) {
    host::WriteToTerminal(*terminal, c.modes);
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

// The characters of a row kept in the scrollback, trailing blanks dropped.
std::string KeptRow(size_t index) {
  const machine::TextRow& row = machine::Text().scrollback.at(index);
  std::string text;
  for (int column = 0; column < machine::Text().columns; ++column) {
    text += static_cast<char>(row.cells[column] & 0xFF);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string Lines(int first, int last) {
  std::string output;
  for (int line = first; line <= last; ++line) output += "line " + std::to_string(line) + "\r\n";
  return output;
}

// Rows scrolled off the top of the whole screen are kept, the text from before the program
// with them; a scrolling region or the alternate screen keeps nothing.
TEST_F(TerminalTest, RowsScrolledOffTheTopAreKept) {
  machine::ConsoleWrite("before\r\n");
  host::TerminalHandle terminal = host::OpenTerminal();
  host::WriteToTerminal(*terminal, Lines(1, 30));
  const auto& kept = machine::Text().scrollback;
  ASSERT_EQ(kept.size(), 7u);
  EXPECT_EQ(KeptRow(0), "before");
  EXPECT_EQ(KeptRow(1), "line 1");
  EXPECT_EQ(KeptRow(6), "line 6");
  EXPECT_EQ(ScreenRow(0), "line 7");

  host::WriteToTerminal(*terminal, "\x1b[2;24r\x1b[24H\n\n\x1b[r");  // rows 2 to 24 only
  host::WriteToTerminal(*terminal, "\x1b[?1049h" + Lines(1, 40) + "\x1b[?1049l");
  EXPECT_EQ(kept.size(), 7u);
  host::WriteToTerminal(*terminal, "\x1b[25H\x1b[3S");  // three rows at once, the top first
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(KeptRow(7), "line 7");
  EXPECT_EQ(KeptRow(9), "line 11");  // rows 2 to 24 scrolled by two above: 8 and 9 are gone

  host::WriteToTerminal(*terminal, Lines(1, 2000));
  ASSERT_EQ(kept.size(), static_cast<size_t>(machine::kScrollbackRows));
  EXPECT_EQ(KeptRow(999), "line 1976");  // lines 1977 to 2000 are on the screen
}

// Shift+PgUp and Shift+PgDn page through the scrollback, 24 rows at a time, and send nothing;
// any other key returns to the screen and is sent. Without Shift, PgUp is the program's.
TEST_F(TerminalTest, ShiftPageKeysLookBack) {
  host::TerminalHandle terminal = host::OpenTerminal();
  host::WriteToTerminal(*terminal, Lines(1, 54));  // 30 rows kept
  const uint16_t pageUp = 0x4900, pageDown = 0x5100;
  machine::SetShiftFlags(machine::kLeftShiftHeld);
  const struct {
    uint16_t key;
    int viewBack;
    const char* sent;
  } steps[] = {
      {pageUp, 24, ""},  {pageUp, 30, ""}, {pageUp, 30, ""}, {pageDown, 6, ""},
      {pageDown, 0, ""}, {pageUp, 24, ""}, {0x1E41, 0, "A"},
  };
  for (const auto& step : steps) {
    host::TypeOnTerminal(*terminal, step.key);
    EXPECT_EQ(machine::Text().viewBack, step.viewBack) << std::hex << step.key;
    EXPECT_EQ(host::TakeTerminalInput(*terminal), step.sent) << std::hex << step.key;
  }
  host::TypeOnTerminal(*terminal, pageUp);
  host::WriteToTerminal(*terminal, Lines(55, 56));  // the view stays on the same rows
  EXPECT_EQ(machine::Text().viewBack, 26);
  machine::SetShiftFlags(machine::kRightShiftHeld);
  host::TypeOnTerminal(*terminal, pageDown);
  EXPECT_EQ(machine::Text().viewBack, 2);
  machine::SetShiftFlags(machine::kCtrlHeld);
  host::TypeOnTerminal(*terminal, pageUp);
  EXPECT_EQ(host::TakeTerminalInput(*terminal), "\x1b[5~");
  EXPECT_EQ(machine::Text().viewBack, 0);

  machine::SetShiftFlags(machine::kLeftShiftHeld);
  host::TypeOnTerminal(*terminal, pageUp);
  terminal.reset();  // the program has ended: what comes next is on the screen
  EXPECT_EQ(machine::Text().viewBack, 0);
}

// Underlining marks the cells; a scroll carries the marks with the cells, into the scrollback
// too.
TEST_F(TerminalTest, UnderlinedCellsAreMarked) {
  host::TerminalHandle terminal = host::OpenTerminal();
  host::WriteToTerminal(*terminal, "a\x1b[4mbc\x1b[24md\x1b[21me\x1b[0mf");
  const bool expected[] = {false, true, true, false, true, false};
  for (int column = 0; column < 6; ++column) {
    EXPECT_EQ(machine::Text().underlined[column], expected[column]) << column;
  }
  host::WriteToTerminal(*terminal, "\r\n\x1b[4mg\x1b[0m\x1b[25H\n");
  EXPECT_TRUE(machine::Text().underlined[0]);  // "g", now on row 0
  EXPECT_FALSE(machine::Text().underlined[1]);
  EXPECT_TRUE(machine::Text().scrollback.at(0).underlined[1]);  // "b"
  EXPECT_FALSE(machine::Text().scrollback.at(0).underlined[0]);
}

// A program that asks for the mouse is told of it as an xterm tells (ctlseqs): X10 bytes
// (32 + button, 32 + column, 32 + row, counted from 1) for mode 1000, "CSI < b ; x ; y M/m" for
// mode 1006, moves with a button held for mode 1002. Cells are 8 × 16 pixels. A program that
// did not ask is told nothing.
TEST_F(TerminalTest, TheMouseIsReportedToProgramsThatAsk) {
  host::TerminalHandle terminal = host::OpenTerminal();
  auto report = [&terminal](int column, int row, uint16_t buttons) {
    host::PointOnTerminal(*terminal, static_cast<int16_t>(column * 8 + 3),
                          static_cast<int16_t>(row * 16 + 9), buttons);
    return host::TakeTerminalInput(*terminal);
  };
  EXPECT_EQ(report(10, 5, 1), "");
  EXPECT_EQ(report(10, 5, 0), "");
  EXPECT_EQ(report(10, 5, 1), "");
  host::WriteToTerminal(*terminal, "\x1b[?1002h");  // asked while the button is down
  EXPECT_EQ(report(12, 5, 1), "");
  EXPECT_EQ(report(12, 5, 0), "");
  host::WriteToTerminal(*terminal, "\x1b[?1002l\x1b[?1000h");
  EXPECT_EQ(report(10, 5, 1), "\x1b[M +&");  // left press at column 11, row 6
  EXPECT_EQ(report(11, 5, 1), "");           // a move: not asked for
  EXPECT_EQ(report(11, 5, 0), "\x1b[M#,&");  // release
  EXPECT_EQ(report(0, 0, 2), "\x1b[M\"!!");  // right press at the top left
  EXPECT_EQ(report(0, 0, 0), "\x1b[M#!!");
  EXPECT_EQ(report(79, 24, 4), "\x1b[M!p9");  // middle press at the bottom right
  EXPECT_EQ(report(79, 24, 0), "\x1b[M#p9");
  host::WriteToTerminal(*terminal, "\x1b[?1002h\x1b[?1006h");
  EXPECT_EQ(report(4, 2, 1), "\x1b[<0;5;3M");
  EXPECT_EQ(report(5, 2, 1), "\x1b[<32;6;3M");  // dragged with the left button
  EXPECT_EQ(report(5, 2, 0), "\x1b[<0;6;3m");
  EXPECT_EQ(report(6, 2, 0), "");  // no button: not asked for
  EXPECT_EQ(report(6, 2, 2), "\x1b[<2;7;3M");
  EXPECT_EQ(report(6, 2, 0), "\x1b[<2;7;3m");
  host::WriteToTerminal(*terminal, "\x1b[?1002l");
  EXPECT_EQ(report(6, 2, 1), "");
  EXPECT_EQ(report(6, 2, 0), "");
}

// The background is dark: the colour queries are answered with black and light grey, ended
// by ST, whichever ends the query.
TEST_F(TerminalTest, TheColourQueriesAreAnswered) {
  host::TerminalHandle terminal = host::OpenTerminal();
  const struct {
    const char* query;
    const char* answer;
  } cases[] = {
      {"\x1b]11;?\x07", "\x1b]11;rgb:0000/0000/0000\x1b\\"},
      {"\x1b]11;?\x1b\\", "\x1b]11;rgb:0000/0000/0000\x1b\\"},
      {"\x1b]10;?\x07", "\x1b]10;rgb:aaaa/aaaa/aaaa\x1b\\"},
      {"\x1b]11;rgb:ffff/ffff/ffff\x07", ""},  // setting the colour is not a query
      {"\x1b]12;?\x07", ""},
  };
  for (const auto& c : cases) {
    host::WriteToTerminal(*terminal, c.query);
    EXPECT_EQ(host::TakeTerminalInput(*terminal), c.answer) << c.query + 1;
  }
  // A query the program's output brings in two reads is answered once, whole; a title that
  // ends in the query's text is no query.
  host::WriteToTerminal(*terminal, "\x1b]11");
  host::WriteToTerminal(*terminal, ";?\x07");
  EXPECT_EQ(host::TakeTerminalInput(*terminal), "\x1b]11;rgb:0000/0000/0000\x1b\\");
  host::WriteToTerminal(*terminal, "\x1b]2;title ");
  host::WriteToTerminal(*terminal, "10;?\x07");
  EXPECT_EQ(host::TakeTerminalInput(*terminal), "");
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
