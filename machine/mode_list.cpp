// The card's list of VBE modes: the default one and lists given as text.
#include <cctype>
#include <charconv>

#include "machine/machine_state.h"

namespace machine {

namespace {

using vbe::ChannelSizes;

// Any depth other than 4 or 8 comes out as direct colour, so an unsupported depth is not caught
// here; ParseModeEntry checks it first with IsSupportedDepth.
uint8_t MemoryModelFor(int bitsPerPixel) {
  if (bitsPerPixel == 4) return vbe::kPlanar;
  return bitsPerPixel == 8 ? vbe::kPackedPixel : vbe::kDirectColour;
}

// Both the default list and parsed entries are built here, so the memory model follows from the
// depth and cannot disagree with it.
VbeMode MakeMode(uint16_t number, uint16_t width, uint16_t height, uint8_t bitsPerPixel,
                 ChannelSizes masks) {
  return VbeMode{number,    width,       height,     bitsPerPixel,
                 masks.red, masks.green, masks.blue, MemoryModelFor(bitsPerPixel)};
}

bool IsSupportedDepth(unsigned bits) {
  return bits == 4 || bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// Reads a whole number in the given base from the front of text; false if there is none.
bool TakeNumber(std::string_view& text, int base, unsigned& value) {
  // from_chars takes no leading space, sign or "0x" prefix, and a number too large for unsigned is
  // an error as well. On failure text and value stay as they were.
  const char* end = text.data() + text.size();
  auto [next, error] = std::from_chars(text.data(), end, value, base);
  if (error != std::errc() || next == text.data()) return false;
  text.remove_prefix(static_cast<size_t>(next - text.data()));
  return true;
}

// Consumes the character only on a match, so a failed try leaves text intact. ParseModeEntry
// relies on this to probe for the optional colon.
bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// One entry "NUM:WxHxBPP[:RGB]"; returns an empty text on success, else what is wrong.
std::string ParseModeEntry(std::string_view entry, VbeMode& mode) {
  // Held as unsigned so that the range checks see the full number: narrowed first, a width of
  // 65537 would pass as 1.
  unsigned number = 0, width = 0, height = 0, bits = 0;
  // The steps run left to right, each eating its part from the front. "111:640x480x16:565" gives
  // number 0x111, 640, 480 and 16, and leaves ":565".
  if (!TakeNumber(entry, 16, number) || !TakeChar(entry, ':') || !TakeNumber(entry, 10, width) ||
      !TakeChar(entry, 'x') || !TakeNumber(entry, 10, height) || !TakeChar(entry, 'x') ||
      !TakeNumber(entry, 10, bits))
    return "expected NUMBER:WIDTHxHEIGHTxBITS[:RGB]";
  if (number < 0x100 || number > 0x7FF) return "mode number outside 100..7FF";
  if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF)
    return "width and height must be 1..65535";
  if (!IsSupportedDepth(bits)) return "bits per pixel must be 4, 8, 15, 16, 24 or 32";
  // Must follow the range and depth checks, which make both casts lossless. At 32 bits, 16384
  // pixels need at least 65536 bytes, so that width is refused.
  if (LineBytes(static_cast<uint16_t>(width), static_cast<uint8_t>(bits)) > 0xFFFF)
    return "a line would need more than 65535 bytes";
  ChannelSizes masks = vbe::DefaultChannelSizes(static_cast<int>(bits));
  if (TakeChar(entry, ':')) {
    // The size test comes first so that the three indexings stay in range. The casts matter
    // because isdigit is undefined for a negative char.
    if (entry.size() != 3 || !std::isdigit(static_cast<unsigned char>(entry[0])) ||
        !std::isdigit(static_cast<unsigned char>(entry[1])) ||
        !std::isdigit(static_cast<unsigned char>(entry[2])))
      return "mask sizes must be three digits";
    masks = {static_cast<uint8_t>(entry[0] - '0'), static_cast<uint8_t>(entry[1] - '0'),
             static_cast<uint8_t>(entry[2] - '0')};
    entry.remove_prefix(3);
    // The sum may be below the depth but not above it: 565 fills 16 bits, while 888 needs 24 and
    // is refused in a 16-bit mode.
    if (masks.red + masks.green + masks.blue > static_cast<int>(bits))
      return "mask sizes exceed the bits per pixel";
  }
  if (!entry.empty()) return "unexpected text after the mode";
  // The caller's mode is written only here, once every check has passed.
  mode = MakeMode(static_cast<uint16_t>(number), static_cast<uint16_t>(width),
                  static_cast<uint16_t>(height), static_cast<uint8_t>(bits), masks);
  return {};
}

}  // namespace

std::vector<VbeMode> DefaultModes() {
  struct Entry {
    uint16_t number, width, height;
    uint8_t bits;
  };
  // These rows skip ParseModeEntry's checks, so a new one must itself have a unique number, a
  // supported depth and a line that fits.
  static constexpr Entry kList[] = {
      {0x100, 640, 400, 8},    {0x101, 640, 480, 8},    {0x103, 800, 600, 8},
      {0x105, 1024, 768, 8},   {0x107, 1280, 1024, 8},  {0x110, 640, 480, 15},
      {0x111, 640, 480, 16},   {0x112, 640, 480, 24},   {0x113, 800, 600, 15},
      {0x114, 800, 600, 16},   {0x115, 800, 600, 24},   {0x116, 1024, 768, 15},
      {0x117, 1024, 768, 16},  {0x118, 1024, 768, 24},  {0x119, 1280, 1024, 15},
      {0x11A, 1280, 1024, 16}, {0x11B, 1280, 1024, 24}, {0x128, 640, 480, 32},
      {0x129, 800, 600, 32},   {0x12A, 1024, 768, 32},
  };
  std::vector<VbeMode> modes;
  for (const Entry& e : kList)
    modes.push_back(
        MakeMode(e.number, e.width, e.height, e.bits, vbe::DefaultChannelSizes(e.bits)));
  return modes;
}

// Entries collect in a local list, so modes is untouched when any entry fails, and error is
// untouched on success.
bool ParseModeList(std::string_view text, std::vector<VbeMode>& modes, std::string& error) {
  std::vector<VbeMode> parsed;
  if (text.empty()) {
    error = "the mode list is empty";
    return false;
  }
  while (true) {
    size_t comma = text.find(',');
    // With no comma left, find returns npos and substr takes the rest. A trailing comma leaves one
    // empty entry, which fails to parse.
    std::string_view entry = text.substr(0, comma);
    VbeMode mode;
    std::string problem = ParseModeEntry(entry, mode);
    // Duplicates are looked for only while there is no problem yet, so a parse error keeps its own
    // message.
    for (const VbeMode& earlier : parsed)
      if (problem.empty() && earlier.number == mode.number) problem = "mode number given twice";
    if (!problem.empty()) {
      error = "bad mode \"" + std::string(entry) + "\": " + problem;
      return false;
    }
    parsed.push_back(mode);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  modes = std::move(parsed);
  return true;
}

}  // namespace machine
