#include "host/terminal.h"

#include <vterm.h>

#include <cstdio>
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
  OutputFilter filter;  // what the library is given of the program's output
  std::string input;    // bytes for the program, not yet taken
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

uint8_t CellCharacter(const VTermScreenCell& cell) {
  const uint32_t character = cell.chars[0];
  // The right half of a double-width character holds no character of its own.
  if (character == 0 || character == static_cast<uint32_t>(-1)) return ' ';
  if (character >= 0x20 && character < 0x7F) return static_cast<uint8_t>(character);
  const int code = machine::UnicodeToCp437(character);
  return code < 0 ? kUnknownCharacter : static_cast<uint8_t>(code);
}

int CopyToTextScreen(VTermRect rect, void* user) {
  const Terminal& terminal = *static_cast<const Terminal*>(user);
  for (int row = rect.start_row; row < rect.end_row; ++row) {
    for (int column = rect.start_col; column < rect.end_col; ++column) {
      VTermScreenCell cell;
      if (!vterm_screen_get_cell(terminal.screen, VTermPos{row, column}, &cell)) continue;
      machine::PutTextCell(
          static_cast<uint8_t>(column), static_cast<uint8_t>(row),
          static_cast<uint16_t>(Attribute(terminal.screen, cell) << 8 | CellCharacter(cell)));
    }
  }
  return 1;
}

// A scroll moves the screen's own cells, so text from before the program moves with the rest.
int MoveCells(VTermRect dest, VTermRect src, void*) {
  const machine::TextScreen& text = machine::Text();
  std::vector<uint16_t> cells;
  for (int row = src.start_row; row < src.end_row; ++row) {
    for (int column = src.start_col; column < src.end_col; ++column) {
      cells.push_back(text.cells[row * text.columns + column]);
    }
  }
  const int width = src.end_col - src.start_col;
  for (int row = dest.start_row; row < dest.end_row; ++row) {
    for (int column = dest.start_col; column < dest.end_col; ++column) {
      const size_t from =
          static_cast<size_t>((row - dest.start_row) * width + (column - dest.start_col));
      machine::PutTextCell(static_cast<uint8_t>(column), static_cast<uint8_t>(row), cells[from]);
    }
  }
  return 1;
}

int MoveCursor(VTermPos position, VTermPos, int, void*) {
  machine::SetTextCursor(static_cast<uint8_t>(position.col), static_cast<uint8_t>(position.row));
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

// BEL from the program: a short beep on the speaker, while the program goes on.
int RingBell(void*) {
  Beep();
  return 1;
}

}  // namespace

void TerminalCloser::operator()(Terminal* terminal) const {
  vterm_free(terminal->vterm);
  delete terminal;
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
      .settermprop = nullptr,
      .bell = RingBell,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
  vterm_screen_set_callbacks(terminal->screen, &callbacks, terminal.get());
  char home[16];
  std::snprintf(home, sizeof home, "\x1b[%d;%dH", text.cursorRow + 1, text.cursorColumn + 1);
  vterm_input_write(terminal->vterm, home, std::char_traits<char>::length(home));
  return terminal;
}

void WriteToTerminal(Terminal& terminal, std::string_view output) {
  const std::string filtered = FilterOutput(terminal.filter, output);
  vterm_input_write(terminal.vterm, filtered.data(), filtered.size());
  vterm_screen_flush_damage(terminal.screen);
}

void TypeOnTerminal(Terminal& terminal, uint16_t key) {
  const uint8_t character = key & 0xFF;
  if (character == 0) {
    TypeExtendedKey(terminal.vterm, key);
  } else if (key == PlainCode(machine::Key::kEnter)) {
    vterm_keyboard_key(terminal.vterm, VTERM_KEY_ENTER, VTERM_MOD_NONE);
  } else if (key == PlainCode(machine::Key::kBackspace)) {
    vterm_keyboard_key(terminal.vterm, VTERM_KEY_BACKSPACE, VTERM_MOD_NONE);
  } else if (key == PlainCode(machine::Key::kTab)) {
    vterm_keyboard_key(terminal.vterm, VTERM_KEY_TAB, VTERM_MOD_NONE);
  } else if (character < 0x20 || character == 0x7F) {
    terminal.input += static_cast<char>(character);  // Esc and the Ctrl keys: their control code
  } else {
    vterm_keyboard_unichar(terminal.vterm, machine::Cp437ToUnicode(character), VTERM_MOD_NONE);
  }
}

std::string TakeTerminalInput(Terminal& terminal) { return std::exchange(terminal.input, {}); }

}  // namespace host
