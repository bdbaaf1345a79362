// ZEPA's own programs as a user meets them: started from the desktop's icons and from the run
// dialog, driven by input scripts, their pictures and files read back with readers of the
// tests' own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/desktop_support.h"
#include "app/run_zepa.h"
#include "import/gif_fixtures.h"
#include "support/files.h"
#include "support/wav.h"

namespace zepa_test {
namespace {

constexpr uint16_t kWhite = Pack565(255, 255, 255);
constexpr uint16_t kCaption = Grey565(200);
constexpr uint16_t kBody = Grey565(55);
constexpr int kCanvasTop = 46;  // the paint program's canvas starts below its tool bar

// A 24-bit bitmap read back by the format's definition: rows bottom to top, blue, green, red,
// each row padded to 4 bytes.
struct Bitmap {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // rows top to bottom
  Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

bool ReadBitmap(const std::string& path, Bitmap& bitmap) {
  const std::string file = test_support::ReadWholeFile(path);
  const auto u = [&](size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(file[at + i]);
    return value;
  };
  if (file.size() < 54 || file.compare(0, 2, "BM") != 0 || u(28, 2) != 24 || u(30, 4) != 0) return false;
  bitmap.width = static_cast<int>(u(18, 4));
  bitmap.height = static_cast<int>(u(22, 4));
  const size_t stride = (3 * static_cast<size_t>(bitmap.width) + 3) / 4 * 4;
  const size_t start = u(10, 4);
  if (file.size() < start + stride * bitmap.height || u(2, 4) != file.size()) return false;
  bitmap.pixels.clear();
  for (int y = 0; y < bitmap.height; ++y) {
    const size_t row = start + stride * static_cast<size_t>(bitmap.height - 1 - y);
    for (int x = 0; x < bitmap.width; ++x) {
      const size_t at = row + 3 * static_cast<size_t>(x);
      bitmap.pixels.push_back({static_cast<uint8_t>(file[at + 2]), static_cast<uint8_t>(file[at + 1]),
                               static_cast<uint8_t>(file[at])});
    }
  }
  return true;
}

bool Same(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Background of text on the status line, which is drawn in the taskbar's bevel.
uint16_t StatusBevel(int, int y) { return Grey565(255 - 5 * (y - 459)); }
uint16_t TitleBevel(int, int y) { return Grey565(255 - 5 * y); }
uint16_t Paper(int, int) { return kWhite; }
uint16_t DialogBody(int, int) { return kBody; }

class Programs : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    std::filesystem::copy_file(ZEPA_SOURCE_DIR "/assets/desktop/xbut.bmp", Path("xbut.bmp"));
  }

  // Lines that start a command from the run dialog.
  static std::vector<std::string> RunFromDialog(const std::string& command) {
    return {"wait 100", "click 155 145", "wait 50", "type " + command, "click 145 275", "wait 300"};
  }
  // A drag through the points with the left button.
  static void Drag(std::vector<std::string>& script, const std::vector<std::pair<int, int>>& points) {
    for (size_t i = 0; i < points.size(); ++i) {
      script.push_back("move " + std::to_string(points[i].first) + " " + std::to_string(points[i].second));
      script.push_back("wait 20");
      if (i == 0) script.insert(script.end(), {"down", "wait 20"});
    }
    script.insert(script.end(), {"up", "wait 20"});
  }
  static void Click(std::vector<std::string>& script, int x, int y) {
    script.insert(script.end(), {"click " + std::to_string(x) + " " + std::to_string(y), "wait 30"});
  }
};

// ----- Paint Brush

// The pencil's stroke from (100, 100) through (200, 100) to (200, 140), a rectangle from (300,
// 100) to (400, 200), and the inside of the rectangle filled with the palette's red.
TEST_F(Programs, PaintDrawsAStrokeABoxAndAFillAndSavesThemAsABitmap) {
  std::vector<std::string> script = {"wait 100", "click 45 345", "wait 200"};
  Drag(script, {{100, 100}, {200, 100}, {200, 140}});
  script.insert(script.end(), {"key r", "wait 20"});
  Drag(script, {{300, 100}, {400, 200}});
  Click(script, 335, 463);  // the tenth swatch: red
  script.insert(script.end(), {"key f", "wait 20"});
  Click(script, 350, 150);
  script.insert(script.end(), {"key ctrl+s", "wait 100", "key enter", "wait 200", "key esc", "wait 200",
                               "key esc", "wait 50"});
  ASSERT_EQ(RunDesktop(script), 0);
  Bitmap saved;
  ASSERT_TRUE(ReadBitmap(Path("PICTURE.BMP"), saved));
  ASSERT_EQ(saved.width, 640);
  ASSERT_EQ(saved.height, 400);
  int wrong = 0;
  for (int y = 0; y < saved.height; ++y) {
    for (int x = 0; x < saved.width; ++x) {
      const int sy = y + kCanvasTop;  // the screen row the pixel was drawn on
      const bool stroke = (sy == 100 && x >= 100 && x <= 200) || (x == 200 && sy >= 100 && sy <= 140);
      const bool outline = ((x == 300 || x == 400) && sy >= 100 && sy <= 200) ||
                           ((sy == 100 || sy == 200) && x >= 300 && x <= 400);
      const bool inside = x > 300 && x < 400 && sy > 100 && sy < 200;
      const Rgb want = stroke || outline ? Rgb{0, 0, 0} : inside ? Rgb{255, 0, 0} : Rgb{255, 255, 255};
      if (!Same(saved.At(x, y), want) && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << ", " << y;
    }
  }
  EXPECT_EQ(wrong, 0);
  // Nothing is left behind beside the picture.
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
    EXPECT_EQ(entry.path().filename().string().find(".zepa-save"), std::string::npos);
}

// Seventeen dots, each its own step: all of them undone, all redone, then the last undone.
TEST_F(Programs, PaintUndoesAndRedoesSeventeenSteps) {
  constexpr int kDots = 17;
  std::vector<std::string> script = {"wait 100", "click 45 345", "wait 200"};
  for (int i = 0; i < kDots; ++i) Click(script, 20 + 30 * i, 300);
  script.push_back("move 620 400");
  for (int i = 0; i < kDots; ++i) script.insert(script.end(), {"key ctrl+z", "wait 10"});
  script.insert(script.end(), {"wait 50", "shot " + Path("undone.png")});
  for (int i = 0; i < kDots; ++i) script.insert(script.end(), {"key ctrl+y", "wait 10"});
  script.insert(script.end(), {"wait 50", "shot " + Path("redone.png"), "key ctrl+z", "wait 50",
                               "shot " + Path("last.png"), "key esc", "wait 100", "key n", "wait 200",
                               "key esc", "wait 50"});
  ASSERT_EQ(RunDesktop(script), 0);
  const Shot undone = ReadShot(Path("undone.png")), redone = ReadShot(Path("redone.png")),
             last = ReadShot(Path("last.png"));
  for (int i = 0; i < kDots; ++i) {
    EXPECT_EQ(undone.At(20 + 30 * i, 300), kWhite) << "dot " << i;
    EXPECT_EQ(redone.At(20 + 30 * i, 300), kBlack) << "dot " << i;
    EXPECT_EQ(last.At(20 + 30 * i, 300), i == kDots - 1 ? kWhite : kBlack) << "dot " << i;
  }
}

// With the keys alone: Space puts the pencil down where the pointer is, the arrows move it
// (Ctrl+Down by eight), Space lifts it; Tab takes the next palette colour for a second stroke,
// and the picker's colour draws a dot below it.
TEST_F(Programs, PaintDrawsWithTheKeysAlone) {
  std::vector<std::string> script = {"wait 100", "click 45 345", "wait 200", "key space"};
  for (int i = 0; i < 10; ++i) script.push_back("key right");
  script.insert(script.end(), {"key space", "key ctrl+down", "key tab", "key space", "key left", "key space",
                               // Back to black, then the picker takes the maroon under the
                               // pointer for the custom colour and hands back the pencil.
                               "key shift+tab", "key i", "key space", "key space", "key ctrl+down",
                               "key space", "key space", "wait 20", "key ctrl+s", "wait 100", "key enter", "wait 200", "key esc",
                               "wait 200", "key esc", "wait 50"});
  ASSERT_EQ(RunDesktop(script), 0);
  Bitmap saved;
  ASSERT_TRUE(ReadBitmap(Path("PICTURE.BMP"), saved));
  const int row = 345 - kCanvasTop;
  for (int x = 40; x <= 60; ++x) {
    EXPECT_TRUE(Same(saved.At(x, row), x >= 45 && x <= 55 ? Rgb{0, 0, 0} : Rgb{255, 255, 255})) << x;
  }
  // The second colour of the palette, maroon: 128 as five bits widened, 132.
  EXPECT_TRUE(Same(saved.At(54, row + 8), Rgb{132, 0, 0}));
  EXPECT_TRUE(Same(saved.At(55, row + 8), Rgb{132, 0, 0}));
  EXPECT_TRUE(Same(saved.At(56, row + 8), Rgb{255, 255, 255}));
  EXPECT_TRUE(Same(saved.At(54, row + 16), Rgb{132, 0, 0}));
}

// A file of the name asked for is replaced only after a yes; Esc with unsaved work asks first.
TEST_F(Programs, PaintReplacesAFileOnlyAfterAYes) {
  const std::string old = SolidBmp(2, 2, {1, 2, 3});
  WriteFile("PICTURE.BMP", old);
  const auto drawAndSave = [&](const std::string& answer, const std::string& tag) {
    std::vector<std::string> script = {"wait 100", "click 45 345", "wait 200"};
    Click(script, 100, 100);
    script.insert(script.end(), {"key ctrl+s", "wait 50", "key enter", "wait 50", "shot " + Path(tag + ".png"),
                                 "key " + answer, "wait 50", "key esc", "wait 50",
                                 "shot " + Path(tag + "-leaving.png"), "key n", "wait 200", "key esc", "wait 50"});
    return RunDesktop(script);
  };
  ASSERT_EQ(drawAndSave("n", "no"), 0);
  EXPECT_TRUE(ShowsText(ReadShot(Path("no.png")), 128, 208, "PICTURE.BMP exists. Replace it?", kCaption,
                        DialogBody));
  EXPECT_TRUE(ShowsText(ReadShot(Path("no-leaving.png")), 128, 208, "Save changes?", kCaption, DialogBody));
  EXPECT_EQ(test_support::ReadWholeFile(Path("PICTURE.BMP")), old);
  ASSERT_EQ(drawAndSave("y", "yes"), 0);
  Bitmap saved;
  ASSERT_TRUE(ReadBitmap(Path("PICTURE.BMP"), saved));
  EXPECT_EQ(saved.width, 640);
  EXPECT_TRUE(Same(saved.At(100, 100 - kCanvasTop), Rgb{0, 0, 0}));
}

// A GIF opened from the run dialog's command line and saved: the bitmap beside it holds its
// pixels (colours a 16-bit screen shows exactly).
TEST_F(Programs, PaintOpensAGifAndSavesItAsABitmap) {
  const std::vector<uint32_t> table = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  const std::vector<uint8_t> indices = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2};
  import_test::GifImage image{.width = 4, .height = 3, .minimumCodeSize = 2, .indices = indices};
  const import_test::Bytes gif =
      import_test::GifFile(4, 3, table, 0, {import_test::ImageBlock(image), {import_test::kTrailer}});
  WriteFile("pic.gif", std::string(gif.begin(), gif.end()));
  std::vector<std::string> script = RunFromDialog("paint.exe pic.gif");
  script.insert(script.end(), {"key ctrl+s", "wait 100", "key enter", "wait 200", "key esc", "wait 300",
                               "key space", "wait 300", "key esc", "wait 50"});
  ASSERT_EQ(RunDesktop(script), 0);
  Bitmap saved;
  ASSERT_TRUE(ReadBitmap(Path("pic.BMP"), saved));
  ASSERT_EQ(saved.width, 4);
  ASSERT_EQ(saved.height, 3);
  for (size_t i = 0; i < indices.size(); ++i) {
    const uint32_t colour = table[indices[i]];
    const Rgb want{static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour)};
    EXPECT_TRUE(Same(saved.At(static_cast<int>(i % 4), static_cast<int>(i / 4)), want)) << "pixel " << i;
  }
}

// Files the loaders would end the program on: each is refused in the window, and the program
// goes on to its orderly end.
TEST_F(Programs, PaintSaysWhatItCannotOpenAndGoesOn) {
  std::string compressed = SolidBmp(2, 2, {1, 2, 3});
  compressed[30] = 1;
  const import_test::GifImage image{.width = 8, .height = 8, .minimumCodeSize = 2,
                                    .indices = std::vector<uint8_t>(64, 1)};
  import_test::Bytes whole = import_test::GifFile(8, 8, {0, 0xFFFFFF, 0, 0}, 0,
                                                  {import_test::ImageBlock(image), {import_test::kTrailer}});
  const import_test::Bytes cut(whole.begin(), whole.begin() + 20);
  // The image's first sub-block followed at once by a terminator, codes still expected.
  import_test::Bytes early = import_test::GifFile(8, 8, {0, 0xFFFFFF, 0, 0}, 0, {});
  for (uint8_t b : {0x2C, 0, 0, 0, 0, 8, 0, 8, 0, 0, 2, 1, 0x04, 0}) early.push_back(b);
  const struct {
    const char* name;
    std::string content;  // MISSING.GIF is not written
  } files[] = {
      {"PACKED.BMP", compressed},
      {"CUT.GIF", std::string(cut.begin(), cut.end())},
      {"EARLY.GIF", std::string(early.begin(), early.end())},
      {"DEEP.PCX", std::string("\x0A\x05\x01\x04", 4) + std::string(124, '\0')},
      {"NOTES.TXT", "hello"},
      {"MISSING.GIF", ""},
  };
  std::vector<std::string> script = {"wait 100", "click 45 345", "wait 200"};
  for (const auto& file : files) {
    if (std::string(file.name) != "MISSING.GIF") WriteFile(file.name, file.content);
    script.insert(script.end(), {"key ctrl+o", "wait 50", std::string("type ") + file.name, "key enter",
                                 "wait 100", "shot " + Path(std::string(file.name) + ".png"), "key enter",
                                 "wait 50"});
  }
  // A save into a folder that does not exist: said, and the picture stays.
  Drag(script, {{100, 100}, {150, 100}});
  script.insert(script.end(), {"key ctrl+s", "wait 50"});
  for (int i = 0; i < 11; ++i) script.push_back("key backspace");
  script.insert(script.end(), {"type NODIR/X.BMP", "key enter", "wait 100", "shot " + Path("save.png"),
                               "key enter", "wait 50", "shot " + Path("kept.png"), "key esc", "wait 100",
                               "key n", "wait 200", "key esc", "wait 50"});
  ASSERT_EQ(RunDesktop(script), 0);
  for (const auto& file : files) {
    const Shot shot = ReadShot(Path(std::string(file.name) + ".png"));
    EXPECT_TRUE(ShowsText(shot, 128, 208, std::string("Cannot open ") + file.name + ":", kCaption, DialogBody));
  }
  EXPECT_TRUE(ShowsText(ReadShot(Path("save.png")), 128, 208, "Cannot save NODIR/X.BMP: Path not found",
                        kCaption, DialogBody));
  const Shot kept = ReadShot(Path("kept.png"));
  for (int x = 100; x <= 150; ++x) EXPECT_EQ(kept.At(x, 100), kBlack) << x;
}

// ----- Text Viewer

class Viewer : public Programs {
 protected:
  // Lines "Line 1" to "Line 100"; line 5 is 200 characters longer and wraps onto three rows.
  void WriteNotes() {
    std::string text;
    for (int line = 1; line <= 100; ++line) {
      text += "Line " + std::to_string(line) + (line == 5 ? " " + std::string(200, 'x') : "") + "\r\n";
    }
    WriteFile("NOTES.TXT", text);
  }
  static std::string RowText(int line) { return "Line " + std::to_string(line) + " "; }
  static int RowY(int row) { return 22 + 16 * row; }
};

TEST_F(Viewer, PagesReachTheEndFindAndWrap) {
  WriteNotes();
  std::vector<std::string> script = RunFromDialog("tv.exe NOTES.TXT");
  const auto shot = [&](const char* name) {
    script.insert(script.end(), {"wait 50", "shot " + Path(name)});
  };
  shot("first.png");
  script.push_back("key pgdn");
  shot("page.png");
  script.insert(script.end(), {"key home", "click 630 400"});
  shot("barpage.png");
  // The thumb dragged to the bar's foot: the end.
  script.insert(script.end(), {"key home", "move 630 30", "wait 20", "down", "wait 20", "move 630 460",
                               "wait 20", "up"});
  shot("bardrag.png");
  script.push_back("key ctrl+end");
  shot("end.png");
  script.insert(script.end(), {"key home", "key /", "wait 50", "type LINE 77", "key enter"});
  shot("found.png");
  script.insert(script.end(), {"key n"});
  shot("next.png");
  script.insert(script.end(), {"key home", "key f2"});
  shot("nowrap.png");
  script.insert(script.end(), {"key esc", "wait 300", "key space", "wait 300", "key esc", "wait 50"});
  ASSERT_EQ(RunDesktop(script), 0);
  const Shot first = ReadShot(Path("first.png"));
  EXPECT_TRUE(ShowsText(first, 4, RowY(0), RowText(1), kBlack, Paper));
  EXPECT_TRUE(ShowsText(first, 4, RowY(4), RowText(5) + std::string(70, 'x'), kBlack, Paper));
  EXPECT_TRUE(ShowsText(first, 4, RowY(5), std::string(77, 'x'), kBlack, Paper));
  EXPECT_TRUE(ShowsText(first, 4, RowY(7), RowText(6), kBlack, Paper));
  EXPECT_TRUE(ShowsText(first, 5, 462, "NOTES.TXT   Line 1 of 100   ", kBlack, StatusBevel));
  // 27 rows a page: lines 1 to 25, line 5 taking three.
  EXPECT_TRUE(ShowsText(ReadShot(Path("page.png")), 4, RowY(0), RowText(26), kBlack, Paper));
  // A click on the scroll bar below the thumb pages down, as PgDn does.
  EXPECT_TRUE(ShowsText(ReadShot(Path("barpage.png")), 4, RowY(0), RowText(26), kBlack, Paper));
  EXPECT_TRUE(ShowsText(ReadShot(Path("bardrag.png")), 4, RowY(26), RowText(100), kBlack, Paper));
  const Shot end = ReadShot(Path("end.png"));
  EXPECT_TRUE(ShowsText(end, 4, RowY(26), RowText(100), kBlack, Paper));
  EXPECT_TRUE(ShowsText(end, 5, 462, "NOTES.TXT   Line 74 of 100   100%", kBlack, StatusBevel));
  EXPECT_TRUE(ShowsText(ReadShot(Path("found.png")), 5, 462, "NOTES.TXT   Line 77 of 100", kBlack, StatusBevel));
  // The match itself is shown in reverse.
  EXPECT_EQ(ReadShot(Path("found.png")).At(4, RowY(0)), kBlack);
  // No further match: the search goes round to the same line.
  EXPECT_TRUE(ShowsText(ReadShot(Path("next.png")), 5, 462, "NOTES.TXT   Line 77 of 100", kBlack, StatusBevel));
  const Shot nowrap = ReadShot(Path("nowrap.png"));
  EXPECT_TRUE(ShowsText(nowrap, 4, RowY(5), RowText(6), kBlack, Paper));
}

// Every byte value, NUL included, as code page 437; UTF-8 as its code page 437 character.
TEST_F(Viewer, ShowsAnyBytesWithoutEnding) {
  std::string bytes = "caf\xC3\xA9 \xE2\x94\x80 \xFF\xC3 end \xE2\x80\x98q\n";
  for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>((i * 7919) % 256));
  WriteFile("BIN.DAT", bytes);
  std::vector<std::string> script = RunFromDialog("tv.exe BIN.DAT");
  script.insert(script.end(), {"wait 50", "shot " + Path("bin.png"), "key pgdn", "key pgdn", "key ctrl+end",
                               "key f2", "key right", "key pgup", "key f3", "wait 20", "type zz", "key enter",
                               "wait 50", "key enter", "wait 50", "key esc", "wait 300", "key space", "wait 300",
                               "key esc", "wait 50"});
  ASSERT_EQ(RunDesktop(script), 0);
  // é is 82h, the horizontal line C4h; FFh is itself, and the lone C3h too; the left single
  // quotation mark, which the code page lacks, shows as the text screen's stand-in, '.
  EXPECT_TRUE(ShowsText(ReadShot(Path("bin.png")), 4, RowY(0), "caf\x82 \xC4 \xFF\xC3 end 'q", kBlack, Paper));
}

// Without a file, the folder's files in order; Enter opens the one chosen, Esc ends.
TEST_F(Viewer, ChoosesFromTheFolder) {
  WriteNotes();
  std::vector<std::string> script = {"wait 100", "click 45 245", "wait 200", "shot " + Path("list.png")};
  script.insert(script.end(), {"key end", "key up", "key enter", "wait 100", "shot " + Path("open.png"), "key esc",
                               "wait 50", "key esc", "wait 200", "key esc", "wait 50"});
  ASSERT_EQ(RunDesktop(script), 0);
  const Shot list = ReadShot(Path("list.png"));
  // Sorted without regard to letter case: bkrnd.ini, CALC.BMP, dosprog.bmp, ...
  EXPECT_TRUE(ShowsText(list, 4, 26, " bkrnd.ini", kWhite, [](int, int) { return Pack565(0, 100, 200); }));
  EXPECT_TRUE(ShowsText(list, 4, 42, " CALC.BMP", kBlack, Paper));
  EXPECT_TRUE(ShowsText(list, 4, 58, " dosprog.bmp", kBlack, Paper));
  // The list ends with www.bmp and xbut.bmp.
  EXPECT_TRUE(ShowsText(ReadShot(Path("open.png")), 6, 3, "Text Viewer - www.bmp", kBlack, TitleBevel));
}

// ----- Find the Dot

// The dot's place by the game's rule: s the seconds of the day at the game's start, r the round.
struct Dot {
  int x, y, radius;
};
Dot DotOf(uint32_t s, uint32_t r) {
  const uint32_t v = (s + 7919u * r) * 2654435761u;
  return {static_cast<int>(20 + v % 600), static_cast<int>(40 + (v / 65536) % 400), static_cast<int>(8 - (r - 1) / 2)};
}

// The game starts at 10:20:30 (within the first half second of the run): a miss, then every
// round found; the best total goes into DOT.HI.
TEST_F(Programs, FindTheDotIsWonByClickingWhereTheRulePutsTheDot) {
  WriteFile("DOT.HI", "99.0\r\n");
  constexpr uint32_t kStart = 10 * 3600 + 20 * 60 + 30;
  std::vector<std::string> script = {"wait 100", "click 155 245", "wait 200", "shot " + Path("start.png")};
  const Dot first = DotOf(kStart, 1);
  const int missX = first.x > 320 ? first.x - 200 : first.x + 200;
  script.insert(script.end(), {"click " + std::to_string(missX) + " " + std::to_string(first.y), "wait 300",
                               "shot " + Path("miss.png")});
  for (uint32_t round = 1; round <= 10; ++round) {
    const Dot dot = DotOf(kStart, round);
    // Just inside the reach of a click: the radius and one pixel more.
    script.insert(script.end(), {"click " + std::to_string(dot.x + dot.radius + 1) + " " + std::to_string(dot.y),
                                 "wait 600"});
    if (round == 1) script.push_back("shot " + Path("found.png"));
  }
  script.insert(script.end(), {"shot " + Path("over.png"), "key esc", "wait 200", "key esc", "wait 50"});
  ASSERT_EQ(RunDesktop(script, "2021-05-06 10:20:30"), 0);
  EXPECT_TRUE(ShowsText(ReadShot(Path("start.png")), 5, 462, "Round 1 of 10", kBlack, StatusBevel));
  const Shot start = ReadShot(Path("start.png"));
  EXPECT_EQ(start.At(first.x, first.y), Pack565(255, 0, 0));
  const std::string prefix = "Round 1 of 10   Time 0.0 s   Total 0.0 s   Best 99.0 s   ";
  const Shot miss = ReadShot(Path("miss.png"));
  EXPECT_TRUE(ShowsText(miss, 5 + 8 * static_cast<int>(prefix.size()), 462, "Missed!", kBlack, StatusBevel));
  EXPECT_TRUE(ShowsText(miss, 5, 462, "Round 1 of 10", kBlack, StatusBevel));
  const Shot found = ReadShot(Path("found.png"));
  EXPECT_TRUE(ShowsText(found, 5, 462, "Round 2 of 10", kBlack, StatusBevel));
  EXPECT_TRUE(ShowsText(ReadShot(Path("over.png")), 5, 462, "Game over: Total ", kBlack, StatusBevel));
  const std::string best = test_support::ReadWholeFile(Path("DOT.HI"));
  double seconds = 0;
  char tail[4] = {};
  ASSERT_EQ(std::sscanf(best.c_str(), "%lf%3c", &seconds, tail), 2) << best;
  EXPECT_STREQ(tail, "\r\n");
  EXPECT_GT(seconds, 0);
  EXPECT_LT(seconds, 99);
}

// A miss sounds a low tone, SOUND's 110 Hz for 4 ticks; a hit the tune C, E, G and the C above
// in the fourth octave (O2 A being 440 Hz: 1046.5, 1318.5, 1568.0 and 2093.0 Hz).
TEST_F(Programs, FindTheDotSoundsAMissLowAndAHitAsATune) {
  constexpr uint32_t kStart = 10 * 3600 + 20 * 60 + 30;
  const Dot dot = DotOf(kStart, 1);
  const int missX = dot.x > 320 ? dot.x - 200 : dot.x + 200;
  WriteFile("input.txt", "wait 100\nclick 155 245\nwait 200\nclick " + std::to_string(missX) + " " +
                             std::to_string(dot.y) + "\nwait 400\nclick " + std::to_string(dot.x) + " " +
                             std::to_string(dot.y) + "\nwait 600\nkey esc\nwait 100\nkey esc\nwait 50\n");
  const ZepaRun run = RunZepa({"--headless", "--dir", folder_.path(), "--input", Path("input.txt"), "--clock",
                               "2021-05-06 10:20:30", "--wav", Path("dot.wav")});
  ASSERT_EQ(run.status, 0);
  const std::vector<test_support::HeardTone> tones = test_support::HeardTones(test_support::ReadWav(Path("dot.wav")));
  const double kWanted[] = {110, 1046.5, 1318.5, 1568.0, 2093.0};
  ASSERT_EQ(tones.size(), std::size(kWanted));
  for (size_t i = 0; i < tones.size(); ++i) EXPECT_NEAR(tones[i].hertz, kWanted[i], kWanted[i] * 0.02) << i;
  EXPECT_NEAR(tones[0].seconds, 4 / 18.2, 0.02);
}

// ----- Starting them

// On a desktop without such programs on the PATH each icon opens its own program, and Esc
// comes back to the desktop.
TEST_F(Programs, EachIconOpensItsProgramAndEscReturns) {
  const struct {
    int x, y;
    const char* title;
  } icons[] = {{45, 345, "Paint Brush - (untitled)"}, {45, 245, "Text Viewer - choose a file"},
               {155, 245, "Find the Dot"}};
  std::vector<std::string> script = {"wait 100"};
  for (const auto& icon : icons) {
    script.insert(script.end(), {"click " + std::to_string(icon.x) + " " + std::to_string(icon.y), "wait 200",
                                 "shot " + Path(std::string(icon.title).substr(0, 5) + ".png"), "key esc",
                                 "wait 200", "shot " + Path(std::string(icon.title).substr(0, 5) + "-back.png")});
  }
  script.insert(script.end(), {"key esc", "wait 50"});
  ASSERT_EQ(RunDesktop(script), 0);
  for (const auto& icon : icons) {
    const std::string name = std::string(icon.title).substr(0, 5);
    EXPECT_TRUE(ShowsText(ReadShot(Path(name + ".png")), 6, 3, icon.title, kBlack, TitleBevel));
    const Shot back = ReadShot(Path(name + "-back.png"));
    EXPECT_TRUE(ShowsText(back, 5, 380, "Paint Brush", kBlack, [](int, int) { return kDesktopBlue; })) << name;
  }
}

// A program of one of the names on the PATH is the user's own, and runs instead.
TEST_F(Programs, AUsersOwnProgramOnThePathComesFirst) {
  AddProgram("paint.exe");
  ASSERT_EQ(RunDesktop({"wait 100", "click 45 345", "wait 500", "key esc", "wait 50"}), 0);
  EXPECT_EQ(RanLog(), "paint.exe\n");
}

}  // namespace
}  // namespace zepa_test
