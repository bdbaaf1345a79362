// The system menu inside the shell: opened from the taskbar's button, its clock, its keys and
// its active rectangles, and the shut-down it starts, looked at in video memory and state.
#include "shell/system_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/clock.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/video_card.h"
#include "shell/desktop.h"
#include "shell_run.h"
#include "support/pixels.h"

namespace {

using shell_test::Click;
using shell_test::StepFrontEnd;
using shell_test::Type;
using test_support::ShownPixel;
using Steps = std::vector<StepFrontEnd::Step>;

constexpr int16_t kButtonX = 577, kButtonY = 471;
constexpr uint16_t kMarker = 0xF81F;

// The clock on the tray: row i of the taskbar is (0, 155 - 5i, 255 - 5i) there.
std::string ClockShown() {
  return shell_test::ReadText(596, 462, 5, 0, [](int, int y) {
    const int i = y - 459;
    return test_support::Pack565(0, 155 - 5 * i, 255 - 5 * i);
  });
}

std::vector<uint16_t> MenuPixels() {
  std::vector<uint16_t> pixels;
  for (int y = 140; y <= 400; ++y) {
    for (int x = 130; x <= 350; ++x) pixels.push_back(ShownPixel(x, y));
  }
  return pixels;
}

class SystemMenu : public ::testing::Test {
 protected:
  void SetUp() override { shell::Shell() = shell::ShellState{}; }
};

// The menu draws the taskbar when it opens and then only when the minute changes, with the
// menu still on the screen. From 59.5 s on the clock reads the next minute.
TEST_F(SystemMenu, RedrawsTheTaskbarOnceAtAChangeOfMinute) {
  Steps steps;
  Click(steps, kButtonX, kButtonY);
  steps.push_back([] { machine::MouseReport(620, 200, 0); });
  std::string before, after;
  bool markerKept = false, markerGone = false, markerKeptAfter = false;
  uint16_t body = 0;
  steps.push_back([] { test_support::StoreShownPixel(300, 470, kMarker); });
  for (int pass = 0; pass < 20; ++pass) steps.push_back(shell_test::Idle);
  steps.push_back([&] {
    markerKept = ShownPixel(300, 470) == kMarker;
    before = ClockShown();
    machine::AdvanceMicros(59'500'000 - machine::NowMicros());
  });
  steps.push_back(shell_test::Idle);
  steps.push_back([&] {
    markerGone = ShownPixel(300, 470) != kMarker;
    after = ClockShown();
    body = ShownPixel(340, 390);
    test_support::StoreShownPixel(300, 470, kMarker);
  });
  for (int pass = 0; pass < 20; ++pass) steps.push_back(shell_test::Idle);
  steps.push_back([&] { markerKeptAfter = ShownPixel(300, 470) == kMarker; });
  ASSERT_EQ(shell_test::RunShellWith(std::move(steps)), 124);
  EXPECT_EQ(before, "10:20");
  EXPECT_TRUE(markerKept);
  EXPECT_EQ(after, "10:21");
  EXPECT_TRUE(markerGone);
  EXPECT_EQ(body, test_support::Grey565(55));  // the menu's body is still there
  EXPECT_TRUE(markerKeptAfter);
}

// Keys other than Esc are lost; Esc or a click strictly inside the close box dismisses the
// menu, after which typed keys reach the desktop again.
TEST_F(SystemMenu, EscAndTheCloseBoxDismissIt) {
  const struct {
    const char* name;
    int16_t x, y;  // a click there, or Esc when x is 0
    bool dismissed;
  } cases[] = {
      {"Esc", 0, 0, true},
      {"inside, top left", 334, 144, true},
      {"inside, bottom right", 346, 162, true},
      {"left border", 333, 153, false},
      {"right border", 347, 153, false},
      {"top border", 340, 143, false},
      {"bottom border", 340, 163, false},
  };
  for (const auto& c : cases) {
    SetUp();
    Steps steps;
    Click(steps, kButtonX, kButtonY);
    Type(steps, "ab");
    if (c.x == 0) {
      Type(steps, "\x1b");
    } else {
      Click(steps, c.x, c.y);
    }
    Type(steps, "z");
    EXPECT_EQ(shell_test::RunShellWith(std::move(steps)), 124) << c.name;
    EXPECT_EQ(shell::Shell().typedKeys, c.dismissed ? "z" : "") << c.name;
  }
}

// "Setup", "Install Program", "Restart", the "Shut Down" label and the body do nothing: the
// menu stays as drawn.
TEST_F(SystemMenu, InactiveEntriesChangeNothing) {
  Steps steps;
  Click(steps, kButtonX, kButtonY);
  std::vector<uint16_t> drawn, clicked;
  steps.push_back([] { machine::MouseReport(620, 200, 0); });
  steps.push_back([&] { drawn = MenuPixels(); });
  for (auto [x, y] : {std::pair{159, 189},
                      {200, 178},
                      {159, 249},
                      {220, 238},
                      {159, 374},
                      {200, 363},
                      {220, 308},
                      {300, 320},
                      {184, 319},
                      {159, 344}}) {
    Click(steps, static_cast<int16_t>(x), static_cast<int16_t>(y));
  }
  steps.push_back([] { machine::MouseReport(620, 200, 0); });
  steps.push_back([&] { clicked = MenuPixels(); });
  ASSERT_EQ(shell_test::RunShellWith(std::move(steps)), 124);
  ASSERT_FALSE(drawn.empty());
  EXPECT_TRUE(drawn == clicked);
}

// The held button starts the shut-down at once. Each key pressed ends the step that runs then
// and no other: the key that stays in the buffer does not end the waits after it, so the bar
// moves one step per key and the final screen waits for a key of its own. The program then
// ends in text mode with status 0 and the keys still waiting.
TEST_F(SystemMenu, EachKeyEndsOneStepOfTheShutDown) {
  Steps steps;
  Click(steps, kButtonX, kButtonY);
  steps.push_back([] { machine::MouseReport(159, 319, 1); });
  for (int pass = 0; pass < 100; ++pass) steps.push_back(shell_test::Idle);
  uint16_t secondStep = 0, thirdStep = 0;
  steps.push_back([] { shell_test::PushKey('a'); });
  for (int pass = 0; pass < 10; ++pass) steps.push_back(shell_test::Idle);
  steps.push_back([&] {
    secondStep = ShownPixel(190, 250);  // the bar's second step reaches x = 200
    thirdStep = ShownPixel(240, 250);   // its third x = 250
  });
  for (char key = 'b'; key <= 'j'; ++key) {
    steps.push_back([key] { shell_test::PushKey(key); });
    for (int pass = 0; pass < 10; ++pass) steps.push_back(shell_test::Idle);
  }
  // Two seconds on the final screen without a key.
  for (int pass = 0; pass < 2000; ++pass) steps.push_back(shell_test::Idle);
  bool finalScreenWaited = false;
  steps.push_back([&] {
    finalScreenWaited = machine::CurrentDisplay().graphics;
    shell_test::PushKey('z');
  });
  bool ranOn = false;
  steps.push_back([&] { ranOn = true; });
  ASSERT_EQ(shell_test::RunShellWith(std::move(steps)), 0);
  const uint16_t filled = test_support::Pack565(0, 155 - 50, 255 - 50);
  EXPECT_EQ(secondStep, filled);
  EXPECT_NE(thirdStep, filled);
  EXPECT_TRUE(finalScreenWaited);
  EXPECT_FALSE(ranOn);
  EXPECT_FALSE(machine::CurrentDisplay().graphics);
  std::string waiting;
  while (machine::KeyWaiting()) waiting += static_cast<char>(machine::ReadKey());
  EXPECT_EQ(waiting, "abcdefghijz");
}

}  // namespace
