// The desktop run as a user runs it: a working folder of the test's own, zepa --headless with
// an input script and a fixed clock, and the shots read back as stored 5:6:5 pixel values.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/display.h"
#include "support/files.h"
#include "support/picture.h"
#include "support/pixels.h"

namespace zepa_test {

using test_support::Grey565;
using test_support::Pack565;

constexpr uint16_t kDesktopBlue = Pack565(0, 50, 140);
constexpr uint16_t kPink = Pack565(255, 50, 240);
constexpr uint16_t kBlack = 0;
constexpr uint16_t kRemarkGrey = Grey565(220);
constexpr char kRemark[] = "Holy shit! You're still using this old crap?";

struct Rgb {
  uint8_t r, g, b;
  uint16_t Packed() const { return Pack565(r, g, b); }
};

// A 24-bit bitmap of one colour.
std::string SolidBmp(int width, int height, Rgb colour);

// A shot of the 640 × 480 × 16 desktop, named after its file, and its stored pixel values: the
// top bits of each widened channel.
struct Shot {
  std::string name;
  frontend::Picture picture;
  test_support::Frame stored;
  uint16_t At(int x, int y) const { return static_cast<uint16_t>(stored.At(x, y)); }
};
Shot ReadShot(const std::string& path);

// The expected value of each pixel.
using Picture = std::function<uint16_t(int x, int y)>;

// Whether (x, y) is an ink pixel of the text drawn from (x0, y0) in the ROM's 8 × 16 font.
bool TextInkAt(std::string_view text, int x0, int y0, int x, int y);

// Every pixel of the rectangle (corners inclusive) has the value the picture gives; a failure
// keeps the shot and the expected picture.
::testing::AssertionResult ShowsPicture(const Shot& shot, int x1, int y1, int x2, int y2,
                                        const Picture& expected);
::testing::AssertionResult ShowsFill(const Shot& shot, int x1, int y1, int x2, int y2,
                                     uint16_t value);
// Every pixel of the text's 8 × 16 cells: ink where the glyph has a bit, else the background.
::testing::AssertionResult ShowsText(const Shot& shot, int x, int y, std::string_view text,
                                     uint16_t ink, const Picture& background);

// A working folder in a fresh temporary directory, with "bkrnd.ini", the eight icons and the
// system button as small bitmaps of distinct colours, and a folder for stand-in programs.
class DesktopTest : public ::testing::Test {
 protected:
  struct Icon {
    const char* image;
    int x, y;
    const char* label;
    int labelX, labelY;
    Rgb colour;
  };
  static const Icon kIcons[8];
  static constexpr int kIconSide = 12;
  static constexpr Rgb kButtonColour{250, 210, 0};
  static constexpr int kButtonWidth = 20, kButtonHeight = 18;
  // Where the pointer waits when a test does not use it: clear of everything it checks.
  static constexpr int kRestX = 620, kRestY = 200;

  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return folder_.Path(name); }
  void WriteFile(const std::string& name, const std::string& content) const;
  // A stand-in program on PATH: a shell script that appends its name to "ran.log", then runs
  // the extra commands.
  void AddProgram(const std::string& name, const std::string& extra = "") const;
  std::string RanLog() const;

  // Runs zepa --headless in the folder with the script lines and the clock; the status.
  int RunDesktop(const std::vector<std::string>& script,
                 const std::string& clock = "2021-05-06 10:20:30");
  // Script lines that move the pointer to its resting place, and take a shot named name.
  static std::string Rest();
  std::string ShotLine(const std::string& name) const { return "shot " + Path(name); }
  Shot ReadShotNamed(const std::string& name) const { return ReadShot(Path(name)); }

  test_support::TempFolder folder_{"desktop"};
  std::string savedPath_;
};

}  // namespace zepa_test
