// The shell's windows end to end: zepa --headless in a folder of the test's own, the calculator,
// the run dialog and the system menu worked through the input script and checked on the shots.
#include <gtest/gtest.h>

#include <tuple>

#include "app/desktop_support.h"
#include "app/run_zepa.h"
#include "support/files.h"

namespace zepa_test {
namespace {

using test_support::ReadWholeFile;

constexpr uint16_t kBody = Grey565(55);  // a window's body
constexpr uint16_t kCaption = Grey565(200);

// Row i of a bar at y: the grey track, or the blue fill.
uint16_t Track(int y0, int y) { return Grey565(255 - 5 * (y - y0)); }
uint16_t Fill(int y0, int y) { return Pack565(0, 155 - 5 * (y - y0), 255 - 5 * (y - y0)); }

class Windows : public DesktopTest {
 protected:
  static constexpr Rgb kClose{250, 250, 250}, kCtrl{200, 40, 40}, kIns{40, 200, 40},
      kExit{200, 200, 40}, kReboot{40, 200, 200};
  static constexpr int kPictureSide = 40;

  void SetUp() override {
    DesktopTest::SetUp();
    WriteFile("xbut.bmp", SolidBmp(14, 14, kClose));
    WriteFile("ctrl.bmp", SolidBmp(kPictureSide, kPictureSide, kCtrl));
    WriteFile("ins.bmp", SolidBmp(kPictureSide, kPictureSide, kIns));
    WriteFile("exit.bmp", SolidBmp(kPictureSide, kPictureSide, kExit));
    WriteFile("reboot.bmp", SolidBmp(kPictureSide, kPictureSide, kReboot));
  }

  // RunDesktop with what the program printed.
  ZepaRun RunWithOutput(const std::vector<std::string>& script) {
    std::string text;
    for (const std::string& line : script) text += line + "\n";
    WriteFile("input.txt", text);
    return RunZepa({"--headless", "--dir", folder_.path(), "--input", Path("input.txt"), "--clock",
                    "2021-05-06 10:20:30"});
  }
};

uint16_t Blue(int, int) { return kDesktopBlue; }

// 7 / 2 = shows " 4" on the display; Escape then clears it without ending the shell, and the
// close button brings the desktop back, where Escape ends the program.
TEST_F(Windows, CalculatorComputesClearsAndCloses) {
  ASSERT_EQ(RunDesktop({Rest(), "wait 20", "click 150 60", "wait 20", Rest(),
                        "type 7/2=", "wait 20", ShotLine("result.png"), "key esc", "wait 20",
                        ShotLine("cleared.png"), "click 290 150", "wait 20", Rest(), "wait 20",
                        ShotLine("closed.png"), "key esc"}),
            0);
  const Picture display = [](int, int y) { return Track(170, y); };
  Shot result = ReadShotNamed("result.png");
  EXPECT_TRUE(ShowsText(result, 136, 173, " 4", kBlack, display));
  EXPECT_TRUE(ShowsPicture(result, 152, 171, 294, 189, display));
  EXPECT_TRUE(
      ShowsText(result, 135 + 10, 200 + 3, "7", kCaption, [](int, int y) { return Fill(200, y); }));
  EXPECT_TRUE(ShowsText(result, 170 + 10, 290 + 3, "AC", kCaption,
                        [](int, int y) { return Fill(290, y); }));
  EXPECT_TRUE(ShowsFill(result, 131, 320, 299, 349, kBody));
  EXPECT_TRUE(ShowsPicture(ReadShotNamed("cleared.png"), 136, 171, 294, 189, display));
  EXPECT_TRUE(ShowsFill(ReadShotNamed("closed.png"), 210, 140, 300, 350, kDesktopBlue));
}

// Backspace empties the field; Cancel runs nothing and the next opening shows an empty field.
TEST_F(Windows, RunDialogBackspaceAndCancel) {
  AddProgram("prog");
  ASSERT_EQ(RunDesktop({Rest(),
                        "wait 20",
                        "click 155 145",
                        "wait 20",
                        Rest(),
                        "type abc",
                        "wait 20",
                        ShotLine("typed.png"),
                        "key backspace",
                        "wait 20",
                        ShotLine("emptied.png"),
                        "type prog",
                        "wait 50",
                        "click 245 275",
                        "wait 20",
                        "click 155 145",
                        "wait 20",
                        Rest(),
                        "wait 20",
                        ShotLine("again.png"),
                        "click 245 275",
                        "wait 20",
                        "key esc"}),
            0);
  EXPECT_EQ(RanLog(), "");
  const Picture field = [](int, int y) { return Track(230, y); };
  Shot typed = ReadShotNamed("typed.png");
  EXPECT_TRUE(ShowsText(typed, 107, 233, "abc", kBlack, field));
  EXPECT_TRUE(ShowsText(typed, 135, 268, "Ok", kCaption, [](int, int y) { return Fill(265, y); }));
  EXPECT_TRUE(
      ShowsText(typed, 224, 268, "Cancel", kCaption, [](int, int y) { return Fill(265, y); }));
  EXPECT_TRUE(ShowsPicture(ReadShotNamed("emptied.png"), 106, 231, 491, 249, field));
  EXPECT_TRUE(ShowsPicture(ReadShotNamed("again.png"), 106, 231, 491, 249, field));
}

// Ok runs the line in text mode and asks for a key; Enter typed before Ok ends the command
// there. The key that ends the wait is the desktop's first: Escape ends the shell at once.
TEST_F(Windows, RunDialogOkRunsTheCommandAndEscapeThenEnds) {
  ZepaRun run =
      RunWithOutput({"wait 20", "click 155 145", "wait 20", "type echo zepa-ran", "key enter",
                     "wait 50", "click 145 275", "wait 200", "text " + Path("t.txt"), "key esc"});
  EXPECT_EQ(run.status, 0);
  for (const std::string& shown : {run.out, ReadWholeFile(Path("t.txt"))}) {
    const size_t ran = shown.find("zepa-ran");
    ASSERT_NE(ran, std::string::npos) << shown;
    EXPECT_NE(shown.find("\nPress any key to return to ZEPA...", ran), std::string::npos) << shown;
  }
}

// Ok clicked right after typing: the script's next action waits until the dialog has read
// every typed key, so the whole line runs.
TEST_F(Windows, RunDialogOkRightAfterTypingRunsTheWholeLine) {
  ZepaRun run =
      RunWithOutput({"wait 20", "click 155 145", "wait 20", "type echo zepa-typed-in-full",
                     "click 145 275", "wait 200", "key esc"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("zepa-typed-in-full"), std::string::npos) << run.out;
}

// Any other key reaches the typed-code buffer: "z" ends the wait and "ebrafy" follows.
TEST_F(Windows, RunDialogKeyAfterTheCommandReachesTheDesktop) {
  AddProgram("prog");
  ASSERT_EQ(RunDesktop({"wait 20", "click 155 145", "wait 20", "type prog", "wait 50",
                        "click 145 275", "wait 200", "type zebrafy", "wait 50", Rest(), "wait 20",
                        ShotLine("pink.png"), "key esc"}),
            0);
  EXPECT_EQ(RanLog(), "prog\n");
  EXPECT_TRUE(ShowsFill(ReadShotNamed("pink.png"), 210, 140, 600, 457, kPink));
}

// The menu as drawn, with the taskbar's clock moving on to 10:21 while it stays open; Esc
// brings the desktop back.
TEST_F(Windows, SystemMenuDrawsItsEntriesAndKeepsTheClock) {
  ASSERT_EQ(RunDesktop({Rest(), "wait 20", "click 577 471", "wait 20", Rest(), "wait 20",
                        ShotLine("menu.png"), "wait 3000", ShotLine("minute.png"), "key esc",
                        "wait 20", ShotLine("desktop.png"), "key esc"},
                       "2021-05-06 10:20:57"),
            0);
  Shot menu = ReadShotNamed("menu.png");
  const Picture body = [](int, int) { return kBody; };
  const struct {
    Rgb colour;
    int x, y;
  } pictures[] = {{kCtrl, 135, 165}, {kIns, 135, 225}, {kExit, 135, 295}, {kReboot, 135, 350}};
  for (const auto& p : pictures) {
    EXPECT_TRUE(ShowsFill(menu, p.x, p.y, p.x + kPictureSide - 1, p.y + kPictureSide - 1,
                          p.colour.Packed()))
        << p.x << ", " << p.y;
  }
  for (auto [x, y, label] : {std::tuple{190, 170, "Setup"},
                             {190, 230, "Install Program"},
                             {190, 300, "Shut Down"},
                             {190, 355, "Restart"}}) {
    EXPECT_TRUE(ShowsText(menu, x, y, label, kBlack, body));
  }
  EXPECT_TRUE(ShowsFill(menu, 130, 285, 350, 285, kBlack));  // the separator
  EXPECT_TRUE(ShowsFill(menu, 131, 286, 134, 399, kBody));
  EXPECT_TRUE(ShowsFill(menu, 130, 140, 130, 400, kBlack));  // the outline
  EXPECT_TRUE(ShowsFill(menu, 335, 143, 348, 156, kClose.Packed()));
  EXPECT_TRUE(ShowsText(menu, 136, 143, "System Menu", kBlack,
                        [](int, int y) { return Grey565(255 - 5 * (y - 140)); }));
  const Picture tray = [](int, int y) {
    return Pack565(0, 155 - 5 * (y - 459), 255 - 5 * (y - 459));
  };
  EXPECT_TRUE(ShowsText(menu, 596, 462, "10:20", kBlack, tray));
  Shot minute = ReadShotNamed("minute.png");
  EXPECT_TRUE(ShowsText(minute, 596, 462, "10:21", kBlack, tray));
  EXPECT_TRUE(ShowsText(minute, 190, 300, "Shut Down", kBlack, body));
  EXPECT_TRUE(ShowsFill(ReadShotNamed("desktop.png"), 210, 140, 350, 400, kDesktopBlue));
}

// The shut-down screens are blue after a pink desktop: the progress bar after about 2.5 s of
// steps of 18 ticks (0.989 s) is in its third step, filled to x = 250; after ten steps the final
// screen shows the full bar until a key ends the program with status 0.
TEST_F(Windows, ShutDownScreensAreBlueAfterAPinkDesktop) {
  ASSERT_EQ(RunDesktop({"type zebrafy", "wait 20", "click 577 471", "wait 20", "move 159 319",
                        "down", "wait 2500", ShotLine("progress.png"), "wait 9000",
                        ShotLine("final.png"), "key space"}),
            0);
  const auto bar = [](int fill) -> Picture {
    return [fill](int x, int y) -> uint16_t {
      if (x == 100 || x == 600 || y == 240 || y == 260) return kBlack;
      return x <= 100 + fill ? Fill(240, y) : Track(240, y);
    };
  };
  const Picture blue = Blue;
  Shot progress = ReadShotNamed("progress.png");
  EXPECT_TRUE(ShowsText(progress, 190, 170, "Please Wait...", kBlack, blue));
  EXPECT_TRUE(ShowsPicture(progress, 100, 240, 600, 260, bar(150)));
  EXPECT_TRUE(ShowsFill(progress, 0, 0, 639, 169, kDesktopBlue));
  EXPECT_TRUE(ShowsFill(progress, 0, 261, 639, 479, kDesktopBlue));
  Shot final = ReadShotNamed("final.png");
  EXPECT_TRUE(ShowsText(final, 190, 170, "It is now safe to turn of your computer", kBlack, blue));
  EXPECT_TRUE(
      ShowsFill(final, 135, 165, 135 + kPictureSide - 1, 165 + kPictureSide - 1, kExit.Packed()));
  EXPECT_TRUE(ShowsPicture(final, 100, 240, 600, 260, bar(500)));
  EXPECT_TRUE(ShowsText(final, 190, 270, "Shut Down Complete", kBlack, blue));
  EXPECT_TRUE(ShowsFill(final, 0, 300, 639, 479, kDesktopBlue));
}

}  // namespace
}  // namespace zepa_test
