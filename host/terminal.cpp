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

struct Terminal {
  VTerm* vterm = nullptr;
  VTermScreen* screen = nullptr;
  OutputFilter filter;           // what the library is given of the program's output
  std::string input;             // bytes for the program, not yet taken
  bool alternateScreen = false;  // the program has switched to the terminal's second screen
  // The mouse as last seen: its cell and buttons.
  int mouseRow = 0;
  int mouseColumn = 0;
  uint16_t mouseButtons = 0;
  int mouseMode = VTERM_PROP_MOUSE_NONE;  // what the program asked to be told of the mouse
  // The text screen's cells, underlines and cursor as the output being taken leaves them: the
  // library's changes land here, a scroll a move of a few rows, and the cells that end up
  // different go to the text screen once the piece of output has been taken.
  decltype(machine::TextScreen::cells) cells{};
  decltype(machine::TextScreen::underlined) underlined{};
  uint8_t cursorColumn = 0;
  uint8_t cursorRow = 0;
  // The colours and style of the cell last converted, and its attribute: neighbouring cells
  // mostly share them.
  VTermColor lastForeground{};
  VTermColor lastBackground{};
  VTermScreenCellAttrs lastStyle{};
  int lastAttribute = -1;
  // The character outside ASCII last looked up in code page 437, and its code there.
  uint32_t lastCharacter = 0;
  uint8_t lastCode = ' ';
};

namespace {

constexpr uint8_t kDefaultForeground = 0x07;
constexpr uint8_t kDefaultBackground = 0x00;
constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kUnknownCharacter = '?';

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
uint8_t TextColour(const VTermScreen* screen, VTermColor colour, uint8_t defaultColour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return defaultColour;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
    const uint8_t index = colour.indexed.idx;
    return static_cast<uint8_t>((index & 0x0A) | (index & 1) << 2 | (index & 4) >> 2);
  }
  vterm_screen_convert_color_to_rgb(screen, &colour);
  return static_cast<uint8_t>(NearestPcColour(colour));
}

uint8_t Attribute(const VTermScreen* screen, const VTermScreenCell& cell) {
  uint8_t foreground = TextColour(screen, cell.fg, kDefaultForeground);
  uint8_t background = TextColour(screen, cell.bg, kDefaultBackground);
  if (cell.attrs.bold) foreground |= 8;
  if (cell.attrs.reverse) std::swap(foreground, background);
  // The attribute's top bit is blink, so a bright background shows as its dim colour.
  return static_cast<uint8_t>((cell.attrs.blink ? kBlinkBit : 0) | (background & 7) << 4 |
                              foreground);
}

bool SameColour(const VTermColor& a, const VTermColor& b) {
  return std::memcmp(&a, &b, sizeof(VTermColor)) == 0;
}

uint8_t CellAttribute(Terminal& terminal, const VTermScreenCell& cell) {
  const VTermScreenCellAttrs& style = terminal.lastStyle;
  if (terminal.lastAttribute < 0 || !SameColour(cell.fg, terminal.lastForeground) ||
      !SameColour(cell.bg, terminal.lastBackground) || cell.attrs.bold != style.bold ||
      cell.attrs.reverse != style.reverse || cell.attrs.blink != style.blink) {
    terminal.lastForeground = cell.fg;
    terminal.lastBackground = cell.bg;
    terminal.lastStyle = cell.attrs;
    terminal.lastAttribute = Attribute(terminal.screen, cell);
  }
  return static_cast<uint8_t>(terminal.lastAttribute);
}

uint8_t CellCharacter(Terminal& terminal, const VTermScreenCell& cell) {
  const uint32_t character = cell.chars[0];
  // The right half of a double-width character holds no character of its own.
  if (character == 0 || character == static_cast<uint32_t>(-1)) return ' ';
  if (character >= 0x20 && character < 0x7F) return static_cast<uint8_t>(character);
  if (character != terminal.lastCharacter) {
    const int code = machine::UnicodeToCp437(character);
    terminal.lastCharacter = character;
    terminal.lastCode = code < 0 ? kUnknownCharacter : static_cast<uint8_t>(code);
  }
  return terminal.lastCode;
}

int CopyToTextScreen(VTermRect rect, void* user) {
  Terminal& terminal = *static_cast<Terminal*>(user);
  const int columns = machine::Text().columns;
  for (int row = rect.start_row; row < rect.end_row; ++row) {
    for (int column = rect.start_col; column < rect.end_col; ++column) {
      VTermScreenCell cell;
      if (!vterm_screen_get_cell(terminal.screen, VTermPos{row, column}, &cell)) continue;
      const size_t at = static_cast<size_t>(row * columns + column);
      terminal.cells[at] =
          static_cast<uint16_t>(CellAttribute(terminal, cell) << 8 | CellCharacter(terminal, cell));
      terminal.underlined[at] = cell.attrs.underline != VTERM_UNDERLINE_OFF;
    }
  }
  return 1;
}

// The cells of one row that differ on the text screen are written there.
void ShowRow(const Terminal& terminal, int row) {
  const machine::TextScreen& text = machine::Text();
  for (int column = 0; column < text.columns; ++column) {
    const size_t at = static_cast<size_t>(row * text.columns + column);
    if (terminal.cells[at] != text.cells[at] || terminal.underlined[at] != text.underlined[at]) {
      machine::PutTextCell(static_cast<uint8_t>(column), static_cast<uint8_t>(row),
                           terminal.cells[at], terminal.underlined[at]);
    }
  }
}

// A scroll moves the screen's own cells, so text from before the program moves with the rest.
// One that moves rows up to the top of the whole width of the main screen (the library's rule
// for its scrollback) first keeps the rows it moves off, from the top: the screen's own rows,
// brought up to date, rather than the library's copy, which lacks the text from before the
// program. Rows are moved in the order that reads each before it is overwritten, whole rows
// as one block.
int MoveCells(VTermRect dest, VTermRect src, void* user) {
  Terminal& terminal = *static_cast<Terminal*>(user);
  const int columns = machine::Text().columns;
  if (!terminal.alternateScreen && dest.start_row == 0 && dest.start_col == 0 &&
      dest.end_col == columns) {
    for (int row = 0; row < src.start_row; ++row) {
      ShowRow(terminal, row);
      machine::KeepScrolledRow(static_cast<uint8_t>(row));
    }
  }
  int height = src.end_row - src.start_row;
  auto width = static_cast<size_t>(src.end_col - src.start_col);
  if (width == static_cast<size_t>(columns)) {  // whole rows lie one after another: one move
    width *= static_cast<size_t>(height);
    height = 1;
  }
  const bool upward = dest.start_row <= src.start_row;
  for (int k = 0; k < height; ++k) {
    const int offset = upward ? k : height - 1 - k;
    const auto to = static_cast<size_t>((dest.start_row + offset) * columns + dest.start_col);
    const auto from = static_cast<size_t>((src.start_row + offset) * columns + src.start_col);
    std::memmove(&terminal.cells[to], &terminal.cells[from], width * sizeof(uint16_t));
    std::memmove(&terminal.underlined[to], &terminal.underlined[from], width * sizeof(bool));
  }
  return 1;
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
// buttons as well; and the screen it shows, as the main screen's scrolls feed the scrollback.
int NoteProperty(VTermProp property, VTermValue* value, void* user) {
  Terminal& terminal = *static_cast<Terminal*>(user);
  if (property == VTERM_PROP_MOUSE) terminal.mouseMode = value->number;
  if (property == VTERM_PROP_ALTSCREEN) terminal.alternateScreen = value->boolean != 0;
  return 1;
}

int MoveCursor(VTermPos position, VTermPos, int, void* user) {
  Terminal& terminal = *static_cast<Terminal*>(user);
  terminal.cursorColumn = static_cast<uint8_t>(position.col);
  terminal.cursorRow = static_cast<uint8_t>(position.row);
  return 1;
}

// Bytes for the library, taken against the text screen as it is now; what they change on it
// is written there afterwards.
void TakeOutput(Terminal& terminal, std::string_view bytes) {
  const machine::TextScreen& text = machine::Text();
  terminal.cells = text.cells;
  terminal.underlined = text.underlined;
  terminal.cursorColumn = text.cursorColumn;
  terminal.cursorRow = text.cursorRow;
  vterm_input_write(terminal.vterm, bytes.data(), bytes.size());
  vterm_screen_flush_damage(terminal.screen);
  for (int row = 0; row < text.rows; ++row) ShowRow(terminal, row);
  if (terminal.cursorColumn != text.cursorColumn || terminal.cursorRow != text.cursorRow) {
    machine::SetTextCursor(terminal.cursorColumn, terminal.cursorRow);
  }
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

// Once the program has ended, what follows it on the screen is to be seen.
void TerminalCloser::operator()(Terminal* terminal) const {
  vterm_free(terminal->vterm);
  delete terminal;
  machine::ViewScreen();
}

TerminalHandle OpenTerminal() {
  const machine::TextScreen& text = machine::Text();
  TerminalHandle terminal(new Terminal);
  terminal->vterm = vterm_new(text.rows, text.columns);
  vterm_set_utf8(terminal->vterm, 1);
  vterm_output_set_callback(terminal->vterm, CollectInput, terminal.get());
  terminal->screen = vterm_obtain_screen(terminal->vterm);
  vterm_screen_enable_altscreen(terminal->screen, 1);
  vterm_screen_reset(terminal->screen, 1);
  vterm_screen_flush_damage(terminal->screen);
  // Only from here on does the terminal draw, so the reset leaves the screen as it was.
  static const VTermScreenCallbacks callbacks = {
      .damage = CopyToTextScreen,
      .moverect = MoveCells,
      .movecursor = MoveCursor,
      .settermprop = NoteProperty,
      .bell = RingBell,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
  vterm_screen_set_callbacks(terminal->screen, &callbacks, terminal.get());
  static const VTermParserCallbacks fallbacks = {
      .text = nullptr,
      .control = nullptr,
      .escape = nullptr,
      .csi = nullptr,
      .osc = AnswerColourQuery,
      .dcs = nullptr,
      .resize = nullptr,
  };
  vterm_screen_set_unrecognised_fallbacks(terminal->screen, &fallbacks, terminal.get());
  char home[16];
  std::snprintf(home, sizeof home, "\x1b[%d;%dH", text.cursorRow + 1, text.cursorColumn + 1);
  TakeOutput(*terminal, home);
  return terminal;
}

void WriteToTerminal(Terminal& terminal, std::string_view output) {
  TakeOutput(terminal, FilterOutput(terminal.filter, output));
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
