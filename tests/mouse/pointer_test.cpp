// The drawn pointer, checked against video memory as the card holds it: the arrow's pixels,
// exact restores, movement, mode changes and page display, in every 640 × 480 depth.
#include "mouse/pointer.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "graphics/blit.h"
#include "graphics/display.h"
#include "machine/mouse_driver.h"
#include "machine/power.h"
#include "machine/video_card.h"
#include "support/picture.h"
#include "support/pixels.h"

namespace {

// Draws the mouse pointer into simulated video memory and compares whole pages with pages computed
// here. A known pattern is painted and captured, the expected page is made by laying a 16 × 16
// picture over that capture, and the actual page is read back after each pointer call. Mouse
// movement enters through the mouse driver, which tells the graphics layer's event handler, and
// the picture changes when ShowPointer or UpdatePointer runs. The fixtures power the machine on
// first and hide the pointer last, because the pointer's state outlives a test.
struct Depth {
  uint16_t bits;
  uint16_t format;
  uint16_t mode;
  uint32_t white;  // the arrow's white pixel value in this depth
};

// White is the value stored in memory: a palette index at 8 bits, all 16 bits set at 15 bits per
// pixel as well, and a clear top byte at 32. Pages are compared by these values, not by visible
// colour.
constexpr std::array<Depth, 5> kDepths = {{
    {8, graphics::kFormat8, 0x101, 0x0F},
    {15, graphics::kFormat15, 0x110, 0xFFFF},
    {16, graphics::kFormat16, 0x111, 0xFFFF},
    {24, graphics::kFormat24, 0x112, 0xFFFFFF},
    {32, graphics::kFormat32, 0x128, 0x00FFFFFF},
}};

constexpr int kWidth = 640;
constexpr int kHeight = 480;

using Picture = std::array<std::string, 16>;

// The built-in arrow: '.' transparent, '#' black, 'W' white.
const Picture kArrow = {
    "##..............", "#W#.............", "#WW#............", "#WWW#...........",
    "#WWWW#..........", "#WWWWW#.........", "#WWWWWW#........", "#WWWWWWW#.......",
    "#WWWWWWWW#......", "#WWWW#####......", "#WW#WW#.........", "#W#.#WW#........",
    "##..#WW#........", ".....#WW#.......", ".....#WW#.......", "......###.......",
};

// One page of pixel values as the card holds them.
using Page = test_support::Frame;
using test_support::PageFrame;

// Device colours whose every channel lies in 1..13, so no pixel of the pattern is black,
// the arrow's white or its transparent value in any depth, and no two neighbours are alike.
uint32_t PatternColour(int x, int y, int page) {
  // The steps 1, 3 and 1 across and 7, 1 and 3 down are not multiples of 13, so a neighbour
  // differs in each channel. Example: (7, 7) on page 3 gives red 1 + 59 % 13 = 8, green 1 + 43 %
  // 13 = 5, blue 1 + 34 % 13 = 9, that is 0x080509. The page term makes pages differ, so a restore
  // from the wrong page is noticed.
  const uint32_t red = 1 + (x + 7 * y + page) % 13;
  const uint32_t green = 1 + (3 * x + y + 5 * page) % 13;
  const uint32_t blue = 1 + (x + 3 * y + 2 * page) % 13;
  return red << 16 | green << 8 | blue;
}

// PutPixel draws on the current draw page, so the page is selected first. Page 0 is selected again
// at the end, whatever was selected before; a test that needs another draw page sets it after
// painting.
void PaintPattern(int page) {
  graphics::SetDrawPage(static_cast<int16_t>(page));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      graphics::PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y),
                         PatternColour(x, y, page));
    }
  }
  graphics::SetDrawPage(0);
}

// The page with a picture's opaque pixels at (x, y), clipped to the screen; characters
// missing from values are transparent.
Page WithPicture(Page page, int x, int y, const Picture& picture,
                 const std::map<char, uint32_t>& values) {
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 16; ++col) {
      const auto value = values.find(picture[row][col]);
      const int px = x + col, py = y + row;
      // Just the right and bottom edges are tested, so x and y must not be negative.
      if (value == values.end() || px >= kWidth || py >= kHeight) continue;
      page.At(px, py) = value->second;
    }
  }
  return page;
}

void ExpectPage(const Page& actual, const Page& expected) {
  EXPECT_TRUE(test_support::SameFrame(actual, expected, "page"));
}

// Goes through the driver as a real mouse would, so the event routine runs if one is installed.
// Leaving out the buttons reports them as released.
void MoveMouse(int x, int y, uint16_t buttons = 0) {
  machine::MouseReport(static_cast<int16_t>(x), static_cast<int16_t>(y), buttons);
}

// Runs each test once per depth.
class PointerTest : public ::testing::TestWithParam<Depth> {
 protected:
  void SetUp() override {
    machine::PowerOn(machine::MachineConfig{});
    SetDepth(GetParam());
    PaintPattern(0);
    // Captured before a pointer is shown, so it is the background that hiding must bring back to
    // the last byte.
    before = PageFrame(0);
  }
  // Each test's pointer belongs to its own machine.
  void TearDown() override { mouse::HidePointer(); }

  // The format and the mode come from the same table row and have to be changed together.
  static void SetDepth(const Depth& depth) {
    graphics::SetPixelFormat(depth.format);
    graphics::SetMode(depth.mode);
  }
  // '.' is left out of the values, which makes those pixels transparent.
  Page WithArrow(const Page& page, int x, int y) const {
    return WithPicture(page, x, y, kArrow, {{'#', 0}, {'W', GetParam().white}});
  }

  Page before;
};

TEST_P(PointerTest, ArrowIsDrawnAtThePositionAndHidingRestoresTheScreen) {
  // At (630, 470) 10 columns and 10 rows are visible, at (639, 479) just the black tip, and at x =
  // 640 or y = 480 nothing, though the position is still reported. At 24 bits row 34 starts at
  // byte 65280, so pixel 85 takes bytes 65535 to 65537: its first byte is in one window and two in
  // the next. That pixel is the arrow's black edge in its fifth row.
  const struct {
    int x, y;
  } positions[] = {{200, 100},
                   {0, 0},
                   {630, 470},
                   {639, 479},
                   {640, 200},
                   {300, 480},
                   {640, 480},
                   // At 24 bits, row 34 crosses the first 64 KB window's end in mid-pixel.
                   {80, 30}};
  for (const auto& at : positions) {
    SCOPED_TRACE(testing::Message() << "pointer at (" << at.x << ", " << at.y << ")");
    MoveMouse(at.x, at.y);
    mouse::ShowPointer();
    EXPECT_EQ(mouse::MouseX(), at.x);
    EXPECT_EQ(mouse::MouseY(), at.y);
    ExpectPage(PageFrame(0), WithArrow(before, at.x, at.y));
    mouse::HidePointer();
    // The same background is used for the next position, so an error in restoring would also spoil
    // the cases after it.
    ExpectPage(PageFrame(0), before);
  }
}

TEST_P(PointerTest, UpdateMovesThePointerWithoutATrace) {
  MoveMouse(200, 100);
  mouse::ShowPointer();
  // The first two moves overlap the place left, so the old background must be put back before the
  // new one is saved; otherwise parts of the arrow would be saved as background. The move to (640,
  // 480) leaves nothing visible, and the pointer has to come back from there.
  const struct {
    int x, y;
  } moves[] = {{205, 103}, {198, 99}, {400, 300}, {635, 475}, {640, 480}, {200, 100}};
  for (const auto& to : moves) {
    SCOPED_TRACE(testing::Message() << "moved to (" << to.x << ", " << to.y << ")");
    MoveMouse(to.x, to.y);
    mouse::UpdatePointer();
    ExpectPage(PageFrame(0), WithArrow(before, to.x, to.y));
  }
  mouse::HidePointer();
  ExpectPage(PageFrame(0), before);

  // Hidden, the pointer does not follow.
  MoveMouse(300, 300);
  mouse::UpdatePointer();
  ExpectPage(PageFrame(0), before);
}

TEST_P(PointerTest, UpdateWithoutMovementDrawsNothing) {
  MoveMouse(200, 100);
  mouse::ShowPointer();
  // Drawn over the pointer's black tip and a transparent pixel behind the pointer's back: a
  // restore and redraw would undo both.
  const uint32_t colour = PatternColour(7, 7, 3);
  graphics::PutPixel(200, 100, colour);
  graphics::PutPixel(210, 100, colour);
  // Captured after the two pixels were drawn, so it is the arrow with both changes in it.
  const Page drawnOver = PageFrame(0);
  mouse::UpdatePointer();
  ExpectPage(PageFrame(0), drawnOver);
}

TEST_P(PointerTest, SecondShowOnlyRefreshesThePositionAndSecondHideChangesNothing) {
  MoveMouse(200, 100);
  mouse::ShowPointer();
  const Page shown = PageFrame(0);

  // The mouse driver moves without telling the event routine.
  machine::MouseSetEventRoutine(0, nullptr);
  MoveMouse(300, 200);
  machine::MouseSetEventRoutine(0x7F, graphics::MouseEventHandler);
  mouse::ShowPointer();
  EXPECT_EQ(mouse::MouseX(), 300);
  EXPECT_EQ(mouse::MouseY(), 200);
  // The position is fresh but the arrow is still at (200, 100); drawing it at the new place is
  // left to UpdatePointer.
  ExpectPage(PageFrame(0), shown);
  mouse::UpdatePointer();
  ExpectPage(PageFrame(0), WithArrow(before, 300, 200));

  mouse::HidePointer();
  const uint32_t colour = PatternColour(7, 7, 3);
  // This pixel lies under the arrow's white at its second row and column. A second hide that
  // restored the saved background again would wipe it out.
  graphics::PutPixel(301, 201, colour);  // where the pointer was
  const Page drawnOver = PageFrame(0);
  mouse::HidePointer();
  ExpectPage(PageFrame(0), drawnOver);
}

TEST_P(PointerTest, LoadedPictureLastsUntilTheModeChanges) {
  // 'k' holds the key value, so only the frame 'a' and the centre 'b' are drawn.
  const Picture frame = {
      "aaaaaaaaaaaaaaaa", "akkkkkkkkkkkkkka", "akkkkkkkkkkkkkka", "akkkkkkkkkkkkkka",
      "akkkkkkkkkkkkkka", "akkkkkkkkkkkkkka", "akkkkkkkkkkkkkka", "akkkkkkbbkkkkkka",
      "akkkkkkbbkkkkkka", "akkkkkkkkkkkkkka", "akkkkkkkkkkkkkka", "akkkkkkkkkkkkkka",
      "akkkkkkkkkkkkkka", "akkkkkkkkkkkkkka", "akkkkkkkkkkkkkka", "aaaaaaaaaaaaaaaa",
  };
  const std::map<char, uint32_t> values = {{'a', 0x12}, {'b', 0x34}, {'k', 0x56}};
  // Read from the card, because the picture is passed in the format of the current mode: 256
  // pixels of 1 to 4 bytes.
  const int bytes = static_cast<int>(test_support::BytesPerPixel(machine::CurrentDisplay()));
  std::vector<uint8_t> pixels;
  for (const std::string& row : frame) {
    for (char c : row) {
      // Lowest byte first, as the card stores a pixel: 'a' at 24 bits becomes 12 00 00.
      for (int i = 0; i < bytes; ++i)
        pixels.push_back(static_cast<uint8_t>(values.at(c) >> (8 * i)));
    }
  }

  MoveMouse(200, 100);
  mouse::ShowPointer();
  mouse::SetPointerKeyColour(0x56);
  // Loaded while the pointer is shown, after its key value was set. The page must change at once,
  // without an update, and show no rest of the arrow where the new picture is transparent.
  mouse::LoadPointerImage(pixels.data());
  const Page framed = WithPicture(before, 200, 100, frame, {{'a', 0x12}, {'b', 0x34}});
  ExpectPage(PageFrame(0), framed);
  // Hiding and showing again proves that the loaded picture is kept and not just drawn once.
  mouse::HidePointer();
  mouse::ShowPointer();
  ExpectPage(PageFrame(0), framed);
  mouse::HidePointer();

  // Any mode set, the same depth included, brings the arrow back with its own key value.
  size_t index = 0;
  while (kDepths[index].bits != GetParam().bits) ++index;
  // The depth after the current one, going round from 32 bits to 8.
  const Depth& next = kDepths[(index + 1) % kDepths.size()];
  for (const Depth* depth : {&GetParam(), &next}) {
    SCOPED_TRACE(testing::Message() << depth->bits << " bits per pixel");
    // Set again in each round, so the 0xFF found below can come only from the mode set and not
    // from the round before.
    mouse::SetPointerKeyColour(0x56);
    SetDepth(*depth);
    PaintPattern(0);
    // A mode set clears VRAM, so the page is painted and captured again; the fixture's capture may
    // also have another depth.
    const Page painted = PageFrame(0);
    mouse::ShowPointer();
    EXPECT_EQ(mouse::Pointer().keyValue, 0x000000FFu);
    ExpectPage(PageFrame(0),
               WithPicture(painted, 200, 100, kArrow, {{'#', 0}, {'W', depth->white}}));
    mouse::HidePointer();
    ExpectPage(PageFrame(0), painted);
  }
}

TEST_P(PointerTest, SetMousePositionMovesADrawnPointer) {
  MoveMouse(200, 100);
  mouse::ShowPointer();
  // No UpdatePointer follows: moving by program redraws a shown pointer by itself.
  mouse::SetMousePosition(300, 250);
  EXPECT_EQ(mouse::MouseX(), 300);
  EXPECT_EQ(mouse::MouseY(), 250);
  ExpectPage(PageFrame(0), WithArrow(before, 300, 250));

  mouse::HidePointer();
  mouse::SetMousePosition(50, 60);
  int16_t x = 0, y = 0;
  uint16_t buttons = 0;
  // Asks the driver directly: while the pointer is hidden the position still has to reach it,
  // though nothing is drawn.
  machine::MouseGetState(x, y, buttons);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 60);
  ExpectPage(PageFrame(0), before);
}

TEST_P(PointerTest, ShowPageCarriesTheShownPointerOver) {
  PaintPattern(1);
  const Page before1 = PageFrame(1);
  const uint32_t bytesPerLine = machine::CurrentDisplay().bytesPerLine;
  MoveMouse(200, 100);
  mouse::ShowPointer();

  mouse::ShowPage(1);
  // Page 1 begins 480 lines down, for example at 480 × 1280 = 614400 at 16 bits. The pointer has
  // to be taken off page 0 with page 0's background and drawn anew over page 1's.
  EXPECT_EQ(machine::CurrentDisplay().startOffset, kHeight * bytesPerLine);
  ExpectPage(PageFrame(0), before);
  ExpectPage(PageFrame(1), WithArrow(before1, 200, 100));
  // Showing a page does not redirect drawing; the draw page stays 0.
  EXPECT_EQ(graphics::GetDrawPage(), 0);

  MoveMouse(400, 300);
  mouse::UpdatePointer();
  ExpectPage(PageFrame(1), WithArrow(before1, 400, 300));
  ExpectPage(PageFrame(0), before);

  // Pages that cannot or need not be shown change nothing.
  for (const int16_t page :
       {static_cast<int16_t>(-1), static_cast<int16_t>(graphics::GetLastPage() + 1),
        static_cast<int16_t>(1)}) {
    SCOPED_TRACE(testing::Message() << "page " << page);
    // The last of the three is the page already shown, where the pointer must be neither lost nor
    // drawn twice.
    mouse::ShowPage(page);
    EXPECT_EQ(machine::CurrentDisplay().startOffset, kHeight * bytesPerLine);
    ExpectPage(PageFrame(1), WithArrow(before1, 400, 300));
    ExpectPage(PageFrame(0), before);
  }

  // A hidden pointer stays off both pages.
  mouse::HidePointer();
  mouse::ShowPage(0);
  EXPECT_EQ(machine::CurrentDisplay().startOffset, 0u);
  ExpectPage(PageFrame(0), before);
  ExpectPage(PageFrame(1), before1);
}

INSTANTIATE_TEST_SUITE_P(Depths, PointerTest, testing::ValuesIn(kDepths),
                         [](const testing::TestParamInfo<Depth>& info) {
                           // The bit count is different in each row, which keeps the test names
                           // unique as GoogleTest requires.
                           return std::to_string(info.param.bits) + "Bits";
                         });

// Used where one depth is enough: its tests run once, at 16 bits.
class MouseTest : public testing::Test {
 protected:
  void SetUp() override {
    machine::PowerOn(machine::MachineConfig{});
    graphics::SetPixelFormat(graphics::kFormat16);
    graphics::SetMode(0x111);
  }
  void TearDown() override { mouse::HidePointer(); }
};

TEST_F(MouseTest, PointerGoesToTheShownPageAndLeavesTheDriverSettings) {
  PaintPattern(0);
  PaintPattern(1);
  const Page before0 = PageFrame(0), before1 = PageFrame(1);
  // Drawing now goes to page 1 while page 0 is shown. The pointer belongs on the shown page, so
  // drawing it has to leave the program's own draw page for a moment and come back.
  graphics::SetDrawPage(1);
  graphics::SetTransparentColour(0x00010203);
  graphics::SetBlendLevel(5);
  const graphics::DriverState& d = graphics::Driver();
  // Taken from the driver after the call, so the test does not depend on how the driver stores the
  // colour it was given.
  const uint32_t transparent = d.transparentColour;

  // Reads the driver's live state through the reference. The origin's y of 480 means that page 1
  // is still the draw page.
  const auto expectSettings = [&] {
    EXPECT_EQ(d.drawOriginX, 0);
    EXPECT_EQ(d.drawOriginY, kHeight);
    EXPECT_EQ(d.transparentColour, transparent);
    EXPECT_EQ(d.blendLevel, 5);
  };
  MoveMouse(200, 100);
  mouse::ShowPointer();
  expectSettings();
  MoveMouse(210, 120);
  mouse::UpdatePointer();
  expectSettings();
  ExpectPage(PageFrame(0), WithPicture(before0, 210, 120, kArrow, {{'#', 0}, {'W', 0xFFFF}}));
  mouse::HidePointer();
  expectSettings();
  ExpectPage(PageFrame(0), before0);
  ExpectPage(PageFrame(1), before1);
}

TEST_F(MouseTest, ButtonsReadAsTheDriverReportsThem) {
  // The buttons are bits of one number: 1 is left, 2 is right. The final 0 checks that releasing
  // them is reported too.
  for (const uint16_t buttons : {1, 2, 3, 4, 0}) {  // left and right together are 3
    MoveMouse(10, 10, buttons);
    EXPECT_EQ(mouse::MouseButtons(), buttons);
  }
}

TEST_F(MouseTest, MouseRangeTakesCornersInEitherOrder) {
  // The expected limits are listed as smallest x, largest x, smallest y, largest y. Each axis is
  // sorted by itself: (100, 5) and (10, 50) give x from 10 to 100 and y from 5 to 50. Two equal
  // corners are kept as a range of a single point.
  const struct {
    int16_t x1, y1, x2, y2;
    machine::MouseLimits want;
  } cases[] = {
      {10, 5, 100, 50, {10, 100, 5, 50}},
      {100, 50, 10, 5, {10, 100, 5, 50}},
      {100, 5, 10, 50, {10, 100, 5, 50}},
      {20, 30, 20, 30, {20, 20, 30, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2);
    mouse::SetMouseRange(c.x1, c.y1, c.x2, c.y2);
    const machine::MouseLimits got = machine::MouseGetLimits();
    EXPECT_EQ(got.minX, c.want.minX);
    EXPECT_EQ(got.maxX, c.want.maxX);
    EXPECT_EQ(got.minY, c.want.minY);
    EXPECT_EQ(got.maxY, c.want.maxY);
  }
}

}  // namespace
