// The desktop end to end: zepa --headless in a folder of the test's own, driven by an input
// script, checked on its shots at the places the desktop's layout fixes.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/desktop_support.h"
#include "app/run_zepa.h"
#include "support/files.h"

namespace zepa_test {
namespace {

using test_support::ReadWholeFile;

constexpr int kTaskbarTop = 459;
constexpr int kTrayLeft = 565;
constexpr int kButtonX = 567, kButtonY = 461;

uint16_t Blue(int, int) { return kDesktopBlue; }

// The strip and the tray of the taskbar without what is drawn over them.
uint16_t Strip(int x, int y) {
  const int i = y - kTaskbarTop;
  return x >= kTrayLeft ? Pack565(0, 155 - 5 * i, 255 - 5 * i) : Grey565(255 - 5 * i);
}

class Desktop : public DesktopTest {
 protected:
  // The whole taskbar, rows 458 to 479, as drawn with the clock text given.
  ::testing::AssertionResult ShowsTaskbar(const Shot& shot, const std::string& clock) const {
    return ShowsPicture(shot, 0, kTaskbarTop - 1, 639, 479, [&](int x, int y) -> uint16_t {
      if (y == kTaskbarTop - 1) return kBlack;
      if (x >= kButtonX && x < kButtonX + kButtonWidth && y >= kButtonY &&
          y < kButtonY + kButtonHeight) {
        return kButtonColour.Packed();
      }
      if (TextInkAt("ZEPA v0.1", 5, 462, x, y) || TextInkAt(clock, 596, 462, x, y)) return kBlack;
      return Strip(x, y);
    });
  }

  // The icons as the fixture draws them, and their labels, on the background given.
  void ExpectIcons(const Shot& shot, const Picture& background) const {
    for (const Icon& icon : kIcons) {
      EXPECT_TRUE(ShowsFill(shot, icon.x, icon.y, icon.x + kIconSide - 1, icon.y + kIconSide - 1,
                            icon.colour.Packed()))
          << icon.image;
      EXPECT_EQ(shot.At(icon.x + kIconSide, icon.y), background(icon.x + kIconSide, icon.y));
      EXPECT_TRUE(ShowsText(shot, icon.labelX, icon.labelY, icon.label, kBlack, background));
    }
  }
};

TEST_F(Desktop, StartUpPaintsBackgroundIconsLabelsRemarkAndTaskbar) {
  ASSERT_EQ(RunDesktop({Rest(), "wait 50", ShotLine("start.png"), "key esc"}), 0);
  Shot shot = ReadShotNamed("start.png");
  EXPECT_TRUE(ShowsFill(shot, 0, 0, 639, 39, kDesktopBlue));  // nothing above the icons
  EXPECT_TRUE(ShowsFill(shot, 210, 130, 600, 457, kDesktopBlue));
  ExpectIcons(shot, Blue);
  EXPECT_TRUE(ShowsText(shot, 200, 113, kRemark, kRemarkGrey, Blue));
  EXPECT_TRUE(ShowsTaskbar(shot, "10:20"));
}

TEST_F(Desktop, RemarksOnlyOnYearsAfter2020) {
  const struct {
    const char* clock;
    bool remark;
  } cases[] = {
      {"2020-12-31 23:58:00", false},
      {"2021-01-01 00:00:00", true},
      {"2099-06-15 12:00:00", true},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(RunDesktop({Rest(), "wait 20", ShotLine("year.png"), "key esc"}, c.clock), 0);
    Shot shot = ReadShotNamed("year.png");
    if (c.remark) {
      EXPECT_TRUE(ShowsText(shot, 200, 113, kRemark, kRemarkGrey, Blue)) << c.clock;
    } else {
      EXPECT_TRUE(ShowsFill(shot, 200, 113, 551, 128, kDesktopBlue)) << c.clock;
    }
  }
}

TEST_F(Desktop, WallpaperIsTheFirstItemOfBkrndIni) {
  constexpr Rgb kWall{40, 160, 80}, kOther{160, 40, 200};
  WriteFile("wall.bmp", SolidBmp(16, 8, kWall));
  WriteFile("other.bmp", SolidBmp(32, 32, kOther));
  const struct {
    const char* ini;
    bool wallpaper;
  } cases[] = {
      {"wall.bmp\r\n", true},
      {"wall.bmp,other.bmp\r\n", true},  // only the name before the comma
      {"\r\nwall.bmp\r\n", false},       // an empty first line: no wallpaper
  };
  for (const auto& c : cases) {
    WriteFile("bkrnd.ini", c.ini);
    ASSERT_EQ(RunDesktop({Rest(), "wait 20", ShotLine("wall.png"), "key esc"}), 0) << c.ini;
    Shot shot = ReadShotNamed("wall.png");
    EXPECT_TRUE(ShowsFill(shot, 0, 0, 15, 7, c.wallpaper ? kWall.Packed() : kDesktopBlue)) << c.ini;
    EXPECT_TRUE(ShowsFill(shot, 16, 0, 39, 31, kDesktopBlue)) << c.ini;
    EXPECT_TRUE(ShowsFill(shot, 0, 8, 15, 31, kDesktopBlue)) << c.ini;
  }
}

// A missing or empty "bkrnd.ini" is a fatal error of the repaint, reported on the text screen.
TEST_F(Desktop, MissingOrEmptyBkrndIniEndsWithStatus1) {
  const struct {
    bool exists;
    const char* message;
  } cases[] = {{false, "File not found in module SHELL    at address "},
               {true, "Input past end of file in module SHELL    at address "}};
  for (const auto& c : cases) {
    std::filesystem::remove(Path("bkrnd.ini"));
    if (c.exists) WriteFile("bkrnd.ini", "");
    EXPECT_EQ(RunDesktop({"text " + Path("screen.txt"), "key space"}), 1) << c.message;
    EXPECT_NE(ReadWholeFile(Path("screen.txt")).find(c.message), std::string::npos)
        << ReadWholeFile(Path("screen.txt"));
  }
}

TEST_F(Desktop, EscapeEndsTheProgramWithStatus0) {
  const struct {
    std::vector<std::string> script;
    int status;
  } cases[] = {
      {{"key esc"}, 0},
      {{"type abc", "wait 20", "key esc"}, 0},
      {{"wait 200"}, 124},  // nothing else ends the loop: the script runs out
  };
  for (const auto& c : cases) EXPECT_EQ(RunDesktop(c.script), c.status) << c.script[0];
}

TEST_F(Desktop, ClicksStartTheProgramOfTheIconStrictlyInside) {
  for (const char* program : {"paint.exe", "tv.exe", "dot.exe"}) AddProgram(program);
  const struct {
    int x, y;
    const char* program;  // nullptr: nothing starts
  } clicks[] = {
      {45, 345, "paint.exe"},
      {21, 321, "paint.exe"},
      {69, 369, "paint.exe"},
      {20, 345, nullptr},
      {70, 345, nullptr},
      {45, 320, nullptr},
      {45, 370, nullptr},
      {21, 221, "tv.exe"},
      {69, 269, "tv.exe"},
      {20, 220, nullptr},
      {131, 221, "dot.exe"},
      {179, 269, "dot.exe"},
      {180, 270, nullptr},
      // Icons without an action, and labels.
      {45, 65, nullptr},
      {45, 145, nullptr},
      {155, 345, nullptr},
      {30, 385, nullptr},
      {140, 285, nullptr},
  };
  std::vector<std::string> script = {Rest(), "wait 20"};
  std::string expected;
  for (const auto& click : clicks) {
    script.push_back("click " + std::to_string(click.x) + " " + std::to_string(click.y));
    script.push_back("wait 100");
    if (click.program) expected += std::string(click.program) + "\n";
  }
  // The right button alone is no click.
  script.insert(script.end(), {"move 45 345", "down right", "wait 50", "up right", "wait 50"});
  script.push_back("key esc");
  ASSERT_EQ(RunDesktop(script), 0);
  EXPECT_EQ(RanLog(), expected);
}

// The program runs in text mode; the desktop comes back painted anew, "bkrnd.ini" read again
// and the taskbar drawn at once although the minute has not changed. The button still held
// when the program ends does not start it again.
TEST_F(Desktop, ReturnFromAProgramRepaintsTheDesktopOnce) {
  constexpr Rgb kWall{40, 160, 80};
  WriteFile("wall.bmp", SolidBmp(16, 8, kWall));
  AddProgram("paint.exe", "printf 'wall.bmp\\r\\n' > bkrnd.ini");
  ASSERT_EQ(
      RunDesktop({Rest(), "wait 20", ShotLine("before.png"), "move 45 345", "down", "wait 500",
                  ShotLine("held.png"), "up", Rest(), "wait 50", ShotLine("after.png"), "key esc"}),
      0);
  EXPECT_EQ(RanLog(), "paint.exe\n");
  EXPECT_TRUE(ShowsFill(ReadShotNamed("before.png"), 0, 0, 15, 7, kDesktopBlue));
  for (const char* name : {"held.png", "after.png"}) {
    Shot shot = ReadShotNamed(name);
    EXPECT_TRUE(ShowsFill(shot, 0, 0, 15, 7, kWall.Packed())) << name;
    ExpectIcons(shot, Blue);
    EXPECT_TRUE(ShowsTaskbar(shot, "10:20")) << name;
  }
}

TEST_F(Desktop, ZebrafyAsTheFirstKeysTurnsTheDesktopPink) {
  constexpr Rgb kWall{40, 160, 80};
  WriteFile("wall.bmp", SolidBmp(640, 480, kWall));
  WriteFile("bkrnd.ini", "wall.bmp\r\n");
  const struct {
    const char* typed;
    bool pink;
  } cases[] = {{"zebrafy", true}, {"azebrafy", false}, {"zebraf", false}, {"Zebrafy", false}};
  for (const auto& c : cases) {
    ASSERT_EQ(RunDesktop({Rest(), std::string("type ") + c.typed, "wait 50", ShotLine("z.png"),
                          "key esc"}),
              0);
    Shot shot = ReadShotNamed("z.png");
    const uint16_t background = c.pink ? kPink : kWall.Packed();
    const Picture paper = [background](int, int) { return background; };
    EXPECT_TRUE(ShowsFill(shot, 210, 130, 600, 457, background)) << c.typed;
    ExpectIcons(shot, paper);
    EXPECT_TRUE(ShowsText(shot, 200, 113, kRemark, kRemarkGrey, paper)) << c.typed;
    EXPECT_TRUE(ShowsTaskbar(shot, "10:20")) << c.typed;
  }
}

// Each "zebrafy" empties the buffer, so it matches again and "ju3pixo" can follow; with the
// pink desktop a missing "bkrnd.ini" does not matter.
TEST_F(Desktop, PinkDesktopNeedsNoBkrndIniAndZebrafyRepeats) {
  AddProgram("paint.exe", "rm bkrnd.ini");
  ASSERT_EQ(RunDesktop({Rest(), "type zebrafy", "wait 20", "click 45 345", "wait 100",
                        "type zebrafy", "wait 20", "type ju3pixo", "move 300 300", "down",
                        "wait 20", "up", Rest(), "wait 20", ShotLine("pink.png"), "key esc"}),
            0);
  EXPECT_EQ(RanLog(), "paint.exe\n");
  Shot shot = ReadShotNamed("pink.png");
  EXPECT_EQ(shot.At(275, 300), kBlack);
  EXPECT_EQ(shot.At(400, 300), kPink);
}

// Points of a circle of radius 30 around (x, y) that the pointer does not cover, and points
// just outside it.
void ExpectCircle(const Shot& shot, int x, int y, bool painted, uint16_t background) {
  for (auto [dx, dy] : {std::pair{-25, 0}, {25, 0}, {0, -25}, {0, 25}, {-20, -20}, {20, 20}}) {
    EXPECT_EQ(shot.At(x + dx, y + dy), painted ? kBlack : background) << x + dx << "," << y + dy;
  }
  for (auto [dx, dy] : {std::pair{-32, 0}, {32, 0}, {0, -32}, {0, 32}, {-22, -22}}) {
    EXPECT_EQ(shot.At(x + dx, y + dy), background) << x + dx << "," << y + dy;
  }
}

TEST_F(Desktop, Ju3pixoPaintsWhileTheButtonIsDownUntilTheNextKey) {
  ASSERT_EQ(RunDesktop({Rest(),
                        "type ju3pixo",
                        "move 300 300",
                        "wait 20",
                        ShotLine("up.png"),
                        "down",
                        "wait 20",
                        "move 400 300",
                        "wait 20",
                        "up",
                        "wait 20",
                        ShotLine("trail.png"),
                        "type a",
                        "move 500 300",
                        "down",
                        "wait 20",
                        "up",
                        "wait 20",
                        ShotLine("ended.png"),
                        "key esc"}),
            0);
  ExpectCircle(ReadShotNamed("up.png"), 300, 300, false, kDesktopBlue);
  Shot trail = ReadShotNamed("trail.png");
  ExpectCircle(trail, 300, 300, true, kDesktopBlue);
  ExpectCircle(trail, 400, 300, true, kDesktopBlue);
  ExpectCircle(ReadShotNamed("ended.png"), 500, 300, false, kDesktopBlue);
}

TEST_F(Desktop, ATargetWinsOverJu3pixoPainting) {
  AddProgram("paint.exe");
  ASSERT_EQ(RunDesktop({Rest(), "type ju3pixo", "wait 20", "click 45 345", "wait 100", Rest(),
                        "wait 20", ShotLine("after.png"), "key esc"}),
            0);
  EXPECT_EQ(RanLog(), "paint.exe\n");
  EXPECT_TRUE(ShowsFill(ReadShotNamed("after.png"), 33, 320, 70, 370, kDesktopBlue));
}

// The taskbar is drawn again only when the minute changes: black painted over it stays until
// then. From 58.5 s on the clock reads one second more, so 10:21 shows 1.5 s in.
TEST_F(Desktop, TaskbarIsRedrawnWhenTheMinuteChanges) {
  ASSERT_EQ(RunDesktop({Rest(), "wait 50", ShotLine("first.png"), "type ju3pixo", "move 300 470",
                        "down", "wait 20", "up", Rest(), "wait 200", ShotLine("painted.png"),
                        "wait 1500", ShotLine("next.png"), "key esc"},
                       "2021-05-06 10:20:58"),
            0);
  EXPECT_TRUE(ShowsTaskbar(ReadShotNamed("first.png"), "10:20"));
  Shot painted = ReadShotNamed("painted.png");
  EXPECT_TRUE(ShowsFill(painted, 290, 459, 310, 479, kBlack));
  EXPECT_TRUE(ShowsText(painted, 596, 462, "10:20", kBlack, Strip));
  EXPECT_TRUE(ShowsTaskbar(ReadShotNamed("next.png"), "10:21"));
}

// Without --dir the desktop runs in the bundled folder: here, with no "bkrnd.ini" in the
// folder zepa starts in, it would otherwise end on a fatal error.
TEST_F(Desktop, WithoutDirRunsInTheBundledFolder) {
  WriteFile("input.txt", "wait 20\nkey esc\n");
  const std::filesystem::path started = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  std::filesystem::remove(Path("bkrnd.ini"));
  ZepaRun run = RunZepa({"--headless", "--input", Path("input.txt")});
  std::filesystem::current_path(started);
  EXPECT_EQ(run.status, 0) << run.out;
}

}  // namespace
}  // namespace zepa_test
