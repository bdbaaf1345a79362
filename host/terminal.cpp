#include "host/terminal.h"

#include <vterm.h>

#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

#include "host/terminal_filter.h"
#include "machine/machine.h"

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

// The red, green and blue of a PC text colour: 0AAh for a set bit, 55h more when bright, and
// brown (6) with its green halved.
void PcColourChannels(int colour, int channels[3]) {
  const int bright = colour & 8 ? 0x55 : 0;
  channels[0] = (colour & 4 ? 0xAA : 0) + bright;
  channels[1] = (colour == 6 ? 0x55 : colour & 2 ? 0xAA : 0) + bright;
  channels[2] = (colour & 1 ? 0xAA : 0) + bright;
}

int NearestPcColour(const VTermColor& rgb) {
  const int wanted[3] = {rgb.rgb.red, rgb.rgb.green, rgb.rgb.blue};
  int best = 0, bestDistance = 1 << 30;
  for (int colour = 0; colour < 16; ++colour) {
    int channels[3];
    PcColourChannels(colour, channels);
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

// Keys whose BIOS code has character 0, by scan code alone and with Shift, Ctrl or Alt
// (0: the PC has no such code). F1 to F10 follow a rule and are not listed.
struct ExtendedKey {
  VTermKey key;
  uint8_t plain, shift, ctrl, alt;
};
constexpr ExtendedKey kExtendedKeys[] = {
    {VTERM_KEY_HOME, 0x47, 0, 0x77, 0x97},
    {VTERM_KEY_UP, 0x48, 0, 0x8D, 0x98},
    {VTERM_KEY_PAGEUP, 0x49, 0, 0x84, 0x99},
    {VTERM_KEY_LEFT, 0x4B, 0, 0x73, 0x9B},
    {VTERM_KEY_RIGHT, 0x4D, 0, 0x74, 0x9D},
    {VTERM_KEY_END, 0x4F, 0, 0x75, 0x9F},
    {VTERM_KEY_DOWN, 0x50, 0, 0x91, 0xA0},
    {VTERM_KEY_PAGEDOWN, 0x51, 0, 0x76, 0xA1},
    {VTERM_KEY_INS, 0x52, 0, 0x92, 0xA2},
    {VTERM_KEY_DEL, 0x53, 0, 0x93, 0xA3},
    {VTermKey(VTERM_KEY_FUNCTION(11)), 0x85, 0x87, 0x89, 0x8B},
    {VTermKey(VTERM_KEY_FUNCTION(12)), 0x86, 0x88, 0x8A, 0x8C},
    {VTERM_KEY_TAB, 0, 0x0F, 0x94, 0xA5},
    {VTERM_KEY_ESCAPE, 0, 0, 0, 0x01},
    {VTERM_KEY_ENTER, 0, 0, 0, 0x1C},
    {VTERM_KEY_BACKSPACE, 0, 0, 0, 0x0E},
};

// Alt with a key of the main block: the BIOS gives the key's scan code alone.
struct AltRow {
  uint8_t firstScan;
  const char* characters;
};
constexpr AltRow kAltRows[] = {
    {0x10, "qwertyuiop"}, {0x1E, "asdfghjkl"}, {0x2C, "zxcvbnm"}, {0x78, "1234567890-="}};

bool TypeExtendedKey(VTerm* vterm, uint8_t scan) {
  constexpr uint8_t kF1 = 0x3B, kShiftF1 = 0x54, kCtrlF1 = 0x5E, kAltF1 = 0x68;
  for (auto [first, modifier] : {std::pair{kF1, VTERM_MOD_NONE},
                                 {kShiftF1, VTERM_MOD_SHIFT},
                                 {kCtrlF1, VTERM_MOD_CTRL},
                                 {kAltF1, VTERM_MOD_ALT}}) {
    if (scan >= first && scan < first + 10) {
      vterm_keyboard_key(vterm, VTermKey(VTERM_KEY_FUNCTION(scan - first + 1)), modifier);
      return true;
    }
  }
  for (const ExtendedKey& key : kExtendedKeys) {
    const std::pair<uint8_t, VTermModifier> codes[] = {{key.plain, VTERM_MOD_NONE},
                                                       {key.shift, VTERM_MOD_SHIFT},
                                                       {key.ctrl, VTERM_MOD_CTRL},
                                                       {key.alt, VTERM_MOD_ALT}};
    for (auto [code, modifier] : codes) {
      if (code != 0 && code == scan) {
        vterm_keyboard_key(vterm, key.key, modifier);
        return true;
      }
    }
  }
  for (const AltRow& row : kAltRows) {
    const std::string_view characters = row.characters;
    if (scan >= row.firstScan && scan < row.firstScan + characters.size()) {
      vterm_keyboard_unichar(vterm, static_cast<uint8_t>(characters[scan - row.firstScan]),
                             VTERM_MOD_ALT);
      return true;
    }
  }
  return false;
}

constexpr uint8_t kEnterScan = 0x1C, kBackspaceScan = 0x0E, kTabScan = 0x0F;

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
      .bell = nullptr,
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
  const uint8_t scan = key >> 8, character = key & 0xFF;
  if (character == 0) {
    TypeExtendedKey(terminal.vterm, scan);
  } else if (character == '\r' && scan == kEnterScan) {
    vterm_keyboard_key(terminal.vterm, VTERM_KEY_ENTER, VTERM_MOD_NONE);
  } else if (character == '\b' && scan == kBackspaceScan) {
    vterm_keyboard_key(terminal.vterm, VTERM_KEY_BACKSPACE, VTERM_MOD_NONE);
  } else if (character == '\t' && scan == kTabScan) {
    vterm_keyboard_key(terminal.vterm, VTERM_KEY_TAB, VTERM_MOD_NONE);
  } else if (character < 0x20 || character == 0x7F) {
    terminal.input += static_cast<char>(character);  // Esc and the Ctrl keys: their control code
  } else {
    vterm_keyboard_unichar(terminal.vterm, machine::Cp437ToUnicode(character), VTERM_MOD_NONE);
  }
}

std::string TakeTerminalInput(Terminal& terminal) { return std::exchange(terminal.input, {}); }

}  // namespace host
