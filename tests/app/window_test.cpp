// The real window under Xvfb: zepa draws a picture in its SDL window, xdotool moves the real
// pointer and presses a real key, and the window must show exactly what the headless machine
// shows for the same input. The screen is read from Xvfb's frame buffer file (-fbdir, XWD).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/run_zepa.h"
#include "frontend/display.h"
#include "frontend/viewport.h"
#include "machine/text_screen.h"
#include "machine/video_card.h"
#include "support/bytes.h"
#include "support/files.h"
#include "support/picture.h"

namespace zepa_test {
namespace {

using test_support::ReadPng;
using test_support::ReadWholeFile;

constexpr int kPointerX = 200;
constexpr int kPointerY = 100;

bool HasTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

using test_support::PutLittleEndian;

// A 24-bit bottom-up BMP of width × height with a colour ramp in every channel.
std::string RampBmp(int width, int height) {
  int rowBytes = (width * 3 + 3) / 4 * 4;
  std::string bmp = "BM";
  PutLittleEndian(bmp, 54 + rowBytes * height, 4);
  PutLittleEndian(bmp, 0, 4);
  PutLittleEndian(bmp, 54, 4);
  for (uint32_t field : {40u, static_cast<uint32_t>(width), static_cast<uint32_t>(height)})
    PutLittleEndian(bmp, field, 4);
  PutLittleEndian(bmp, 1, 2);   // planes
  PutLittleEndian(bmp, 24, 2);  // bits per pixel
  for (int i = 0; i < 6; ++i) PutLittleEndian(bmp, i == 3 || i == 2 ? 2835 : 0, 4);
  for (int y = height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      row += static_cast<char>(x * 255 / width);                         // blue
      row += static_cast<char>(y * 255 / height);                        // green
      row += static_cast<char>((x + y) * 127 / (width + height) + 128);  // red
    }
    row.resize(static_cast<size_t>(rowBytes), '\0');
    bmp += row;
  }
  return bmp;
}

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// The part of an XWD screen dump (32 bits a pixel, 8 bits a channel) at (x, y).
bool ReadXwdRegion(const std::string& path, int x, int y, int width, int height,
                   frontend::Picture& picture) {
  std::string xwd = ReadWholeFile(path);
  if (xwd.size() < 100) return false;
  uint32_t headerSize = BigEndian32(xwd, 0), screenWidth = BigEndian32(xwd, 16);
  uint32_t screenHeight = BigEndian32(xwd, 20), lsbFirst = BigEndian32(xwd, 28) == 0;
  uint32_t bitsPerPixel = BigEndian32(xwd, 44), bytesPerLine = BigEndian32(xwd, 48);
  uint32_t colours = BigEndian32(xwd, 76);
  size_t pixels = static_cast<size_t>(headerSize) + static_cast<size_t>(colours) * 12;
  if (bitsPerPixel != 32 || !lsbFirst || x < 0 || y < 0 ||
      static_cast<uint32_t>(x + width) > screenWidth ||
      static_cast<uint32_t>(y + height) > screenHeight ||
      xwd.size() < pixels + static_cast<size_t>(bytesPerLine) * screenHeight) {
    return false;
  }
  picture.width = static_cast<uint16_t>(width);
  picture.height = static_cast<uint16_t>(height);
  picture.rgb.clear();
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      size_t at = pixels + static_cast<size_t>(y + row) * bytesPerLine +
                  static_cast<size_t>(x + column) * 4;
      picture.rgb.push_back(static_cast<char>(xwd[at + 2]));
      picture.rgb.push_back(static_cast<char>(xwd[at + 1]));
      picture.rgb.push_back(static_cast<char>(xwd[at]));
    }
  }
  return true;
}

bool WindowGeometry(const std::string& path, int& x, int& y) {
  std::ifstream file(path);
  std::string line;
  bool haveX = false, haveY = false;
  while (std::getline(file, line)) {
    if (line.rfind("X=", 0) == 0) haveX = (x = std::atoi(line.c_str() + 2), true);
    if (line.rfind("Y=", 0) == 0) haveY = (y = std::atoi(line.c_str() + 2), true);
  }
  return haveX && haveY;
}

// A window session and the headless run it must match: the same zepa arguments, the pointer
// moved to the same place, then the key that ends the program.
struct Session {
  const char* what;
  std::vector<std::string> arguments;  // after --dir
  const char* xdotoolKey;
  const char* scriptKey;
  bool needsView;
  // Input between the pointer move and the picture, and after the key: script lines for the
  // headless run, and the same as shell lines of xdotool calls for the window ($window).
  std::string scriptBefore = "", windowBefore = "", scriptAfter = "", windowAfter = "";
  // The first X server number xvfb-run tries: tests run side by side start apart, so that
  // they never both take the same free number.
  int firstServer = 99;
};

pid_t StartWindowSession(const std::string& work, const Session& session) {
  std::vector<std::string> words = {"xvfb-run",
                                    "-a",
                                    "-n",
                                    std::to_string(session.firstServer),
                                    "-s",
                                    "-screen 0 800x600x24 -fbdir " + work,
                                    "sh",
                                    std::string(ZEPA_SOURCE_DIR) + "/tests/app/window_session.sh",
                                    work,
                                    std::to_string(kPointerX),
                                    std::to_string(kPointerY),
                                    session.xdotoolKey,
                                    ZEPA_BINARY,
                                    "--scale",
                                    "1",
                                    "--dir",
                                    work};
  words.insert(words.end(), session.arguments.begin(), session.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    std::string log = work + "/xvfb.log";
    if (!freopen(log.c_str(), "w", stdout) || !freopen(log.c_str(), "a", stderr)) _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

// The window's frame buffer is read until it shows the headless picture or time runs out.
void WaitForPicture(const std::string& work, const frontend::Picture& expected,
                    frontend::Picture& shown) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int x = 0, y = 0;
    if (!std::filesystem::exists(work + "/moved") || !WindowGeometry(work + "/geometry", x, y)) {
      continue;
    }
    // A text screen's picture sits centred in the window, which has the desktop's size.
    frontend::Viewport view = frontend::FitCanvas(expected.width, expected.height, 640, 480);
    if (ReadXwdRegion(work + "/Xvfb_screen0", x + view.x, y + view.y, expected.width,
                      expected.height, shown) &&
        shown.rgb == expected.rgb) {
      return;
    }
  }
}

void CheckSession(const Session& session) {
  SCOPED_TRACE(session.what);
  const test_support::TempFolder folder("window");  // a failure keeps its files
  const std::string& work = folder.path();
  std::filesystem::copy(std::string(ZEPA_SOURCE_DIR) + "/assets/desktop", work,
                        std::filesystem::copy_options::recursive);
  std::ofstream(work + "/ramp.bmp", std::ios::binary) << RampBmp(96, 64);

  std::string headlessShot = work + "/headless.png";
  std::string script = work + "/input.txt";
  std::ofstream(script) << "move " << kPointerX << " " << kPointerY << "\n"
                        << session.scriptBefore << "wait 500\nshot " << headlessShot << "\nkey "
                        << session.scriptKey << "\n"
                        << session.scriptAfter;
  std::ofstream(work + "/before.sh") << session.windowBefore;
  std::ofstream(work + "/after.sh") << session.windowAfter;
  std::vector<std::string> headlessArguments = {"--headless", "--input", script, "--dir", work};
  headlessArguments.insert(headlessArguments.end(), session.arguments.begin(),
                           session.arguments.end());
  ZepaRun headless = RunZepa(headlessArguments);
  ASSERT_EQ(headless.status, 0) << headless.err;
  frontend::Picture expected;
  ASSERT_TRUE(ReadPng(headlessShot, expected));

  pid_t child = StartWindowSession(work, session);
  ASSERT_GT(child, 0);
  frontend::Picture shown;
  WaitForPicture(work, expected, shown);
  std::ofstream(work + "/seen");
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(test_support::SameFrame(test_support::Frame888(shown),
                                      test_support::Frame888(expected), "window"))
      << "the window against the headless shot " << headlessShot;
  EXPECT_EQ(ReadWholeFile(work + "/status"), "0\n")
      << ReadWholeFile(work + "/window.out") << ReadWholeFile(work + "/xvfb.log");
}

// The clock is fixed so that both show the same taskbar time and date remark.
const Session kSessions[] = {
    {"desktop", {"--clock", "2024-05-06 12:00:00"}, "Escape", "esc", false},
    {"view", {"view", "ramp.bmp"}, "a", "a", true},
    // Ok on "echo hello" in the run dialog: the output and the prompt on the text screen; a key
    // brings the desktop back, where Escape ends the shell.
    {"run dialog",
     {"--clock", "2024-05-06 12:00:00"},
     "a",
     "a",
     false,
     "click 155 145\nwait 200\ntype echo hello\nwait 200\nclick 145 275\n",
     "Click() { xdotool mousemove --window \"$window\" $1 $2 mousedown 1; sleep 0.2;"
     " xdotool mouseup 1; sleep 0.3; }\n"
     "Click 155 145\nxdotool type --delay 50 'echo hello'\nsleep 0.3\nClick 145 275\n",
     "wait 500\nkey esc\n",
     "sleep 1\nxdotool key Escape\n"},
};

TEST(Window, ShowsWhatTheHeadlessMachineShows) {
  if (!HasTool("xvfb-run") || !HasTool("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool missing";
  bool hasView = RunZepa({"--help"}).out.find(" view ") != std::string::npos;
  for (const Session& session : kSessions) {
    if (session.needsView && !hasView) continue;
    CheckSession(session);
  }
}

// The text screen of a program started from the run dialog that has written "zepa" underlined
// and the numbers 2 to 60, one a row, and waits for a line: 36 rows have scrolled off. Two
// presses of Shift+PgUp look back 24 rows and then as far as the 36 kept: the rows "zepa" and
// 2 to 25 are shown, without the cursor, which is on the screen's last row. The picture
// expected is that of such a text screen drawn from its cells.
frontend::Picture LookedBackPicture() {
  machine::TextScreen text;
  text.cells.fill(0x0720);
  auto putRow = [](std::array<uint16_t, 80>::iterator row, const std::string& line) {
    for (char c : line) *row++ = static_cast<uint16_t>(0x0700 | static_cast<uint8_t>(c));
  };
  for (int line = 1; line <= 36; ++line) {
    machine::TextRow kept;
    kept.cells.fill(0x0720);
    putRow(kept.cells.begin(), line == 1 ? "zepa" : std::to_string(line));
    if (line == 1) std::fill_n(kept.underlined.begin(), 4, true);
    text.scrollback.push_back(kept);
  }
  text.cursorRow = 24;
  text.viewBack = 36;
  machine::Display display;
  display.text = &text;
  frontend::Picture picture;
  frontend::RenderDisplay(display, picture);
  return picture;
}

// The clicks wait until the window shows the desktop as the headless machine draws it (the
// file "desktop-seen"): a click made while the desktop is still being drawn is never seen. The
// program is a script in the folder, so that its command line is short: typed keys beyond the
// keyboard buffer's 16 are lost while a loaded machine draws the field after each key.
TEST(Window, ShiftPageUpLooksBackAtTheRowsScrolledOff) {
  if (!HasTool("xvfb-run") || !HasTool("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool missing";
  const test_support::TempFolder folder("window");  // a failure keeps its files
  const std::string& work = folder.path();
  std::filesystem::copy(std::string(ZEPA_SOURCE_DIR) + "/assets/desktop", work,
                        std::filesystem::copy_options::recursive);
  const std::vector<std::string> clock = {"--clock", "2024-05-06 12:00:00"};
  const std::string desktopShot = work + "/desktop.png";
  std::ofstream(work + "/input.txt") << "move " << kPointerX << " " << kPointerY
                                     << "\nwait 500\nshot " << desktopShot << "\nkey esc\n";
  std::vector<std::string> headless = {"--headless", "--input", work + "/input.txt", "--dir", work};
  headless.insert(headless.end(), clock.begin(), clock.end());
  ASSERT_EQ(RunZepa(headless).status, 0);
  frontend::Picture desktop;
  ASSERT_TRUE(ReadPng(desktopShot, desktop));

  std::ofstream(work + "/s.sh") << "printf '\\033[4mzepa\\033[0m\\n'; seq 2 60; read x\n";
  // The key "a" returns the view to the screen and goes to the program; Enter ends its read,
  // "a" answers "Press any key" and Escape ends the shell.
  const Session session{
      "scrollback",
      clock,
      "a",
      "",
      false,
      "",
      "Click() { xdotool mousemove --window \"$window\" $1 $2 mousedown 1; sleep 0.2;"
      " xdotool mouseup 1; sleep 0.3; }\n"
      "touch \"$work/moved\"\n"
      "while [ ! -e \"$work/desktop-seen\" ]; do sleep 0.1; done\n"
      "Click 155 145\nxdotool type --delay 50 'sh s.sh'\nsleep 0.3\nClick 145 275\nsleep 2\n"
      "xdotool key shift+Prior\nsleep 0.3\n"
      "xdotool key shift+Prior\n",
      "",
      "sleep 0.5\nxdotool key Return\nsleep 1\nxdotool key a\nsleep 1\nxdotool key Escape\n",
      150};
  std::ofstream(work + "/before.sh") << session.windowBefore;
  std::ofstream(work + "/after.sh") << session.windowAfter;
  const frontend::Picture expected = LookedBackPicture();
  pid_t child = StartWindowSession(work, session);
  ASSERT_GT(child, 0);
  frontend::Picture shown;
  WaitForPicture(work, desktop, shown);
  std::ofstream(work + "/desktop-seen");
  WaitForPicture(work, expected, shown);
  std::ofstream(work + "/seen");
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(test_support::SameFrame(test_support::Frame888(shown),
                                      test_support::Frame888(expected), "window"))
      << "the window against the rows kept";
  EXPECT_EQ(ReadWholeFile(work + "/status"), "0\n")
      << ReadWholeFile(work + "/window.out") << ReadWholeFile(work + "/xvfb.log");
}

}  // namespace
}  // namespace zepa_test
