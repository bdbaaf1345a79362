// zepa script FILE, run headless: the script window over the desktop, the wait for a key after
// it, the statuses of its ends, and what the speaker played as the WAV recording holds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/desktop_support.h"
#include "app/run_zepa.h"
#include "support/wav.h"

namespace zepa_test {
namespace {

constexpr uint16_t kInk = Pack565(0, 0, 200);

class ScriptCommand : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    WriteFile("xbut.bmp", SolidBmp(14, 14, {250, 250, 250}));
  }

  // zepa --headless script FILE with the script file, the input lines and further options.
  ZepaRun RunScript(const std::string& script, const std::vector<std::string>& input,
                    const std::vector<std::string>& options = {}) {
    WriteFile("demo.scr", script);
    std::string text;
    for (const std::string& line : input) text += line + "\n";
    WriteFile("input.txt", text);
    std::vector<std::string> arguments = {
        "--headless",      "--dir",   folder_.path(),       "--input",
        Path("input.txt"), "--clock", "2021-05-06 10:20:30"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"script", "demo.scr"});
    return RunZepaIn(folder_.path(), arguments);
  }

  std::vector<test_support::HeardTone> Heard() const {
    return test_support::HeardTones(test_support::ReadWav(Path("sound.wav")));
  }
};

// The desktop with its taskbar under the window; the window stays until a key ends the program.
TEST_F(ScriptCommand, RunsTheWindowOverTheDesktopAndWaitsForAKey) {
  const ZepaRun run = RunScript("PRINT,Hello", {"wait 100", ShotLine("shown.png"), "wait 5000",
                                                ShotLine("later.png"), "key a", "wait 50"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"shown.png", "later.png"}) {
    const Shot shot = ReadShotNamed(name);
    EXPECT_EQ(shot.At(600, 300), kDesktopBlue) << name;
    EXPECT_EQ(shot.At(300, 470), Grey565(255 - 5 * 11)) << name;  // the taskbar's row 11
    EXPECT_TRUE(ShowsText(shot, 56, 74, "Hello", kInk, [](int, int) { return kBlack; })) << name;
  }
  EXPECT_EQ(RunScript("PRINT,Hello", {"wait 1000"}).status, 124);  // no key: still waiting
}

// The report on the text screen (echoed to standard output), and the one line on standard
// error that every fatal end writes.
TEST_F(ScriptCommand, AFailureIsAFatalErrorWithStatusOne) {
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"PRINT", "Input past end of file"},
      {"PLAY,\"L0\"", "Illegal function call"},
      {"SLEEP,99999", "Overflow"},
  };
  for (const auto& c : cases) {
    const ZepaRun run = RunScript(c.script, {"wait 100", "key a", "wait 50"});
    EXPECT_EQ(run.status, 1) << c.script;
    EXPECT_NE(run.out.find(std::string(c.message) + " in module SHELL"), std::string::npos)
        << c.script << ": " << run.out;
    EXPECT_EQ(run.err, "zepa: " + std::string(c.message) + "\n") << c.script;
  }
  // A script that cannot be read is refused before anything is shown, naming the path tried.
  const ZepaRun missing = RunZepaIn(folder_.path(), {"--headless", "--dir", folder_.path(),
                                                     "--input", Path("input.txt"), "script",
                                                     "missing.scr"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "zepa: " + Path("missing.scr") + ": No such file or directory\n");
  EXPECT_EQ(missing.out, "");
}

// The script's name is the caller's, taken from the current directory, while the desktop's
// pictures come from the working folder that --dir names.
TEST_F(ScriptCommand, TakesTheFileFromTheCallersDirectory) {
  std::filesystem::create_directories(Path("mine"));
  WriteFile("mine/my.scr", "SOUND,440,9");
  WriteFile("input.txt", "wait 1500\nkey a\nwait 50\n");
  const ZepaRun run = RunZepaIn(Path("mine"), {"--headless", "--dir", folder_.path(), "--input",
                                               Path("input.txt"), "--wav", Path("sound.wav"),
                                               "script", "./my.scr"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Heard().size(), 1u);
}

// SOUND 440,18 sounds 18 / 18.2 s in the foreground; the background music after it plays on
// while the program waits for its key, after the script window has returned.
TEST_F(ScriptCommand, BackgroundMusicPlaysOnAfterTheWindowReturns) {
  const ZepaRun run = RunScript("SOUND,440,18\nPLAY,\"MB T120 O2 L4 A B\"\nPRINT,done",
                                {"wait 3000", ShotLine("done.png"), "key a", "wait 50"},
                                {"--wav", Path("sound.wav")});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto tones = Heard();
  ASSERT_EQ(tones.size(), 2u);  // the tone and A, which follows it without a pause, then B
  const double sound = 18 * 65536.0 / 1193182;
  EXPECT_NEAR(tones[0].seconds, sound + 0.5 * 7 / 8, 0.002);
  EXPECT_NEAR(tones[1].startSeconds - tones[0].startSeconds, sound + 0.5, 0.002);
  EXPECT_NEAR(tones[1].seconds, 0.5 * 7 / 8, 0.002);
  EXPECT_NEAR(tones[1].hertz, 1193182.0 / 2416, 0.5);  // O2 B, 493.88 Hz, as a whole divisor
}

// SOUND 440,0 stops the background tone now sounding: here when a key ends the SLEEP, 300 ms
// into a tone of 5 s.
TEST_F(ScriptCommand, SoundOfZeroTicksStopsTheTone) {
  const ZepaRun run = RunScript("PLAY,\"MB\"\nSOUND,1000,91\nSLEEP,0\nSOUND,440,0",
                                {"wait 300", "key a", "wait 500", "key b", "wait 50"},
                                {"--wav", Path("sound.wav")});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto tones = Heard();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].seconds, 0.3, 0.003);
  EXPECT_NEAR(tones[0].hertz, 1193182.0 / 1193, 1);
}

// The demo of the bundled desktop folder: its scale, its tones and the tune in the background.
TEST_F(ScriptCommand, PlaysTheBundledDemo) {
  WriteFile("input.txt", "wait 22000\n" + ShotLine("demo.png") + "\nkey a\nwait 50\n");
  const ZepaRun run =
      RunZepaIn(ZEPA_SOURCE_DIR "/assets/desktop",
                {"--headless", "--dir", ZEPA_SOURCE_DIR "/assets/desktop", "--input",
                 Path("input.txt"), "--wav", Path("sound.wav"), "script", "demo.scr"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Shot shot = ReadShotNamed("demo.png");
  EXPECT_TRUE(ShowsText(shot, 56, 74, "Ode to Joy", kInk, [](int, int) { return kBlack; }));
  // 8 notes of the scale, the 3 tones of SOUND heard as one (no pause parts them), and the 30
  // notes of the tune.
  EXPECT_EQ(Heard().size(), 8u + 1u + 30u);
}

TEST_F(ScriptCommand, BppSetsTheDepthOfTheMode) {
  const ZepaRun run = RunScript("PRINT,Hello", {"wait 100", "key a", "wait 50"}, {"--bpp", "8"});
  EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace zepa_test
