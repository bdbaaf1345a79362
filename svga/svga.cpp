/*
 * Finds a graphics mode by asking the BIOS about one mode number after another, and passes text
 * and image calls on to the graphics driver. Every query fills the same shared buffer, which the
 * matching and describing code then reads, so its contents hold only until the next query. The
 * pixel format is settled from the depth before the search starts. Both failure paths return to
 * the text screen before they print, so that the message can be seen.
 */
#include "svga/svga.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "graphics/blit.h"
#include "graphics/display.h"
#include "graphics/text.h"
#include "host/console.h"
#include "host/interrupts.h"
#include "host/keyboard.h"
#include "host/program.h"
#include "machine/vbe_blocks.h"

namespace svga {
namespace {

namespace vbe = machine::vbe;

constexpr uint16_t kFirstVbeMode = 0x100;
constexpr uint16_t kLastVbeMode = 0x400;

struct ModeSelection {
  std::array<uint8_t, 256> query{};  // receives 4F01h; zero again after every miss
  int16_t pixelFormat = 0;
};

// The local static is built on the first call, so it does not depend on the order in which other
// files' globals are initialised.
ModeSelection& State() {
  static ModeSelection state;
  return state;
}

// The low byte comes first: 80h, 02h gives 0280h, which is 640. The offset may be 254 at most, as
// the byte after it is read too.
uint16_t Word(const std::array<uint8_t, 256>& block, int at) {
  return static_cast<uint16_t>(block[at] | block[at + 1] << 8);
}

// The buffer is cleared before every query, not only after a miss: a BIOS that fails 4F01h for
// a number leaves the buffer as it was, and the block of a mode matched by an earlier search
// would then make that missing number match.
void QueryMode(uint16_t mode) {
  State().query.fill(0);
  host::Registers in{};
  in.ax = 0x4F01;
  in.cx = mode;
  in.ds = in.es = 0xFFFF;
  // The returned registers are not looked at: a number without a mode is told by the zeros that
  // the cleared buffer still holds.
  host::Registers out{};
  host::CallInterrupt(0x10, in, out, State().query.data());
}

[[noreturn]] void ReportNoVesa() {
  LeaveGraphics();
  host::PrintLine("VESA not supported");
  host::ReportFatalEnd("VESA not supported");
  host::WaitOrKey(0);
  host::EndAfterFailure();
}

bool IsSupportedDepth(int16_t bits) {
  return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

bool QueryMatches(int16_t width, int16_t height, int16_t bits, vbe::ChannelSizes wanted) {
  const auto& q = State().query;
  if (Word(q, vbe::kModeWidth) != static_cast<uint16_t>(width) ||
      Word(q, vbe::kModeHeight) != static_cast<uint16_t>(height)) {
    return false;
  }
  // Palette modes have no channel sizes to compare, so the memory model decides; planar models
  // have lower numbers than packed pixel and are left out.
  if (bits == 8)
    return q[vbe::kModeBitsPerPixel] == 8 && q[vbe::kModeMemoryModel] >= vbe::kPackedPixel;
  // The driver's pixel format follows from the depth alone, so a mode that splits its bits among
  // the channels differently must not match, or its colours would come out wrong.
  return q[vbe::kModeBitsPerPixel] == bits && q[vbe::kModeRedSize] == wanted.red &&
         q[vbe::kModeGreenSize] == wanted.green && q[vbe::kModeBlueSize] == wanted.blue;
}

void SetResolution(int16_t width, int16_t height, int16_t& bits, bool smallFont) {
  FindAndSetMode(width, height, bits);
  // Must follow FindAndSetMode, which ends by choosing font 1 and would undo an earlier choice.
  if (smallFont) graphics::SetFont(0);
}

}  // namespace

void FindAndSetMode(const int16_t& width, const int16_t& height, int16_t& bits) {
  if (graphics::DetectVesa() == 0) ReportNoVesa();
  // A depth such as 12 becomes -1, which leaves the pixel format alone and equals no byte in the
  // buffer, so the search runs to its end and finishes in "Mode not found".
  if (!IsSupportedDepth(bits)) bits = -1;
  const vbe::ChannelSizes wanted = vbe::DefaultChannelSizes(bits);
  SetPixelFormatForBits(bits);

  // Zero can stand for no match because the search starts at 100h.
  uint16_t found = 0;
  for (uint16_t mode = kFirstVbeMode; mode <= kLastVbeMode; ++mode) {
    QueryMode(mode);
    // A missing number reads as width 0 and is passed over, even if the caller asked for width 0.
    if (Word(State().query, vbe::kModeWidth) != 0 && QueryMatches(width, height, bits, wanted)) {
      found = mode;
      break;
    }
  }
  if (found == 0) {
    if (width != 320 || height != 200 || bits != 8) {
      LeaveGraphics();
      host::PrintLine("VESA: Mode not found");
      host::ReportFatalEnd("VESA: Mode not found");
      host::EndAfterFailure();
    }
    // Mode 13h is the standard VGA mode of this size and depth, so it can be set without a VBE
    // number.
    found = 0x13;
  }
  graphics::SetMode(found);
  graphics::SetFont(1);
}

void Mode1024x768(int16_t& bits) { SetResolution(1024, 768, bits, false); }
void Mode1152x864(int16_t& bits) { SetResolution(1152, 864, bits, false); }
void Mode1280x1024(int16_t& bits) { SetResolution(1280, 1024, bits, false); }
void Mode1280x960(int16_t& bits) { SetResolution(1280, 960, bits, false); }
void Mode1600x1200(int16_t& bits) { SetResolution(1600, 1200, bits, false); }
void Mode1920x1080(int16_t& bits) { SetResolution(1920, 1080, bits, false); }
void Mode1920x1200(int16_t& bits) { SetResolution(1920, 1200, bits, false); }
void Mode1920x1440(int16_t& bits) { SetResolution(1920, 1440, bits, false); }
void Mode2048x1536(int16_t& bits) { SetResolution(2048, 1536, bits, false); }
// The small font gives 200 / 8 = 25 text rows here, where the 16-pixel font would give 12 whole
// ones.
void Mode320x200(int16_t& bits) { SetResolution(320, 200, bits, true); }
void Mode320x240(int16_t& bits) { SetResolution(320, 240, bits, true); }
void Mode320x400(int16_t& bits) { SetResolution(320, 400, bits, true); }
void Mode320x480(int16_t& bits) { SetResolution(320, 480, bits, false); }
void Mode400x300(int16_t& bits) { SetResolution(400, 300, bits, false); }
void Mode512x384(int16_t& bits) { SetResolution(512, 384, bits, false); }
void Mode640x350(int16_t& bits) { SetResolution(640, 350, bits, false); }
void Mode640x400(int16_t& bits) { SetResolution(640, 400, bits, false); }
void Mode640x480(int16_t& bits) { SetResolution(640, 480, bits, false); }
void Mode720x480(int16_t& bits) { SetResolution(720, 480, bits, false); }
void Mode720x576(int16_t& bits) { SetResolution(720, 576, bits, false); }
void Mode800x600(int16_t& bits) { SetResolution(800, 600, bits, false); }

void SetPixelFormatForBits(const int16_t& bits) {
  // The sign is tested before the cast, which would turn -1 into 65535.
  const int16_t format = bits < 0 ? -1 : graphics::FormatOfBits(static_cast<uint16_t>(bits));
  if (format < 0) return;
  State().pixelFormat = format;
  graphics::SetPixelFormat(static_cast<uint16_t>(format));
}

int16_t GetPixelFormat() { return State().pixelFormat; }

void LeaveGraphics() {
  host::Registers in{};
  // Function 0Ch of the mouse interrupt with an empty event mask in cx stops the calls to the
  // event routine. It comes before the switch to text, so that no event reaches the routine on the
  // text screen.
  in.ax = 0x000C;
  in.cx = 0;
  in.ds = in.es = 0xFFFF;
  host::Registers out{};
  host::CallInterrupt(0x33, in, out);
  host::SelectTextScreen();
  // SetTextSize does nothing when the screen already has the size asked for: the detour through
  // 40 columns makes the screen end cleared in 80 × 25 whatever text mode it was in.
  host::SetTextSize(40, 25);
  host::SetTextSize(80, 25);
}

std::string DescribeMode(const int16_t& index) {
  if (graphics::DetectVesa() == 0) ReportNoVesa();
  // Counts the usable modes passed so far, so index 0 returns at the first one; a negative index
  // never matches and gives "".
  int16_t usable = 0;
  for (uint16_t mode = kFirstVbeMode; mode <= kLastVbeMode; ++mode) {
    QueryMode(mode);
    const uint8_t bits = State().query[vbe::kModeBitsPerPixel];
    // Depth 4 counts here although FindAndSetMode does not accept it, so a described mode is not
    // always one that can be asked for there.
    const bool isUsable =
        bits == 4 || bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
    if (isUsable) {
      if (usable == index) {
        // The longest text, as in "65535x65535 32 Bits (400h)", takes 27 bytes with its closing
        // zero.
        char text[48];
        std::snprintf(text, sizeof text, "%ux%u %u Bits (%Xh)",
                      Word(State().query, vbe::kModeWidth), Word(State().query, vbe::kModeHeight),
                      bits, mode);
        return text;
      }
      ++usable;
    }
  }
  return "";
}

void PrintText(const int16_t& x, const int16_t& y, const std::string& text, const uint32_t& colour,
               const uint32_t& background) {
  const std::string terminated = text + '\0';
  graphics::DrawText(x, y, terminated.c_str(), colour, background);
}

// No size is passed along with the array, so the caller must provide enough room for the
// rectangle.
void GetImageArray(const int16_t& x1, const int16_t& y1, const int16_t& x2, const int16_t& y2,
                   void* array) {
  graphics::GetImage(x1, y1, x2, y2, static_cast<uint8_t*>(array));
}

void PutImageArray(const int16_t& x, const int16_t& y, const void* array) {
  graphics::PutImage(x, y, static_cast<const uint8_t*>(array));
}

}  // namespace svga
