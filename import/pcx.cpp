// PCX decoding: the header, the 256-colour palette at the end of the file, and the
// run-length encoded pixel data, taken from a 256-byte buffer that direct reads fill.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "graphics/display.h"
#include "graphics/primitives.h"
#include "host/files.h"
#include "host/interrupts.h"
#include "host/ports.h"
#include "import/import.h"
#include "import/loader.h"
#include "svga/svga.h"

namespace import {
namespace {

constexpr int32_t kHeaderBytes = 128;
constexpr int32_t kPaletteBytes = 768;
constexpr uint8_t kManufacturer = 0x0A;
constexpr uint8_t kRunMark = 0xC0;  // bytes from here on count a run
constexpr uint16_t kBufferBytes = 256;

// Everything one call works with; released on return.
struct PcxLoad {
  int16_t file = 0;
  int32_t length = 0;
  uint16_t pixelFormat = 0;
  int16_t x = 0, y = 0;
  int32_t lastRow = 0;       // rows 0 to lastRow are drawn
  int16_t bytesPerLine = 0;  // of each plane
  std::array<uint32_t, 256> colours{};
  std::array<uint8_t, kBufferBytes> buffer{};
  size_t taken = 0;
  int64_t column = 0;
  int32_t row = 0;
};

int16_t SignedWord(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<int16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// A coordinate as the driver takes it: values beyond the 16-bit range lie off every screen.
int16_t Coordinate(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// One direct DOS read (function 3Fh) of a whole buffer at the file's position; past the end
// of the file the buffer keeps its zeros.
void FillBuffer(PcxLoad& load) {
  load.buffer.fill(0);
  host::Registers registers{};
  registers.ax = 0x3F00;
  registers.bx = host::FileHandle(load.file);
  registers.cx = kBufferBytes;
  registers.ds = registers.es = 0xFFFF;
  host::CallInterrupt(0x21, registers, registers, load.buffer.data());
  load.taken = 0;
}

uint8_t TakeByte(PcxLoad& load) {
  if (load.taken == kBufferBytes) FillBuffer(load);
  return load.buffer[load.taken++];
}

// The file's last 768 bytes: red, green, blue per entry. In the 8-bit format they go to the
// DAC as INT(v / 4.05), which is 20v / 81 rounded down, so that 255 gives 62.
void ReadPalette(PcxLoad& load) {
  std::array<uint8_t, kPaletteBytes> palette{};
  host::ReadBytes(load.file, load.length - kPaletteBytes + 1, palette);
  for (size_t i = 0; i < 256; ++i) {
    const uint8_t r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
    if (load.pixelFormat == graphics::kFormat8) {
      host::WritePort(host::port::kDacWriteIndex, static_cast<uint8_t>(i));
      for (const uint8_t v : {r, g, b})
        host::WritePort(host::port::kDacData, static_cast<uint8_t>(v * 20 / 81));
    } else {
      load.colours[i] = graphics::MakeColour(r, g, b);
    }
  }
}

bool PastLastRow(const PcxLoad& load) {
  return load.row > graphics::GetScreenHeight() || load.row > load.lastRow;
}

uint32_t ColourOf(const PcxLoad& load, uint8_t index) {
  return load.pixelFormat == graphics::kFormat8 ? index : load.colours[index];
}

// One plane of indices: single pixels one by one, runs as one line each. Columns from the
// screen's bytes per line on are not drawn; a row ends after bytes-per-line pixels.
void DrawIndexed(PcxLoad& load) {
  const int32_t tokens = load.length - kPaletteBytes - kHeaderBytes - 1;  // before the 0Ch mark
  const int32_t drawnColumns = graphics::GetBytesPerLine();
  for (int32_t token = 0; token < tokens; ++token) {
    const uint8_t c = TakeByte(load);
    const int16_t yy = Coordinate(int64_t{load.y} + load.row);
    const int64_t xx = int64_t{load.x} + load.column;
    if (c < kRunMark) {
      if (load.column < drawnColumns) graphics::PutPixel(Coordinate(xx), yy, ColourOf(load, c));
      load.column += 1;
    } else {
      const uint8_t v = TakeByte(load);
      const int n = c - kRunMark;
      if (load.column < drawnColumns && n > 0) {
        graphics::DrawLine(Coordinate(xx), yy, Coordinate(xx + n - 1), yy, ColourOf(load, v),
                           0xFFFF);
      }
      load.column += n;
    }
    if (load.bytesPerLine <= load.column) {
      load.column = 0;
      ++load.row;
    }
    if (PastLastRow(load)) return;
  }
}

void DrawPlaneLine(const PcxLoad& load, const std::vector<uint8_t>& line) {
  const size_t plane = static_cast<size_t>(load.bytesPerLine);
  const int16_t yy = Coordinate(int64_t{load.y} + load.row);
  for (size_t k = 0; k < plane; ++k) {
    graphics::PutPixel(Coordinate(int64_t{load.x} + static_cast<int64_t>(k)), yy,
                       graphics::MakeColour(line[k], line[plane + k], line[2 * plane + k]));
  }
}

// Three planes of red, green and blue: a whole scan line of the three is assembled, then
// drawn. A run that would pass the end of the line is cut at it.
void DrawPlanes(PcxLoad& load) {
  const size_t lineBytes = 3 * static_cast<size_t>(load.bytesPerLine);
  std::vector<uint8_t> line(lineBytes, 0);
  size_t position = 0;
  const int32_t tokens = load.length - kHeaderBytes;
  for (int32_t token = 0; token < tokens; ++token) {
    const uint8_t c = TakeByte(load);
    size_t stored = 1;
    if (c < kRunMark) {
      load.column += 1;
      line[position] = c;
    } else {
      const uint8_t v = TakeByte(load);
      const size_t n = c - kRunMark;
      stored = std::min(n, lineBytes - position);
      std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(position), stored, v);
      load.column += static_cast<int64_t>(n);
    }
    position = (position + stored) % lineBytes;
    if (stored > 0 && position == 0) {
      DrawPlaneLine(load, line);
      if (load.bytesPerLine <= load.column) {
        load.column = 0;
        ++load.row;
      }
    }
    if (PastLastRow(load)) return;
  }
}

void DrawPcx(PcxLoad& load) {
  std::array<uint8_t, kHeaderBytes> header{};
  host::ReadBytes(load.file, 1, header);
  if (header[0] != kManufacturer) ShowFatalMessage(load.file, "Unknown type.");
  if (header[3] != 8) ShowFatalMessage(load.file, "Not an 8 bit image.");
  load.lastRow = std::abs(int32_t{SignedWord(header, 6)} - SignedWord(header, 10));
  load.bytesPerLine = SignedWord(header, 66);
  const uint8_t planes = header[65];
  // A file shorter than a palette has none (and no indexed data either); its three planes are
  // still drawn.
  if (load.length >= kPaletteBytes) ReadPalette(load);
  if (load.bytesPerLine <= 0 || (planes != 1 && planes != 3)) return;
  host::SeekFile(load.file, kHeaderBytes + 1);
  FillBuffer(load);
  if (planes == 1) {
    DrawIndexed(load);
  } else {
    DrawPlanes(load);
  }
}

}  // namespace

void LoadPcx(std::string& fileName, const int16_t& x, const int16_t& y) {
  if (fileName.find('.') == std::string::npos) fileName += ".PCX";
  PcxLoad load;
  load.file = OpenImageFile(fileName);
  load.length = host::FileLength(load.file);
  load.pixelFormat = static_cast<uint16_t>(svga::GetPixelFormat());
  load.x = x;
  load.y = y;
  if (load.length > 0) DrawPcx(load);
  host::CloseFile(load.file);
}

}  // namespace import
