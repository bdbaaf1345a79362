// The real window under Xvfb: zepa draws a picture in its SDL window, xdotool moves the real
// pointer and presses a real key, and the window must show exactly what the headless machine
// shows for the same input. The screen is read from Xvfb's frame buffer file (-fbdir, XWD).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/run_zepa.h"
#include "frontend/display.h"
#include "frontend/viewport.h"
#include "import/gif_fixtures.h"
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

// Index (x + 2y) mod 192 of a ramp of colours, as an interlaced GIF and a one-plane PCX, whose
// bytes are all below C0h and so stand for themselves.
uint8_t RampIndex(int x, int y) { return static_cast<uint8_t>((x + 2 * y) % 192); }

std::vector<uint32_t> RampColours() {
  std::vector<uint32_t> colours;
  for (uint32_t i = 0; i < 256; ++i) colours.push_back(i << 16 | (255 - i) << 8 | (i * 3 & 255));
  return colours;
}

std::string RampGif(int width, int height) {
  using namespace import_test;
  std::vector<uint8_t> indices;  // interlaced: the rows in the order of the four passes
  for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
    for (int y = start; y < height; y += step)
      for (int x = 0; x < width; ++x) indices.push_back(RampIndex(x, y));
  const auto w = static_cast<uint16_t>(width), h = static_cast<uint16_t>(height);
  const Bytes file = GifFile(
      w, h, RampColours(), 0,
      {ImageBlock({.width = w, .height = h, .interlaced = true, .indices = indices}), {kTrailer}});
  return std::string(file.begin(), file.end());
}

std::string RampPcx(int width, int height) {
  std::string pcx(128, '\0');
  pcx[0] = 0x0A;
  pcx[3] = 8;
  pcx[10] = static_cast<char>(height - 1);
  pcx[65] = 1;
  pcx[66] = static_cast<char>(width);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pcx += static_cast<char>(RampIndex(x, y));
  pcx += '\x0C';
  for (const uint32_t c : RampColours()) {
    for (const int shift : {16, 8, 0}) pcx += static_cast<char>(c >> shift & 255);
  }
  return pcx;
}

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

// The window's place and size as xdotool reported them at its start.
struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

bool WindowGeometry(const std::string& path, Geometry& geometry) {
  std::ifstream file(path);
  std::string line;
  int found = 0;
  const std::pair<const char*, int Geometry::*> fields[] = {{"X=", &Geometry::x},
                                                            {"Y=", &Geometry::y},
                                                            {"WIDTH=", &Geometry::width},
                                                            {"HEIGHT=", &Geometry::height}};
  while (std::getline(file, line)) {
    for (const auto& [name, field] : fields) {
      if (line.rfind(name, 0) == 0) {
        geometry.*field = std::atoi(line.c_str() + std::strlen(name));
        ++found;
      }
    }
  }
  return found == 4;
}

// What the window shows for a picture of the machine: the picture at 4:3, scaled (window line y
// shows picture row y * height / window height, so the 400-line text screen's rows take 2 or
// 3 lines each at scale 2), each pixel scale window pixels wide.
frontend::Picture ShownAt(const frontend::Picture& picture, int scale) {
  frontend::Picture shown;
  shown.width = static_cast<uint16_t>(picture.width * scale);
  int shownHeight = picture.width * 3 / 4;
  shown.height = static_cast<uint16_t>(shownHeight * scale);
  for (int y = 0; y < shown.height; ++y) {
    int row = y * picture.height / shown.height;
    for (int x = 0; x < shown.width; ++x) {
      const uint8_t* p = &picture.rgb[(static_cast<size_t>(row) * picture.width + x / scale) * 3];
      shown.rgb.insert(shown.rgb.end(), p, p + 3);
    }
  }
  return shown;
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
  // Arguments for the window alone, after --scale 1.
  std::vector<std::string> windowArguments = {};
  // The window's scale at its start; the picture's scale and place in the window when it is
  // compared (windowBefore may resize the window).
  int startScale = 1, scale = 1, offsetX = 0, offsetY = 0;
  // The window's size once windowBefore is done (which then writes the geometry anew); 0: 640 ×
  // 480 at the start scale. A session that needs a window manager runs openbox.
  int windowWidth = 0, windowHeight = 0;
  bool windowManager = false;
  // The window's clicks wait until it shows the desktop: a click made while the desktop is
  // still being drawn is not seen.
  bool clicksOnDesktop = false;
  // What the session checks once it has ended, given its work folder and the headless shot.
  void (*check)(const std::string& work, const frontend::Picture& shot) = nullptr;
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
                                    "-screen 0 2000x1500x24 -fbdir " + work,
                                    "sh",
                                    std::string(ZEPA_SOURCE_DIR) + "/tests/app/window_session.sh",
                                    work,
                                    std::to_string(kPointerX * session.startScale),
                                    std::to_string(kPointerY * session.startScale),
                                    session.xdotoolKey,
                                    session.windowManager ? "openbox" : "none",
                                    "env",
                                    "-u",
                                    "LC_ALL",
                                    "-u",
                                    "LC_CTYPE",
                                    "LANG=C",
                                    "XDG_PICTURES_DIR=" + work + "/pictures",
                                    ZEPA_BINARY,
                                    "--scale",
                                    "1"};
  words.insert(words.end(), session.windowArguments.begin(), session.windowArguments.end());
  words.insert(words.end(), {"--dir", work});
  words.insert(words.end(), session.arguments.begin(), session.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    std::string log = work + "/xvfb.log";
    if (!freopen(log.c_str(), "w", stdout) || !freopen(log.c_str(), "a", stderr)) _exit(127);
    if (chdir(work.c_str()) != 0) _exit(127);  // where the files that view names are
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

// The window's frame buffer is read until it shows the expected picture or time runs out.
void WaitForPicture(const std::string& work, const Session& session,
                    const frontend::Picture& expected, frontend::Picture& shown) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Geometry window;
    if (!std::filesystem::exists(work + "/moved") || !WindowGeometry(work + "/geometry", window)) {
      continue;
    }
    if (ReadXwdRegion(work + "/Xvfb_screen0", window.x + session.offsetX,
                      window.y + session.offsetY, expected.width, expected.height, shown) &&
        shown.rgb == expected.rgb) {
      return;
    }
  }
}

// The bundled desktop folder, copied into the test's own working folder.
void CopyBundledDesktop(const std::string& work) {
  std::filesystem::copy(std::string(ZEPA_SOURCE_DIR) + "/assets/desktop", work,
                        std::filesystem::copy_options::recursive);
}

// The headless machine's picture of the desktop in work with the pointer where
// the window's sessions move it: the window shows it once the desktop has been drawn.
void ShootDesktop(const std::string& work, const std::vector<std::string>& clock,
                  frontend::Picture& desktop) {
  const std::string desktopShot = work + "/desktop.png";
  std::ofstream(work + "/desktop.txt") << "move " << kPointerX << " " << kPointerY
                                       << "\nwait 500\nshot " << desktopShot << "\nkey esc\n";
  std::vector<std::string> headless = {"--headless", "--input", work + "/desktop.txt", "--dir",
                                       work};
  headless.insert(headless.end(), clock.begin(), clock.end());
  ASSERT_EQ(RunZepa(headless).status, 0);
  ASSERT_TRUE(ReadPng(desktopShot, desktop));
}

// The window's steps before its first click: once the test has seen the desktop drawn (the
// file "desktop-seen").
const std::string kAfterTheDesktop =
    "touch \"$work/moved\"\n"
    "while [ ! -e \"$work/desktop-seen\" ]; do sleep 0.1; done\n";

void CheckSession(const Session& session) {
  SCOPED_TRACE(session.what);
  const test_support::TempFolder folder("window");  // a failure keeps its files
  const std::string& work = folder.path();
  CopyBundledDesktop(work);
  std::ofstream(work + "/ramp.bmp", std::ios::binary) << RampBmp(96, 64);
  std::ofstream(work + "/ramp.gif", std::ios::binary) << RampGif(96, 64);
  std::ofstream(work + "/ramp.pcx", std::ios::binary) << RampPcx(96, 64);

  std::string headlessShot = work + "/headless.png";
  std::string script = work + "/input.txt";
  std::ofstream(script) << "move " << kPointerX << " " << kPointerY << "\n"
                        << session.scriptBefore << "wait 500\nshot " << headlessShot << "\nkey "
                        << session.scriptKey << "\n"
                        << session.scriptAfter;
  std::ofstream(work + "/before.sh") << (session.clicksOnDesktop ? kAfterTheDesktop : "")
                                      << session.windowBefore;
  std::ofstream(work + "/after.sh") << session.windowAfter;
  frontend::Picture desktop;
  if (session.clicksOnDesktop) {
    ASSERT_NO_FATAL_FAILURE(ShootDesktop(work, session.arguments, desktop));
  }
  std::vector<std::string> headlessArguments = {"--headless", "--input", script, "--dir", work};
  headlessArguments.insert(headlessArguments.end(), session.arguments.begin(),
                           session.arguments.end());
  ZepaRun headless = RunZepaIn(work, headlessArguments);
  ASSERT_EQ(headless.status, 0) << headless.err;
  frontend::Picture shot;
  ASSERT_TRUE(ReadPng(headlessShot, shot));
  const frontend::Picture expected = ShownAt(shot, session.scale);

  pid_t child = StartWindowSession(work, session);
  ASSERT_GT(child, 0);
  frontend::Picture shown;
  if (session.clicksOnDesktop) {
    WaitForPicture(work, session, ShownAt(desktop, 1), shown);
    std::ofstream(work + "/desktop-seen");
  }
  WaitForPicture(work, session, expected, shown);
  std::ofstream(work + "/seen");
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(test_support::SameFrame(test_support::Frame888(shown),
                                      test_support::Frame888(expected), "window"))
      << "the window against the headless shot " << headlessShot;
  EXPECT_EQ(ReadWholeFile(work + "/status"), "0\n")
      << ReadWholeFile(work + "/window.out") << ReadWholeFile(work + "/xvfb.log");
  Geometry window;
  EXPECT_TRUE(WindowGeometry(work + "/geometry", window));
  EXPECT_EQ(window.width, session.windowWidth ? session.windowWidth : 640 * session.startScale);
  EXPECT_EQ(window.height, session.windowHeight ? session.windowHeight : 480 * session.startScale);
  if (session.check) session.check(work, shot);
}

// The files the window saved in the pictures folder.
std::vector<std::string> Captures(const std::string& work) {
  std::vector<std::string> files;
  std::error_code missing;
  for (const auto& file : std::filesystem::directory_iterator(work + "/pictures", missing)) {
    files.push_back(file.path().string());
  }
  return files;
}

// Ctrl+F5 saved the machine's picture, the headless shot's, in the pictures folder, and the
// title said where.
void CheckScreenshot(const std::string& work, const frontend::Picture& shot) {
  const std::vector<std::string> files = Captures(work);
  ASSERT_EQ(files.size(), 1u);
  const std::string name = std::filesystem::path(files[0]).filename().string();
  EXPECT_EQ(name.rfind("zepa-", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".png") << name;
  frontend::Picture saved;
  ASSERT_TRUE(ReadPng(files[0], saved));
  EXPECT_EQ(saved.width, shot.width);
  EXPECT_EQ(saved.height, shot.height);
  EXPECT_TRUE(saved.rgb == shot.rgb);
  EXPECT_EQ(ReadWholeFile(work + "/title"), "ZEPA - screenshot " + files[0] + "\n");
}

// A click with the real pointer, for the window's sessions: press and release at once, as a
// quick tap on a touchpad gives them, within one pass of the window's events.
const std::string kWindowClick =
    "Click() { xdotool mousemove --window \"$window\" $1 $2 click 1; sleep 0.3; }\n";

// Text typed into the run dialog's field with the host's keyboard switched to another layout:
// the field must show what the headless machine's "type" gives. Backspace, Cancel and Escape
// end the shell.
Session LayoutSession(const char* what, const char* layout, const std::string& text) {
  return {.what = what,
          .arguments = {"--clock", "2024-05-06 12:00:00"},
          .xdotoolKey = "BackSpace",
          .scriptKey = "backspace",
          .needsView = false,
          .scriptBefore = "click 155 145\nwait 200\ntype " + text + "\n",
          .windowBefore = kWindowClick + "Click 155 145\nsetxkbmap " + layout +
                          "\nxdotool type --delay 50 '" + text + "'\n",
          .scriptAfter = "click 245 275\nwait 200\nkey esc\n",
          .windowAfter = kWindowClick + "sleep 0.3\nClick 245 275\nxdotool key Escape\n",
          .clicksOnDesktop = true};
}

// Ctrl+F6 twice about a second apart recorded the silent desktop's speaker as a WAV file in
// the pictures folder (every sample the same), and the title said where at the start and at
// the end.
void CheckRecording(const std::string& work, const frontend::Picture&) {
  const std::vector<std::string> files = Captures(work);
  ASSERT_EQ(files.size(), 1u);
  const std::string wav = ReadWholeFile(files[0]);
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(wav.substr(36, 4), "data");
  const size_t bytes = wav.size() - 44;
  EXPECT_EQ(test_support::LittleEndian(wav, 40, 4), bytes);
  const double seconds = static_cast<double>(bytes) / test_support::LittleEndian(wav, 28, 4);
  EXPECT_GT(seconds, 0.5);
  EXPECT_LT(seconds, 10.0);
  EXPECT_EQ(wav.find_first_not_of(wav[44], 44), std::string::npos);
  EXPECT_EQ(ReadWholeFile(work + "/title"),
            "ZEPA - recording " + files[0] + "\n" + "ZEPA - recorded " + files[0] + "\n");
}

// The clock is fixed so that both show the same taskbar time and date remark.
const Session kSessions[] = {
    {"desktop", {"--clock", "2024-05-06 12:00:00"}, "Escape", "esc", false},
    {"view", {"view", "ramp.bmp"}, "a", "a", true},
    // GIF and PCX in every depth, placed off the top left corner and cut by the left edge.
    {"view gif 8", {"--bpp", "8", "view", "ramp.gif", "30", "20"}, "a", "a", true},
    {"view gif 15", {"--bpp", "15", "view", "ramp.gif", "30", "20"}, "a", "a", true},
    {"view gif 16", {"--bpp", "16", "view", "ramp.gif", "-10", "5"}, "a", "a", true},
    {"view gif 24", {"--bpp", "24", "view", "ramp.gif", "30", "20"}, "a", "a", true},
    {"view gif 32", {"--bpp", "32", "view", "ramp.gif", "30", "20"}, "a", "a", true},
    {"view pcx 8", {"--bpp", "8", "view", "ramp.pcx", "-10", "5"}, "a", "a", true},
    {"view pcx 15", {"--bpp", "15", "view", "ramp.pcx", "30", "20"}, "a", "a", true},
    {"view pcx 16", {"--bpp", "16", "view", "ramp.pcx", "30", "20"}, "a", "a", true},
    {"view pcx 24", {"--bpp", "24", "view", "ramp.pcx", "-10", "5"}, "a", "a", true},
    {"view pcx 32", {"--bpp", "32", "view", "ramp.pcx", "30", "20"}, "a", "a", true},
    // Ok on "echo hello" in the run dialog: the output and the prompt on the text screen; a key
    // brings the desktop back, where Escape ends the shell.
    {.what = "run dialog",
     .arguments = {"--clock", "2024-05-06 12:00:00"},
     .xdotoolKey = "a",
     .scriptKey = "a",
     .needsView = false,
     .scriptBefore = "click 155 145\nwait 200\ntype echo hello\nwait 200\nclick 145 275\n",
     .windowBefore = kWindowClick + "Click 155 145\nxdotool type --delay 50 'echo hello'\n"
                                    "sleep 0.3\nClick 145 275\n",
     .scriptAfter = "wait 500\nkey esc\n",
     .windowAfter = "sleep 1\nxdotool key Escape\n",
     .clicksOnDesktop = true},
    // German: z and y swapped, "/" on Shift+7, "@" and "|" on AltGr, the umlauts on keys of
    // their own. French: a, q, z and w moved, accented letters and "&" on the digit row.
    LayoutSession("German layout", "de", "zeit /-:@|y \xC3\xBC\xC3\xB6\xC3\x9F\\"),
    LayoutSession("French layout", "fr", "azqw m\xC3\xB9!; \xC3\xA9&(-\xC3\xA8_\xC3\xA7\xC3\xA0"),
    // --scale 4 does not fit the 2000 × 1500 screen: the window opens at scale 3.
    {.what = "scale falling back",
     .arguments = {"--clock", "2024-05-06 12:00:00"},
     .xdotoolKey = "Escape",
     .scriptKey = "esc",
     .needsView = false,
     .windowArguments = {"--scale", "4"},
     .startScale = 3,
     .scale = 3},
    // The window (centred on the screen) made 1300 × 980: the picture at scale 2 (1280 × 960),
    // centred in it. The window is held still ($pid stopped) while the pointer moves and the
    // window grows, as a busy machine would be: it then reads the move together with the new
    // size, and must still place the pointer where it was in the window of the old size.
    {.what = "resized window",
     .arguments = {"--clock", "2024-05-06 12:00:00"},
     .xdotoolKey = "Escape",
     .scriptKey = "esc",
     .needsView = false,
     .windowBefore = "kill -STOP \"$pid\"\n"
                     "xdotool mousemove --window \"$window\" 201 101\n"
                     "xdotool mousemove --window \"$window\" 200 100\n"
                     "xdotool windowsize --sync \"$window\" 1300 980\n"
                     "kill -CONT \"$pid\"\n",
     .scale = 2,
     .offsetX = 10,
     .offsetY = 10},
    // Alt+Enter under a window manager: full screen, 2000 × 1500, the picture at scale 3
    // (1920 × 1440), centred.
    {.what = "full screen",
     .arguments = {"--clock", "2024-05-06 12:00:00"},
     .xdotoolKey = "Escape",
     .scriptKey = "esc",
     .needsView = false,
     .windowBefore = "xdotool key alt+Return\nsleep 1\n"
                     "xdotool getwindowgeometry --shell \"$window\" >\"$work/geometry\"\n"
                     "xdotool mousemove --window \"$window\" 640 330\n",  // (200, 100) again
     .scale = 3,
     .offsetX = 40,
     .offsetY = 30,
     .windowWidth = 2000,
     .windowHeight = 1500,
     .windowManager = true},
    {.what = "screenshot",
     .arguments = {"--clock", "2024-05-06 12:00:00"},
     .xdotoolKey = "ctrl+F5",
     .scriptKey = "esc",
     .needsView = false,
     .windowAfter = "sleep 1\nxdotool getwindowname \"$window\" >\"$work/title\"\n"
                    "xdotool key Escape\n",
     .check = CheckScreenshot},
    {.what = "speaker recording",
     .arguments = {"--clock", "2024-05-06 12:00:00"},
     .xdotoolKey = "ctrl+F6",
     .scriptKey = "esc",
     .needsView = false,
     .windowAfter = "sleep 1\nxdotool getwindowname \"$window\" >\"$work/title\"\n"
                    "xdotool key ctrl+F6\nsleep 0.5\n"
                    "xdotool getwindowname \"$window\" >>\"$work/title\"\n"
                    "xdotool key Escape\n",
     .check = CheckRecording},
};

TEST(Window, ShowsWhatTheHeadlessMachineShows) {
  if (!HasTool("xvfb-run") || !HasTool("xdotool") || !HasTool("setxkbmap") || !HasTool("openbox")) {
    GTEST_SKIP() << "xvfb-run, xdotool, setxkbmap or openbox missing";
  }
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
  CopyBundledDesktop(work);
  const std::vector<std::string> clock = {"--clock", "2024-05-06 12:00:00"};
  frontend::Picture desktop;
  ASSERT_NO_FATAL_FAILURE(ShootDesktop(work, clock, desktop));

  std::ofstream(work + "/s.sh") << "printf '\\033[4mzepa\\033[0m\\n'; seq 2 60; read x\n";
  // The key "a" returns the view to the screen and goes to the program; Enter ends its read,
  // "a" answers "Press any key" and Escape ends the shell.
  const Session session{
      .what = "scrollback",
      .arguments = clock,
      .xdotoolKey = "a",
      .scriptKey = "",
      .needsView = false,
      .windowBefore = kWindowClick +
                      kAfterTheDesktop +
                      "Click 155 145\nxdotool type --delay 50 'sh s.sh'\nsleep 0.3\n"
                      "Click 145 275\nsleep 2\nxdotool key shift+Prior\nsleep 0.3\n"
                      "xdotool key shift+Prior\n",
      .windowAfter =
          "sleep 0.5\nxdotool key Return\nsleep 1\nxdotool key a\nsleep 1\n"
          "xdotool key Escape\n",
      .firstServer = 150};
  std::ofstream(work + "/before.sh") << session.windowBefore;
  std::ofstream(work + "/after.sh") << session.windowAfter;
  const frontend::Picture expected = ShownAt(LookedBackPicture(), 1);
  pid_t child = StartWindowSession(work, session);
  ASSERT_GT(child, 0);
  frontend::Picture shown;
  WaitForPicture(work, session, ShownAt(desktop, 1), shown);
  std::ofstream(work + "/desktop-seen");
  WaitForPicture(work, session, expected, shown);
  std::ofstream(work + "/seen");
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(test_support::SameFrame(test_support::Frame888(shown),
                                      test_support::Frame888(expected), "window"))
      << "the window against the rows kept";
  EXPECT_EQ(ReadWholeFile(work + "/status"), "0\n")
      << ReadWholeFile(work + "/window.out") << ReadWholeFile(work + "/xvfb.log");
}

// Runs a session that starts a program from the desktop: its clicks wait until the window shows
// the desktop, and its key until the program has written the file (or 20 s have passed).
void RunSessionUntilFile(const std::string& work, const Session& session,
                         const frontend::Picture& desktop, const std::string& file) {
  std::ofstream(work + "/before.sh") << session.windowBefore;
  std::ofstream(work + "/after.sh") << session.windowAfter;
  pid_t child = StartWindowSession(work, session);
  ASSERT_GT(child, 0);
  frontend::Picture shown;
  WaitForPicture(work, session, ShownAt(desktop, 1), shown);
  std::ofstream(work + "/desktop-seen");
  for (int tries = 0; tries < 200 && !std::filesystem::exists(work + "/" + file); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::ofstream(work + "/seen");
  int status = 0;
  waitpid(child, &status, 0);
}

// Keys typed into a running program with the host's keyboard switched to another layout reach
// it as the layout's letters and characters: the program (k.sh, in raw mode) writes the bytes
// it read in hexadecimal. Ctrl+Z on a German keyboard (the key in the US "y" place) is ^Z
// (1Ah), which stops a program in cooked mode; Shift+3 and AltGr+R are § and ¶ in UTF-8 (C2 A7,
// C2 B6), not code page 437's 15h and 14h. On a French keyboard Ctrl+W (the US "z" place) is
// ^W (17h), bash's word erase, and Ctrl+A (the US "q" place) ^A (01h).
void CheckKeysInLayout(const char* layout, const std::string& keys, int count,
                       const std::string& expected, int firstServer) {
  SCOPED_TRACE(layout);
  const test_support::TempFolder folder("window");  // a failure keeps its files
  const std::string& work = folder.path();
  CopyBundledDesktop(work);
  const std::vector<std::string> clock = {"--clock", "2024-05-06 12:00:00"};
  frontend::Picture desktop;
  ASSERT_NO_FATAL_FAILURE(ShootDesktop(work, clock, desktop));
  std::ofstream(work + "/k.sh") << "stty raw -echo; dd bs=1 count=" << count
                                << " 2>/dev/null | od -An -tx1 > keys.tmp; stty sane;"
                                   " mv keys.tmp keys.txt\n";
  const Session session{
      .what = layout,
      .arguments = clock,
      .xdotoolKey = "a",
      .scriptKey = "",
      .needsView = false,
      .windowBefore = kWindowClick +
                      kAfterTheDesktop +
                      "setxkbmap " + layout + "\nClick 155 145\nxdotool type --delay 50 'sh k.sh'\n"
                      "sleep 0.3\nClick 145 275\nsleep 1.5\n" + keys + "\n",
      .windowAfter = "sleep 1\nxdotool key Escape\n",
      .firstServer = firstServer};
  ASSERT_NO_FATAL_FAILURE(RunSessionUntilFile(work, session, desktop, "keys.txt"));
  EXPECT_EQ(ReadWholeFile(work + "/keys.txt"), expected);
  EXPECT_EQ(ReadWholeFile(work + "/status"), "0\n")
      << ReadWholeFile(work + "/window.out") << ReadWholeFile(work + "/xvfb.log");
}

TEST(Window, CtrlAndAltFollowTheLayoutsLettersAndGlyphsArriveAsUtf8) {
  if (!HasTool("xvfb-run") || !HasTool("xdotool") || !HasTool("setxkbmap")) {
    GTEST_SKIP() << "xvfb-run, xdotool or setxkbmap missing";
  }
  CheckKeysInLayout("de", "xdotool key ctrl+z\nxdotool type --delay 50 '\xC2\xA7\xC2\xB6'", 5,
                    " 1a c2 a7 c2 b6\n", 170);
  CheckKeysInLayout("fr", "xdotool key ctrl+w ctrl+a", 2, " 17 01\n", 190);
}

// Without a sound card, with SDL's ALSA driver: the script's tones are not heard, nothing is
// said about it (ALSA's library would report each step of its failed open on standard error),
// and the script runs to its end.
TEST(Window, WithoutASoundDeviceTheSpeakerIsSilentAndSaysNothing) {
  if (!HasTool("xvfb-run") || !HasTool("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool missing";
  if (std::filesystem::exists("/dev/snd")) GTEST_SKIP() << "this machine has a sound card";
  const test_support::TempFolder folder("window");  // a failure keeps its files
  const std::string& work = folder.path();
  CopyBundledDesktop(work);
  std::ofstream(work + "/beep.scr") << "SOUND,440,9\nSOUND,880,9\nPRINT,done\n";
  const Session session{.what = "no sound device",
                        .arguments = {"script", "beep.scr"},
                        .xdotoolKey = "a",
                        .scriptKey = "",
                        .needsView = false,
                        .firstServer = 210};
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  pid_t child = StartWindowSession(work, session);
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_GT(child, 0);
  std::this_thread::sleep_for(std::chrono::seconds(3));  // the two tones, 1 s
  std::ofstream(work + "/seen");
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(ReadWholeFile(work + "/status"), "0\n") << ReadWholeFile(work + "/xvfb.log");
  EXPECT_EQ(ReadWholeFile(work + "/window.out"), "");
}

// Closing the window (Alt+F4, which the window manager turns into the close request) while a
// program runs from the run dialog asks first (the window manager starts once the program
// runs: the desktop's picture is seen, and clicked, without one): Escape cancels and the
// program runs on; closed again, Enter closes, the program gets the hang-up (c.sh notes it in
// hup.txt) and ZEPA ends 0.
TEST(Window, ClosingWhileAProgramRunsAsksAndCloseHangsUp) {
  if (!HasTool("xvfb-run") || !HasTool("xdotool") || !HasTool("openbox")) {
    GTEST_SKIP() << "xvfb-run, xdotool or openbox missing";
  }
  const test_support::TempFolder folder("window");  // a failure keeps its files
  const std::string& work = folder.path();
  CopyBundledDesktop(work);
  const std::vector<std::string> clock = {"--clock", "2024-05-06 12:00:00"};
  frontend::Picture desktop;
  ASSERT_NO_FATAL_FAILURE(ShootDesktop(work, clock, desktop));
  std::ofstream(work + "/c.sh") << "trap 'echo hup > hup.txt; exit 0' HUP; : > running\n"
                                   "while :; do sleep 0.1; done\n";
  const Session session{
      .what = "close question",
      .arguments = clock,
      .xdotoolKey = "alt+F4",
      .scriptKey = "",
      .needsView = false,
      .windowBefore = kWindowClick + kAfterTheDesktop +
                      "Click 155 145\nxdotool type --delay 50 'sh c.sh'\nsleep 0.3\n"
                      "Click 145 275\n"
                      "openbox >\"$work/wm.log\" 2>&1 &\nsleep 1\n"
                      "xdotool windowactivate --sync \"$window\"\n",
      .windowAfter = "sleep 1\nkill -0 \"$pid\" && touch \"$work/asked\"\n"
                     "xdotool key Escape\nsleep 1\n"
                     "kill -0 \"$pid\" && [ ! -e \"$work/hup.txt\" ] && touch \"$work/cancelled\"\n"
                     "xdotool key alt+F4\nsleep 1\nxdotool key Return\n",
      .firstServer = 240};
  ASSERT_NO_FATAL_FAILURE(RunSessionUntilFile(work, session, desktop, "running"));
  EXPECT_TRUE(std::filesystem::exists(work + "/asked"));
  EXPECT_TRUE(std::filesystem::exists(work + "/cancelled"));
  EXPECT_EQ(ReadWholeFile(work + "/hup.txt"), "hup\n");
  EXPECT_EQ(ReadWholeFile(work + "/status"), "0\n")
      << ReadWholeFile(work + "/window.out") << ReadWholeFile(work + "/xvfb.log");
}

}  // namespace
}  // namespace zepa_test
