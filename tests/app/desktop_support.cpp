#include "app/desktop_support.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/run_zepa.h"
#include "machine/video_card.h"
#include "support/bytes.h"

namespace zepa_test {

using test_support::PutLittleEndian;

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
  // Bitmap rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16,
  // while an icon's 12 pixels fill 36 exactly.
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  std::string bmp = "BM";
  PutLittleEndian(bmp, 54 + rowBytes * height, 4);
  PutLittleEndian(bmp, 0, 4);   // reserved
  PutLittleEndian(bmp, 54, 4);  // offset of the pixels
  PutLittleEndian(bmp, 40, 4);  // information header size
  PutLittleEndian(bmp, static_cast<uint32_t>(width), 4);
  PutLittleEndian(bmp, static_cast<uint32_t>(height), 4);
  PutLittleEndian(bmp, 1, 2);   // planes
  PutLittleEndian(bmp, 24, 2);  // bits per pixel
  // Six zero fields of 4 bytes complete the header: 16 bytes from its size to the bit depth, plus
  // 24, make the 40 declared.
  for (int field = 0; field < 6; ++field)
    PutLittleEndian(bmp, 0, 4);  // no compression, sizes, colours
  std::string row;
  for (int x = 0; x < width; ++x)
    row += {static_cast<char>(colour.b), static_cast<char>(colour.g), static_cast<char>(colour.r)};
  row.resize(static_cast<size_t>(rowBytes), '\0');
  // The format stores rows bottom first, which makes no difference here because all rows are
  // equal.
  for (int y = 0; y < height; ++y) bmp += row;
  return bmp;
}

Shot ReadShot(const std::string& path) {
  Shot shot;
  shot.name = std::filesystem::path(path).stem().string();
  // An unreadable shot becomes an empty picture, which ShowsPicture then reports as having the
  // wrong size.
  if (!test_support::ReadPng(path, shot.picture)) shot.picture = {};
  shot.stored = test_support::Frame565(shot.picture);
  return shot;
}

bool TextInkAt(std::string_view text, int x0, int y0, int x, int y) {
  const machine::FontTable font = machine::RomFont(0x06);
  // This must come before the lookup below, which would otherwise index outside the text or the
  // glyph; empty text has no ink anywhere.
  if (x < x0 || y < y0 || y >= y0 + font.height || x >= x0 + 8 * static_cast<int>(text.size()))
    return false;
  // Glyphs lie one after another, one byte per row. The cast keeps characters above 127 from
  // giving a negative offset.
  const uint8_t* glyph =
      font.glyphs + static_cast<uint8_t>(text[static_cast<size_t>(x - x0) / 8]) * font.height;
  // The top bit is the leftmost pixel: 10 pixels into the text is column 2 of the second
  // character, mask 0x20.
  return (glyph[y - y0] & (0x80 >> ((x - x0) % 8))) != 0;
}

::testing::AssertionResult ShowsPicture(const Shot& shot, int x1, int y1, int x2, int y2,
                                        const Picture& expected) {
  if (shot.picture.width != 640 || shot.picture.height != 480) {
    return ::testing::AssertionFailure() << "no 640 x 480 shot";
  }
  // Starting from a copy of the shot makes everything outside the rectangle match, so only pixels
  // inside it can fail.
  test_support::Frame want = shot.stored;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) want.At(x, y) = expected(x, y);
  }
  return test_support::SameFrame(shot.stored, want, shot.name);
}

::testing::AssertionResult ShowsFill(const Shot& shot, int x1, int y1, int x2, int y2,
                                     uint16_t value) {
  return ShowsPicture(shot, x1, y1, x2, y2, [value](int, int) { return value; });
}

::testing::AssertionResult ShowsText(const Shot& shot, int x, int y, std::string_view text,
                                     uint16_t ink, const Picture& background) {
  // Corners are inclusive, hence the 1 taken off: 11 characters from x = 5 end at 92.
  const int right = x + 8 * static_cast<int>(text.size()) - 1;
  return ShowsPicture(shot, x, y, right, y + 15,
                      [&](int px, int py) {
                        return TextInkAt(text, x, y, px, py) ? ink : background(px, py);
                      })
         << " in \"" << text << "\"";
}

void DesktopTest::SetUp() {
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

void DesktopTest::TearDown() { setenv("PATH", savedPath_.c_str(), 1); }

void DesktopTest::WriteFile(const std::string& name, const std::string& content) const {
  std::ofstream(Path(name), std::ios::binary) << content;
}

void DesktopTest::AddProgram(const std::string& name, const std::string& extra) const {
  const std::string program = Path("bin/" + name);
  // The temporary stream closes at the end of this statement, so the script is complete before it
  // is made executable. Its log line is appended, which keeps the order of several runs.
  std::ofstream(program) << "#!/bin/sh\necho " << name << " >> \"" << Path("ran.log") << "\"\n"
                         << extra << "\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

std::string DesktopTest::RanLog() const { return test_support::ReadWholeFile(Path("ran.log")); }

int DesktopTest::RunDesktop(const std::vector<std::string>& script, const std::string& clock) {
  std::string text;
  for (const std::string& line : script) text += line + "\n";
  WriteFile("input.txt", text);
  return RunZepa({"--headless", "--dir", folder_.path(), "--input", Path("input.txt"), "--clock",
                  clock})
      .status;
}

std::string DesktopTest::Rest() {
  return "move " + std::to_string(kRestX) + " " + std::to_string(kRestY);
}

}  // namespace zepa_test
