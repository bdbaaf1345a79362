// The image import module's one adapter between the format cores and the DOS machine: the
// name rules, the host's file services, the DAC, colour conversion, clipping, PutSpan and the
// loaders' fatal messages.
#include "import/import.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "graphics/blit.h"
#include "graphics/display.h"
#include "graphics/primitives.h"
#include "host/files.h"
#include "host/keyboard.h"
#include "host/numbers.h"
#include "host/ports.h"
#include "host/program.h"
#include "host/text_case.h"
#include "import/bmp_format.h"
#include "import/gif_format.h"
#include "import/pcx_format.h"
#include "import/source.h"
#include "svga/svga.h"

namespace import {
namespace {

// ----- What every loader shares

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Opened read-only on the lowest free file number: a missing file reads as an empty one and
// nothing is created.
int16_t OpenImageFile(std::string_view fileName) { return host::OpenBinaryFile(fileName, true); }

// The loaders' fatal message: the text at the top left of the draw page in raw colour 15 on 0
// and as one line on standard error, the file closed, a key awaited (and consumed), text mode,
// exit status 1.
[[noreturn]] void ShowFatalMessage(int16_t file, const std::string& text) {
  host::ReportFatalEnd(text);
  svga::PrintText(0, 0, text, 15, 0);
  host::CloseFile(file);
  while (host::PollKey().empty()) {
  }
  svga::LeaveGraphics();
  host::EndAfterFailure();
}

bool IndexedFormat() { return svga::GetPixelFormat() == graphics::kFormat8; }

// Red, green, blue triples into DAC registers 0 to count - 1, each channel made 6 bits wide.
void PaletteToDac(std::span<const uint8_t> rgb, size_t count, uint8_t (*sixBits)(uint8_t)) {
  for (size_t i = 0; i < count; ++i) {
    host::WritePort(host::port::kDacWriteIndex, static_cast<uint8_t>(i));
    for (size_t c = 0; c < 3; ++c) host::WritePort(host::port::kDacData, sixBits(rgb[3 * i + c]));
  }
}

uint8_t Quarter(uint8_t value) { return static_cast<uint8_t>(value / 4); }

// Pixel values of the current mode, 4 bytes an entry, as the row converters take them.
using PixelTable = std::array<uint8_t, 256 * 4>;

uint32_t Entry(const PixelTable& table, size_t index) {
  return table[4 * index] | table[4 * index + 1] << 8 | table[4 * index + 2] << 16 |
         static_cast<uint32_t>(table[4 * index + 3]) << 24;
}

// The pixel values of count red, green, blue triples; the other entries are 0.
PixelTable PixelsOf(std::span<const uint8_t> rgb, size_t count) {
  PixelTable table{};
  for (size_t i = 0; i < count; ++i) {
    const uint32_t pixel = graphics::RgbToPixel(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    for (size_t b = 0; b < 4; ++b) table[4 * i + b] = static_cast<uint8_t>(pixel >> (8 * b));
  }
  return table;
}

// A coordinate as the driver takes it: values beyond the 16-bit range lie off every screen.
int16_t Coordinate(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// ----- BMP, ICO, CUR

enum class ImageKind { kNone, kBitmap, kIcon };

// A name without any "." is a bitmap of that name with ".bmp" appended.
void AppendDefaultExtension(std::string& fileName) {
  if (Contains(fileName, ".")) return;
  fileName.erase(fileName.find_last_not_of(' ') + 1);
  fileName += ".bmp";
}

// A bitmap test comes first, so "a.ico.bmp" and "a.bmp.ico" are both bitmaps; the icon test
// looks at the name as the caller gave it.
ImageKind KindOfName(const std::string& fileName, bool iconName) {
  if (Contains(host::AsciiLower(fileName), ".bmp")) return ImageKind::kBitmap;
  return iconName ? ImageKind::kIcon : ImageKind::kNone;
}

// One bitmap row onto the screen at its place.
struct BmpScreen {
  int16_t x = 0, y = 0;
  uint16_t bitsPerPixel = 0;
  bool indexed = false;
  PixelTable table{};
  std::vector<uint8_t> converted{};
};

// 16 pixels at a time: the group in black, then its set bits in white. The first byte of the
// group governs the leftmost eight pixels.
void DrawMonoRow(const BmpScreen& screen, const uint8_t* raw, int16_t yy,
                 const BmpColumns& columns) {
  const uint32_t white = screen.indexed ? 15 : graphics::MakeColour(255, 255, 255);
  for (int32_t c = columns.first; c < columns.end; c += 16) {
    const size_t at = static_cast<size_t>(c - columns.first) / 8;
    const uint16_t word = static_cast<uint16_t>(raw[at] | raw[at + 1] << 8);
    const uint16_t pattern = graphics::RotateLeft16(word, 8);
    const auto left = static_cast<int16_t>(screen.x + c);
    const auto right = static_cast<int16_t>(screen.x + c + 15);
    graphics::DrawLine(left, yy, right, yy, 0, 0xFFFF);
    graphics::DrawLine(left, yy, right, yy, white, pattern);
  }
}

// An odd count of 4-bit pixels is converted one further, so the last pixel of the row is drawn
// from its own nibble; the row's bytes hold it.
void DrawBmpRow(void* context, int32_t r, const uint8_t* raw, const BmpColumns& columns) {
  auto& screen = *static_cast<BmpScreen*>(context);
  const auto yy = static_cast<int16_t>(screen.y + r);
  const auto count = static_cast<uint16_t>(columns.end - columns.first);
  const auto left = static_cast<int16_t>(screen.x + columns.first);
  const auto right = static_cast<int16_t>(screen.x + columns.end - 1);
  const size_t convertedBytes = 4 * (size_t{count} + 1);
  if (screen.converted.size() != convertedBytes) screen.converted.assign(convertedBytes, 0);
  const uint8_t* table = screen.table.data();
  uint8_t* converted = screen.converted.data();
  switch (screen.bitsPerPixel) {
    case 1:
      DrawMonoRow(screen, raw, yy, columns);
      return;
    case 4:
      graphics::MapNibbleRow(table, converted, raw, static_cast<uint16_t>(count + count % 2));
      break;
    case 8:
      if (screen.indexed) {
        graphics::PutSpan(yy, left, right, raw);
        return;
      }
      graphics::MapIndexRow(table, converted, raw, count);
      break;
    case 24:
      graphics::ConvertRgbRow(converted, raw, count);
      break;
  }
  graphics::PutSpan(yy, left, right, converted);
}

bool IsDrawable(const BmpPicture& picture, bool indexed) {
  switch (picture.info.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
      return true;
    case 24:
      return !indexed;
    default:
      return false;
  }
}

// The colour table goes to the DAC in the 8-bit format, into pixel values otherwise; then the
// rows that can reach the screen are drawn.
void DrawBmpPicture(const ImageFile& image, const BmpPicture& picture, int16_t x, int16_t y) {
  BmpScreen screen{.x = x, .y = y, .bitsPerPixel = picture.info.bitsPerPixel,
                   .indexed = IndexedFormat()};
  std::array<uint8_t, 768> rgb{};
  const size_t entries = ReadBmpPalette(image, picture, rgb);
  if (screen.indexed) {
    PaletteToDac(rgb, entries, Quarter);
  } else {
    screen.table = PixelsOf(rgb, entries);
  }
  if (!IsDrawable(picture, screen.indexed)) return;
  const BmpWindow window{.firstColumn = std::max<int32_t>(0, -x),
                         .endColumn = graphics::GetScreenWidth() - x,
                         .firstRow = std::max<int32_t>(0, -y),
                         .endRow = graphics::GetScreenHeight() - y};
  ReadBmpRows(image, picture, window, BmpRows{&screen, DrawBmpRow});
}

void DrawBmpFile(int16_t file, ImageKind kind, int16_t x, int16_t y) {
  const ImageFile image = StartFile(file);
  BmpPicture picture;
  const BmpHeader header =
      kind == ImageKind::kBitmap ? ReadBitmapHeader(image, picture) : ReadIconHeader(image, picture);
  if (header == BmpHeader::kUnknownType) ShowFatalMessage(file, "Unknown type.");
  if (header == BmpHeader::kPicture) DrawBmpPicture(image, picture, x, y);
}

// ----- PCX

uint8_t PcxSixBits(uint8_t value) {
  // INT(v / 4.05) is 20v / 81 rounded down, so that 255 gives 62.
  return static_cast<uint8_t>(value * 20 / 81);
}

struct PcxScreenState {
  int16_t x = 0, y = 0;
  bool indexed = false;
  std::array<uint32_t, 256> colours{};
};

// Single pixels one by one, runs as one line each.
void DrawPcxRun(void* context, int64_t column, int32_t row, int count, uint8_t index) {
  const auto& screen = *static_cast<const PcxScreenState*>(context);
  const uint32_t colour = screen.indexed ? index : screen.colours[index];
  const int16_t yy = Coordinate(int64_t{screen.y} + row);
  const int64_t xx = int64_t{screen.x} + column;
  if (count == 1) {
    graphics::PutPixel(Coordinate(xx), yy, colour);
  } else {
    graphics::DrawLine(Coordinate(xx), yy, Coordinate(xx + count - 1), yy, colour, 0xFFFF);
  }
}

// In the 8-bit format only the blue value reaches the screen, as an index.
void DrawPcxLine(void* context, int32_t row, const std::vector<uint8_t>& line) {
  const auto& screen = *static_cast<const PcxScreenState*>(context);
  const size_t plane = line.size() / 3;
  const int16_t yy = Coordinate(int64_t{screen.y} + row);
  for (size_t k = 0; k < plane; ++k) {
    graphics::PutPixel(Coordinate(int64_t{screen.x} + static_cast<int64_t>(k)), yy,
                       graphics::MakeColour(line[k], line[plane + k], line[2 * plane + k]));
  }
}

void DrawPcxFile(const ImageFile& image, int16_t x, int16_t y) {
  const PcxHeader header = ReadPcxHeader(image);
  if (header.kind == PcxHeader::Kind::kUnknownType) ShowFatalMessage(image.file, "Unknown type.");
  if (header.kind == PcxHeader::Kind::kNotEightBits) {
    ShowFatalMessage(image.file, "Not an 8 bit image.");
  }
  PcxScreenState screen{.x = x, .y = y, .indexed = IndexedFormat()};
  std::array<uint8_t, 768> rgb{};
  // A file shorter than a palette has none and leaves the DAC as it was.
  if (ReadPcxPalette(image, rgb)) {
    if (screen.indexed) {
      PaletteToDac(rgb, 256, PcxSixBits);
    } else {
      for (size_t i = 0; i < 256; ++i)
        screen.colours[i] = graphics::MakeColour(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    }
  }
  const PcxScreen limits{.drawnColumns = graphics::GetBytesPerLine(),
                         .height = graphics::GetScreenHeight()};
  DecodePcx(image, header, limits, PcxPixels{&screen, DrawPcxRun, DrawPcxLine});
}

// ----- GIF

bool EndsInGif(const std::string& name) {
  return name.size() >= 4 &&
         host::AsciiUpper(std::string_view(name).substr(name.size() - 4)) == ".GIF";
}

// The rows of one image onto the screen, only the part that lies on it: the indices
// themselves in the 8-bit format, their pixel values otherwise. Pixels of the transparent
// colour stay as they are (PutSpan).
struct GifScreen {
  const uint8_t* table = nullptr;
  bool indexed = false;
  int32_t left = 0, top = 0;  // screen position of the image's top-left pixel
  int32_t firstVisible = 0, visibleCount = 0;
  std::vector<uint8_t> converted{};
};

void DrawGifRow(void* context, int32_t row, const uint8_t* indices) {
  auto& screen = *static_cast<GifScreen*>(context);
  const int32_t screenRow = screen.top + row;
  if (screenRow < 0) return;
  const auto y = static_cast<int16_t>(screenRow);
  const auto x1 = static_cast<int16_t>(screen.left + screen.firstVisible);
  const auto x2 = static_cast<int16_t>(x1 + screen.visibleCount - 1);
  const uint8_t* visible = indices + screen.firstVisible;
  if (screen.indexed) {
    graphics::PutSpan(y, x1, x2, visible);
  } else {
    graphics::MapIndexRow(screen.table, screen.converted.data(), visible,
                          static_cast<uint16_t>(screen.visibleCount));
    graphics::PutSpan(y, x1, x2, screen.converted.data());
  }
}

// What one DecodeGif call works with; released on return.
struct GifCall {
  GifDecoder& record;
  int16_t x, y;
  bool indexed = false;
  PixelTable colourTable{};
};

// The transparent colour of the graphic control extension, from the global table; an image
// with a local table takes it from there in the direct-colour formats.
void SetGifTransparency(const GifCall& call, const GifControl& control,
                        const PixelTable& table) {
  if (!control.transparent) {
    graphics::SetTransparentColour(graphics::kNoColour);
  } else if (call.indexed) {
    graphics::SetTransparentColour(control.transparentIndex);
  } else {
    graphics::SetTransparentColour(graphics::PixelToColour(Entry(table, control.transparentIndex)));
  }
}

void DrawGifImage(GifCall& call, ByteStream& in, const GifBlocks& blocks) {
  const GifImage& image = blocks.image;
  GifScreen screen{.table = call.colourTable.data(), .indexed = call.indexed,
                   .left = call.x + image.left, .top = call.y + image.top};
  PixelTable localTable{};
  if (image.localEntries > 0) {
    localTable = PixelsOf(image.localTable, image.localEntries);
    screen.table = localTable.data();
    if (blocks.control.transparent && !call.indexed) {
      SetGifTransparency(call, blocks.control, localTable);
    }
  }
  screen.firstVisible = std::max(0, -screen.left);
  screen.visibleCount =
      std::min<int32_t>(image.width, graphics::GetScreenWidth() - screen.left) -
      screen.firstVisible;
  screen.converted.assign(4 * static_cast<size_t>(std::max(screen.visibleCount, 0)), 0);
  const int32_t visibleRows =
      screen.visibleCount > 0
          ? std::clamp<int32_t>(graphics::GetScreenHeight() - screen.top, 0, image.height)
          : 0;
  DecodeGifImage(in, image,
                 GifRows{&screen, DrawGifRow, visibleRows, screen.firstVisible,
                         screen.firstVisible + std::max(screen.visibleCount, 0)});
}

[[noreturn]] void ShowBlockError(const GifCall& call, const ByteStream& in, uint8_t found) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%X", found);
  ShowFatalMessage(call.record.file, std::string("GIF Decode Error: Terminator block not found(") +
                                         "Block type:" + hex + ")" + " pos:" +
                                         host::NumberToText(HostPosition(PositionOf(in))));
}

// Blocks from the resume position up to the next image, which is drawn, or the trailer. The
// file is left at the position after the last byte taken.
void ReadAndDraw(GifCall& call) {
  GifDecoder& record = call.record;
  ByteStream in = StartStream(record.file, record.resumePosition);
  GifBlocks blocks;
  const GifStop stop = ReadGifBlocks(in, blocks);
  if (stop == GifStop::kBadTerminator) ShowBlockError(call, in, blocks.found);
  SetGifTransparency(call, blocks.control, call.colourTable);
  if (stop == GifStop::kImage) {
    DrawGifImage(call, in, blocks);
    record.resumePosition = HostPosition(PositionOf(in));
  } else {
    record.endReached = 1;
  }
  host::SeekFile(record.file, HostPosition(PositionOf(in)));
}

// The background colour: the index itself in the 8-bit format, else the colour of its entry
// of the global table (0 beyond it or without one).
uint32_t BackgroundColour(const GifDecoder& record, bool indexed) {
  if (indexed) return static_cast<uint32_t>(record.backgroundIndex);
  const auto index = static_cast<size_t>(record.backgroundIndex & 0xFF);
  uint32_t pixel = 0;
  if (record.noGlobalTable == 0 && index < static_cast<size_t>(record.colourCount)) {
    const uint8_t* rgb = &record.globalTable[3 * index];
    pixel = graphics::RgbToPixel(rgb[0], rgb[1], rgb[2]);
  }
  return graphics::PixelToColour(pixel);
}

// ----- Name rules

// LoadImage's name rule on the caller's name; the kind of file it names.
ImageKind ApplyImageNameRule(std::string& fileName) {
  const std::string lowered = host::AsciiLower(fileName);
  const bool iconName = Contains(lowered, ".cur") || Contains(lowered, ".ico");
  if (fileName.empty()) return ImageKind::kNone;
  AppendDefaultExtension(fileName);
  return KindOfName(fileName, iconName);
}

void ApplyPcxNameRule(std::string& fileName) {
  if (!Contains(fileName, ".")) fileName += ".PCX";
}

void ApplyGifNameRule(std::string& fileName) {
  if (!EndsInGif(fileName)) fileName += ".GIF";
}

}  // namespace

std::string ImageFileName(const std::string& fileName) {
  std::string name = fileName;
  return ApplyImageNameRule(name) == ImageKind::kNone ? "" : name;
}

std::string PcxFileName(const std::string& fileName) {
  std::string name = fileName;
  ApplyPcxNameRule(name);
  return name;
}

std::string GifFileName(const std::string& fileName) {
  std::string name = fileName;
  ApplyGifNameRule(name);
  return name;
}

void LoadImage(std::string& fileName, const int16_t& x, const int16_t& y) {
  const ImageKind kind = ApplyImageNameRule(fileName);
  if (kind == ImageKind::kNone) return;
  const int16_t file = OpenImageFile(fileName);
  DrawBmpFile(file, kind, x, y);
  host::CloseFile(file);
}

void LoadPcx(std::string& fileName, const int16_t& x, const int16_t& y) {
  ApplyPcxNameRule(fileName);
  const ImageFile image = StartFile(OpenImageFile(fileName));
  if (image.length > 0) DrawPcxFile(image, x, y);
  host::CloseFile(image.file);
}

void OpenGif(std::string& fileName, GifDecoder& record) {
  ApplyGifNameRule(fileName);
  record.file = OpenImageFile(fileName);
  ByteStream in = StartStream(record.file, 1);
  ReadGifScreen(in, record);
  if (record.noGlobalTable == 0 && IndexedFormat()) {
    host::WritePort(host::port::kDacReadIndex, 0);
    PaletteToDac(record.globalTable, static_cast<size_t>(record.colourCount), Quarter);
  }
  record.startPosition = record.resumePosition = HostPosition(PositionOf(in));
  host::SeekFile(record.file, record.startPosition);
}

void DecodeGif(const int16_t& x, const int16_t& y, GifDecoder& record) {
  if (record.endReached == 1 && record.repeat != 1) return;
  GifCall call{.record = record, .x = x, .y = y, .indexed = IndexedFormat()};
  if (record.noGlobalTable == 0) {
    call.colourTable = PixelsOf(record.globalTable, static_cast<size_t>(record.colourCount));
  }
  if (record.resumePosition == record.startPosition) {
    FillGifBackground(x, y, record, 0, 0, record.screenWidth, record.screenHeight);
  }
  if (record.endReached == 1) {
    record.resumePosition = record.startPosition;
    record.endReached = 0;
  }
  ReadAndDraw(call);
  graphics::SetTransparentColour(graphics::kNoColour);
}

void CloseGif(GifDecoder& record) {
  host::CloseFile(record.file);
  record = GifDecoder{};
}

void LoadGif(std::string& fileName, const int16_t& x, const int16_t& y) {
  GifDecoder record;
  OpenGif(fileName, record);
  DecodeGif(x, y, record);
  CloseGif(record);
}

void FillGifBackground(const int16_t& x, const int16_t& y, const GifDecoder& record,
                       uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
  if (width == 0 || height == 0) return;
  const int64_t x1 = int64_t{x} + left, y1 = int64_t{y} + top;
  graphics::FillBox(Coordinate(x1), Coordinate(y1), Coordinate(x1 + width - 1),
                    Coordinate(y1 + height - 1), BackgroundColour(record, IndexedFormat()));
}

// The block reader of DecodeGif on a quiet stream: the end of the file and a bad block end
// the look-ahead instead of the program.
GifFrame NextGifFrame(const GifDecoder& record) {
  if (record.endReached == 1 && record.repeat != 1) return GifFrame{};
  const int32_t position = record.endReached == 1 ? record.startPosition : record.resumePosition;
  ByteStream in = StartStream(record.file, position, true);
  GifBlocks blocks;
  const bool image = ReadGifBlocks(in, blocks) == GifStop::kImage;
  GifFrame frame{.loops = blocks.loops};
  if (!image) return frame;
  frame.image = true;
  frame.delay = static_cast<int16_t>(blocks.control.delay);
  frame.disposal = blocks.control.disposal;
  frame.left = blocks.image.left;
  frame.top = blocks.image.top;
  frame.width = blocks.image.width;
  frame.height = blocks.image.height;
  return frame;
}

int16_t NextGifDelay(const GifDecoder& record) { return NextGifFrame(record).delay; }

}  // namespace import
