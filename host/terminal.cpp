#include "host/terminal.h"

#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "host/sound.h"
#include "host/terminal_filter.h"
#include "machine/keyboard.h"
#include "machine/text_screen.h"

namespace host {

// The pen: what the program's next characters are drawn with.
struct Pen {
  VTermColor foreground{};
  VTermColor background{};
  bool bold = false;
  bool reverse = false;
  bool underline = false;
  bool concealed = false;  // SGR 8: the library does not know it, so it is followed here
};

// The character sets designated as G0 and G1 ('B' ASCII, '0' DEC line drawing, ...) and
// whether G1 is shifted in.
struct Charsets {
  char g0 = 'B';
  char g1 = 'B';
  bool shifted = false;
};

// What DECSC saves, one for each screen as an xterm keeps them.
struct SavedCursor {
  bool saved = false;
  int row = 0;
  int column = 0;
  Pen pen;
  Charsets charsets;
};

struct Terminal {
  VTerm* vterm = nullptr;
  VTermState* state = nullptr;
  OutputFilter filter;  // what the library is given of the program's output
  std::string input;    // bytes for the program, not yet taken
  int rows = 0;
  int columns = 0;
  // The main screen's rows and, above them, those that scrolled off its top since the text
  // screen was last brought up to date, newest first: a ring, so that a scroll of the whole
  // screen moves no cells. The ring's other rows are free.
  std::vector<machine::TextRow> ring;
  size_t top = 0;       // where in the ring the main screen's first row is
  int scrolledOff = 0;  // rows above it, not yet in the text screen's scrollback
  // The terminal's second screen, which keeps no scrollback.
  std::array<machine::TextRow, 25> alternate{};
  bool alternateScreen = false;
  int cursorRow = 0;
  int cursorColumn = 0;
  bool cursorShown = true;
  Pen pen;
  uint8_t penAttribute = 0x07;    // the pen as a text attribute
  uint8_t blankAttribute = 0x07;  // erased cells: the pen's colours alone
  // The mouse as last seen: its cell and buttons.
  int mouseRow = 0;
  int mouseColumn = 0;
  uint16_t mouseButtons = 0;
  int mouseMode = VTERM_PROP_MOUSE_NONE;  // what the program asked to be told of the mouse
  // A set of line-drawing characters was designated (see WriteToTerminal).
  bool lineDrawing = false;
  // What the terminal follows beside the library, in the order the output has it: character
  // sets, the saved cursors, and whether a string (OSC, DCS) is being passed.
  Charsets charsets;
  std::array<SavedCursor, 2> savedCursors{};
  bool inString = false;
  // The character outside ASCII last looked up in code page 437, and its code there.
  uint32_t lastCharacter = 0;
  uint8_t lastCode = ' ';
};

namespace {

constexpr uint8_t kDefaultForeground = 0x07;
constexpr uint8_t kDefaultBackground = 0x00;

int NearestPcColour(const VTermColor& rgb) {
  const int wanted[3] = {rgb.rgb.red, rgb.rgb.green, rgb.rgb.blue};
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
uint8_t TextColour(const VTermState* state, VTermColor colour, uint8_t defaultColour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return defaultColour;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
    const uint8_t index = colour.indexed.idx;
    return static_cast<uint8_t>((index & 0x0A) | (index & 1) << 2 | (index & 4) >> 2);
  }
  vterm_state_convert_color_to_rgb(state, &colour);
  return static_cast<uint8_t>(NearestPcColour(colour));
}

// The pen's attribute, and the attribute of the blanks an erase leaves, which take the pen's
// colours but none of its styles.
void TakePen(Terminal& terminal) {
  const Pen& pen = terminal.pen;
  uint8_t foreground = TextColour(terminal.state, pen.foreground, kDefaultForeground);
  uint8_t background = TextColour(terminal.state, pen.background, kDefaultBackground);
  terminal.blankAttribute = static_cast<uint8_t>(background << 4 | foreground);
  if (pen.bold) foreground |= 8;
  if (pen.reverse) std::swap(foreground, background);
  // The text screen shows bright backgrounds, with the attribute's top bit, so blinking is not
  // shown.
  terminal.penAttribute = static_cast<uint8_t>(background << 4 | foreground);
}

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

uint8_t GlyphCode(Terminal& terminal, uint32_t character);

// A letter with combining marks: the code page's letter with the first mark where it has one,
// else the letter alone.
uint8_t ComposedCode(Terminal& terminal, const uint32_t* chars) {
  for (const Composed& composed : kComposed) {
    if (composed.letter == chars[0] && composed.mark == chars[1]) return composed.code;
  }
  return GlyphCode(terminal, chars[0]);
}

uint8_t GlyphCode(Terminal& terminal, uint32_t character) {
  if (character >= 0x20 && character < 0x7F) return static_cast<uint8_t>(character);
  if (character != terminal.lastCharacter) {
    terminal.lastCharacter = character;
    terminal.lastCode = machine::Cp437CellCode(character);
  }
  return terminal.lastCode;
}

machine::TextRow& RowAt(Terminal& terminal, int row) {
  if (terminal.alternateScreen) return terminal.alternate[static_cast<size_t>(row)];
  return terminal.ring[(terminal.top + static_cast<size_t>(row)) % terminal.ring.size()];
}

void Blank(Terminal& terminal, machine::TextRow& row, int start, int end) {
  const auto blank = static_cast<uint16_t>(terminal.blankAttribute << 8 | ' ');
  std::fill(row.cells.begin() + start, row.cells.begin() + end, blank);
  std::fill(row.underlined.begin() + start, row.underlined.begin() + end, false);
}

// The second screen blank, light grey on black.
void ClearAlternateScreen(Terminal& terminal) {
  for (machine::TextRow& row : terminal.alternate) {
    row.cells.fill(static_cast<uint16_t>(kDefaultForeground << 8 | ' '));
    row.underlined.fill(false);
  }
}

int PutGlyph(VTermGlyphInfo* info, VTermPos position, void* user) {
  Terminal& terminal = *static_cast<Terminal*>(user);
  if (position.row < 0 || position.row >= terminal.rows || position.col < 0 ||
      position.col >= terminal.columns) {
    return 1;
  }
  machine::TextRow& row = RowAt(terminal, position.row);
  const uint8_t attribute = terminal.penAttribute;
  const bool underline = terminal.pen.underline;
  auto column = static_cast<size_t>(position.col);
  const Charsets& sets = terminal.charsets;
  const bool lineDrawing = (sets.shifted ? sets.g1 : sets.g0) == '0';
  // Concealed text shows as blanks; so does the line-drawing set's blank, which the library
  // leaves as '_'.
  const uint8_t code = terminal.pen.concealed || (lineDrawing && info->chars[0] == '_')
                           ? ' '
                       : info->chars[1] != 0 ? ComposedCode(terminal, info->chars)
                                             : GlyphCode(terminal, info->chars[0]);
  row.cells[column] = static_cast<uint16_t>(attribute << 8 | code);
  row.underlined[column] = underline;
  // The right half of a double-width character holds no character of its own.
  if (info->width == 2 && ++column < static_cast<size_t>(terminal.columns)) {
    row.cells[column] = static_cast<uint16_t>(attribute << 8 | ' ');
    row.underlined[column] = underline;
  }
  return 1;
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

// A scroll up of the whole main screen turns the ring, the rows it moves off kept above it.
// One that moves rows up to the top row of the main screen's whole width (the scrollback's
// rule for a scrolling region) keeps the rows it moves off as well; other scrolls are moves
// and erases.
int ScrollRect(VTermRect rect, int downward, int rightward, void* user) {
  Terminal& terminal = *static_cast<Terminal*>(user);
  if (terminal.alternateScreen || rightward != 0 || downward <= 0 || rect.start_row != 0 ||
      rect.start_col != 0 || rect.end_col != terminal.columns) {
    return 0;
  }
  const int height = rect.end_row - rect.start_row;
  const int moved = std::min(downward, height);
  if (rect.end_row == terminal.rows) {
    const size_t size = terminal.ring.size();
    for (int k = 0; k < moved; ++k) {
      terminal.top = (terminal.top + 1) % size;
      terminal.scrolledOff = std::min(terminal.scrolledOff + 1, machine::kScrollbackRows);
      Blank(terminal, RowAt(terminal, terminal.rows - 1), 0, terminal.columns);
    }
    return 1;
  }
  KeepScrolledRows(terminal);
  for (int row = 0; row < moved; ++row) machine::KeepRow(RowAt(terminal, row));
  return 0;
}

// Moves cells in the order that reads each before it is overwritten.
int MoveRect(VTermRect dest, VTermRect src, void* user) {
  Terminal& terminal = *static_cast<Terminal*>(user);
  const int height = src.end_row - src.start_row;
  const auto width = static_cast<size_t>(src.end_col - src.start_col);
  const bool upward = dest.start_row <= src.start_row;
  for (int k = 0; k < height; ++k) {
    const int offset = upward ? k : height - 1 - k;
    const machine::TextRow& from = RowAt(terminal, src.start_row + offset);
    machine::TextRow& to = RowAt(terminal, dest.start_row + offset);
    std::memmove(&to.cells[static_cast<size_t>(dest.start_col)],
                 &from.cells[static_cast<size_t>(src.start_col)], width * sizeof(uint16_t));
    std::memmove(&to.underlined[static_cast<size_t>(dest.start_col)],
                 &from.underlined[static_cast<size_t>(src.start_col)], width * sizeof(bool));
  }
  return 1;
}

int Erase(VTermRect rect, int, void* user) {
  Terminal& terminal = *static_cast<Terminal*>(user);
  for (int row = rect.start_row; row < rect.end_row; ++row) {
    Blank(terminal, RowAt(terminal, row), rect.start_col, rect.end_col);
  }
  return 1;
}

int SetPenAttribute(VTermAttr attribute, VTermValue* value, void* user) {
  Terminal& terminal = *static_cast<Terminal*>(user);
  Pen& pen = terminal.pen;
  switch (attribute) {
    case VTERM_ATTR_BOLD:
      pen.bold = value->boolean != 0;
      break;
    case VTERM_ATTR_UNDERLINE:
      pen.underline = value->number != 0;
      break;
    case VTERM_ATTR_REVERSE:
      pen.reverse = value->boolean != 0;
      break;
    case VTERM_ATTR_FOREGROUND:
      pen.foreground = value->color;
      break;
    case VTERM_ATTR_BACKGROUND:
      pen.background = value->color;
      break;
    default:
      return 1;  // blinking, italic, strike-through and fonts: the text screen shows none
  }
  TakePen(terminal);
  return 1;
}

// The text screen shows the terminal's screen: the rows scrolled off into the scrollback, the
// cells that differ, and the cursor.
void ShowOnTextScreen(Terminal& terminal) {
  KeepScrolledRows(terminal);
  const machine::TextScreen& text = machine::Text();
  for (int row = 0; row < terminal.rows; ++row) {
    const machine::TextRow& shown = RowAt(terminal, row);
    for (int column = 0; column < terminal.columns; ++column) {
      const size_t at = static_cast<size_t>(row * text.columns + column);
      const auto c = static_cast<size_t>(column);
      if (shown.cells[c] != text.cells[at] || shown.underlined[c] != text.underlined[at]) {
        machine::PutTextCell(static_cast<uint8_t>(column), static_cast<uint8_t>(row),
                             shown.cells[c], shown.underlined[c]);
      }
    }
  }
  machine::ShowTextCursor(terminal.cursorShown);
  if (terminal.cursorColumn != text.cursorColumn || terminal.cursorRow != text.cursorRow) {
    machine::SetTextCursor(static_cast<uint8_t>(terminal.cursorColumn),
                           static_cast<uint8_t>(terminal.cursorRow));
  }
}

// The colours a program may ask for with OSC 10 and 11: the default light grey on black.
struct ColourAnswer {
  std::string_view query;
  std::string_view answer;
};
constexpr ColourAnswer kColourAnswers[] = {
    {"10;?", "\x1b]10;rgb:aaaa/aaaa/aaaa\x1b\\"},
    {"11;?", "\x1b]11;rgb:0000/0000/0000\x1b\\"},
};

// Operating system commands the terminal does not know itself: it answers the queries of its
// default colours, so that a program can tell that the background is dark.
int AnswerColourQuery(const char* command, size_t length, void* user) {
  const std::string_view text(command, length);
  for (const auto& [query, answer] : kColourAnswers) {
    if (text == query) {
      static_cast<Terminal*>(user)->input += answer;
      return 1;
    }
  }
  return 0;
}

// The terminal library reports the buttons even to a program that never asked for the mouse;
// only the moves it holds back itself. So the mode the program set is noted, to hold back the
// buttons as well.
int SetProperty(VTermProp property, VTermValue* value, void* user) {
  Terminal& terminal = *static_cast<Terminal*>(user);
  if (property == VTERM_PROP_MOUSE) terminal.mouseMode = value->number;
  if (property == VTERM_PROP_CURSORVISIBLE) terminal.cursorShown = value->boolean != 0;
  return 1;
}

int MoveCursor(VTermPos position, VTermPos, int, void* user) {
  Terminal& terminal = *static_cast<Terminal*>(user);
  terminal.cursorColumn = position.col;
  terminal.cursorRow = position.row;
  return 1;
}

// The requests the library leaves to us, answered as an xterm of the same size answers them:
// DECREQTPARM (CSI x: no parity, 8 bits, 38400 baud), XTVERSION (CSI > q: our name) and the
// text area's size in characters (CSI 18 t).
int AnswerRequest(const char* leader, const long args[], int count, const char* intermediates,
                  char command, void* user) {
  Terminal& terminal = *static_cast<Terminal*>(user);
  const std::string_view lead = leader != nullptr ? leader : "";
  if (intermediates != nullptr && *intermediates != '\0') return 0;
  const long first = count > 0 && !CSI_ARG_IS_MISSING(args[0]) ? CSI_ARG(args[0]) : 0;
  if (lead.empty() && command == 'x' && (first == 0 || first == 1)) {
    terminal.input += "\x1b[";
    terminal.input += std::to_string(first + 2);
    terminal.input += ";1;1;128;128;1;0x";
  } else if (lead == ">" && command == 'q' && first == 0) {
    terminal.input += "\x1bP>|ZEPA\x1b\\";
  } else if (lead.empty() && command == 't' && first == 18) {
    terminal.input += "\x1b[8;";
    terminal.input += std::to_string(terminal.rows);
    terminal.input += ';';
    terminal.input += std::to_string(terminal.columns);
    terminal.input += 't';
  } else {
    return 0;
  }
  return 1;
}

void CollectInput(const char* bytes, size_t length, void* user) {
  static_cast<Terminal*>(user)->input.append(bytes, length);
}

// The terminal's keys for the machine's special keys, in the machine's order.
const VTermKey kTerminalKeys[] = {
    VTERM_KEY_ESCAPE,
    VTERM_KEY_ENTER,
    VTERM_KEY_BACKSPACE,
    VTERM_KEY_TAB,
    VTermKey(VTERM_KEY_FUNCTION(1)),
    VTermKey(VTERM_KEY_FUNCTION(2)),
    VTermKey(VTERM_KEY_FUNCTION(3)),
    VTermKey(VTERM_KEY_FUNCTION(4)),
    VTermKey(VTERM_KEY_FUNCTION(5)),
    VTermKey(VTERM_KEY_FUNCTION(6)),
    VTermKey(VTERM_KEY_FUNCTION(7)),
    VTermKey(VTERM_KEY_FUNCTION(8)),
    VTermKey(VTERM_KEY_FUNCTION(9)),
    VTermKey(VTERM_KEY_FUNCTION(10)),
    VTermKey(VTERM_KEY_FUNCTION(11)),
    VTermKey(VTERM_KEY_FUNCTION(12)),
    VTERM_KEY_HOME,
    VTERM_KEY_UP,
    VTERM_KEY_PAGEUP,
    VTERM_KEY_LEFT,
    VTERM_KEY_RIGHT,
    VTERM_KEY_END,
    VTERM_KEY_DOWN,
    VTERM_KEY_PAGEDOWN,
    VTERM_KEY_INS,
    VTERM_KEY_DEL,
};
static_assert(std::size(kTerminalKeys) == machine::kSpecialKeyCount);

// An extended key (character 0): a special key with or without Shift, Ctrl or Alt, or Alt with
// a key of the main block. False for a code the keyboard does not make.
bool TypeExtendedKey(VTerm* vterm, uint16_t code) {
  for (int index = 0; index < machine::kSpecialKeyCount; ++index) {
    const machine::KeyCodes& key = machine::SpecialKeyCodes(machine::SpecialKeyAt(index));
    const std::pair<uint16_t, VTermModifier> codes[] = {{key.plain, VTERM_MOD_NONE},
                                                        {key.shift, VTERM_MOD_SHIFT},
                                                        {key.ctrl, VTERM_MOD_CTRL},
                                                        {key.alt, VTERM_MOD_ALT}};
    for (auto [candidate, modifier] : codes) {
      if (candidate == code) {
        vterm_keyboard_key(vterm, kTerminalKeys[index], modifier);
        return true;
      }
    }
  }
  for (const machine::MainKey& key : machine::MainKeys()) {
    if (machine::AltKeyCode(key) == code) {
      vterm_keyboard_unichar(vterm, static_cast<uint8_t>(key.plain), VTERM_MOD_ALT);
      return true;
    }
  }
  return false;
}

uint16_t PlainCode(machine::Key key) { return machine::SpecialKeyCodes(key).plain; }


// The terminal's buttons: 1 left, 2 middle, 3 right; the mouse's bits: 0 left, 1 right, 2 middle.
constexpr std::pair<uint16_t, int> kMouseButtons[] = {{1, 1}, {4, 2}, {2, 3}};

// BEL from the program: a short beep on the speaker, while the program goes on.
int RingBell(void*) {
  Beep();
  return 1;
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
  terminal->vterm = vterm_new(text.rows, text.columns);
  vterm_set_utf8(terminal->vterm, 1);
  vterm_output_set_callback(terminal->vterm, CollectInput, terminal.get());
  terminal->state = vterm_obtain_state(terminal->vterm);
  static const VTermStateCallbacks callbacks = {
      .putglyph = PutGlyph,
      .movecursor = MoveCursor,
      .scrollrect = ScrollRect,
      .moverect = MoveRect,
      .erase = Erase,
      .initpen = nullptr,
      .setpenattr = SetPenAttribute,
      .settermprop = SetProperty,
      .bell = RingBell,
      .resize = nullptr,
      .setlineinfo = nullptr,
  };
  vterm_state_set_callbacks(terminal->state, &callbacks, terminal.get());
  static const VTermParserCallbacks fallbacks = {
      .text = nullptr,
      .control = nullptr,
      .escape = nullptr,
      .csi = AnswerRequest,
      .osc = AnswerColourQuery,
      .dcs = nullptr,
      .resize = nullptr,
  };
  vterm_state_set_unrecognised_fallbacks(terminal->state, &fallbacks, terminal.get());
  vterm_state_reset(terminal->state, 1);
  // The reset leaves the pen; the screen stays as it was, text from before the program kept.
  for (int row = 0; row < text.rows; ++row) {
    machine::TextRow& kept = RowAt(*terminal, row);
    const auto at = static_cast<std::ptrdiff_t>(row * text.columns);
    std::copy_n(text.cells.begin() + at, text.columns, kept.cells.begin());
    std::copy_n(text.underlined.begin() + at, text.columns, kept.underlined.begin());
  }
  char home[16];
  std::snprintf(home, sizeof home, "\x1b[%d;%dH", text.cursorRow + 1, text.cursorColumn + 1);
  vterm_input_write(terminal->vterm, home, std::strlen(home));
  ShowOnTextScreen(*terminal);
  return terminal;
}

namespace {

// Whether the output designates the DEC line-drawing set as G0 to G3 ("ESC ( 0" and the like).
bool DesignatesLineDrawing(std::string_view bytes) {
  for (size_t at = bytes.find('\x1b'); at != std::string_view::npos;
       at = bytes.find('\x1b', at + 1)) {
    if (bytes.substr(at + 1, 1).find_first_of("()*+") == 0 && bytes.substr(at + 2, 1) == "0") {
      return true;
    }
  }
  return false;
}

// The library reads the rest of a piece of text after a UTF-8 character as UTF-8 alone, past
// the designated set: line drawing after "é" in one piece would show as letters. So once a
// program has designated that set, the text after each run of UTF-8 characters goes to the
// library as a piece of its own.
void ReadText(Terminal& terminal, std::string_view bytes) {
  if (!terminal.lineDrawing) {
    vterm_input_write(terminal.vterm, bytes.data(), bytes.size());
    return;
  }
  size_t start = 0;
  for (size_t at = 1; at <= bytes.size(); ++at) {
    if (at == bytes.size() || (static_cast<uint8_t>(bytes[at - 1]) >= 0x80 &&
                               static_cast<uint8_t>(bytes[at]) < 0x80)) {
      vterm_input_write(terminal.vterm, bytes.data() + start, at - start);
      start = at;
    }
  }
}

void Pass(Terminal& terminal, std::string_view bytes) {
  vterm_input_write(terminal.vterm, bytes.data(), bytes.size());
}

std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// SGR: the library has no concealed attribute, so 8 and 28 (and the resets) are followed here.
// Colours of 256 (5;N) and of 24 bits (2;R;G;B) are skipped whole.
void FollowConcealed(Terminal& terminal, std::string_view parameters) {
  const std::vector<std::string_view> list = SplitAt(parameters, ';');
  for (size_t k = 0; k < list.size(); ++k) {
    const std::string_view p = list[k];
    if (p.empty() || p == "0" || p == "28") terminal.pen.concealed = false;
    if (p == "8") terminal.pen.concealed = true;
    if ((p == "38" || p == "48" || p == "58") && k + 1 < list.size()) {
      k += list[k + 1] == "5" ? 2 : list[k + 1] == "2" ? 4 : 1;
    }
  }
}

// The pen as SGR parameters, for the library to take again.
std::string PenParameters(const Pen& pen) {
  std::string sgr = "0";
  if (pen.bold) sgr += ";1";
  if (pen.underline) sgr += ";4";
  if (pen.reverse) sgr += ";7";
  const auto colour = [&sgr](const VTermColor& c, int base) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return;
    sgr += ';';
    sgr += std::to_string(base);
    if (VTERM_COLOR_IS_INDEXED(&c)) {
      sgr += ";5;";
      sgr += std::to_string(c.indexed.idx);
      return;
    }
    sgr += ";2";
    for (const int channel : {c.rgb.red, c.rgb.green, c.rgb.blue}) {
      sgr += ';';
      sgr += std::to_string(channel);
    }
  };
  colour(pen.foreground, 38);
  colour(pen.background, 48);
  return sgr;
}

// DECSC: the cursor, pen and character sets, kept for the screen shown.
void SaveCursor(Terminal& terminal) {
  terminal.savedCursors[terminal.alternateScreen] = {
      true, terminal.cursorRow, terminal.cursorColumn, terminal.pen, terminal.charsets};
}

// DECRC: what the screen shown saved, or the top left corner and a plain pen when nothing.
void RestoreCursor(Terminal& terminal) {
  const SavedCursor saved = terminal.savedCursors[terminal.alternateScreen];
  // The position is the screen's: in origin mode the library counts it from the top of the
  // scrolling region instead, and clamps it there.
  std::string restore = "\x1b[";
  restore += std::to_string(saved.row + 1);
  restore += ';';
  restore += std::to_string(saved.column + 1);
  restore += "H\x1b[";
  restore += PenParameters(saved.pen);
  restore += "m\x1b(";
  restore += saved.charsets.g0;
  restore += "\x1b)";
  restore += saved.charsets.g1;
  restore += saved.charsets.shifted ? '\x0e' : '\x0f';
  Pass(terminal, restore);
  terminal.pen.concealed = saved.pen.concealed;
  terminal.charsets = saved.charsets;
}

void ShowAlternateScreen(Terminal& terminal, bool shown, bool clear) {
  terminal.alternateScreen = shown;
  if (clear) ClearAlternateScreen(terminal);
}

// The screens as an xterm switches them: 47 alone, 1047 clearing the second screen as it
// leaves it, 1049 with the cursor saved on the main screen and the second screen cleared.
void SetScreenMode(Terminal& terminal, long mode, bool set) {
  if (set == terminal.alternateScreen) return;
  if (mode == 1049 && set) SaveCursor(terminal);
  ShowAlternateScreen(terminal, set, (mode == 1049 && set) || (mode == 1047 && !set));
  if (mode == 1049 && !set) RestoreCursor(terminal);
}

// DECRQM for the modes followed here, and for those an xterm of 80 columns reports that the
// library does not know: ANSI (set), 132 columns (reset), smooth scrolling (reset),
// autorepeat (set).
bool AnswerModeRequest(Terminal& terminal, long mode) {
  int state = 0;
  switch (mode) {
    case 2:
    case 8:
      state = 1;
      break;
    case 3:
    case 4:
      state = 2;
      break;
    case 47:
    case 1047:
    case 1049:
      state = terminal.alternateScreen ? 1 : 2;
      break;
    default:
      return false;
  }
  terminal.input += "\x1b[?";
  terminal.input += std::to_string(mode);
  terminal.input += ';';
  terminal.input += std::to_string(state);
  terminal.input += "$y";
  return true;
}

long Number(std::string_view digits) {
  long value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9' || value > 100000) return -1;
    value = value * 10 + (c - '0');
  }
  return digits.empty() ? 0 : value;
}

// DEC private modes: the screens are switched here, the rest passes one mode at a time.
void ReadPrivateModes(Terminal& terminal, std::string_view parameters, bool set) {
  for (const std::string_view p : SplitAt(parameters, ';')) {
    const long mode = Number(p);
    if (mode == 47 || mode == 1047 || mode == 1049) {
      SetScreenMode(terminal, mode, set);
    } else {
      std::string one = "\x1b[?";
      one += p;
      one += set ? 'h' : 'l';
      Pass(terminal, one);
    }
  }
}

// A control sequence (ESC [ to its final byte): what the terminal follows or answers itself,
// the rest passed to the library.
void ReadControlSequence(Terminal& terminal, std::string_view sequence) {
  const char command = sequence.back();
  const std::string_view body = sequence.substr(2, sequence.size() - 3);
  if (!body.empty() && body[0] == '?' && (command == 'h' || command == 'l')) {
    ReadPrivateModes(terminal, body.substr(1), command == 'h');
    return;
  }
  if (body.size() >= 2 && body[0] == '?' && body.back() == '$' && command == 'p' &&
      AnswerModeRequest(terminal, Number(body.substr(1, body.size() - 2)))) {
    return;
  }
  if (command == 'm' && (body.empty() || (body[0] >= '0' && body[0] <= ';'))) {
    FollowConcealed(terminal, body);
  }
  if (body == "!" && command == 'p') {  // DECSTR, the soft reset
    terminal.charsets = {};
    terminal.pen.concealed = false;
    terminal.savedCursors[terminal.alternateScreen] = {};
  }
  Pass(terminal, sequence);
}

// An escape sequence other than CSI and the strings: designations, DECSC and DECRC, the reset.
void ReadEscape(Terminal& terminal, std::string_view sequence) {
  if (sequence == "\x1b" "7") {
    SaveCursor(terminal);
    return;
  }
  if (sequence == "\x1b" "8") {
    RestoreCursor(terminal);
    return;
  }
  if (sequence.size() == 3 && (sequence[1] == '(' || sequence[1] == ')')) {
    (sequence[1] == '(' ? terminal.charsets.g0 : terminal.charsets.g1) = sequence[2];
  }
  if (sequence == "\x1b" "c") {
    terminal.charsets = {};
    terminal.pen.concealed = false;
    terminal.savedCursors = {};
    terminal.alternateScreen = false;
  }
  Pass(terminal, sequence);
}

// Where the escape sequence starting at `at` ends: past its final byte, or the end of the
// bytes (the filter passes only whole sequences, so that is only for strings).
size_t SequenceEnd(std::string_view bytes, size_t at) {
  size_t end = at + 1;
  if (end < bytes.size() && bytes[end] == '[') {
    ++end;
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
    return std::min(end + 1, bytes.size());
  }
  while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2F) ++end;
  return std::min(end + 1, bytes.size());
}

// A string (OSC, DCS ...) passes as it is to its end, BEL or ST, which may come in a later
// piece. Returns where its end is, or the end of the bytes.
size_t PassString(Terminal& terminal, std::string_view bytes, size_t at) {
  size_t end = at;
  while (end < bytes.size() && bytes[end] != '\x07' &&
         !(bytes[end] == '\x1b' && end + 1 < bytes.size() && bytes[end + 1] == '\\')) {
    ++end;
  }
  terminal.inString = end == bytes.size();
  if (!terminal.inString) end += bytes[end] == '\x07' ? 1 : 2;
  Pass(terminal, bytes.substr(at, end - at));
  return end;
}

// Where the next ESC, SO or SI is, or npos.
size_t FindSpecial(std::string_view bytes, size_t at) {
  for (; at < bytes.size(); ++at) {
    const char c = bytes[at];
    if (c == '\x1b' || c == '\x0e' || c == '\x0f') return at;
  }
  return std::string_view::npos;
}

// The output as the library is to read it: text, and the sequences the terminal follows or
// answers itself taken out of it, in their order.
void ReadOutput(Terminal& terminal, std::string_view bytes) {
  terminal.lineDrawing = terminal.lineDrawing || DesignatesLineDrawing(bytes);
  size_t at = terminal.inString ? PassString(terminal, bytes, 0) : 0;
  while (at < bytes.size()) {
    const size_t special = FindSpecial(bytes, at);
    ReadText(terminal, bytes.substr(at, special - at));
    if (special == std::string_view::npos) return;
    at = special + 1;
    if (bytes[special] != '\x1b') {
      terminal.charsets.shifted = bytes[special] == '\x0e';
      Pass(terminal, bytes.substr(special, 1));
      continue;
    }
    if (at < bytes.size() && std::string_view("]PX^_").find(bytes[at]) != std::string_view::npos) {
      at = PassString(terminal, bytes, special);
      continue;
    }
    at = SequenceEnd(bytes, special);
    const std::string_view sequence = bytes.substr(special, at - special);
    if (sequence.size() >= 3 && sequence[1] == '[') {
      ReadControlSequence(terminal, sequence);
    } else {
      ReadEscape(terminal, sequence);
    }
  }
}

}  // namespace

void WriteToTerminal(Terminal& terminal, std::string_view output) {
  ReadOutput(terminal, FilterOutput(terminal.filter, output));
  ShowOnTextScreen(terminal);
}

void TypeOnTerminal(Terminal& terminal, uint16_t key) {
  if (LookThroughScrollback(key)) return;
  machine::ViewScreen();
  const uint8_t character = key & 0xFF;
  if (character == 0) {
    TypeExtendedKey(terminal.vterm, key);
  } else if (key == PlainCode(machine::Key::kEnter)) {
    vterm_keyboard_key(terminal.vterm, VTERM_KEY_ENTER, VTERM_MOD_NONE);
  } else if (key == PlainCode(machine::Key::kBackspace)) {
    vterm_keyboard_key(terminal.vterm, VTERM_KEY_BACKSPACE, VTERM_MOD_NONE);
  } else if (key == PlainCode(machine::Key::kTab)) {
    vterm_keyboard_key(terminal.vterm, VTERM_KEY_TAB, VTERM_MOD_NONE);
  } else if ((key >> 8) != 0 && (character < 0x20 || character == 0x7F)) {
    terminal.input += static_cast<char>(character);  // Esc and the Ctrl keys: their control code
  } else {
    // With scan code 0 a character typed as text, such as the section sign (15h), which is
    // no control.
    vterm_keyboard_unichar(terminal.vterm, machine::Cp437ToUnicode(character), VTERM_MOD_NONE);
  }
}

void PointOnTerminal(Terminal& terminal, int16_t x, int16_t y, uint16_t buttons) {
  const machine::TextScreen& text = machine::Text();
  const int cellWidth = machine::kTextScreenWidth / text.columns;
  const int row = std::clamp(y / machine::kTextCellHeight, 0, text.rows - 1);
  const int column = std::clamp(x / cellWidth, 0, text.columns - 1);
  if (row != terminal.mouseRow || column != terminal.mouseColumn) {
    terminal.mouseRow = row;
    terminal.mouseColumn = column;
    vterm_mouse_move(terminal.vterm, row, column, VTERM_MOD_NONE);
  }
  // A button already down when the program asked (the click that started it) is never told
  // of: neither its release nor a drag with it.
  const uint16_t changed = buttons ^ terminal.mouseButtons;
  terminal.mouseButtons = buttons;
  if (terminal.mouseMode == VTERM_PROP_MOUSE_NONE) return;
  for (auto [bit, button] : kMouseButtons) {
    if (changed & bit) {
      vterm_mouse_button(terminal.vterm, button, (buttons & bit) != 0, VTERM_MOD_NONE);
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
  return terminal.mouseMode != VTERM_PROP_MOUSE_NONE;
}

bool TurnWheelOnTerminal(Terminal& terminal, int notches) {
  const int count = notches < 0 ? -notches : notches;
  if (TerminalReportsMouse(terminal)) {
    for (int k = 0; k < count; ++k) {
      vterm_mouse_button(terminal.vterm, notches > 0 ? 4 : 5, true, VTERM_MOD_NONE);
    }
    return true;
  }
  if (!terminal.alternateScreen) return false;
  constexpr int kRowsPerNotch = 3;
  for (int k = 0; k < count * kRowsPerNotch; ++k) {
    vterm_keyboard_key(terminal.vterm, notches > 0 ? VTERM_KEY_UP : VTERM_KEY_DOWN,
                       VTERM_MOD_NONE);
  }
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
  vterm_keyboard_start_paste(terminal.vterm);
  terminal.input += text;
  vterm_keyboard_end_paste(terminal.vterm);
}

std::string TakeTerminalInput(Terminal& terminal) { return std::exchange(terminal.input, {}); }

}  // namespace host
