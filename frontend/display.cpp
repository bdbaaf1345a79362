#include "frontend/display.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace frontend {

namespace {

// Scan lines of the text cursor in a 16-line cell, as the BIOS sets it in mode 03h.
constexpr int kCursorFirstLine = 13;
constexpr int kCursorLastLine = 14;
// The underline takes a cell's bottom scan line, below every glyph's descender and the cursor.
constexpr int kUnderlineLine = 15;

void SetPixel(Picture& picture, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

// What each value of a colour field shows as. A field wider than eight bits shows its top eight.
struct ChannelTable {
  int shift = 0;
  uint32_t mask = 0;
  std::array<uint8_t, 256> shown{};
};

ChannelTable ChannelTableFor(int shift, int bits) {
  int dropped = std::max(bits - 8, 0);
  ChannelTable table;
  table.shift = shift + dropped;
  table.mask = (1u << (bits - dropped)) - 1;
  for (uint32_t value = 0; value <= table.mask; ++value)
    table.shown[value] = WidenChannel(value << dropped, bits);
  return table;
}

struct DirectColour {
  ChannelTable red, green, blue;
};

uint8_t Shown(const ChannelTable& table, uint32_t value) {
  return table.shown[(value >> table.shift) & table.mask];
}

// What each byte of a direct-colour pixel gives of red, green and blue, packed as red | green
// << 8 | blue << 16. A channel's value is the pixel's bits shifted, masked, and shifted again
// to repeat them, and each of these steps gives the same for a byte's bits alone, joined with
// the other bytes' after, so a pixel shows the join (OR) of what its bytes give: a look-up a
// byte instead of three table reads after three shifts and masks.
using ByteColours = std::array<std::array<uint32_t, 256>, 4>;

ByteColours ByteColoursOf(const DirectColour& colour, int bytesPerPixel) {
  ByteColours colours{};
  for (int i = 0; i < bytesPerPixel; ++i) {
    for (uint32_t byte = 0; byte < 256; ++byte) {
      const uint32_t value = byte << 8 * i;
      colours[i][byte] = Shown(colour.red, value) | Shown(colour.green, value) << 8 |
                         Shown(colour.blue, value) << 16;
    }
  }
  return colours;
}

// One row of direct-colour pixels of kBytes bytes each, stored little-endian.
template <int kBytes>
void RenderDirectRow(const ByteColours& colours, const uint8_t* from, int count, uint8_t* to) {
  for (int x = 0; x < count; ++x, from += kBytes, to += 3) {
    uint32_t rgb = 0;
    for (int i = 0; i < kBytes; ++i) rgb |= colours[i][from[i]];
    to[0] = static_cast<uint8_t>(rgb);
    to[1] = static_cast<uint8_t>(rgb >> 8);
    to[2] = static_cast<uint8_t>(rgb >> 16);
  }
}

using Palette = std::array<std::array<uint8_t, 3>, 256>;

// One row of 8-bit pixels, each shown through its DAC entry.
void RenderIndexedRow(const Palette& palette, const uint8_t* from, int count, uint8_t* to) {
  for (int x = 0; x < count; ++x, to += 3) std::memcpy(to, palette[from[x]].data(), 3);
}

Palette PaletteOf(const std::array<uint8_t, 768>& dac) {
  Palette palette;
  for (size_t index = 0; index < palette.size(); ++index)
    for (size_t c = 0; c < 3; ++c) palette[index][c] = WidenChannel(dac[index * 3 + c], 6);
  return palette;
}

// The shown page starts at the display start; pixels that would lie past the end of VRAM,
// and every row after the first that reaches it, are shown black.
void RenderGraphics(const machine::Display& display, Picture& picture) {
  if (display.planar) return;
  const int bytesPerPixel = (display.bitsPerPixel + 7) / 8;
  const DirectColour colour{ChannelTableFor(display.blueSize + display.greenSize, display.redSize),
                            ChannelTableFor(display.blueSize, display.greenSize),
                            ChannelTableFor(0, display.blueSize)};
  const ByteColours colours = ByteColoursOf(colour, bytesPerPixel == 1 ? 0 : bytesPerPixel);
  const Palette palette = display.bitsPerPixel == 8 ? PaletteOf(*display.dac) : Palette{};
  for (int y = 0; y < display.height; ++y) {
    uint64_t row = static_cast<uint64_t>(display.startOffset) +
                   static_cast<uint64_t>(y) * display.bytesPerLine;
    uint64_t whole = row < display.vramBytes ? (display.vramBytes - row) / bytesPerPixel : 0;
    int count = static_cast<int>(std::min<uint64_t>(display.width, whole));
    const uint8_t* from = display.vram + row;
    uint8_t* to = &picture.rgb[static_cast<size_t>(y) * picture.width * 3];
    switch (bytesPerPixel) {
      case 1:
        RenderIndexedRow(palette, from, count, to);
        break;
      case 2:
        RenderDirectRow<2>(colours, from, count, to);
        break;
      case 3:
        RenderDirectRow<3>(colours, from, count, to);
        break;
      default:
        RenderDirectRow<4>(colours, from, count, to);
        break;
    }
    if (count < display.width) return;
  }
}

struct CellLook {
  uint16_t cell;  // character in the low byte, attribute in the high byte
  bool underlined;
  bool cursor;
};

// The pixels of one of a cell's lines that show the foreground colour, the leftmost in bit 7:
// the glyph's, or all of them on the cursor's and the underline's lines.
uint8_t LineBits(const machine::FontTable& font, CellLook look, int line) {
  if (look.cursor && line >= kCursorFirstLine && line <= kCursorLastLine) return 0xFF;
  if (look.underlined && line == kUnderlineLine) return 0xFF;
  return font.glyphs[static_cast<size_t>(look.cell & 0xFF) * font.height + line];
}

// Calls put(x, line, set) for each pixel of a cell cellWidth pixels wide (8, or 16 with each
// bit of the glyph shown twice), set where it shows the foreground colour.
template <typename Put>
void ForEachCellPixel(const machine::FontTable& font, int cellWidth, CellLook look, Put put) {
  const int widened = cellWidth == 16 ? 1 : 0;
  for (int line = 0; line < font.height; ++line) {
    const unsigned bits = LineBits(font, look, line);
    for (int x = 0; x < cellWidth; ++x) put(x, line, ((bits >> (7 - (x >> widened))) & 1) != 0);
  }
}

// Blinking is off, as a VGA can set it: bit 7 of the attribute is the bright background's.
machine::Rgb ForegroundOf(uint16_t cell) { return machine::TextColourRgb((cell >> 8) & 0x0F); }
machine::Rgb BackgroundOf(uint16_t cell) { return machine::TextColourRgb(cell >> 12); }

uint32_t Xrgb(const machine::Rgb& colour) {
  return uint32_t{colour[0]} << 16 | uint32_t{colour[1]} << 8 | colour[2];
}

void RenderCell(Picture& picture, const machine::FontTable& font, int column, int row,
                int cellWidth, CellLook look) {
  const machine::Rgb foreground = ForegroundOf(look.cell), background = BackgroundOf(look.cell);
  ForEachCellPixel(font, cellWidth, look, [&](int x, int line, bool set) {
    const auto& colour = set ? foreground : background;
    SetPixel(picture, column * cellWidth + x, row * font.height + line, colour[0], colour[1],
             colour[2]);
  });
}

// The cells of a look, one call of draw(column, cellWidth, look) each.
template <typename Draw>
void ForEachCell(const TextRowLook& look, Draw draw) {
  // The canvas holds 25 rows of 16 lines; a 40-column screen shows each glyph twice as wide.
  const int cellWidth = kTextCanvasWidth / look.columns;
  for (int column = 0; column < look.columns; ++column) {
    draw(column, cellWidth,
         CellLook{look.cells[column], look.underlined[column], column == look.cursorColumn});
  }
}

// A cell of the pointer or the selection shows inverted; the pointer over the selection shows
// as it was.
uint16_t MarkedCell(const machine::TextScreen& text, int at, uint16_t cell) {
  const bool selected = at >= text.selectionFirst && at <= text.selectionLast;
  return selected != (at == text.pointerCell) ? machine::InvertedCell(cell) : cell;
}

}  // namespace

// The cursor shows, unless hidden, only where the screen's own row is in view.
TextRowLook TextRowLookAt(const machine::TextScreen& text, int row) {
  TextRowLook look;
  look.columns = text.columns == 40 ? 40 : 80;
  const machine::ShownRow shown = machine::ShownRowAt(text, row);
  for (int column = 0; column < look.columns; ++column) {
    look.cells[column] = MarkedCell(text, row * look.columns + column, shown.cells[column]);
    look.underlined[column] = shown.underlined[column];
  }
  if (text.cursorShown && shown.screenRow == text.cursorRow)
    look.cursorColumn = text.cursorColumn;
  return look;
}

void RenderTextRow(const TextRowLook& look, int row, Picture& picture) {
  const machine::FontTable font = machine::RomFont(0x06);
  ForEachCell(look, [&](int column, int cellWidth, CellLook cell) {
    RenderCell(picture, font, column, row, cellWidth, cell);
  });
}

void RenderTextRowXrgb(const TextRowLook& look, uint32_t* pixels, size_t pitch) {
  const machine::FontTable font = machine::RomFont(0x06);
  ForEachCell(look, [&](int column, int cellWidth, CellLook cell) {
    const uint32_t colours[2] = {Xrgb(BackgroundOf(cell.cell)), Xrgb(ForegroundOf(cell.cell))};
    uint32_t* to = pixels + static_cast<size_t>(column) * cellWidth;
    ForEachCellPixel(font, cellWidth, cell, [&](int x, int line, bool set) {
      to[static_cast<size_t>(line) * pitch + x] = colours[set];
    });
  });
}

uint8_t WidenChannel(uint32_t value, int bits) {
  if (bits == 0) return 0;  // a mode without the channel shows none of it
  value &= (1u << bits) - 1;
  uint32_t widened = 0;
  int filled = 0;
  while (filled < 8) {
    widened = widened << bits | value;
    filled += bits;
  }
  return static_cast<uint8_t>(widened >> (filled - 8));
}

void RenderDisplay(const machine::Display& display, Picture& picture) {
  picture.width = display.graphics ? display.width : kTextCanvasWidth;
  picture.height = display.graphics ? display.height : kTextCanvasHeight;
  picture.rgb.assign(static_cast<size_t>(picture.width) * picture.height * 3, 0);
  if (display.graphics) {
    RenderGraphics(display, picture);
  } else {
    const int rows = std::min<int>(display.text->rows, 25);
    for (int row = 0; row < rows; ++row)
      RenderTextRow(TextRowLookAt(*display.text, row), row, picture);
  }
}

void StretchRows(const Picture& picture, uint16_t height, Picture& out) {
  out.width = picture.width;
  out.height = height;
  size_t rowBytes = static_cast<size_t>(picture.width) * 3;
  out.rgb.resize(rowBytes * height);
  for (int y = 0; y < height; ++y) {
    size_t from = static_cast<size_t>(y) * picture.height / height;
    std::copy_n(picture.rgb.begin() + static_cast<std::ptrdiff_t>(from * rowBytes), rowBytes,
                out.rgb.begin() + static_cast<std::ptrdiff_t>(y * rowBytes));
  }
}

}  // namespace frontend
