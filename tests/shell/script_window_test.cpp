// The script window run in this process on files of the test's own: the window and its text
// area, the lines printed (read back from video memory as text), the commands' effects on the
// machine, and the fatal errors.
#include "shell/script_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/sound.h"
#include "machine/clock.h"
#include "machine/front_end.h"
#include "machine/keyboard.h"
#include "machine/ports.h"
#include "machine/power.h"
#include "machine/text_screen.h"
#include "machine/timer.h"
#include "mouse/pointer.h"
#include "shell_run.h"
#include "support/end_status.h"
#include "support/files.h"
#include "support/key_answer.h"
#include "support/pixels.h"
#include "svga/svga.h"

namespace {

using test_support::EndStatus;
using test_support::Pack565;
using test_support::ShownPixel;

constexpr uint16_t kInk = Pack565(0, 0, 200);
constexpr uint16_t kWhite = 0xFFFF;

class ScriptWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    started_ = std::filesystem::current_path();
    std::filesystem::copy_file(ZEPA_SOURCE_DIR "/assets/desktop/xbut.bmp",
                               folder_.Path("xbut.bmp"));
    std::filesystem::current_path(folder_.path());
    Reset();
  }
  // A machine just switched on, in the shell's mode.
  static void Reset() {
    machine::PowerOn(machine::MachineConfig{});
    host::StopSound();
    int16_t bits = 16;
    svga::Mode640x480(bits);
  }
  void TearDown() override {
    host::CloseAllFiles();
    std::filesystem::current_path(started_);
  }

  // Runs the script window on a file holding the text; the status it ended the program with,
  // -1 when it returned.
  int Run(const std::string& text, const std::string& name = "test.scr") {
    std::ofstream(folder_.Path(name), std::ios::binary) << text;
    return EndStatus([&] { shell::RunScript(name); });
  }

  // The printed line n (from 0) read back on the black text area.
  static std::string Line(int n, int cells = 20) {
    return shell_test::ReadText(56, 74 + 15 * n, cells, kInk, [](int, int) { return 0; });
  }

  test_support::TempFolder folder_{"script"};
  std::filesystem::path started_;
};

// The window over the black text area in its white frame, and nothing in it; the return is at
// once.
TEST_F(ScriptWindow, AnEmptyFileDrawsTheWindowAndReturns) {
  ASSERT_EQ(Run(""), -1);
  EXPECT_EQ(machine::NowMicros(), 0u);
  for (int x = 52; x <= 548; x += 8) {
    EXPECT_EQ(ShownPixel(x, 72), kWhite) << x;
    EXPECT_EQ(ShownPixel(x, 397), kWhite) << x;
  }
  for (int y = 72; y <= 397; y += 5) {
    EXPECT_EQ(ShownPixel(52, y), kWhite) << y;
    EXPECT_EQ(ShownPixel(548, y), kWhite) << y;
  }
  for (int y = 73; y < 397; y += 3) {
    for (int x = 53; x < 548; x += 3) ASSERT_EQ(ShownPixel(x, y), 0) << x << "," << y;
  }
  EXPECT_EQ(ShownPixel(300, 399), test_support::Grey565(55));  // the window's body below it
}

TEST_F(ScriptWindow, PrintsLinesAsTheCommandsSay) {
  const struct {
    const char* script;
    std::vector<std::string> lines;
  } cases[] = {
      {"PRINT,One\nprint,Two\nPrInT\nThree\n", {"One", "Two", "Three"}},
      // The comma ends the item: " world" is no command and is skipped.
      {"PRINT, Hello, world\nPRINT,next", {"Hello", "next"}},
      {"PRINT,\"Hello, world\"", {"Hello, world"}},
      // PRINT's text is the next command word: it is printed, then clears the area.
      {"PRINT,One\nPRINT,cls\nPRINT,Two", {"Two", ""}},
      // A command word with more letters is none; with trailing blanks it is one.
      {"PRINTS,One\nPRINT   ,Two\nCLSX\nCLS  \nPRINT,Three", {"Three", ""}},
      {"PRINTS,One\nPRINT   ,Two", {"Two", ""}},
      // Unknown items are skipped; so are numbers where no command reads them.
      {"HELLO,12,PRINT,x,,PRINT,\"\",PRINT,y", {"x", "", "y"}},
  };
  for (const auto& c : cases) {
    Reset();
    ASSERT_EQ(Run(c.script), -1) << c.script;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(Line(static_cast<int>(i)), c.lines[i]) << c.script << " line " << i;
    }
  }
}

// 21 lines fit the text area; the 22nd at y = 389 crosses its bottom edge, drawn over the
// frame without background; the 23rd starts at y = 404, below the window.
TEST_F(ScriptWindow, LinesGoOnDownPastTheTextArea) {
  std::string script;
  for (int n = 0; n < 23; ++n) script += "PRINT,W\n";
  ASSERT_EQ(Run(script), -1);
  EXPECT_EQ(Line(20), "W");
  EXPECT_EQ(Line(22), "W");
  EXPECT_EQ(ShownPixel(300, 397), kWhite);  // the frame where no ink is
  int ink = 0;
  for (int y = 389; y < 405; ++y) ink += ShownPixel(58, y) == kInk || ShownPixel(62, y) == kInk;
  EXPECT_GT(ink, 0);
}

// OUT writes its third number to the port named first; with only two numbers it takes the next
// item as its value (a word reads as 0) and that item is no command any more.
TEST_F(ScriptWindow, OutWritesTheThirdNumberToThePort) {
  ASSERT_EQ(Run("OUT,888,0,255"), -1);
  EXPECT_EQ(machine::InPort(0x378), 255);
  ASSERT_EQ(Run("OUT,888,0,7\nOUT,888,255\nPRINT,gone\nPRINT,shown"), -1);
  EXPECT_EQ(machine::InPort(0x378), 0);
  EXPECT_EQ(Line(0), "shown");
  // The speaker through the timer's ports, as a PC's: 0B6h, the divisor low and high, then 3.
  ASSERT_EQ(Run("OUT,67,0,182\nOUT,66,0,169\nOUT,66,0,4\nOUT,97,0,3"), -1);
  EXPECT_DOUBLE_EQ(machine::SpeakerHertz(), 1193182.0 / 1193);
}

// SLEEP n waits 18n ticks plus n/5; 0 or less waits for a key only (none can come here, so the
// machine is switched off); a key pressed during it ends it.
TEST_F(ScriptWindow, SleepWaitsOrEndsOnAKey) {
  ASSERT_EQ(Run("SLEEP,2\nPRINT,woke"), -1);
  EXPECT_EQ(machine::TimerTicks(), 36u);
  EXPECT_EQ(Line(0), "woke");
  for (const char* script : {"SLEEP,0\nPRINT,woke", "SLEEP,-3\nPRINT,woke"}) {
    Reset();
    EXPECT_EQ(Run(script), machine::kInputRanOutStatus) << script;
  }
  Reset();
  const test_support::KeyAnswer person;
  ASSERT_EQ(Run("SLEEP,0\nSLEEP,2\nPRINT,woke"), -1);
  EXPECT_EQ(machine::NowMicros(), 0u);
  EXPECT_EQ(Line(0), "woke");
  EXPECT_EQ(machine::ReadKey(), 0x1C0D);  // the keys stay for whoever reads keys next
}

// The pointer is hidden from the start to the return, a SLEEP included, and shown after it.
TEST_F(ScriptWindow, ThePointerIsHiddenWhileTheScriptRuns) {
  struct PointerWatch final : machine::FrontEnd {
    int waits = 0;
    bool shownInAWait = false;
    void Pump() override { machine::AdvanceMicros(1000); }
    void Wait(const machine::WaitRequest&) override {
      ++waits;
      shownInAWait = shownInAWait || mouse::Pointer().onScreen != 0;
      machine::PushKey(0x1C0D);
    }
  } watch;
  mouse::ShowPointer();
  machine::SetFrontEnd(&watch);
  const int status = Run("PRINT,a\nSLEEP,0\nPRINT,b");
  machine::SetFrontEnd(nullptr);
  ASSERT_EQ(status, -1);
  EXPECT_EQ(watch.waits, 1);
  EXPECT_FALSE(watch.shownInAWait);
  EXPECT_NE(mouse::Pointer().onScreen, 0);
}

TEST_F(ScriptWindow, FailuresAreTheHostsFatalErrors) {
  std::string longScript;
  for (int n = 0; n <= 2180; ++n) longScript += "PRINT,x\n";
  const struct {
    const char* what;
    std::string script;  // "" for no file
    const char* name;
    const char* message;
  } cases[] = {
      {"no file", "", "missing.scr", "File not found"},
      {"no folder", "", "nowhere/missing.scr", "Path not found"},
      {"PRINT last", "PRINT,a\nPRINT", "test.scr", "Input past end of file"},
      {"SOUND without ticks", "SOUND,440", "test.scr", "Input past end of file"},
      {"OUT with two numbers", "OUT,888,255", "test.scr", "Input past end of file"},
      {"SLEEP 32768", "SLEEP,32768", "test.scr", "Overflow"},
      {"SOUND -40000", "SOUND,-40000,1", "test.scr", "Overflow"},
      // The 2181st line's y, 74 + 2180 × 15, is beyond a 16-bit integer.
      {"2181 lines", longScript, "test.scr", "Overflow"},
      {"bad music", "PLAY,\"O2 A H\"", "test.scr", "Illegal function call"},
      {"negative ticks", "SOUND,440,-1", "test.scr", "Illegal function call"},
      {"low tone", "SOUND,36,1", "test.scr", "Illegal function call"},
  };
  for (const auto& c : cases) {
    Reset();
    if (!c.script.empty()) std::ofstream(folder_.Path(c.name), std::ios::binary) << c.script;
    {
      const test_support::KeyAnswer person;
      EXPECT_EQ(EndStatus([&] { shell::RunScript(c.name); }), 1) << c.what;
    }
    const machine::TextScreen& text = machine::Text();
    std::string row;
    for (int column = 0; column < text.columns; ++column)
      row += static_cast<char>(text.cells[text.columns + column] & 0xFF);
    EXPECT_EQ(row.substr(0, row.find(" in module ")), c.message) << c.what;
    EXPECT_NE(row.find(" in module SHELL    at address "), std::string::npos) << c.what;
    EXPECT_EQ(machine::SpeakerHertz(), 0) << c.what;
  }
}

}  // namespace
