// The text screen of modes 01h and 03h: its cells, the DOS console that writes on it, the code
// page its characters are drawn in and the 16 colours of its attributes.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace machine {

// The text screen as the display shows it, in pixels: cells 8 wide (16 with 40 columns) and 16
// high on 640 × 400. The mouse reports its position on the text screen in these pixels.
constexpr uint16_t kTextScreenWidth = 640;
constexpr uint16_t kTextScreenHeight = 400;
constexpr uint16_t kTextCellHeight = 16;

// How many rows that scrolled off the top the text screen keeps to be looked back at.
constexpr int kScrollbackRows = 1000;

// One row of the text screen: its cells (only the screen's columns are used) and which of them
// are underlined.
struct TextRow {
  std::array<uint16_t, 80> cells{};
  std::array<bool, 80> underlined{};
};

struct TextScreen {
  uint8_t columns = 80;
  uint8_t rows = 25;
  std::array<uint16_t, 80 * 25> cells{};  // character in the low byte, attribute in the high byte
  // Cells a program on the terminal underlined; the colour attribute has no bit for it.
  std::array<bool, 80 * 25> underlined{};
  uint8_t cursorColumn = 0;
  uint8_t cursorRow = 0;
  bool cursorShown = true;  // a program on the terminal may hide the cursor
  std::deque<TextRow> scrollback;  // rows scrolled off the top, oldest first
  // How many of the scrollback's newest rows are shown above the screen, which moves down by
  // as many; 0 shows the screen alone.
  uint16_t viewBack = 0;
  // Cells shown with their colours inverted, as shown (row * columns + column of what the
  // screen shows, looked back or not), -1 for none: the mouse pointer, and a selection from
  // selectionFirst to selectionLast in reading order.
  int16_t pointerCell = -1;
  int16_t selectionFirst = -1;
  int16_t selectionLast = -1;
};

// Row `row` (0 to 24) of what the text screen shows: looked back, the scrollback's newest
// viewBack rows come first and the screen's rows below them. screenRow is the screen's own row
// shown there, or -1 for a row of the scrollback.
struct ShownRow {
  const uint16_t* cells;
  const bool* underlined;
  int screenRow;
};
ShownRow ShownRowAt(const TextScreen& text, int row);

// The text console (DOS output on the text screen): writes at the cursor with attribute 07h,
// wrapping at the line end and scrolling at the bottom. CR returns to the line start, LF starts
// a new line (so both "\r\n" and "\n" end a line), backspace moves back without erasing. With
// echo on (headless), every byte also goes to standard output.
void ConsoleWrite(std::string_view bytes);
void SetConsoleEcho(bool on);
void ClearTextScreen();
const TextScreen& Text();

// Direct writes to the text screen, as a program drawing its own screen makes them: one cell
// (character in the low byte, attribute in the high byte), underlined or not, and the cursor.
// Positions off the screen are dropped.
void PutTextCell(uint8_t column, uint8_t row, uint16_t cell, bool underlined = false);
// A whole row at once (of a screen of the text screen's width), as PutTextCell puts its cells.
void PutTextRow(uint8_t row, const TextRow& cells);
void SetTextCursor(uint8_t column, uint8_t row);
void ShowTextCursor(bool shown);

// Scrollback. A row about to scroll off the top is kept as the newest of the scrollback, which
// forgets its oldest beyond kScrollbackRows; the console's own scrolling keeps its rows too. A
// view looked back stays on the same rows while more arrive. Looking back moves the view up by
// rows (down when negative), within the rows kept.
void KeepScrolledRow(uint8_t row);
void KeepRow(const TextRow& row);  // a row of a screen of the text screen's width
void LookBack(int rows);
void ViewScreen();  // the view back at the screen itself

// The pointer and the selection (TextScreen::pointerCell, selectionFirst, selectionLast).
void MarkTextCells(int16_t pointerCell, int16_t selectionFirst, int16_t selectionLast);

// A marked cell as the PC's mouse driver draws its text pointer (screen mask 77FFh, cursor
// mask 7700h): the colours inverted, the bright and blink bits as they are.
constexpr uint16_t InvertedCell(uint16_t cell) { return (cell & 0x77FF) ^ 0x7700; }

// With echo on, the bytes go to standard output only: a program's own output, which reaches
// the screen by other means.
void EchoConsole(std::string_view bytes);

// Code page 437, the character set of the text screen and the ROM fonts. The Unicode character
// a code shows: the graphic symbols for 01h to 1Fh and 7Fh, a blank for 00h.
char32_t Cp437ToUnicode(uint8_t code);
// The code for a Unicode character, or -1 when it has none.
int UnicodeToCp437(char32_t character);
// What stands for a character the code page lacks, as code page 437 text, a transliteration's
// choices ("…" as "...", "‘" as "'", "é" as "e"; Greek beta and mu as E1h and E6h, the sharp s
// and micro sign that stood for them), or "" when nothing does.
std::string_view Cp437StandIn(char32_t character);
// The code one cell shows for a character: its own, else its stand-in when that is one
// character or a run of one ("…" as "."), else "?".
uint8_t Cp437CellCode(char32_t character);

// Decodes one UTF-8 character at position, moving position past it. False (position
// unchanged) for a malformed or cut sequence.
bool DecodeUtf8(std::string_view text, size_t& position, char32_t& character);
void AppendUtf8(char32_t character, std::string& out);

// The 16 colours an attribute's nibbles name (bit 0 blue, 1 green, 2 red, 3 bright): the CGA/EGA
// colours, which are the standard VGA palette's first 16 entries, as 6-bit DAC levels.
using Rgb = std::array<uint8_t, 3>;
constexpr std::array<Rgb, 16> kTextColours = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},  // brown: yellow with its green halved
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

// A text colour in 8-bit channels, each 6-bit level widened by bit replication (2Ah is AAh).
constexpr Rgb TextColourRgb(int colour) {
  Rgb rgb{};
  for (int c = 0; c < 3; ++c) {
    const uint8_t level = kTextColours[colour & 0x0F][c];
    rgb[c] = static_cast<uint8_t>(level << 2 | level >> 4);
  }
  return rgb;
}

}  // namespace machine
