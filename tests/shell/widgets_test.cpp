// The shell's widgets on the 640 × 480 × 16 screen: the hit test against the recorded mouse
// state, and the bar and the window checked pixel by pixel in video memory against the layout
// worked out from their drawing steps.
#include "shell/widgets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "machine/mouse_driver.h"
#include "machine/power.h"
#include "machine/video_card.h"
#include "support/files.h"
#include "support/picture.h"
#include "support/pixels.h"
#include "svga/svga.h"

namespace {

using test_support::Grey565;
using test_support::Pack565;
constexpr uint16_t kBlack = 0;
constexpr uint16_t kBackdrop = Pack565(16, 200, 96);  // what lies under the widget

// The close-button picture: 16 × 14 at 1 bit per pixel with every bit set, which a 1-bit
// bitmap shows in white whatever its colour table says.
std::string CloseButtonBmp() {
  std::string bmp = {'B', 'M', 118, 0, 0,  0, 0, 0, 0,  0, 62, 0, 0, 0,  // file size, pixels at 62
                     40,  0,   0,   0, 16, 0, 0, 0, 14, 0, 0,  0,        // 16 × 14
                     1,   0,   1,   0,                                   // 1 plane, 1 bit
                     0,   0,   0,   0, 56, 0, 0, 0, 0,  0, 0,  0, 0, 0, 0, 0,  // no compression
                     2,   0,   0,   0, 0,  0, 0, 0,                            // two colours
                     0,   0,   0,   0, 0,  0, 0, 0};                           // both black
  for (int row = 0; row < 14; ++row) bmp += std::string("\xFF\xFF\0\0", 4);
  return bmp;
}

class Widgets : public ::testing::Test {
 protected:
  void SetUp() override {
    machine::PowerOn(machine::MachineConfig{});
    int16_t bits = 16;
    svga::Mode640x480(bits);
    FillScreen(kBackdrop);
  }

  static void FillScreen(uint16_t value) {
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) test_support::StoreShownPixel(x, y, value);
    }
  }

  // Every pixel of the rectangle and a one-pixel ring around it against the expected picture,
  // in video memory through the card's own display description.
  static ::testing::AssertionResult Shows(int x1, int y1, int x2, int y2,
                                          const std::function<uint16_t(int, int)>& inside) {
    const test_support::Frame shown = test_support::ShownFrame();
    test_support::Frame expected = shown;
    for (int y = y1 - 1; y <= y2 + 1; ++y) {
      for (int x = x1 - 1; x <= x2 + 1; ++x) {
        const bool in = x >= x1 && x <= x2 && y >= y1 && y <= y2;
        expected.At(x, y) = in ? inside(x, y) : kBackdrop;
      }
    }
    return test_support::SameFrame(shown, expected, "widget");
  }
};

void Report(int16_t x, int16_t y, uint16_t buttons) { machine::MouseReport(x, y, buttons); }

TEST_F(Widgets, ClickedInIsStrictAndLeftButtonOnly) {
  const struct {
    int16_t x, y;
    uint16_t buttons;
    bool inside;
  } cases[] = {
      {101, 201, 1, true},  {149, 249, 1, true},  {125, 225, 1, true},
      {100, 225, 1, false}, {150, 225, 1, false}, {125, 200, 1, false},
      {125, 250, 1, false}, {99, 225, 1, false},  {151, 251, 1, false},
      {125, 225, 0, false}, {125, 225, 2, false}, {125, 225, 4, false},  // no left button
      {125, 225, 3, true},  {125, 225, 5, true},  {125, 225, 7, true},   // left with others
  };
  for (const auto& c : cases) {
    Report(c.x, c.y, c.buttons);
    EXPECT_EQ(shell::ClickedIn(100, 200, 150, 250), c.inside)
        << c.x << ", " << c.y << " buttons " << c.buttons;
  }
}

TEST_F(Widgets, ClickedInHoldsForAsLongAsTheButtonDoes) {
  Report(125, 225, 1);
  for (int call = 0; call < 100; ++call) ASSERT_TRUE(shell::ClickedIn(100, 200, 150, 250)) << call;
  Report(125, 225, 0);
  EXPECT_FALSE(shell::ClickedIn(100, 200, 150, 250));
}

// Row i of the bar (1 to 19 show) is grey 255 - 5i up to x + width, blue (0, 155 - 5i,
// 255 - 5i) up to x + fill; the frame covers the outer rows and columns.
TEST_F(Widgets, DrawBarShowsTrackFillAndFrame) {
  const struct {
    int16_t x, y, width, fill;
  } bars[] = {
      {135, 170, 160, 0},    // the calculator's display: all grey
      {135, 200, 30, 30},    // a calculator key: all blue
      {100, 240, 500, 250},  // a progress bar half full
  };
  for (const auto& b : bars) {
    FillScreen(kBackdrop);
    shell::DrawBar(b.x, b.y, b.width, b.fill);
    EXPECT_TRUE(Shows(b.x, b.y, b.x + b.width, b.y + 20,
                      [&](int x, int y) -> uint16_t {
                        if (x == b.x || x == b.x + b.width || y == b.y || y == b.y + 20)
                          return kBlack;
                        const int i = y - b.y;
                        return x <= b.x + b.fill ? Pack565(0, 155 - 5 * i, 255 - 5 * i)
                                                 : Grey565(255 - 5 * i);
                      }))
        << b.x << ", " << b.y << " width " << b.width << " fill " << b.fill;
  }
}

bool TitleInk(const std::string& title, int x0, int y0, int x, int y) {
  const machine::FontTable font = machine::RomFont(0x06);
  if (x < x0 || y < y0 || y >= y0 + font.height || x >= x0 + 8 * static_cast<int>(title.size()))
    return false;
  const uint8_t* glyph =
      font.glyphs + static_cast<uint8_t>(title[static_cast<size_t>(x - x0) / 8]) * font.height;
  return (glyph[y - y0] & (0x80 >> ((x - x0) % 8))) != 0;
}

// The body in grey 55, the title bar rows in grey 255 - 5i with a black lower edge, the close
// picture at (x2 - 15, y1 + 3) under the black outline, and the title in black.
TEST_F(Widgets, DrawWindowShowsBodyTitleBarCloseButtonOutlineAndTitle) {
  const std::filesystem::path started = std::filesystem::current_path();
  {
    const test_support::TempFolder folder("widgets");
    std::ofstream(folder.Path("xbut.bmp"), std::ios::binary) << CloseButtonBmp();
    std::filesystem::current_path(folder.path());
    shell::DrawWindow(130, 140, 300, 350, "Calculator");
    std::filesystem::current_path(started);
  }

  const uint16_t close = Grey565(255);
  EXPECT_TRUE(Shows(130, 140, 300, 350, [&](int x, int y) -> uint16_t {
    if (x == 130 || x == 300 || y == 140 || y == 350) return kBlack;
    if (x >= 285 && y >= 143 && y <= 156) return close;
    if (TitleInk("Calculator", 136, 143, x, y)) return kBlack;
    if (y == 160) return kBlack;
    if (y < 160) return Grey565(255 - 5 * (y - 140));
    return Grey565(55);
  }));
}

}  // namespace
