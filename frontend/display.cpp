#include "frontend/display.h"

#include <algorithm>

namespace frontend {

namespace {

// Scan lines of the text cursor in a 16-line cell, as the BIOS sets it in mode 03h.
constexpr int kCursorFirstLine = 13;
constexpr int kCursorLastLine = 14;
// The underline takes a cell's bottom scan line, below every glyph's descender and the cursor.
constexpr int kUnderlineLine = 15;

struct ChannelLayout {
  int blueShift, greenShift, redShift;
  int blueBits, greenBits, redBits;
};

void SetPixel(Picture& picture, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

uint32_t ReadLittleEndian(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

void RenderPixel(const machine::Display& display, const ChannelLayout& layout, const uint8_t* bytes,
                 int bytesPerPixel, uint8_t out[3]) {
  if (display.bitsPerPixel == 8) {
    const uint8_t* entry = &(*display.dac)[static_cast<size_t>(bytes[0]) * 3];
    for (int c = 0; c < 3; ++c) out[c] = WidenChannel(entry[c], 6);
    return;
  }
  uint32_t value = ReadLittleEndian(bytes, bytesPerPixel);
  auto field = [value](int shift, int bits) { return (value >> shift) & ((1u << bits) - 1); };
  out[0] = WidenChannel(field(layout.redShift, layout.redBits), layout.redBits);
  out[1] = WidenChannel(field(layout.greenShift, layout.greenBits), layout.greenBits);
  out[2] = WidenChannel(field(layout.blueShift, layout.blueBits), layout.blueBits);
}

// The shown page starts at the display start; pixels that would lie past the end of VRAM
// are shown black.
void RenderGraphics(const machine::Display& display, Picture& picture) {
  if (display.planar) return;
  int bytesPerPixel = (display.bitsPerPixel + 7) / 8;
  ChannelLayout layout{0,
                       display.blueSize,
                       display.blueSize + display.greenSize,
                       display.blueSize,
                       display.greenSize,
                       display.redSize};
  for (int y = 0; y < display.height; ++y) {
    uint64_t row = static_cast<uint64_t>(display.startOffset) +
                   static_cast<uint64_t>(y) * display.bytesPerLine;
    for (int x = 0; x < display.width; ++x) {
      uint64_t offset = row + static_cast<uint64_t>(x) * bytesPerPixel;
      if (offset + bytesPerPixel > display.vramBytes) return;
      uint8_t rgb[3];
      RenderPixel(display, layout, display.vram + offset, bytesPerPixel, rgb);
      SetPixel(picture, x, y, rgb[0], rgb[1], rgb[2]);
    }
  }
}

struct CellLook {
  uint16_t cell;  // character in the low byte, attribute in the high byte
  bool underlined;
  bool cursor;
};

void RenderCell(Picture& picture, const machine::FontTable& font, int column, int row,
                int cellWidth, CellLook look) {
  const uint16_t cell = look.cell;
  uint8_t character = cell & 0xFF;
  uint8_t attribute = cell >> 8;
  // Bit 7 of the attribute (blink) is shown steadily: the background takes bits 4 to 6.
  const machine::Rgb foreground = machine::TextColourRgb(attribute & 0x0F);
  const machine::Rgb background = machine::TextColourRgb((attribute >> 4) & 0x07);
  const uint8_t* glyph = font.glyphs + static_cast<size_t>(character) * font.height;
  int widen = cellWidth / 8;
  for (int line = 0; line < font.height; ++line) {
    uint8_t bits = glyph[line];
    bool cursorLine = look.cursor && line >= kCursorFirstLine && line <= kCursorLastLine;
    bool underline = look.underlined && line == kUnderlineLine;
    for (int x = 0; x < cellWidth; ++x) {
      bool set = cursorLine || underline || (bits & (0x80 >> (x / widen)));
      const auto& colour = set ? foreground : background;
      SetPixel(picture, column * cellWidth + x, row * font.height + line, colour[0], colour[1],
               colour[2]);
    }
  }
}

// What the text screen shows, looked back or not; the cursor shows only where the screen's own
// row is in view.
void RenderText(const machine::TextScreen& text, Picture& picture) {
  machine::FontTable font = machine::RomFont(0x06);
  // The canvas holds 25 rows of 16 lines; a 40-column screen shows each glyph twice as wide.
  int columns = text.columns == 40 ? 40 : 80;
  int rows = std::min<int>(text.rows, 25);
  int cellWidth = kTextCanvasWidth / columns;
  for (int row = 0; row < rows; ++row) {
    const machine::ShownRow shown = machine::ShownRowAt(text, row);
    for (int column = 0; column < columns; ++column) {
      const CellLook look{shown.cells[column], shown.underlined[column],
                          shown.screenRow == text.cursorRow && column == text.cursorColumn};
      RenderCell(picture, font, column, row, cellWidth, look);
    }
  }
}

}  // namespace

uint8_t WidenChannel(uint32_t value, int bits) {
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
    RenderText(*display.text, picture);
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
