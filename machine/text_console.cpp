// The text screen as DOS console output sees it: teletype writing at the cursor, direct cell
// writes, and the code page its characters are drawn in.
#include <algorithm>
#include <array>
#include <cstdio>

#include "machine/machine_state.h"

namespace machine {

namespace {

// Applies console bytes and direct cell writes to the one text screen in theMachine.text, and
// converts its characters to and from Unicode. Console bytes pass one at a time through
// PutCharacter, which moves the cursor, wraps and scrolls, while programs that draw their own
// screen set cells, rows and the cursor directly. A row scrolled off is copied to the scrollback,
// and ShownRowAt joins the scrollback's newest rows to the screen for whoever draws it. Cells are
// packed by the current column count, so an index is row * columns + column.
constexpr uint16_t kBlankCell = 0x0700 | ' ';
constexpr uint16_t kTextAttribute = 0x07;

TextScreen& Screen() { return theMachine.text; }

// The characters 00h to 1Fh (00h shown blank) and 80h to FFh; 20h to 7Eh are ASCII and 7Fh
// is the house.
constexpr std::array<char16_t, 32> kLowCharacters = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char16_t kHouse = 0x2302;
constexpr std::array<char16_t, 128> kHighCharacters = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

void ScrollUp() {
  // Row 0 has to be kept before the copy below overwrites it.
  KeepScrolledRow(0);
  TextScreen& text = Screen();
  size_t rowCells = text.columns;
  size_t screenCells = rowCells * text.rows;
  // The ranges overlap, but std::copy runs front to back and the target lies lower, so each cell
  // is read before it is overwritten. At 80 by 25, cells 80 to 1999 move to 0 to 1919 and 1920 to
  // 1999 become blank.
  std::copy(text.cells.begin() + rowCells, text.cells.begin() + screenCells, text.cells.begin());
  std::fill(text.cells.begin() + (screenCells - rowCells), text.cells.begin() + screenCells,
            kBlankCell);
  std::copy(text.underlined.begin() + rowCells, text.underlined.begin() + screenCells,
            text.underlined.begin());
  std::fill(text.underlined.begin() + (screenCells - rowCells),
            text.underlined.begin() + screenCells, false);
}

void SetViewBack(int rows) {
  TextScreen& text = Screen();
  const int kept = static_cast<int>(text.scrollback.size());
  // With 10 rows kept, a request for 25 gives 10 and one for -3 gives 0.
  const uint16_t viewBack = static_cast<uint16_t>(std::clamp(rows, 0, kept));
  if (viewBack == text.viewBack) return;
  text.viewBack = viewBack;
  MarkDisplayChanged();
}

void NewLine() {
  TextScreen& text = Screen();
  text.cursorColumn = 0;
  // On the bottom row the cursor stays where it is and the contents move up instead.
  if (text.cursorRow + 1 < text.rows)
    ++text.cursorRow;
  else
    ScrollUp();
}

void PutCharacter(uint8_t c) {
  TextScreen& text = Screen();
  switch (c) {
    case '\r':
      text.cursorColumn = 0;
      return;
    case '\n':
      NewLine();
      return;
    case '\b':
      // Backspace stops at column 0; it does not climb to the row above.
      if (text.cursorColumn > 0) --text.cursorColumn;
      return;
  }
  const size_t at = text.cursorRow * text.columns + text.cursorColumn;
  // The attribute goes in the high byte: 'A' (41h) is stored as 0741h.
  text.cells[at] = static_cast<uint16_t>(kTextAttribute << 8 | c);
  text.underlined[at] = false;
  // Wrapping happens as soon as the last column is filled, so the next write finds a column inside
  // the row. A line of exactly 80 characters followed by a line feed therefore leaves an empty
  // row, and filling the bottom right cell scrolls at once.
  if (++text.cursorColumn == text.columns) NewLine();
}

}  // namespace

void ConsoleWrite(std::string_view bytes) {
  for (char c : bytes) PutCharacter(static_cast<uint8_t>(c));
  MarkDisplayChanged();
  EchoConsole(bytes);
}

void SetConsoleEcho(bool on) { theMachine.wiring.consoleEcho = on; }

void EchoConsole(std::string_view bytes) {
  if (!theMachine.wiring.consoleEcho) return;
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  // Standard output may be buffered when it is not a terminal; flushing lets a reader see the
  // bytes right away.
  std::fflush(stdout);
}

void PutTextCell(uint8_t column, uint8_t row, uint16_t cell, bool underlined) {
  TextScreen& text = Screen();
  if (column >= text.columns || row >= text.rows) return;
  text.cells[row * text.columns + column] = cell;
  text.underlined[row * text.columns + column] = underlined;
  MarkDisplayChanged();
}

void PutTextRow(uint8_t row, const TextRow& cells) {
  TextScreen& text = Screen();
  if (row >= text.rows) return;
  const size_t at = static_cast<size_t>(row * text.columns);
  // A TextRow has room for 80 cells; only the first columns of them are taken, so 40 in mode 01h.
  std::copy_n(cells.cells.begin(), text.columns, text.cells.begin() + at);
  std::copy_n(cells.underlined.begin(), text.columns, text.underlined.begin() + at);
  MarkDisplayChanged();
}

void SetTextCursor(uint8_t column, uint8_t row) {
  TextScreen& text = Screen();
  if (column >= text.columns || row >= text.rows) return;
  text.cursorColumn = column;
  text.cursorRow = row;
  MarkDisplayChanged();
}

void ShowTextCursor(bool shown) {
  TextScreen& text = Screen();
  if (text.cursorShown == shown) return;
  text.cursorShown = shown;
  MarkDisplayChanged();
}

void KeepScrolledRow(uint8_t row) {
  TextScreen& text = Screen();
  if (row >= text.rows) return;
  // Starts zeroed, so with 40 columns the unused second half of the kept row is zero.
  TextRow kept;
  const size_t start = static_cast<size_t>(row) * text.columns;
  std::copy_n(text.cells.begin() + start, text.columns, kept.cells.begin());
  std::copy_n(text.underlined.begin() + start, text.columns, kept.underlined.begin());
  KeepRow(kept);
}

void KeepRow(const TextRow& row) {
  TextScreen& text = Screen();
  text.scrollback.push_back(row);
  if (text.scrollback.size() > kScrollbackRows) text.scrollback.pop_front();
  // The new row pushes the others one further back, so a view 5 rows back becomes 6 and shows the
  // same rows. This comes after the push, because SetViewBack clamps to the rows now kept.
  if (text.viewBack > 0) SetViewBack(text.viewBack + 1);
}

// The result points into text and copies nothing, so it is good only until that row leaves the
// scrollback or the screen is rewritten. With 100 rows kept and a view 3 back, rows 0 to 2 are
// scrollback entries 97 to 99 and row 3 is screen row 0.
ShownRow ShownRowAt(const TextScreen& text, int row) {
  const int viewBack = std::min<int>(text.viewBack, static_cast<int>(text.scrollback.size()));
  if (row < viewBack) {
    const TextRow& kept = text.scrollback[text.scrollback.size() - viewBack + row];
    return {kept.cells.data(), kept.underlined.data(), -1};
  }
  const int screenRow = row - viewBack;
  const size_t at = static_cast<size_t>(screenRow) * text.columns;
  return {&text.cells[at], &text.underlined[at], screenRow};
}

void MarkTextCells(int16_t pointerCell, int16_t selectionFirst, int16_t selectionLast) {
  TextScreen& text = Screen();
  if (text.pointerCell == pointerCell && text.selectionFirst == selectionFirst &&
      text.selectionLast == selectionLast) {
    return;
  }
  text.pointerCell = pointerCell;
  text.selectionFirst = selectionFirst;
  text.selectionLast = selectionLast;
  MarkDisplayChanged();
}

// The sum is an int, so looking down past the screen goes negative and is clamped to 0.
void LookBack(int rows) { SetViewBack(Screen().viewBack + rows); }

void ViewScreen() { SetViewBack(0); }

// The rows kept stay for looking back at; the view returns to the screen.
void ClearTextScreen() {
  TextScreen& text = Screen();
  // Fills the whole array, not just the columns in use, so no old cells turn up after a change of
  // column count.
  text.cells.fill(kBlankCell);
  text.underlined.fill(false);
  text.viewBack = 0;
  text.cursorColumn = 0;
  text.cursorRow = 0;
  MarkDisplayChanged();
}

const TextScreen& Text() { return theMachine.text; }

char32_t Cp437ToUnicode(uint8_t code) {
  if (code < 0x20) return kLowCharacters[code];
  if (code < 0x7F) return code;
  if (code == 0x7F) return kHouse;
  // Code 82h is entry 2, U+00E9.
  return kHighCharacters[code - 0x80];
}

// The code page's codes 01h to FFh by the character each shows, for looking characters up.
struct CodeOf {
  char32_t character;
  uint8_t code;
};
using CodeIndex = std::array<CodeOf, 255>;

const CodeIndex& CodesByCharacter() {
  static const CodeIndex index = [] {
    CodeIndex codes{};
    // Code 00h is left out because it also shows a blank; a space thus looks up as 20h.
    for (int code = 1; code < 256; ++code) {
      codes[code - 1] = {Cp437ToUnicode(static_cast<uint8_t>(code)), static_cast<uint8_t>(code)};
    }
    // The lower code first where two show the same character.
    std::stable_sort(codes.begin(), codes.end(), [](const CodeOf& a, const CodeOf& b) {
      return a.character < b.character;
    });
    return codes;
  }();
  return index;
}

int UnicodeToCp437(char32_t character) {
  const CodeIndex& codes = CodesByCharacter();
  const auto found = std::lower_bound(
      codes.begin(), codes.end(), character,
      [](const CodeOf& entry, char32_t wanted) { return entry.character < wanted; });
  // lower_bound gives the first entry not below the wanted character, which may be a different one
  // or the end, so equality is checked too.
  return found != codes.end() && found->character == character ? found->code : -1;
}

// Position and character are written only once the whole sequence has passed, so after a failure
// the caller must step past the bad byte itself.
bool DecodeUtf8(std::string_view text, size_t& position, char32_t& character) {
  if (position >= text.size()) return false;
  uint8_t lead = static_cast<uint8_t>(text[position]);
  int length = lead < 0x80             ? 1
               : (lead & 0xE0) == 0xC0 ? 2
               : (lead & 0xF0) == 0xE0 ? 3
               : (lead & 0xF8) == 0xF0 ? 4
                                       : 0;
  // Length 0 is a stray continuation byte or a lead of F8h and up. The subtraction cannot wrap, as
  // position is below the size here.
  if (length == 0 || text.size() - position < static_cast<size_t>(length)) return false;
  // Strips the length marker from the lead: for three bytes the mask is 0Fh, so E2h 99h A5h starts
  // at 2 and ends as 2665h.
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    uint8_t next = static_cast<uint8_t>(text[position + i]);
    if ((next & 0xC0) != 0x80) return false;
    value = value << 6 | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are not characters.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Indexed by length: C0h 80h decodes to 0, below the 80h a two-byte form must reach, and is
  // refused.
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return false;
  }
  position += length;
  character = value;
  return true;
}

// The value's size picks the length, and each continuation byte carries six bits: E9h becomes C3h
// A9h.
void AppendUtf8(char32_t character, std::string& out) {
  if (character < 0x80) {
    out += static_cast<char>(character);
  } else if (character < 0x800) {
    out += static_cast<char>(0xC0 | character >> 6);
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    out += static_cast<char>(0xE0 | character >> 12);
    out += static_cast<char>(0x80 | (character >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | character >> 18);
    out += static_cast<char>(0x80 | (character >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (character >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  }
}

}  // namespace machine
