// The headless machine: scripted input on virtual machine time, the spent script, shots and
// text dumps.
#include "frontend/headless/headless.h"

#include <gtest/gtest.h>

#include <chrono>

#include "frontend/headless/script.h"
#include "machine/clock.h"
#include "machine/front_end.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/power.h"
#include "machine/text_screen.h"
#include "machine/video_card.h"
#include "support/end_status.h"
#include "support/files.h"
#include "support/picture.h"
#include "support/pixels.h"

namespace frontend {
namespace {

class Headless : public ::testing::Test {
 protected:
  void SetUp() override { machine::PowerOn(machine::MachineConfig{}); }
  void TearDown() override { machine::SetFrontEnd(nullptr); }

  void Start(const std::string& script) {
    std::vector<Action> actions;
    std::string error;
    ASSERT_TRUE(ParseInputScript(script, actions, error)) << error;
    frontEnd = std::make_unique<HeadlessFrontEnd>(std::move(actions), nullptr);
    machine::SetFrontEnd(frontEnd.get());
  }

  static machine::WaitRequest KeyWait(uint64_t untilMicros = UINT64_MAX) {
    machine::WaitRequest request;
    request.untilMicros = untilMicros;
    request.endOnKey = true;
    return request;
  }

  std::unique_ptr<HeadlessFrontEnd> frontEnd;
};

TEST_F(Headless, EachPollIsOneMillisecond) {
  Start("wait 100\nkey a\nwait 1000");
  for (int poll = 1; poll < 100; ++poll) machine::Pump();
  EXPECT_EQ(machine::NowMicros(), 99000u);
  EXPECT_FALSE(machine::KeyWaiting());
  machine::Pump();
  EXPECT_EQ(machine::ReadKey(), 0x1E61);
}

TEST_F(Headless, WaitsJumpToTheNextActionOrTheirEnd) {
  Start("wait 300\nkey x\nwait 1000\nkey y\nwait 5000");
  machine::Wait(KeyWait());
  EXPECT_EQ(machine::NowMicros(), 300000u);
  EXPECT_EQ(machine::ReadKey(), 0x2D78);
  machine::Wait(KeyWait(350000));  // ends before the next key
  EXPECT_EQ(machine::NowMicros(), 350000u);
  EXPECT_FALSE(machine::KeyWaiting());
  machine::WaitRequest timed;
  timed.untilMicros = 2000000;  // not ended by a key: runs through it to its end
  machine::Wait(timed);
  EXPECT_EQ(machine::NowMicros(), 2000000u);
  EXPECT_EQ(machine::ReadKey(), 0x1579);
}

TEST_F(Headless, SpentScriptSwitchesTheMachineOff) {
  Start("key a");
  machine::Pump();  // the key arrives at 1 ms, the script's last moment
  machine::Pump();  // still on: the program has yet to read the key
  EXPECT_EQ(machine::ReadKey() & 0xFF, 'a');
  EXPECT_EQ(test_support::EndStatus([] { machine::Pump(); }), 124);

  machine::PowerOn(machine::MachineConfig{});
  Start("");
  EXPECT_EQ(test_support::EndStatus([] { machine::Pump(); }), 124);

  machine::PowerOn(machine::MachineConfig{});
  Start("wait 10");
  EXPECT_EQ(test_support::EndStatus([] { machine::Wait(KeyWait()); }), 124);

  machine::PowerOn(machine::MachineConfig{});
  Start("wait 10");
  machine::Wait(KeyWait(10000));  // ends with the script: not yet off
  EXPECT_EQ(machine::NowMicros(), 10000u);
  EXPECT_EQ(test_support::EndStatus([] { machine::Wait(KeyWait(10001)); }), 124);
}

int16_t PointerX() {
  int16_t x, y;
  uint16_t buttons;
  machine::MouseGetState(x, y, buttons);
  return x;
}

// A program that reads each key at once sees one every 10 ms; the action after the text runs
// in the poll after the last key was read.
TEST_F(Headless, TypedTextArrivesAtTypingPaceAndHoldsBackLaterActions) {
  Start("type abc\nmove 7 8\nwait 10");
  std::vector<std::pair<char, uint64_t>> arrivals;
  uint64_t movedAt = 0;
  while (movedAt == 0 && machine::NowMicros() < 100000) {
    machine::Pump();
    if (PointerX() == 7) movedAt = machine::NowMicros();
    if (machine::KeyWaiting()) {
      arrivals.emplace_back(static_cast<char>(machine::ReadKey() & 0xFF), machine::NowMicros());
    }
  }
  const std::vector<std::pair<char, uint64_t>> expected = {{'a', 1000}, {'b', 11000}, {'c', 21000}};
  EXPECT_EQ(arrivals, expected);
  EXPECT_EQ(movedAt, 22000u);
}

// Keys the program does not read: typing stops when the buffer is full and goes on as room is
// made; the next action waits 1 s after the last key went in.
TEST_F(Headless, TypedTextWaitsForRoomAndAtMostASecondForTheRead) {
  Start("type abcdefghijklmnopqrst\nmove 7 8\nwait 10");
  for (int poll = 0; poll < 400; ++poll) machine::Pump();
  std::string typed;
  for (int i = 0; i < 4; ++i) typed += static_cast<char>(machine::ReadKey() & 0xFF);
  while (PointerX() != 7) machine::Pump();
  // Room for the last four at 401 ms; "t" went in 30 ms later.
  EXPECT_EQ(machine::NowMicros(), 1431000u);
  while (machine::KeyWaiting()) typed += static_cast<char>(machine::ReadKey() & 0xFF);
  EXPECT_EQ(typed, "abcdefghijklmnopqrst");
}

// A program waiting for a key gets each typed key at its time; a timed wait that reads no key
// runs on to the next key's time.
TEST_F(Headless, WaitsEndAtTheTypedKeys) {
  Start("type ab\nwait 5");
  machine::Wait(KeyWait());
  EXPECT_EQ(machine::NowMicros(), 0u);
  EXPECT_EQ(machine::ReadKey(), 0x1E61);
  machine::Wait(KeyWait());
  EXPECT_EQ(machine::NowMicros(), 10000u);
  EXPECT_EQ(machine::ReadKey(), 0x3062);
  machine::Wait(KeyWait(15000));  // the last wait counts from the read of "b"
  EXPECT_EQ(machine::NowMicros(), 15000u);
  EXPECT_EQ(test_support::EndStatus([] { machine::Wait(KeyWait(15001)); }), 124);
}

// Shift+PgUp has the code of PgUp: the shift flags tell them apart, held from the key's going
// in until the program has read it.
TEST_F(Headless, KeysHoldTheirShiftKeysUntilRead) {
  Start("key shift+pgup\nkey ctrl+alt+del\nkey pgup\nwait 10");
  machine::Pump();
  ASSERT_TRUE(machine::KeyWaiting());
  EXPECT_EQ(machine::ShiftFlags(), machine::kLeftShiftHeld);
  EXPECT_EQ(machine::ReadKey(), 0x4900);
  EXPECT_EQ(machine::ShiftFlags(), machine::kLeftShiftHeld);  // still held as it is read
  while (!machine::KeyWaiting()) machine::Pump();
  EXPECT_EQ(machine::ShiftFlags(), machine::kCtrlHeld | machine::kAltHeld);
  machine::ReadKey();
  while (!machine::KeyWaiting()) machine::Pump();
  EXPECT_EQ(machine::ShiftFlags(), 0);
  machine::ReadKey();
  machine::Pump();
  EXPECT_EQ(machine::ShiftFlags(), 0);
}

struct MouseEventRecord {
  uint16_t events, buttons;
  int16_t x, y;
};
std::vector<MouseEventRecord> mouseEvents;
void RecordMouseEvent(uint16_t events, uint16_t buttons, int16_t x, int16_t y) {
  mouseEvents.push_back({events, buttons, x, y});
}

TEST_F(Headless, ReportsPointerAndButtonsToTheDriver) {
  mouseEvents.clear();
  machine::MouseSetEventRoutine(0x7F, RecordMouseEvent);
  Start("move 100 50\ndown\ndown right\nup\nmove 700 -5\nup right\nwait 10");
  for (int pass = 0; pass < 3; ++pass) machine::Pump();
  struct Expected {
    uint16_t event, buttons;
    int16_t x, y;
  };
  const Expected expected[] = {
      {machine::kMouseMoved, 0, 100, 50},   {machine::kLeftPressed, 1, 100, 50},
      {machine::kRightPressed, 3, 100, 50}, {machine::kLeftReleased, 2, 100, 50},
      {machine::kMouseMoved, 2, 639, 0},    {machine::kRightReleased, 0, 639, 0},
  };
  ASSERT_EQ(mouseEvents.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_TRUE(mouseEvents[i].events & expected[i].event) << i;
    EXPECT_EQ(mouseEvents[i].buttons, expected[i].buttons) << i;
    EXPECT_EQ(mouseEvents[i].x, expected[i].x) << i;
    EXPECT_EQ(mouseEvents[i].y, expected[i].y) << i;
  }
}

// "down" and "up" at once are a click the program sees: after the pass of the press the
// button is down, and only the next pass lets it go.
TEST_F(Headless, AClickHoweverShortIsSeen) {
  Start("move 10 20\ndown\nup\nwait 10");
  std::vector<uint16_t> seen;
  for (int pass = 0; pass < 3; ++pass) {
    machine::Pump();
    int16_t x, y;
    uint16_t buttons;
    machine::MouseGetState(x, y, buttons);
    seen.push_back(buttons);
  }
  EXPECT_EQ(seen, (std::vector<uint16_t>{1, 0, 0}));
}

// While a command runs, the script goes on in real time: here the "program" ends once it has
// read a key typed 100 ms in, and a program outliving the script is switched off.
TEST_F(Headless, CommandWaitsFollowRealTimeAndRunTheScript) {
  Start("wait 100\nkey a\nwait 5000");
  uint16_t read = 0;
  machine::WaitRequest command;
  command.finished = [&read] { return (read = machine::ReadKey()) != 0; };
  const auto start = std::chrono::steady_clock::now();
  machine::Wait(command);
  EXPECT_EQ(read, 0x1E61);
  EXPECT_GE(machine::NowMicros(), 100000u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

  machine::PowerOn(machine::MachineConfig{});
  Start("wait 50");
  command.finished = [] { return false; };
  EXPECT_EQ(test_support::EndStatus([&] { machine::Wait(command); }), 124);
  EXPECT_GT(machine::NowMicros(), 50000u);
}

using test_support::TempPath;

using test_support::ReadWholeFile;

// The PNG file decoded as 8-bit RGB; an empty picture when it cannot be read.
Picture ReadPng(const std::string& path) {
  Picture picture;
  if (!test_support::ReadPng(path, picture)) picture = {};
  return picture;
}

void PutWord(uint8_t* window, uint32_t offset, uint16_t value) {
  window[offset] = value & 0xFF;
  window[offset + 1] = value >> 8;
}

// Stored 5:6:5 pixel values must come back from the PNG by taking the top bits of each
// channel, and the same picture must give the same file.
TEST_F(Headless, ShotsShowTheStoredPixelValuesAndRepeatExactly) {
  ASSERT_EQ(machine::VbeSetMode(0x111), 0x004F);
  machine::VbeSetWindow(0, 0);
  uint8_t* window = machine::VideoWindow();
  PutWord(window, 0, 0xF800);
  PutWord(window, 2, 0x982E);
  PutWord(window, 639 * 2, 0x07FF);
  PutWord(window, 1280 + 2, 0x001F);
  const TempPath first("first.png"), second("second.png");
  Start("shot " + first.path + "\nshot " + second.path + "\nwait 1");
  machine::Pump();
  Picture png = ReadPng(first.path);
  ASSERT_EQ(png.width, 640u);
  ASSERT_EQ(png.height, 480u);
  auto pixel = [&png](int x, int y) {
    const uint8_t* p = &png.rgb[(static_cast<size_t>(y) * png.width + x) * 3];
    return test_support::Pack565(p[0], p[1], p[2]);
  };
  EXPECT_EQ(pixel(0, 0), 0xF800);
  EXPECT_EQ(pixel(1, 0), 0x982E);
  EXPECT_EQ(pixel(639, 0), 0x07FF);
  EXPECT_EQ(pixel(1, 1), 0x001F);
  EXPECT_EQ(pixel(2, 0), 0x0000);
  // 982Eh widened by bit repetition.
  EXPECT_EQ(std::vector<uint8_t>(png.rgb.begin() + 3, png.rgb.begin() + 6),
            (std::vector<uint8_t>{0x9C, 0x04, 0x73}));
  EXPECT_EQ(ReadWholeFile(first.path), ReadWholeFile(second.path));
}

TEST_F(Headless, TextModeShotsAre640By400) {
  const TempPath path("text.png");
  Start("shot " + path.path + "\nwait 1");
  machine::Pump();
  Picture png = ReadPng(path.path);
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 400u);
}

TEST_F(Headless, TextDumpsTheScreenAsUtf8) {
  machine::ConsoleWrite("Hi \x82 \x01\r\nA  \r\n");
  const TempPath path("screen.txt");
  Start("text " + path.path + "\nwait 1");
  machine::Pump();
  std::string expected = "Hi \xC3\xA9 \xE2\x98\xBA\nA\n" + std::string(23, '\n');
  EXPECT_EQ(ReadWholeFile(path.path), expected);
}

TEST_F(Headless, UnwritableFilesEndTheRun) {
  Start("shot /nonexistent-folder/a.png\nwait 10");
  EXPECT_EQ(test_support::EndStatus([] { machine::Pump(); }), 2);
  Start("text /nonexistent-folder/a.txt\nwait 10");
  EXPECT_EQ(test_support::EndStatus([] { machine::Pump(); }), 2);
}

}  // namespace
}  // namespace frontend
