#include "app/desktop_support.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/run_zepa.h"
#include "machine/video_card.h"

namespace zepa_test {
namespace {

void PutLittle(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string Describe(int x, int y, uint16_t got, uint16_t want) {
  char text[80];
  std::snprintf(text, sizeof text, "(%d, %d) holds %04Xh, not %04Xh", x, y, got, want);
  return text;
}

}  // namespace

const DesktopTest::Icon DesktopTest::kIcons[8] = {
    {"system.BMP", 20, 40, "My Computer", 5, 95, {200, 0, 0}},
    {"myDOC2.BMP", 20, 120, "My Documents", 5, 180, {0, 200, 0}},
    {"PIM.BMP", 20, 220, "Text Viewer", 5, 280, {0, 0, 200}},
    {"PAINT.BMP", 20, 320, "Paint Brush", 5, 380, {200, 200, 0}},
    {"CALC.BMP", 130, 40, "Calculator", 110, 95, {0, 200, 200}},
    {"dosprog.bmp", 130, 120, "Run Dos App", 110, 180, {200, 0, 200}},
    {"www.bmp", 130, 320, "VYX Browser", 110, 380, {120, 64, 8}},
    {"slide.bmp", 130, 220, "Find the Dot", 110, 280, {8, 120, 64}},
};

std::string SolidBmp(int width, int height, Rgb colour) {
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  std::string bmp = "BM";
  PutLittle(bmp, 54 + rowBytes * height, 4);
  PutLittle(bmp, 0, 4);   // reserved
  PutLittle(bmp, 54, 4);  // offset of the pixels
  PutLittle(bmp, 40, 4);  // information header size
  PutLittle(bmp, static_cast<uint32_t>(width), 4);
  PutLittle(bmp, static_cast<uint32_t>(height), 4);
  PutLittle(bmp, 1, 2);                                          // planes
  PutLittle(bmp, 24, 2);                                         // bits per pixel
  for (int field = 0; field < 6; ++field) PutLittle(bmp, 0, 4);  // no compression, sizes, colours
  std::string row;
  for (int x = 0; x < width; ++x)
    row += {static_cast<char>(colour.b), static_cast<char>(colour.g), static_cast<char>(colour.r)};
  row.resize(static_cast<size_t>(rowBytes), '\0');
  for (int y = 0; y < height; ++y) bmp += row;
  return bmp;
}

uint16_t Shot::At(int x, int y) const {
  const uint8_t* p =
      &picture.rgb[(static_cast<size_t>(y) * picture.width + static_cast<size_t>(x)) * 3];
  return Pack565(p[0], p[1], p[2]);
}

Shot ReadShot(const std::string& path) {
  Shot shot;
  if (!ReadPngFile(path, shot.picture)) shot.picture = {};
  return shot;
}

bool TextInkAt(std::string_view text, int x0, int y0, int x, int y) {
  const machine::FontTable font = machine::RomFont(0x06);
  if (x < x0 || y < y0 || y >= y0 + font.height || x >= x0 + 8 * static_cast<int>(text.size()))
    return false;
  const uint8_t* glyph =
      font.glyphs + static_cast<uint8_t>(text[static_cast<size_t>(x - x0) / 8]) * font.height;
  return (glyph[y - y0] & (0x80 >> ((x - x0) % 8))) != 0;
}

::testing::AssertionResult ShowsPicture(const Shot& shot, int x1, int y1, int x2, int y2,
                                        const Picture& expected) {
  if (shot.picture.width != 640 || shot.picture.height != 480) {
    return ::testing::AssertionFailure() << "no 640 x 480 shot";
  }
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (shot.At(x, y) != expected(x, y)) {
        return ::testing::AssertionFailure() << Describe(x, y, shot.At(x, y), expected(x, y));
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ShowsFill(const Shot& shot, int x1, int y1, int x2, int y2,
                                     uint16_t value) {
  return ShowsPicture(shot, x1, y1, x2, y2, [value](int, int) { return value; });
}

::testing::AssertionResult ShowsText(const Shot& shot, int x, int y, std::string_view text,
                                     uint16_t ink, const Picture& background) {
  const int right = x + 8 * static_cast<int>(text.size()) - 1;
  return ShowsPicture(shot, x, y, right, y + 15,
                      [&](int px, int py) {
                        return TextInkAt(text, x, y, px, py) ? ink : background(px, py);
                      })
         << " in \"" << text << "\"";
}

void DesktopTest::SetUp() {
  std::string pattern = ::testing::TempDir() + "zepa_desktop_XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
  std::filesystem::create_directory(Path("bin"));
  WriteFile("bkrnd.ini", "\r\n");
  for (const Icon& icon : kIcons)
    WriteFile(icon.image, SolidBmp(kIconSide, kIconSide, icon.colour));
  WriteFile("happy.BMP", SolidBmp(kButtonWidth, kButtonHeight, kButtonColour));
  const char* path = getenv("PATH");
  savedPath_ = path ? path : "";
  setenv("PATH", (Path("bin") + ":" + savedPath_).c_str(), 1);
  unsetenv("COMSPEC");  // commands run through /bin/sh -c
}

void DesktopTest::TearDown() {
  setenv("PATH", savedPath_.c_str(), 1);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void DesktopTest::WriteFile(const std::string& name, const std::string& content) const {
  std::ofstream(Path(name), std::ios::binary) << content;
}

void DesktopTest::AddProgram(const std::string& name, const std::string& extra) const {
  const std::string program = Path("bin/" + name);
  std::ofstream(program) << "#!/bin/sh\necho " << name << " >> \"" << Path("ran.log") << "\"\n"
                         << extra << "\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

std::string DesktopTest::RanLog() const { return ReadWholeFile(Path("ran.log")); }

int DesktopTest::RunDesktop(const std::vector<std::string>& script, const std::string& clock) {
  std::string text;
  for (const std::string& line : script) text += line + "\n";
  WriteFile("input.txt", text);
  return RunZepa({"--headless", "--dir", folder_, "--input", Path("input.txt"), "--clock", clock})
      .status;
}

std::string DesktopTest::Rest() {
  return "move " + std::to_string(kRestX) + " " + std::to_string(kRestY);
}

}  // namespace zepa_test
