#include "host/terminal.h"

#include <vterm.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "host/sound.h"
#include "host/terminal_filter.h"
#include "host/terminal_width.h"
#include "machine/keyboard.h"
#include "machine/text_screen.h"

namespace host {

namespace {

// A character's code in code page 437 and its width in cells; a table of those below U+0800
// (ASCII, Latin, Greek, Cyrillic and their marks).
struct Glyph {
  uint8_t code;
  uint8_t width;
};
constexpr char32_t kTabledCharacters = 0x800;
using GlyphTable = std::array<Glyph, kTabledCharacters>;

}  // namespace

// The pen: what the program's next characters are drawn with, its colours already the PC's.
struct Pen {
  int8_t foreground = -1;  // a PC colour, -1 for the default light grey
  int8_t background = -1;  // -1 for the default black
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool concealed = false;
  bool guarded = false;  // DECSCA: what is drawn is safe from the selective erases; not SGR's
};

// A row of the terminal's screens: the text screen's cells, and which of them DECSCA guards.
struct GridRow : machine::TextRow {
  std::array<bool, 80> guarded{};
};

// The character sets designated as G0 to G3 ('B' ASCII, '0' DEC special graphics, 'A' British)
// and which of them is invoked into the printable half of ASCII (SI G0, SO G1, LS2 G2, LS3 G3).
struct Charsets {
  std::array<char, 4> sets{'B', 'B', 'B', 'B'};
  uint8_t invoked = 0;
};

// What DECSC saves, one for each screen as an xterm keeps them. The position is the screen's,
// whatever the origin mode.
struct SavedCursor {
  int row = 0;
  int column = 0;
  Pen pen;
  Charsets charsets;
  bool origin = false;
};

// What the program asked to be told of the mouse (xterm modes 1000, 1002, 1003), and how
// (the encodings of modes 1005, 1006 and 1015; X10's bytes otherwise).
enum class MouseMode : uint8_t { kNone, kClicks, kDrags, kMoves };
enum class MouseEncoding : uint8_t { kX10, kUtf8, kSgr, kUrxvt };

// The modes a program sets and resets (SM, RM, DECSET, DECRST).
struct Modes {
  bool insert = false;          // IRM
  bool newline = false;         // LNM: LF also returns, Enter sends CR LF
  bool origin = false;          // DECOM: positions count from the scrolling region
  bool autowrap = true;         // DECAWM
  bool cursorKeys = false;      // DECCKM: cursor keys as SS3 sequences
  bool keypad = false;          // DECKPAM
  bool cursorShown = true;      // DECTCEM
  bool reverseScreen = false;   // DECSCNM: the whole screen in reverse video
  bool sideMargins = false;     // DECLRMM: DECSLRM sets left and right margins
  bool columnSwitch = false;    // 40: DECCOLM takes effect (clearing; the width stays 80)
  bool bracketedPaste = false;  // 2004
};

struct Terminal {
  VTerm* vterm = nullptr;  // the library's parser, whose callbacks below keep the state
  OutputFilter filter;     // what the parser is given of the program's output
  std::string filtered;    // the filter's output of the last piece
  std::string input;       // bytes for the program, not yet taken
  int rows = 0;
  int columns = 0;
  // The main screen's rows and, above them, those that scrolled off its top since the text
  // screen was last brought up to date, newest first: a ring, so that a scroll of the whole
  // screen moves no cells. The ring's other rows are free.
  std::vector<GridRow> ring;
  size_t top = 0;       // where in the ring the main screen's first row is
  int scrolledOff = 0;  // rows above it, not yet in the text screen's scrollback
  // The terminal's second screen, which keeps no scrollback.
  std::array<GridRow, 25> alternate{};
  bool alternateScreen = false;
  // The cursor, and whether it waits at the right margin for the next character to start a
  // new line (an xterm's last column flag).
  int cursorRow = 0;
  int cursorColumn = 0;
  bool pendingWrap = false;
  // The scrolling region, rows from regionTop to before regionBottom, and the left and right
  // margins, columns from marginLeft to before marginRight.
  int regionTop = 0;
  int regionBottom = 0;
  int marginLeft = 0;
  int marginRight = 0;
  std::array<bool, 80> tabStops{};
  Modes modes;
  Pen pen;
  uint8_t penAttribute = 0x07;    // the pen as a text attribute
  uint8_t blankAttribute = 0x07;  // erased cells: the pen's colours alone
  Charsets charsets;
  int singleShift = -1;  // G2 or G3 for the next character alone (SS2, SS3)
  std::array<SavedCursor, 2> savedCursors{};
  int cursorStyle = 1;  // DECSCUSR's number, reported back (the PC's cursor blinks)
  // The mouse as last seen: its cell and buttons, and the buttons the program was told were
  // pressed.
  MouseMode mouseMode = MouseMode::kNone;
  MouseEncoding mouseEncoding = MouseEncoding::kX10;
  int mouseRow = 0;
  int mouseColumn = 0;
  uint16_t mouseButtons = 0;
  uint16_t reportedButtons = 0;
  // The last character drawn, which REP repeats; the letter a combining mark that follows at
  // once joins (0 when none may), and its cell.
  char32_t lastCharacter = ' ';
  char32_t markLetter = 0;
  int markRow = 0;
  int markColumn = 0;
  // The character from U+0800 on last looked up, its code in code page 437 and its width.
  char32_t lookedUp = 0;
  uint8_t lookedUpCode = ' ';
  uint8_t lookedUpWidth = 1;
  uint8_t replacementCode = '?';  // U+FFFD's
  const GlyphTable* glyphs = nullptr;
};

namespace {

constexpr uint8_t kDefaultForeground = 0x07;
constexpr uint8_t kDefaultBackground = 0x00;
constexpr uint16_t kDefaultBlank = kDefaultForeground << 8 | ' ';
constexpr char kEscape = '\x1b';

// ---- The pen ----

int NearestPcColour(int red, int green, int blue) {
  const int wanted[3] = {red, green, blue};
  int best = 0, bestDistance = 1 << 30;
  for (int colour = 0; colour < 16; ++colour) {
    const machine::Rgb channels = machine::TextColourRgb(colour);
    int distance = 0;
    for (int i = 0; i < 3; ++i) distance += (wanted[i] - channels[i]) * (wanted[i] - channels[i]);
    if (distance < bestDistance) best = colour, bestDistance = distance;
  }
  return best;
}

// The terminal's colour numbers have red in bit 0 and blue in bit 2; the PC's the other way.
int8_t PcColour(int ansi) {
  return static_cast<int8_t>((ansi & 0x0A) | (ansi & 1) << 2 | (ansi & 4) >> 2);
}

// One of the xterm's 256 colours: the 16 as they are, then a 6 × 6 × 6 cube and 24 greys, at
// the nearest of the PC's 16.
int8_t IndexedColour(long index) {
  if (index < 16) return PcColour(static_cast<int>(index));
  if (index < 232) {
    static constexpr int kLevels[] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
    const long cube = index - 16;
    return static_cast<int8_t>(
        NearestPcColour(kLevels[cube / 36], kLevels[cube / 6 % 6], kLevels[cube % 6]));
  }
  const int grey = 8 + 10 * static_cast<int>(index - 232);
  return static_cast<int8_t>(NearestPcColour(grey, grey, grey));
}

// The pen's attribute, and the attribute of the blanks an erase leaves, which take the pen's
// colours but none of its styles. The text screen shows bright backgrounds, with the
// attribute's top bit, so blinking is not shown.
void TakePen(Terminal& terminal) {
  const Pen& pen = terminal.pen;
  uint8_t foreground = pen.foreground < 0 ? kDefaultForeground : pen.foreground;
  uint8_t background = pen.background < 0 ? kDefaultBackground : pen.background;
  terminal.blankAttribute = static_cast<uint8_t>(background << 4 | foreground);
  if (pen.bold) foreground |= 8;
  if (pen.reverse) std::swap(foreground, background);
  terminal.penAttribute = static_cast<uint8_t>(background << 4 | foreground);
}

// ---- Arguments of control sequences ----

struct Arguments {
  const long* values;
  int count;
  long At(int index, long missing = 0) const {
    return index < count && !CSI_ARG_IS_MISSING(values[index]) ? CSI_ARG(values[index]) : missing;
  }
  // A count or a position, 1 when missing or 0.
  int Count(int index) const { return static_cast<int>(std::max(At(index), 1L)); }
  bool HasMore(int index) const { return index < count && CSI_ARG_HAS_MORE(values[index]); }
};

// An extended colour (38, 48 or 58 at `at`): 5 and an index of 256 or 2 and red, green and
// blue, as separate parameters or as sub-parameters (where a colour space may come before the
// channels). Returns the last parameter it takes; colour is -1 when it names none.
int ExtendedColour(const Arguments& args, int at, int8_t& colour) {
  colour = -1;
  if (args.HasMore(at)) {
    int last = at + 1;
    while (args.HasMore(last)) ++last;
    const int subs = last - at;
    const long kind = args.At(at + 1);
    if (kind == 5 && subs >= 2) colour = IndexedColour(std::min(args.At(at + 2), 255L));
    if (kind == 2 && subs >= 4) {
      const int first = subs >= 5 ? at + 3 : at + 2;
      colour = static_cast<int8_t>(NearestPcColour(static_cast<int>(std::min(args.At(first), 255L)),
                                                   static_cast<int>(std::min(args.At(first + 1), 255L)),
                                                   static_cast<int>(std::min(args.At(first + 2), 255L))));
    }
    return last;
  }
  const long kind = args.At(at + 1, -1);
  if (kind == 5 && at + 2 < args.count) {
    colour = IndexedColour(std::min(args.At(at + 2), 255L));
    return at + 2;
  }
  if (kind == 2 && at + 4 < args.count) {
    colour = static_cast<int8_t>(NearestPcColour(static_cast<int>(std::min(args.At(at + 2), 255L)),
                                                 static_cast<int>(std::min(args.At(at + 3), 255L)),
                                                 static_cast<int>(std::min(args.At(at + 4), 255L))));
    return at + 4;
  }
  return std::min(at + 1, args.count - 1);
}

// SGR: bold, underline (also double, and as sub-parameters), reverse, concealed, the colours.
// Faint, italic, blinking, strike-through and fonts the text screen shows none of.
void SelectGraphicRendition(Terminal& terminal, const Arguments& args) {
  Pen& pen = terminal.pen;
  for (int at = 0; at < args.count; ++at) {
    const long value = args.At(at);
    if (value >= 30 && value <= 37) pen.foreground = PcColour(static_cast<int>(value - 30));
    if (value >= 40 && value <= 47) pen.background = PcColour(static_cast<int>(value - 40));
    if (value >= 90 && value <= 97) pen.foreground = PcColour(static_cast<int>(value - 90 + 8));
    if (value >= 100 && value <= 107) pen.background = PcColour(static_cast<int>(value - 100 + 8));
    switch (value) {
      case 0:
        pen = Pen{.guarded = pen.guarded};
        break;
      case 1:
        pen.bold = true;
        break;
      case 4:
        pen.underline = !args.HasMore(at) || args.At(at + 1) != 0;
        break;
      case 7:
        pen.reverse = true;
        break;
      case 8:
        pen.concealed = true;
        break;
      case 21:
        pen.underline = true;
        break;
      case 22:
        pen.bold = false;
        break;
      case 24:
        pen.underline = false;
        break;
      case 27:
        pen.reverse = false;
        break;
      case 28:
        pen.concealed = false;
        break;
      case 38:
      case 48:
      case 58: {
        int8_t colour = -1;
        const int last = ExtendedColour(args, at, colour);
        if (colour >= 0 && value != 58) (value == 38 ? pen.foreground : pen.background) = colour;
        at = last;
        break;
      }
      case 39:
        pen.foreground = -1;
        break;
      case 49:
        pen.background = -1;
        break;
      default:
        break;
    }
    while (args.HasMore(at)) ++at;  // sub-parameters of what is not followed here
  }
  TakePen(terminal);
}

// ---- The screen's rows ----

GridRow& RowAt(Terminal& terminal, int row) {
  if (terminal.alternateScreen) return terminal.alternate[static_cast<size_t>(row)];
  size_t index = terminal.top + static_cast<size_t>(row);
  if (index >= terminal.ring.size()) index -= terminal.ring.size();
  return terminal.ring[index];
}

// Cells from `start` to `end` blank in the erase's colours; a selective erase (DECSED, DECSEL)
// leaves those DECSCA guards.
void Blank(Terminal& terminal, GridRow& row, int start, int end, bool selective = false) {
  if (start >= end) return;
  const auto blank = static_cast<uint16_t>(terminal.blankAttribute << 8 | ' ');
  if (selective) {
    for (auto k = static_cast<size_t>(start); k < static_cast<size_t>(end); ++k) {
      if (row.guarded[k]) continue;
      row.cells[k] = blank;
      row.underlined[k] = false;
    }
    return;
  }
  std::fill(row.cells.begin() + start, row.cells.begin() + end, blank);
  std::fill(row.underlined.begin() + start, row.underlined.begin() + end, false);
  std::fill(row.guarded.begin() + start, row.guarded.begin() + end, false);
}

void BlankRows(Terminal& terminal, int first, int end, int left, int right,
               bool selective = false) {
  for (int row = first; row < end; ++row) {
    Blank(terminal, RowAt(terminal, row), left, right, selective);
  }
}

// Cells `from` of a row to `to` of another (or the same), in columns left to right.
void CopyCells(Terminal& terminal, int from, int to, int left, int right) {
  const GridRow& source = RowAt(terminal, from);
  GridRow& target = RowAt(terminal, to);
  std::copy(source.cells.begin() + left, source.cells.begin() + right, target.cells.begin() + left);
  std::copy(source.underlined.begin() + left, source.underlined.begin() + right,
            target.underlined.begin() + left);
  std::copy(source.guarded.begin() + left, source.guarded.begin() + right,
            target.guarded.begin() + left);
}

// Rows scrolled off the top of the main screen go to the text screen's scrollback, those the
// ring holds first: the scrollback keeps the order in which they scrolled off.
void KeepScrolledRows(Terminal& terminal) {
  const size_t size = terminal.ring.size();
  for (int k = terminal.scrolledOff; k > 0; --k) {
    machine::KeepRow(terminal.ring[(terminal.top + size - static_cast<size_t>(k)) % size]);
  }
  terminal.scrolledOff = 0;
}

// The rows from `first` to the region's bottom, between the margins, up by count. A scroll of
// the whole main screen turns the ring, the rows it moves off kept above it; one of a region
// from the top row over the whole width keeps the rows it moves off as well, when it is a
// scroll (not a deleted line).
void ScrollUp(Terminal& terminal, int first, int count, bool keep) {
  const int bottom = terminal.regionBottom, left = terminal.marginLeft;
  const int right = terminal.marginRight;
  count = std::min(count, bottom - first);
  if (count <= 0) return;
  const bool wholeWidth = left == 0 && right == terminal.columns;
  if (keep && wholeWidth && first == 0 && !terminal.alternateScreen) {
    if (bottom == terminal.rows) {
      const size_t size = terminal.ring.size();
      for (int k = 0; k < count; ++k) {
        terminal.top = terminal.top + 1 == size ? 0 : terminal.top + 1;
        terminal.scrolledOff = std::min(terminal.scrolledOff + 1, machine::kScrollbackRows);
        Blank(terminal, RowAt(terminal, terminal.rows - 1), 0, terminal.columns);
      }
      return;
    }
    KeepScrolledRows(terminal);
    for (int row = 0; row < count; ++row) machine::KeepRow(RowAt(terminal, row));
  }
  for (int row = first; row + count < bottom; ++row) CopyCells(terminal, row + count, row, left, right);
  BlankRows(terminal, bottom - count, bottom, left, right);
}

void ScrollDown(Terminal& terminal, int first, int count) {
  const int bottom = terminal.regionBottom, left = terminal.marginLeft;
  const int right = terminal.marginRight;
  count = std::min(count, bottom - first);
  if (count <= 0) return;
  for (int row = bottom - 1; row - count >= first; --row) CopyCells(terminal, row - count, row, left, right);
  BlankRows(terminal, first, first + count, left, right);
}

// ---- The cursor ----

// The columns the cursor moves in: between the margins when it is inside them, else the
// screen's.
int LeftLimit(const Terminal& terminal) {
  return terminal.cursorColumn >= terminal.marginLeft ? terminal.marginLeft : 0;
}
int RightLimit(const Terminal& terminal) {
  return terminal.cursorColumn < terminal.marginRight ? terminal.marginRight : terminal.columns;
}
bool InsideMargins(const Terminal& terminal) {
  return terminal.cursorColumn >= terminal.marginLeft && terminal.cursorColumn < terminal.marginRight;
}
bool InsideRegion(const Terminal& terminal) {
  return terminal.cursorRow >= terminal.regionTop && terminal.cursorRow < terminal.regionBottom;
}

void MoveTo(Terminal& terminal, int row, int column) {
  terminal.cursorRow = std::clamp(row, 0, terminal.rows - 1);
  terminal.cursorColumn = std::clamp(column, 0, terminal.columns - 1);
  terminal.pendingWrap = false;
}

// A position from CUP and its kin (counted from 0): in origin mode within the scrolling region
// and the margins, from their corner.
void SetRow(Terminal& terminal, int row) {
  if (terminal.modes.origin) {
    row = std::clamp(terminal.regionTop + row, terminal.regionTop, terminal.regionBottom - 1);
  }
  MoveTo(terminal, row, terminal.cursorColumn);
}
void SetColumn(Terminal& terminal, int column) {
  if (terminal.modes.origin) {
    column = std::clamp(terminal.marginLeft + column, terminal.marginLeft, terminal.marginRight - 1);
  }
  MoveTo(terminal, terminal.cursorRow, column);
}
void SetPosition(Terminal& terminal, int row, int column) {
  SetRow(terminal, row);
  SetColumn(terminal, column);
}

void CarriageReturn(Terminal& terminal) {
  terminal.cursorColumn = LeftLimit(terminal);
  terminal.pendingWrap = false;
}

// IND: down a row, scrolling the region up at its bottom.
void Index(Terminal& terminal) {
  terminal.pendingWrap = false;
  if (terminal.cursorRow == terminal.regionBottom - 1) {
    if (InsideMargins(terminal)) ScrollUp(terminal, terminal.regionTop, 1, true);
  } else if (terminal.cursorRow < terminal.rows - 1) {
    ++terminal.cursorRow;
  }
}

// RI: up a row, scrolling the region down at its top.
void ReverseIndex(Terminal& terminal) {
  terminal.pendingWrap = false;
  if (terminal.cursorRow == terminal.regionTop) {
    if (InsideMargins(terminal)) ScrollDown(terminal, terminal.regionTop, 1);
  } else if (terminal.cursorRow > 0) {
    --terminal.cursorRow;
  }
}

void MoveVertically(Terminal& terminal, int rows) {
  const bool inside = InsideRegion(terminal);
  const int low = inside ? terminal.regionTop : 0;
  const int high = inside ? terminal.regionBottom - 1 : terminal.rows - 1;
  // Outside the region the cursor stops at the region's edge it meets, or the screen's.
  int row = terminal.cursorRow + rows;
  if (!inside && terminal.cursorRow < terminal.regionTop && rows > 0) {
    row = std::min(row, terminal.regionBottom - 1);
  }
  if (!inside && terminal.cursorRow >= terminal.regionBottom && rows < 0) {
    row = std::max(row, terminal.regionTop);
  }
  MoveTo(terminal, std::clamp(row, low, high), terminal.cursorColumn);
}

void MoveHorizontally(Terminal& terminal, int columns) {
  const int column = std::clamp(terminal.cursorColumn + columns, LeftLimit(terminal),
                                RightLimit(terminal) - 1);
  MoveTo(terminal, terminal.cursorRow, column);
}

// A tab just after a character in the last column leaves the wrap pending, as xterm does: the
// next character starts the next row.
void TabForward(Terminal& terminal, int count) {
  if (terminal.pendingWrap) return;
  const int last = RightLimit(terminal) - 1;
  int column = terminal.cursorColumn;
  for (int k = 0; k < count && column < last; ++k) {
    do ++column;
    while (column < last && !terminal.tabStops[static_cast<size_t>(column)]);
  }
  MoveTo(terminal, terminal.cursorRow, column);
}

void TabBackward(Terminal& terminal, int count) {
  const int first = LeftLimit(terminal);
  int column = terminal.cursorColumn;
  for (int k = 0; k < count && column > first; ++k) {
    do --column;
    while (column > first && !terminal.tabStops[static_cast<size_t>(column)]);
  }
  MoveTo(terminal, terminal.cursorRow, column);
}

void ResetTabStops(Terminal& terminal) {
  for (size_t column = 0; column < terminal.tabStops.size(); ++column) {
    terminal.tabStops[column] = column % 8 == 0 && column > 0;
  }
}

// DECSC: the cursor, pen, character sets and origin mode, kept for the screen shown.
void SaveCursor(Terminal& terminal) {
  terminal.savedCursors[terminal.alternateScreen] = {terminal.cursorRow, terminal.cursorColumn,
                                                     terminal.pen, terminal.charsets,
                                                     terminal.modes.origin};
}

// DECRC: what the screen shown saved (the top left corner, a plain pen and ASCII when
// nothing), the position within the region when the saved origin mode is set.
void RestoreCursor(Terminal& terminal) {
  const SavedCursor& saved = terminal.savedCursors[terminal.alternateScreen];
  terminal.pen = saved.pen;
  terminal.charsets = saved.charsets;
  terminal.singleShift = -1;
  terminal.modes.origin = saved.origin;
  TakePen(terminal);
  int row = saved.row, column = saved.column;
  if (saved.origin) {
    row = std::clamp(row, terminal.regionTop, terminal.regionBottom - 1);
    column = std::clamp(column, terminal.marginLeft, terminal.marginRight - 1);
  }
  MoveTo(terminal, row, column);
}

// ---- Characters ----

// The letters with a mark that code page 437 holds, as a letter and a combining mark.
struct Composed {
  char32_t letter;
  char32_t mark;
  uint8_t code;
};
constexpr Composed kComposed[] = {
    {0x0041, 0x0308, 0x8E}, {0x0041, 0x030A, 0x8F}, {0x0043, 0x0327, 0x80}, {0x0045, 0x0301, 0x90},
    {0x004E, 0x0303, 0xA5}, {0x004F, 0x0308, 0x99}, {0x0055, 0x0308, 0x9A}, {0x0061, 0x0300, 0x85},
    {0x0061, 0x0301, 0xA0}, {0x0061, 0x0302, 0x83}, {0x0061, 0x0308, 0x84}, {0x0061, 0x030A, 0x86},
    {0x0063, 0x0327, 0x87}, {0x0065, 0x0300, 0x8A}, {0x0065, 0x0301, 0x82}, {0x0065, 0x0302, 0x88},
    {0x0065, 0x0308, 0x89}, {0x0069, 0x0300, 0x8D}, {0x0069, 0x0301, 0xA1}, {0x0069, 0x0302, 0x8C},
    {0x0069, 0x0308, 0x8B}, {0x006E, 0x0303, 0xA4}, {0x006F, 0x0300, 0x95}, {0x006F, 0x0301, 0xA2},
    {0x006F, 0x0302, 0x93}, {0x006F, 0x0308, 0x94}, {0x0075, 0x0300, 0x97}, {0x0075, 0x0301, 0xA3},
    {0x0075, 0x0302, 0x96}, {0x0075, 0x0308, 0x81}, {0x0079, 0x0308, 0x98},
};

// A combining mark (or another character of no width) joins the letter drawn just before it:
// the first mark shows as the code page's letter with that mark where it has one, else the
// letter stays alone.
void Combine(Terminal& terminal, char32_t mark) {
  if (terminal.markLetter == 0) return;
  for (const Composed& composed : kComposed) {
    if (composed.letter == terminal.markLetter && composed.mark == mark) {
      uint16_t& cell = RowAt(terminal, terminal.markRow).cells[static_cast<size_t>(terminal.markColumn)];
      cell = static_cast<uint16_t>((cell & 0xFF00) | composed.code);
    }
  }
  terminal.markLetter = 0;
}

// DEC special graphics (VT100): 5Fh a blank, 60h to 7Eh the symbols and line pieces.
constexpr char32_t kSpecialGraphics[] = {
    0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B, 0x2518,
    0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524,
    0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};

// A character of printable ASCII in the set invoked (or shifted in for it alone).
char32_t InCharset(Terminal& terminal, char32_t character) {
  const int set = terminal.singleShift >= 0 ? terminal.singleShift : terminal.charsets.invoked;
  terminal.singleShift = -1;
  const char designated = terminal.charsets.sets[static_cast<size_t>(set)];
  if (designated == '0' && character >= 0x5F) {
    return character == 0x5F ? U' ' : kSpecialGraphics[character - 0x60];
  }
  if (designated == 'A' && character == '#') return 0x00A3;
  return character;
}

// The glyphs of the characters below U+0800, looked up once; the others, mostly U+FFFD in output
// that is not text, through the last one looked up.
const GlyphTable& Glyphs() {
  static const GlyphTable table = [] {
    GlyphTable glyphs{};
    for (char32_t character = 0; character < kTabledCharacters; ++character) {
      glyphs[character] = {machine::Cp437CellCode(character),
                           static_cast<uint8_t>(CharacterWidth(character))};
    }
    return glyphs;
  }();
  return table;
}

[[gnu::noinline]] Glyph LookUpLater(Terminal& terminal, char32_t character) {
  terminal.lookedUp = character;
  terminal.lookedUpCode = machine::Cp437CellCode(character);
  terminal.lookedUpWidth = static_cast<uint8_t>(CharacterWidth(character));
  return {terminal.lookedUpCode, terminal.lookedUpWidth};
}

inline Glyph LookUp(Terminal& terminal, const GlyphTable& glyphs, char32_t character) {
  if (character < kTabledCharacters) return glyphs[character];
  if (character == terminal.lookedUp) return {terminal.lookedUpCode, terminal.lookedUpWidth};
  return LookUpLater(terminal, character);
}

// Printable ASCII goes straight to the row when nothing but the pen changes it.
bool PlainText(const Terminal& terminal) {
  return !terminal.pendingWrap && terminal.singleShift < 0 && !terminal.modes.insert &&
         !terminal.pen.concealed && terminal.charsets.sets[terminal.charsets.invoked] == 'B';
}

// The cursor at the start of the next row, as autowrap takes it there.
void Wrap(Terminal& terminal) {
  CarriageReturn(terminal);
  Index(terminal);
}

// A graphic character at the cursor, in the pen; the cursor moves past it, or waits at the
// right margin.
void PutCharacter(Terminal& terminal, char32_t character) {
  if (character < 0x7F) character = InCharset(terminal, character);
  const Glyph glyph = LookUp(terminal, *terminal.glyphs, character);
  uint8_t code = glyph.code;
  const int width = glyph.width;
  if (width == 0) {
    Combine(terminal, character);
    return;
  }
  terminal.lastCharacter = character;
  if (terminal.pendingWrap && terminal.modes.autowrap) Wrap(terminal);
  terminal.pendingWrap = false;
  int right = RightLimit(terminal);
  if (terminal.cursorColumn + width > right) {
    if (terminal.modes.autowrap && width <= right - LeftLimit(terminal)) {
      Wrap(terminal);
      right = RightLimit(terminal);
    } else {
      terminal.cursorColumn = std::max(right - width, 0);
    }
  }
  GridRow& row = RowAt(terminal, terminal.cursorRow);
  const auto column = static_cast<size_t>(terminal.cursorColumn);
  if (terminal.modes.insert) {
    const auto end = static_cast<size_t>(right);
    std::copy_backward(row.cells.begin() + column, row.cells.begin() + end - width,
                       row.cells.begin() + end);
    std::copy_backward(row.underlined.begin() + column, row.underlined.begin() + end - width,
                       row.underlined.begin() + end);
    std::copy_backward(row.guarded.begin() + column, row.guarded.begin() + end - width,
                       row.guarded.begin() + end);
  }
  if (terminal.pen.concealed) code = ' ';
  const auto attribute = static_cast<uint16_t>(terminal.penAttribute << 8);
  row.cells[column] = attribute | code;
  row.underlined[column] = terminal.pen.underline;
  row.guarded[column] = terminal.pen.guarded;
  // The right half of a double-width character holds no character of its own.
  if (width == 2) {
    row.cells[column + 1] = attribute | ' ';
    row.underlined[column + 1] = terminal.pen.underline;
    row.guarded[column + 1] = terminal.pen.guarded;
  }
  terminal.markLetter = terminal.pen.concealed ? 0 : character;
  terminal.markRow = terminal.cursorRow;
  terminal.markColumn = terminal.cursorColumn;
  terminal.cursorColumn += width;
  if (terminal.cursorColumn >= right) {
    terminal.cursorColumn = right - 1;
    terminal.pendingWrap = terminal.modes.autowrap;
  }
}

// One UTF-8 character (the filter passes only whole ones; anything else reads as U+FFFD).
// Returns its length.
inline size_t DecodeCharacter(const uint8_t* bytes, size_t length, char32_t& character) {
  const uint8_t lead = bytes[0];
  const size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  character = 0xFFFD;
  if (size == 1 || size > length) return 1;
  char32_t decoded = lead & (0x7F >> size);
  for (size_t k = 1; k < size; ++k) {
    if ((bytes[k] & 0xC0) != 0x80) return k;
    decoded = decoded << 6 | (bytes[k] & 0x3F);
  }
  character = decoded;
  return size;
}

// A run of characters of one cell in the plain case, straight into the cursor's row up to the
// right margin; it stops at a control and at a character of another width. Returns how many
// bytes it took.
size_t PutRun(Terminal& terminal, const uint8_t* bytes, size_t length) {
  GridRow& row = RowAt(terminal, terminal.cursorRow);
  const int right = RightLimit(terminal);
  const auto attribute = static_cast<uint16_t>(terminal.penAttribute << 8);
  const bool underline = terminal.pen.underline;
  const bool guarded = terminal.pen.guarded;
  int column = terminal.cursorColumn;
  const GlyphTable& glyphs = *terminal.glyphs;
  char32_t last = 0;
  size_t at = 0;
  while (at < length && column < right) {
    const uint8_t byte = bytes[at];
    uint8_t code = byte;
    char32_t character = byte;
    size_t size = 1;
    if (byte == 0xEF && at + 2 < length && bytes[at + 1] == 0xBF && bytes[at + 2] == 0xBD) {
      // U+FFFD, which the filter puts for each byte of output that is not text
      code = terminal.replacementCode;
      character = 0xFFFD;
      size = 3;
    } else if (byte >= 0x80) {
      size = DecodeCharacter(bytes + at, length - at, character);
      const Glyph glyph = LookUp(terminal, glyphs, character);
      if (glyph.width != 1) break;
      code = glyph.code;
    } else if (byte < 0x20 || byte == 0x7F) {
      break;
    }
    row.cells[static_cast<size_t>(column)] = attribute | code;
    row.underlined[static_cast<size_t>(column)] = underline;
    row.guarded[static_cast<size_t>(column)] = guarded;
    ++column;
    at += size;
    last = character;
  }
  if (at == 0) return 0;
  terminal.lastCharacter = terminal.markLetter = last;
  terminal.markRow = terminal.cursorRow;
  terminal.markColumn = column - 1;
  if (column >= right) {
    column = right - 1;
    terminal.pendingWrap = terminal.modes.autowrap;
  }
  terminal.cursorColumn = column;
  return at;
}

// The parser's text: characters up to the first control.
int ReadText(const char* text, size_t length, void* user) {
  Terminal& terminal = *static_cast<Terminal*>(user);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  size_t at = 0;
  while (at < length) {
    const uint8_t byte = bytes[at];
    if (byte < 0x20 || byte == 0x7F) break;
    if (PlainText(terminal)) {
      const size_t taken = PutRun(terminal, bytes + at, length - at);
      at += taken;
      if (taken > 0) continue;
    }
    if (byte < 0x80) {
      PutCharacter(terminal, byte);
      ++at;
      continue;
    }
    char32_t character;
    at += DecodeCharacter(bytes + at, length - at, character);
    PutCharacter(terminal, character);
  }
  return static_cast<int>(at);
}

// ---- Screens and resets ----

// The second screen blank, light grey on black.
void ClearAlternateScreen(Terminal& terminal) {
  for (GridRow& row : terminal.alternate) {
    row.cells.fill(kDefaultBlank);
    row.underlined.fill(false);
    row.guarded.fill(false);
  }
}

void ResetMargins(Terminal& terminal) {
  terminal.regionTop = 0;
  terminal.regionBottom = terminal.rows;
  terminal.marginLeft = 0;
  terminal.marginRight = terminal.columns;
}

// The screens as an xterm switches them: 47 alone, 1047 clearing the second screen as it
// leaves it, 1049 with the cursor saved on the main screen and the second screen cleared.
void SetScreenMode(Terminal& terminal, long mode, bool set) {
  if (set == terminal.alternateScreen) return;
  if (mode == 1049 && set) SaveCursor(terminal);
  if (mode == 1047 && !set) ClearAlternateScreen(terminal);
  terminal.alternateScreen = set;
  if (mode == 1049 && set) ClearAlternateScreen(terminal);
  if (mode == 1049 && !set) RestoreCursor(terminal);
  terminal.markLetter = 0;
}

// DECSTR: modes, margins, the pen and the character sets as at the start, and the screen's
// saved cursor forgotten; the screen, the tab stops and the mouse stay.
void SoftReset(Terminal& terminal) {
  const bool paste = terminal.modes.bracketedPaste;
  terminal.modes = Modes{};
  terminal.modes.bracketedPaste = paste;
  ResetMargins(terminal);
  terminal.pen = Pen{};
  TakePen(terminal);
  terminal.charsets = Charsets{};
  terminal.singleShift = -1;
  terminal.savedCursors[terminal.alternateScreen] = SavedCursor{};
  terminal.pendingWrap = false;
}

// RIS: everything as at the start, the main screen shown and erased, the cursor home. The
// scrollback stays.
void HardReset(Terminal& terminal) {
  SoftReset(terminal);
  terminal.modes.bracketedPaste = false;
  terminal.alternateScreen = false;
  terminal.savedCursors = {};
  terminal.mouseMode = MouseMode::kNone;
  terminal.mouseEncoding = MouseEncoding::kX10;
  terminal.cursorStyle = 1;
  ResetTabStops(terminal);
  BlankRows(terminal, 0, terminal.rows, 0, terminal.columns);
  MoveTo(terminal, 0, 0);
}

// DECALN: the screen filled with E, the margins reset, the cursor home.
void FillWithE(Terminal& terminal) {
  ResetMargins(terminal);
  for (int row = 0; row < terminal.rows; ++row) {
    GridRow& cells = RowAt(terminal, row);
    cells.cells.fill(kDefaultForeground << 8 | 'E');
    cells.underlined.fill(false);
    cells.guarded.fill(false);
  }
  MoveTo(terminal, 0, 0);
}

// ---- Controls and escape sequences ----

int ReadControl(unsigned char control, void* user) {
  Terminal& terminal = *static_cast<Terminal*>(user);
  terminal.markLetter = 0;
  switch (control) {
    case 0x07:  // BEL: a short beep on the speaker, while the program goes on
      Beep();
      break;
    case 0x08:  // BS
      MoveTo(terminal, terminal.cursorRow,
             std::max(terminal.cursorColumn - 1, std::min(LeftLimit(terminal), terminal.cursorColumn)));
      break;
    case 0x09:  // HT
      TabForward(terminal, 1);
      break;
    case 0x0A:  // LF, VT, FF
    case 0x0B:
    case 0x0C:
      Index(terminal);
      if (terminal.modes.newline) CarriageReturn(terminal);
      break;
    case 0x0D:
      CarriageReturn(terminal);
      break;
    case 0x0E:  // SO, SI
    case 0x0F:
      terminal.charsets.invoked = control == 0x0E ? 1 : 0;
      break;
    case 0x84:  // IND (ESC D)
      Index(terminal);
      break;
    case 0x85:  // NEL (ESC E)
      Index(terminal);
      CarriageReturn(terminal);
      break;
    case 0x88:  // HTS (ESC H)
      terminal.tabStops[static_cast<size_t>(terminal.cursorColumn)] = true;
      break;
    case 0x8D:  // RI (ESC M)
      ReverseIndex(terminal);
      break;
    case 0x8E:  // SS2, SS3 (ESC N, ESC O)
    case 0x8F:
      terminal.singleShift = control == 0x8E ? 2 : 3;
      break;
    default:
      break;
  }
  return 1;
}

void IndexColumn(Terminal& terminal, bool forward);

int ReadEscape(const char* bytes, size_t length, void* user) {
  Terminal& terminal = *static_cast<Terminal*>(user);
  const std::string_view sequence(bytes, length);
  terminal.markLetter = 0;
  if (sequence == "7") {
    SaveCursor(terminal);
  } else if (sequence == "8") {
    RestoreCursor(terminal);
  } else if (sequence == "=" || sequence == ">") {
    terminal.modes.keypad = sequence == "=";
  } else if (sequence == "c") {
    HardReset(terminal);
  } else if (sequence == "#8") {
    FillWithE(terminal);
  } else if (sequence == "6" || sequence == "9") {
    IndexColumn(terminal, sequence == "9");
  } else if (sequence == "n" || sequence == "o") {
    terminal.charsets.invoked = sequence == "n" ? 2 : 3;
  } else if (length == 2 && std::string_view("()*+").find(sequence[0]) != std::string_view::npos) {
    terminal.charsets.sets[std::string_view("()*+").find(sequence[0])] = sequence[1];
  }
  return 1;
}

// ---- Control sequences ----

void Answer(Terminal& terminal, std::initializer_list<std::string_view> parts) {
  for (const std::string_view part : parts) terminal.input += part;
}

// DECRQM: 1 set, 2 reset, 0 a mode this terminal does not know. Besides its own, those an
// xterm of 80 columns reports: ANSI and autorepeat set, 132 columns and smooth scrolling reset;
// and the cursor blinks, as the PC's does.
int PrivateModeState(const Terminal& terminal, long mode) {
  const Modes& modes = terminal.modes;
  const auto state = [](bool set) { return set ? 1 : 2; };
  switch (mode) {
    case 1:
      return state(modes.cursorKeys);
    case 2:
    case 8:
    case 12:
      return 1;
    case 3:
    case 4:
      return 2;
    case 5:
      return state(modes.reverseScreen);
    case 6:
      return state(modes.origin);
    case 7:
      return state(modes.autowrap);
    case 25:
      return state(modes.cursorShown);
    case 47:
    case 1047:
    case 1049:
      return state(terminal.alternateScreen);
    case 66:
      return state(modes.keypad);
    case 40:
      return state(modes.columnSwitch);
    case 69:
      return state(modes.sideMargins);
    case 1000:
      return state(terminal.mouseMode == MouseMode::kClicks);
    case 1002:
      return state(terminal.mouseMode == MouseMode::kDrags);
    case 1003:
      return state(terminal.mouseMode == MouseMode::kMoves);
    case 1005:
      return state(terminal.mouseEncoding == MouseEncoding::kUtf8);
    case 1006:
      return state(terminal.mouseEncoding == MouseEncoding::kSgr);
    case 1015:
      return state(terminal.mouseEncoding == MouseEncoding::kUrxvt);
    case 2004:
      return state(modes.bracketedPaste);
    default:
      return 0;
  }
}

void SetMouse(Terminal& terminal, MouseMode mode, bool set) {
  terminal.mouseMode = set ? mode : MouseMode::kNone;
}

void SetMouseEncoding(Terminal& terminal, MouseEncoding encoding, bool set) {
  terminal.mouseEncoding = set ? encoding : MouseEncoding::kX10;
}

// DECCOLM where column switching is allowed: as an xterm switching between 80 and 132 columns
// clears the screen, resets the margins and homes the cursor. The text screen keeps its 80.
void SwitchColumns(Terminal& terminal) {
  ResetMargins(terminal);
  BlankRows(terminal, 0, terminal.rows, 0, terminal.columns);
  MoveTo(terminal, 0, 0);
}

void SetPrivateMode(Terminal& terminal, long mode, bool set) {
  Modes& modes = terminal.modes;
  switch (mode) {
    case 1:
      modes.cursorKeys = set;
      break;
    case 3:
      if (modes.columnSwitch) SwitchColumns(terminal);
      break;
    case 5:
      modes.reverseScreen = set;
      break;
    case 6:
      modes.origin = set;
      SetPosition(terminal, 0, 0);
      break;
    case 7:
      modes.autowrap = set;
      break;
    case 40:
      modes.columnSwitch = set;
      break;
    case 25:
      modes.cursorShown = set;
      break;
    case 47:
    case 1047:
    case 1049:
      SetScreenMode(terminal, mode, set);
      break;
    case 66:
      modes.keypad = set;
      break;
    case 69:
      modes.sideMargins = set;
      if (!set) {
        terminal.marginLeft = 0;
        terminal.marginRight = terminal.columns;
      }
      break;
    case 1000:
      SetMouse(terminal, MouseMode::kClicks, set);
      break;
    case 1002:
      SetMouse(terminal, MouseMode::kDrags, set);
      break;
    case 1003:
      SetMouse(terminal, MouseMode::kMoves, set);
      break;
    case 1005:
      SetMouseEncoding(terminal, MouseEncoding::kUtf8, set);
      break;
    case 1006:
      SetMouseEncoding(terminal, MouseEncoding::kSgr, set);
      break;
    case 1015:
      SetMouseEncoding(terminal, MouseEncoding::kUrxvt, set);
      break;
    case 1048:
      (set ? SaveCursor : RestoreCursor)(terminal);
      break;
    case 2004:
      modes.bracketedPaste = set;
      break;
    default:
      break;
  }
}

void SetAnsiMode(Terminal& terminal, long mode, bool set) {
  if (mode == 4) terminal.modes.insert = set;
  if (mode == 20) terminal.modes.newline = set;
}

int AnsiModeState(const Terminal& terminal, long mode) {
  if (mode == 4) return terminal.modes.insert ? 1 : 2;
  if (mode == 20) return terminal.modes.newline ? 1 : 2;
  return 0;
}

// ED, and DECSED when selective.
void EraseInDisplay(Terminal& terminal, long which, bool selective = false) {
  const int row = terminal.cursorRow, column = terminal.cursorColumn;
  if (which == 0) {
    Blank(terminal, RowAt(terminal, row), column, terminal.columns, selective);
    BlankRows(terminal, row + 1, terminal.rows, 0, terminal.columns, selective);
  } else if (which == 1) {
    BlankRows(terminal, 0, row, 0, terminal.columns, selective);
    Blank(terminal, RowAt(terminal, row), 0, column + 1, selective);
  } else if (which == 2) {
    BlankRows(terminal, 0, terminal.rows, 0, terminal.columns, selective);
  }
  terminal.pendingWrap = false;
}

// EL, and DECSEL when selective.
void EraseInLine(Terminal& terminal, long which, bool selective = false) {
  GridRow& row = RowAt(terminal, terminal.cursorRow);
  const int column = terminal.cursorColumn;
  if (which == 0) Blank(terminal, row, column, terminal.columns, selective);
  if (which == 1) Blank(terminal, row, 0, column + 1, selective);
  if (which == 2) Blank(terminal, row, 0, terminal.columns, selective);
  terminal.pendingWrap = false;
}

// ICH and DCH: cells from the cursor to the right margin moved right (blanks in their place)
// or left (blanks coming in at the margin).
void ShiftCells(Terminal& terminal, int count, bool right) {
  terminal.pendingWrap = false;
  if (!InsideMargins(terminal)) return;
  GridRow& row = RowAt(terminal, terminal.cursorRow);
  const int start = terminal.cursorColumn, end = terminal.marginRight;
  count = std::min(count, end - start);
  auto cells = row.cells.begin();
  auto underlined = row.underlined.begin();
  auto guarded = row.guarded.begin();
  if (right) {
    std::copy_backward(cells + start, cells + end - count, cells + end);
    std::copy_backward(underlined + start, underlined + end - count, underlined + end);
    std::copy_backward(guarded + start, guarded + end - count, guarded + end);
    Blank(terminal, row, start, start + count);
  } else {
    std::copy(cells + start + count, cells + end, cells + start);
    std::copy(underlined + start + count, underlined + end, underlined + start);
    std::copy(guarded + start + count, guarded + end, guarded + start);
    Blank(terminal, row, end - count, end);
  }
}

// DECIC and DECDC: columns from the cursor's to the right margin, in the scrolling region,
// moved right or left.
void ShiftColumns(Terminal& terminal, int count, bool right) {
  if (!InsideMargins(terminal) || !InsideRegion(terminal)) return;
  const int row = terminal.cursorRow;
  for (int k = terminal.regionTop; k < terminal.regionBottom; ++k) {
    terminal.cursorRow = k;
    ShiftCells(terminal, count, right);
  }
  terminal.cursorRow = row;
}

// SL and SR: the columns between the margins, in the scrolling region, moved left or right,
// wherever the cursor is.
void ScrollColumns(Terminal& terminal, int count, bool right) {
  const int row = terminal.cursorRow, column = terminal.cursorColumn;
  terminal.cursorColumn = terminal.marginLeft;
  for (int k = terminal.regionTop; k < terminal.regionBottom; ++k) {
    terminal.cursorRow = k;
    ShiftCells(terminal, count, right);
  }
  terminal.cursorRow = row;
  terminal.cursorColumn = column;
}

// IL and DL: rows from the cursor's to the bottom of the region, between the margins, moved
// down or up; the cursor goes to the left margin.
void ShiftLines(Terminal& terminal, int count, bool down) {
  if (!InsideMargins(terminal) || !InsideRegion(terminal)) return;
  if (down) {
    ScrollDown(terminal, terminal.cursorRow, count);
  } else {
    ScrollUp(terminal, terminal.cursorRow, count, false);
  }
  MoveTo(terminal, terminal.cursorRow, terminal.marginLeft);
}

void SetRegion(Terminal& terminal, const Arguments& args) {
  const long top = std::max(args.At(0), 1L);
  const long bottom = std::min(args.At(1) == 0 ? terminal.rows : args.At(1), long{terminal.rows});
  if (top >= bottom) return;
  terminal.regionTop = static_cast<int>(top - 1);
  terminal.regionBottom = static_cast<int>(bottom);
  SetPosition(terminal, 0, 0);
}

void SetSideMargins(Terminal& terminal, const Arguments& args) {
  const long left = std::max(args.At(0), 1L);
  const long right =
      std::min(args.At(1) == 0 ? terminal.columns : args.At(1), long{terminal.columns});
  if (left >= right) return;
  terminal.marginLeft = static_cast<int>(left - 1);
  terminal.marginRight = static_cast<int>(right);
  SetPosition(terminal, 0, 0);
}

// The pen as SGR parameters, for DECRQSS.
std::string PenParameters(const Pen& pen) {
  std::string sgr = "0";
  if (pen.bold) sgr += ";1";
  if (pen.underline) sgr += ";4";
  if (pen.reverse) sgr += ";7";
  if (pen.concealed) sgr += ";8";
  const auto colour = [&sgr](int8_t pc, int base, int brightBase) {
    if (pc < 0) return;
    sgr += ';';
    sgr += std::to_string((pc & 8 ? brightBase : base) + PcColour(pc & 7));
  };
  colour(pen.foreground, 30, 90);
  colour(pen.background, 40, 100);
  return sgr;
}

// DECRQSS for what the filter lets through: SGR, the scrolling region, the margins, the cursor
// style and character protection (which this terminal does not keep).
int AnswerStatusRequest(const char* command, size_t length, void* user) {
  Terminal& terminal = *static_cast<Terminal*>(user);
  const std::string_view request(command, length);
  std::string setting;
  if (request == "$qm") {
    setting = PenParameters(terminal.pen) + "m";
  } else if (request == "$qr") {
    setting = std::to_string(terminal.regionTop + 1) + ";" + std::to_string(terminal.regionBottom) + "r";
  } else if (request == "$qs") {
    setting = std::to_string(terminal.marginLeft + 1) + ";" + std::to_string(terminal.marginRight) + "s";
  } else if (request == "$q q") {
    setting = std::to_string(terminal.cursorStyle) + " q";
  } else if (request == "$q\"q") {
    setting = terminal.pen.guarded ? "1\"q" : "0\"q";
  } else {
    return 1;
  }
  Answer(terminal, {"\x1bP1$r", setting, "\x1b\\"});
  return 1;
}

// The colours a program may ask for with OSC 10 and 11: the default light grey on black, so
// that a program can tell that the background is dark.
struct ColourAnswer {
  std::string_view query;
  std::string_view answer;
};
constexpr ColourAnswer kColourAnswers[] = {
    {"10;?", "\x1b]10;rgb:aaaa/aaaa/aaaa\x1b\\"},
    {"11;?", "\x1b]11;rgb:0000/0000/0000\x1b\\"},
};

int AnswerColourQuery(const char* command, size_t length, void* user) {
  const std::string_view text(command, length);
  for (const auto& [query, answer] : kColourAnswers) {
    if (text == query) static_cast<Terminal*>(user)->input += answer;
  }
  return 1;
}

// The requests answered as an xterm of the same size answers them: primary and secondary
// device attributes, the status and the cursor position (counted from the region in origin
// mode), DECREQTPARM (no parity, 8 bits, 38400 baud), XTVERSION (our name) and the text area's
// size in characters.
void AnswerRequest(Terminal& terminal, char leader, char command, const Arguments& args) {
  const long first = args.At(0);
  const int row = terminal.cursorRow + 1 - (terminal.modes.origin ? terminal.regionTop : 0);
  const int column = terminal.cursorColumn + 1 - (terminal.modes.origin ? terminal.marginLeft : 0);
  const std::string position = std::to_string(row) + ";" + std::to_string(column) + "R";
  if (leader == 0 && command == 'c' && first == 0) Answer(terminal, {"\x1b[?1;2c"});
  if (leader == '>' && command == 'c' && first == 0) Answer(terminal, {"\x1b[>0;100;0c"});
  if (leader == 0 && command == 'n' && first == 5) Answer(terminal, {"\x1b[0n"});
  if (leader == 0 && command == 'n' && first == 6) Answer(terminal, {"\x1b[", position});
  if (leader == '?' && command == 'n' && first == 6) Answer(terminal, {"\x1b[?", position});
  if (leader == 0 && command == 'x' && first <= 1) {
    Answer(terminal, {"\x1b[", std::to_string(first + 2), ";1;1;128;128;1;0x"});
  }
  if (leader == '>' && command == 'q' && first == 0) Answer(terminal, {"\x1bP>|ZEPA\x1b\\"});
  if (leader == 0 && command == 't' && first == 18 && args.count == 1) {
    Answer(terminal, {"\x1b[8;", std::to_string(terminal.rows), ";",
                      std::to_string(terminal.columns), "t"});
  }
}

// ---- Rectangular areas (VT420) ----

// Rows and columns from 0, the bottom and right one past the area's last.
struct Area {
  int top, left, bottom, right;
};

// The area that parameters `first` to `first + 3` name (top, left, bottom, right, from 1; 0 or
// none for the bottom or right, the screen's last), in origin mode from the region's corner
// and within the region and the margins.
Area AreaOf(const Terminal& terminal, const Arguments& args, int first) {
  const bool origin = terminal.modes.origin;
  const int top = origin ? terminal.regionTop : 0, left = origin ? terminal.marginLeft : 0;
  const int bottom = origin ? terminal.regionBottom : terminal.rows;
  const int right = origin ? terminal.marginRight : terminal.columns;
  const auto at = [&](int index, int base, int end, int missing) {
    const long value = args.At(first + index);
    return value == 0 ? missing : static_cast<int>(std::min<long>(base + value, end));
  };
  return {at(0, top - 1, bottom, top), at(1, left - 1, right, left), at(2, top, bottom, bottom),
          at(3, left, right, right)};
}

// DECFRA: the area filled with a character (32 to 126 in the set invoked, or 160 to 255 of
// Latin-1) in the pen.
void FillArea(Terminal& terminal, long character, const Area& area) {
  if ((character < 0x20 || character >= 0x7F) && (character < 0xA0 || character > 0xFF)) return;
  auto shown = static_cast<char32_t>(character);
  if (shown < 0x7F) {
    const int shift = terminal.singleShift;  // a single shift is for the next character drawn
    terminal.singleShift = -1;
    shown = InCharset(terminal, shown);
    terminal.singleShift = shift;
  }
  const uint8_t code =
      terminal.pen.concealed ? ' ' : LookUp(terminal, *terminal.glyphs, shown).code;
  const auto cell = static_cast<uint16_t>(terminal.penAttribute << 8 | code);
  for (int row = area.top; row < area.bottom; ++row) {
    GridRow& cells = RowAt(terminal, row);
    for (auto k = static_cast<size_t>(area.left); k < static_cast<size_t>(area.right); ++k) {
      cells.cells[k] = cell;
      cells.underlined[k] = terminal.pen.underline;
      cells.guarded[k] = terminal.pen.guarded;
    }
  }
}

// DECERA and DECSERA: the area blank; the selective one leaves what DECSCA guards.
void EraseArea(Terminal& terminal, const Area& area, bool selective) {
  BlankRows(terminal, area.top, area.bottom, area.left, area.right, selective);
}

// DECCRA: the area copied with its top left corner to the position that parameters 5 and 6
// name (from 1; pages, of which this terminal has one, left aside), as much of it as fits.
void CopyArea(Terminal& terminal, const Arguments& args, const Area& from) {
  const bool origin = terminal.modes.origin;
  const int bottom = origin ? terminal.regionBottom : terminal.rows;
  const int right = origin ? terminal.marginRight : terminal.columns;
  const long row = (origin ? terminal.regionTop : 0) + args.Count(5) - 1;
  const long column = (origin ? terminal.marginLeft : 0) + args.Count(6) - 1;
  const int top = static_cast<int>(std::min<long>(row, bottom));
  const int left = static_cast<int>(std::min<long>(column, right));
  const int rows = std::min(from.bottom - from.top, bottom - top);
  const int columns = std::min(from.right - from.left, right - left);
  if (rows <= 0 || columns <= 0) return;
  std::vector<GridRow> copied;  // read whole first: the areas may overlap
  for (int row = 0; row < rows; ++row) copied.push_back(RowAt(terminal, from.top + row));
  for (int row = 0; row < rows; ++row) {
    const GridRow& source = copied[static_cast<size_t>(row)];
    GridRow& target = RowAt(terminal, top + row);
    const auto take = [&](const auto& in, auto& out) {
      std::copy_n(in.begin() + from.left, columns, out.begin() + left);
    };
    take(source.cells, target.cells);
    take(source.underlined, target.underlined);
    take(source.guarded, target.guarded);
  }
}

// DECBI and DECFI: the cursor a column back or forward; at the margin the region's columns
// move the other way instead, a blank column coming in.
void IndexColumn(Terminal& terminal, bool forward) {
  const int margin = forward ? terminal.marginRight - 1 : terminal.marginLeft;
  if (terminal.cursorColumn == margin && InsideRegion(terminal)) {
    ScrollColumns(terminal, 1, !forward);
  } else {
    MoveHorizontally(terminal, forward ? 1 : -1);
  }
}

// A control sequence with an intermediate byte: DECSTR, DECRQM, DECSCUSR, DECIC, DECDC, SL, SR,
// DECFRA, DECERA, DECSERA, DECCRA.
void ReadIntermediateSequence(Terminal& terminal, char leader, std::string_view intermediates,
                              char command, const Arguments& args) {
  if (intermediates == "!" && command == 'p' && leader == 0) {
    SoftReset(terminal);
  } else if (intermediates == "$" && command == 'p' && (leader == 0 || leader == '?')) {
    const long mode = args.At(0);
    const int state = leader == '?' ? PrivateModeState(terminal, mode) : AnsiModeState(terminal, mode);
    Answer(terminal, {"\x1b[", leader == '?' ? "?" : "", std::to_string(mode), ";",
                      std::to_string(state), "$y"});
  } else if (intermediates == "\"" && command == 'q' && leader == 0) {
    terminal.pen.guarded = args.At(0) == 1;  // DECSCA: 1 guards, 0 and 2 do not
  } else if (intermediates == " " && command == 'q' && leader == 0) {
    terminal.cursorStyle = static_cast<int>(std::min(args.At(0), 6L));
  } else if (intermediates == "'" && (command == '}' || command == '~') && leader == 0) {
    ShiftColumns(terminal, args.Count(0), command == '}');
  } else if (intermediates == " " && (command == '@' || command == 'A') && leader == 0) {
    ScrollColumns(terminal, args.Count(0), command == 'A');
  } else if (intermediates == "$" && command == 'x' && leader == 0) {
    FillArea(terminal, args.At(0), AreaOf(terminal, args, 1));
  } else if (intermediates == "$" && (command == 'z' || command == '{') && leader == 0) {
    EraseArea(terminal, AreaOf(terminal, args, 0), command == '{');
  } else if (intermediates == "$" && command == 'v' && leader == 0) {
    CopyArea(terminal, args, AreaOf(terminal, args, 0));
  }
}

// DEC private modes (CSI ? h and l).
void ReadPrivateSequence(Terminal& terminal, char command, const Arguments& args) {
  if (command == 'h' || command == 'l') {
    for (int k = 0; k < args.count; ++k) SetPrivateMode(terminal, args.At(k), command == 'h');
  } else if (command == 'J' || command == 'K') {
    // DECSED and DECSEL: the erases that leave what DECSCA guards
    (command == 'J' ? EraseInDisplay : EraseInLine)(terminal, args.At(0), true);
  } else {
    AnswerRequest(terminal, '?', command, args);
  }
}

// The ECMA-48 and VT100 sequences without leader or intermediates.
void ReadPlainSequence(Terminal& terminal, char command, const Arguments& args) {
  const int count = args.Count(0);
  switch (command) {
    case '@':
      ShiftCells(terminal, count, true);
      break;
    case 'A':
    case 'k':
      MoveVertically(terminal, -count);
      break;
    case 'B':
    case 'e':
      MoveVertically(terminal, count);
      break;
    case 'C':
    case 'a':
      MoveHorizontally(terminal, count);
      break;
    case 'D':
    case 'j':
      MoveHorizontally(terminal, -count);
      break;
    case 'E':
      MoveVertically(terminal, count);
      CarriageReturn(terminal);
      break;
    case 'F':
      MoveVertically(terminal, -count);
      CarriageReturn(terminal);
      break;
    case 'G':
    case '`':
      SetColumn(terminal, count - 1);
      break;
    case 'H':
    case 'f':
      SetPosition(terminal, count - 1, args.Count(1) - 1);
      break;
    case 'I':
      TabForward(terminal, count);
      break;
    case 'J':
      EraseInDisplay(terminal, args.At(0));
      break;
    case 'K':
      EraseInLine(terminal, args.At(0));
      break;
    case 'L':
    case 'M':
      ShiftLines(terminal, count, command == 'L');
      break;
    case 'P':
      ShiftCells(terminal, count, false);
      break;
    case 'S':
      ScrollUp(terminal, terminal.regionTop, count, true);
      break;
    case 'T':
      if (args.count == 1) ScrollDown(terminal, terminal.regionTop, count);
      break;
    case 'X': {
      const int column = terminal.cursorColumn;
      Blank(terminal, RowAt(terminal, terminal.cursorRow), column,
            std::min(column + count, terminal.columns));
      terminal.pendingWrap = false;
      break;
    }
    case 'Z':
      TabBackward(terminal, count);
      break;
    case 'b':
      for (int k = 0; k < count; ++k) PutCharacter(terminal, terminal.lastCharacter);
      break;
    case 'd':
      SetRow(terminal, count - 1);
      break;
    case 'g':
      if (args.At(0) == 0) terminal.tabStops[static_cast<size_t>(terminal.cursorColumn)] = false;
      if (args.At(0) == 3) terminal.tabStops.fill(false);
      break;
    case 'h':
    case 'l':
      for (int k = 0; k < args.count; ++k) SetAnsiMode(terminal, args.At(k), command == 'h');
      break;
    case 'm':
      SelectGraphicRendition(terminal, args);
      break;
    case 'r':
      SetRegion(terminal, args);
      break;
    case 's':
      if (terminal.modes.sideMargins) {
        SetSideMargins(terminal, args);
      } else {
        SaveCursor(terminal);
      }
      break;
    case 'u':
      RestoreCursor(terminal);
      break;
    default:
      AnswerRequest(terminal, 0, command, args);
      break;
  }
}

int ReadControlSequence(const char* leader, const long values[], int count,
                        const char* intermediates, char command, void* user) {
  Terminal& terminal = *static_cast<Terminal*>(user);
  terminal.markLetter = 0;
  const Arguments args{values, count};
  const char lead = leader != nullptr ? leader[0] : 0;
  if (intermediates != nullptr && intermediates[0] != 0) {
    ReadIntermediateSequence(terminal, lead, intermediates, command, args);
  } else if (lead == '?') {
    ReadPrivateSequence(terminal, command, args);
  } else if (lead == 0) {
    ReadPlainSequence(terminal, command, args);
  } else {
    AnswerRequest(terminal, lead, command, args);
  }
  return 1;
}

// ---- The text screen ----

// A row in reverse video: each cell's colours exchanged, the bright bits with them.
machine::TextRow Reversed(const machine::TextRow& row) {
  machine::TextRow reversed = row;
  for (uint16_t& cell : reversed.cells) {
    cell = static_cast<uint16_t>((cell & 0x0F00) << 4 | (cell & 0xF000) >> 4 | (cell & 0xFF));
  }
  return reversed;
}

// The text screen shows the terminal's screen: the rows scrolled off into the scrollback, the
// rows that differ, and the cursor.
void ShowOnTextScreen(Terminal& terminal) {
  KeepScrolledRows(terminal);
  const machine::TextScreen& text = machine::Text();
  const auto columns = static_cast<size_t>(terminal.columns);
  machine::TextRow reversed;
  for (int row = 0; row < terminal.rows; ++row) {
    const machine::TextRow* kept = &RowAt(terminal, row);
    if (terminal.modes.reverseScreen) {
      reversed = Reversed(*kept);
      kept = &reversed;
    }
    const machine::TextRow& shown = *kept;
    const size_t at = static_cast<size_t>(row) * columns;
    if (!std::equal(shown.cells.begin(), shown.cells.begin() + columns, text.cells.begin() + at) ||
        !std::equal(shown.underlined.begin(), shown.underlined.begin() + columns,
                    text.underlined.begin() + at)) {
      machine::PutTextRow(static_cast<uint8_t>(row), shown);
    }
  }
  machine::ShowTextCursor(terminal.modes.cursorShown);
  if (terminal.cursorColumn != text.cursorColumn || terminal.cursorRow != text.cursorRow) {
    machine::SetTextCursor(static_cast<uint8_t>(terminal.cursorColumn),
                           static_cast<uint8_t>(terminal.cursorRow));
  }
}

// ---- Keys, the mouse and pastes ----

// How a special key is sent: a byte of its own, an xterm cursor key (CSI or SS3 and a letter,
// CSI 1 ; modifiers and the letter with Shift, Alt or Ctrl), a function key of the VT100's
// four (SS3 and a letter) or one of the editing and function keys (CSI number ~).
enum class KeyKind : uint8_t { kByte, kCursor, kPf, kTilde };
struct KeySequence {
  KeyKind kind;
  int code;  // the byte, the letter or the number
};

// The sequences for the machine's special keys, in the machine's order.
constexpr KeySequence kKeySequences[] = {
    {KeyKind::kByte, 0x1B},  {KeyKind::kByte, '\r'},  {KeyKind::kByte, 0x7F},
    {KeyKind::kByte, '\t'},  {KeyKind::kPf, 'P'},     {KeyKind::kPf, 'Q'},
    {KeyKind::kPf, 'R'},     {KeyKind::kPf, 'S'},     {KeyKind::kTilde, 15},
    {KeyKind::kTilde, 17},   {KeyKind::kTilde, 18},   {KeyKind::kTilde, 19},
    {KeyKind::kTilde, 20},   {KeyKind::kTilde, 21},   {KeyKind::kTilde, 23},
    {KeyKind::kTilde, 24},   {KeyKind::kCursor, 'H'}, {KeyKind::kCursor, 'A'},
    {KeyKind::kTilde, 5},    {KeyKind::kCursor, 'D'}, {KeyKind::kCursor, 'C'},
    {KeyKind::kCursor, 'F'}, {KeyKind::kCursor, 'B'}, {KeyKind::kTilde, 6},
    {KeyKind::kTilde, 2},    {KeyKind::kTilde, 3},
};
static_assert(std::size(kKeySequences) == machine::kSpecialKeyCount);

// xterm's modifier parameter: 1 + Shift 1, Alt 2, Ctrl 4.
enum Modifier : int { kNoModifier = 0, kShift = 1, kAlt = 2, kCtrl = 4 };

void SendEnter(Terminal& terminal) { terminal.input += terminal.modes.newline ? "\r\n" : "\r"; }

void SendKey(Terminal& terminal, KeySequence key, int modifier) {
  std::string modifiers;
  if (modifier != 0) {
    modifiers = ';';
    modifiers += std::to_string(1 + modifier);
  }
  switch (key.kind) {
    case KeyKind::kByte:
      if (key.code == '\t' && modifier == kShift) {
        terminal.input += "\x1b[Z";
        return;
      }
      if (modifier == kAlt) terminal.input += kEscape;
      if (key.code == '\r') {
        SendEnter(terminal);
      } else {
        terminal.input += static_cast<char>(key.code);
      }
      return;
    case KeyKind::kCursor:
    case KeyKind::kPf:
      if (modifier != 0) {
        Answer(terminal, {"\x1b[1", modifiers});
      } else {
        const bool application = key.kind == KeyKind::kPf || terminal.modes.cursorKeys;
        terminal.input += application ? "\x1bO" : "\x1b[";
      }
      terminal.input += static_cast<char>(key.code);
      return;
    case KeyKind::kTilde:
      Answer(terminal, {"\x1b[", std::to_string(key.code), modifiers, "~"});
      return;
  }
}

// An extended key (character 0): a special key with or without Shift, Ctrl or Alt, or Alt with
// a key of the main block. Nothing for a code the keyboard does not make.
void TypeExtendedKey(Terminal& terminal, uint16_t code) {
  for (int index = 0; index < machine::kSpecialKeyCount; ++index) {
    const machine::KeyCodes& key = machine::SpecialKeyCodes(machine::SpecialKeyAt(index));
    const std::pair<uint16_t, int> codes[] = {
        {key.plain, kNoModifier}, {key.shift, kShift}, {key.ctrl, kCtrl}, {key.alt, kAlt}};
    for (auto [candidate, modifier] : codes) {
      if (candidate == code) {
        SendKey(terminal, kKeySequences[index], modifier);
        return;
      }
    }
  }
  for (const machine::MainKey& key : machine::MainKeys()) {
    if (machine::AltKeyCode(key) == code) {
      terminal.input += kEscape;
      terminal.input += key.plain;
      return;
    }
  }
}

uint16_t PlainCode(machine::Key key) { return machine::SpecialKeyCodes(key).plain; }

// A mouse report in the encoding the program asked for: code is the button (0 left, 1 middle,
// 2 right, 64 and 65 the wheel), 32 more for a move.
void ReportMouse(Terminal& terminal, int code, bool pressed) {
  const std::string column = std::to_string(terminal.mouseColumn + 1);
  const std::string row = std::to_string(terminal.mouseRow + 1);
  switch (terminal.mouseEncoding) {
    case MouseEncoding::kSgr:
      Answer(terminal, {"\x1b[<", std::to_string(code), ";", column, ";", row, pressed ? "M" : "m"});
      return;
    case MouseEncoding::kUrxvt:
      Answer(terminal, {"\x1b[", std::to_string(32 + (pressed ? code : 3)), ";", column, ";", row, "M"});
      return;
    case MouseEncoding::kX10:
    case MouseEncoding::kUtf8:  // the same bytes while positions stay below 96
      terminal.input += "\x1b[M";
      terminal.input += static_cast<char>(32 + (pressed ? code : 3));
      terminal.input += static_cast<char>(32 + terminal.mouseColumn + 1);
      terminal.input += static_cast<char>(32 + terminal.mouseRow + 1);
      return;
  }
}

// The mouse's bits (0 left, 1 right, 2 middle) and the button numbers reports give them.
constexpr std::pair<uint16_t, int> kMouseButtons[] = {{1, 0}, {4, 1}, {2, 2}};

// A move's report: the first button held that the program was told of, 3 for none.
int MoveCode(const Terminal& terminal) {
  for (auto [bit, button] : kMouseButtons) {
    if (terminal.reportedButtons & bit) return 32 + button;
  }
  return 32 + 3;
}

}  // namespace

// Once the program has ended, what follows it on the screen is to be seen, the cursor too.
void TerminalCloser::operator()(Terminal* terminal) const {
  vterm_free(terminal->vterm);
  delete terminal;
  machine::ViewScreen();
  machine::ShowTextCursor(true);
}

TerminalHandle OpenTerminal() {
  const machine::TextScreen& text = machine::Text();
  TerminalHandle terminal(new Terminal);
  terminal->rows = text.rows;
  terminal->columns = text.columns;
  terminal->ring.resize(static_cast<size_t>(text.rows + machine::kScrollbackRows));
  ClearAlternateScreen(*terminal);
  ResetMargins(*terminal);
  ResetTabStops(*terminal);
  terminal->replacementCode = machine::Cp437CellCode(0xFFFD);
  terminal->glyphs = &Glyphs();
  terminal->vterm = vterm_new(text.rows, text.columns);
  vterm_set_utf8(terminal->vterm, 1);
  static const VTermParserCallbacks callbacks = {
      .text = ReadText,
      .control = ReadControl,
      .escape = ReadEscape,
      .csi = ReadControlSequence,
      .osc = AnswerColourQuery,
      .dcs = AnswerStatusRequest,
      .resize = nullptr,
  };
  vterm_parser_set_callbacks(terminal->vterm, &callbacks, terminal.get());
  // The screen stays as it was, text from before the program kept, the cursor where it is.
  for (int row = 0; row < text.rows; ++row) {
    machine::TextRow& kept = RowAt(*terminal, row);
    const auto at = static_cast<std::ptrdiff_t>(row * text.columns);
    std::copy_n(text.cells.begin() + at, text.columns, kept.cells.begin());
    std::copy_n(text.underlined.begin() + at, text.columns, kept.underlined.begin());
  }
  MoveTo(*terminal, text.cursorRow, text.cursorColumn);
  ShowOnTextScreen(*terminal);
  return terminal;
}

void WriteToTerminal(Terminal& terminal, std::string_view output) {
  terminal.filtered.clear();
  FilterOutput(terminal.filter, output, terminal.filtered);
  vterm_input_write(terminal.vterm, terminal.filtered.data(), terminal.filtered.size());
  ShowOnTextScreen(terminal);
}

void TypeOnTerminal(Terminal& terminal, uint16_t key) {
  if (LookThroughScrollback(key)) return;
  machine::ViewScreen();
  const uint8_t character = key & 0xFF;
  if (character == 0) {
    TypeExtendedKey(terminal, key);
  } else if (key == PlainCode(machine::Key::kEnter)) {
    SendEnter(terminal);
  } else if (key == PlainCode(machine::Key::kBackspace)) {
    terminal.input += '\x7f';
  } else if ((key >> 8) != 0 && (character < 0x20 || character == 0x7F)) {
    terminal.input += static_cast<char>(character);  // Tab, Esc and the Ctrl keys: their code
  } else {
    // With scan code 0 a character typed as text, such as the section sign (15h), which is
    // no control.
    machine::AppendUtf8(machine::Cp437ToUnicode(character), terminal.input);
  }
}

void PointOnTerminal(Terminal& terminal, int16_t x, int16_t y, uint16_t buttons) {
  const machine::TextScreen& text = machine::Text();
  const int cellWidth = machine::kTextScreenWidth / text.columns;
  const int row = std::clamp(y / machine::kTextCellHeight, 0, text.rows - 1);
  const int column = std::clamp(x / cellWidth, 0, text.columns - 1);
  const bool moved = row != terminal.mouseRow || column != terminal.mouseColumn;
  terminal.mouseRow = row;
  terminal.mouseColumn = column;
  const MouseMode mode = terminal.mouseMode;
  if (moved && (mode == MouseMode::kMoves || (mode == MouseMode::kDrags && terminal.reportedButtons))) {
    ReportMouse(terminal, MoveCode(terminal), true);
  }
  // A button already down when the program asked (the click that started it) is never told
  // of: neither its release nor a drag with it.
  const uint16_t changed = buttons ^ terminal.mouseButtons;
  terminal.mouseButtons = buttons;
  if (mode == MouseMode::kNone) return;
  for (auto [bit, button] : kMouseButtons) {
    if ((changed & bit) == 0) continue;
    if (buttons & bit) {
      terminal.reportedButtons |= bit;
      ReportMouse(terminal, button, true);
    } else if (terminal.reportedButtons & bit) {
      terminal.reportedButtons &= static_cast<uint16_t>(~bit);
      ReportMouse(terminal, button, false);
    }
  }
}

// Shift+PgUp and Shift+PgDn look back a screen less one row, so one row stays in view. Shift
// leaves the codes of PgUp and PgDn as they are: only the shift flags tell.
bool LookThroughScrollback(uint16_t key) {
  if ((machine::ShiftFlags() & (machine::kLeftShiftHeld | machine::kRightShiftHeld)) == 0) {
    return false;
  }
  const int page = machine::Text().rows - 1;
  if (key == machine::SpecialKeyCodes(machine::Key::kPageUp).shift) {
    machine::LookBack(page);
  } else if (key == machine::SpecialKeyCodes(machine::Key::kPageDown).shift) {
    machine::LookBack(-page);
  } else {
    return false;
  }
  return true;
}

bool TerminalReportsMouse(const Terminal& terminal) {
  return terminal.mouseMode != MouseMode::kNone;
}

bool TurnWheelOnTerminal(Terminal& terminal, int notches) {
  const int count = notches < 0 ? -notches : notches;
  if (TerminalReportsMouse(terminal)) {
    for (int k = 0; k < count; ++k) ReportMouse(terminal, notches > 0 ? 64 : 65, true);
    return true;
  }
  if (!terminal.alternateScreen) return false;
  constexpr int kRowsPerNotch = 3;
  const KeySequence key{KeyKind::kCursor, notches > 0 ? 'A' : 'B'};
  for (int k = 0; k < count * kRowsPerNotch; ++k) SendKey(terminal, key, kNoModifier);
  return true;
}

void PasteOnTerminal(Terminal& terminal, std::string_view utf8) {
  std::string text;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    if (byte == '\n' || byte == '\r') {
      text += '\r';
    } else if (byte == '\t' || (byte >= 0x20 && byte != 0x7F)) {
      text += static_cast<char>(byte);
    }
  }
  if (text.empty()) return;
  const bool bracketed = terminal.modes.bracketedPaste;
  if (bracketed) terminal.input += "\x1b[200~";
  terminal.input += text;
  if (bracketed) terminal.input += "\x1b[201~";
}

std::string TakeTerminalInput(Terminal& terminal) { return std::exchange(terminal.input, {}); }

}  // namespace host
