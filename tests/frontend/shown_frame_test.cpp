// The window's frame kept between presents: after any sequence of changes, the lines each
// update reports (all a texture receives) leave it equal to a full render of the display at 4:3.
#include "frontend/shown_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "frontend/viewport.h"

namespace frontend {
namespace {

// The display rendered whole, at 4:3 (or at lines, for a picture of another shape), as
// XRGB8888.
std::vector<uint32_t> FullFrame(const machine::Display& display, int lines = 0) {
  Picture picture, shown;
  RenderDisplay(display, picture);
  StretchRows(picture, static_cast<uint16_t>(lines ? lines : ShownHeight(picture.width)), shown);
  std::vector<uint32_t> pixels(static_cast<size_t>(shown.width) * shown.height);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint8_t* p = &shown.rgb[i * 3];
    pixels[i] = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
  return pixels;
}

// A texture that takes only the lines each update reports.
class Texture {
 public:
  // The number of lines the update sent.
  int Take(ShownFrame& frame, const machine::Display& display, int shownLines = 0) {
    const LineRange lines = frame.Update(display, shownLines);
    pixels_.resize(static_cast<size_t>(frame.Width()) * frame.Height());
    for (int y = lines.first; y < lines.end; ++y)
      std::copy_n(frame.Line(y), frame.Width(), &pixels_[static_cast<size_t>(y) * frame.Width()]);
    return lines.end - lines.first;
  }
  const std::vector<uint32_t>& Pixels() const { return pixels_; }

 private:
  std::vector<uint32_t> pixels_;
};

void FillRow(machine::TextScreen& text, int row, char first) {
  for (int column = 0; column < text.columns; ++column)
    text.cells[row * text.columns + column] =
        static_cast<uint16_t>(0x1700 | static_cast<uint8_t>(first + column % 26));
}

// In a window at scale 2 or 3 the text screen is stretched to the 960 or 1440 lines it takes
// there (its rows spread evenly: StretchRows.SpreadsTheTextScreensRowsEvenly...), while the
// 480-line desktop keeps its own lines.
TEST(ShownFrame, TheTextScreenTakesTheLinesItHasInTheWindow) {
  machine::TextScreen text;
  machine::Display display;
  display.text = &text;
  for (int row = 0; row < 25; ++row) FillRow(text, row, static_cast<char>('A' + row));
  for (const int lines : {960, 1440}) {
    ShownFrame frame;
    Texture texture;
    texture.Take(frame, display, lines);
    ASSERT_EQ(frame.Height(), lines);
    EXPECT_EQ(texture.Pixels(), FullFrame(display, lines)) << lines;
  }
}

TEST(ShownFrame, TextKeepsUpThroughScrollsCursorLookingBackAndColumns) {
  machine::TextScreen text;
  machine::Display display;
  display.text = &text;
  for (int row = 0; row < 25; ++row) FillRow(text, row, static_cast<char>('A' + row));
  ShownFrame frame;
  Texture texture;
  EXPECT_EQ(texture.Take(frame, display), 480);
  EXPECT_EQ(texture.Pixels(), FullFrame(display));
  EXPECT_EQ(texture.Take(frame, display), 0) << "nothing changed";

  struct Step {
    const char* what;
    void (*change)(machine::TextScreen& text);
  } steps[] = {
      {"one cell", [](machine::TextScreen& t) { t.cells[5 * 80 + 7] = 0x4E21; }},
      {"cursor moved", [](machine::TextScreen& t) { t.cursorRow = 9, t.cursorColumn = 3; }},
      {"scrolled by one",
       [](machine::TextScreen& t) {
         std::copy(t.cells.begin() + 80, t.cells.end(), t.cells.begin());
         FillRow(t, 24, 'z');
       }},
      {"scrolled by three", [](machine::TextScreen& t) {
         std::copy(t.cells.begin() + 240, t.cells.end(), t.cells.begin());
         for (int row = 22; row < 25; ++row) FillRow(t, row, static_cast<char>('a' + row));
       }},
      {"two rows take the look of one that stays",
       [](machine::TextScreen& t) {
         for (int row : {3, 4}) std::copy_n(t.cells.begin() + 800, 80, t.cells.begin() + row * 80);
       }},
      {"a blank screen with two rows",
       [](machine::TextScreen& t) {
         std::fill(t.cells.begin(), t.cells.end(), 0x0720);
         FillRow(t, 2, 'q');
         FillRow(t, 7, 'r');
       }},
      {"scrolled, two rows swapped", [](machine::TextScreen& t) {
         std::copy(t.cells.begin() + 80, t.cells.end(), t.cells.begin());
         std::swap_ranges(t.cells.begin() + 80, t.cells.begin() + 160, t.cells.begin() + 6 * 80);
         FillRow(t, 24, 's');
       }},
      {"underlined", [](machine::TextScreen& t) { t.underlined[24 * 80] = true; }},
      {"looked back", [](machine::TextScreen& t) {
         machine::TextRow kept;
         kept.cells.fill(0x0231);
         t.scrollback.push_back(kept);
         t.viewBack = 1;
       }},
      {"40 columns", [](machine::TextScreen& t) { t.columns = 40; }},
      {"80 columns again", [](machine::TextScreen& t) { t.columns = 80; }},
  };
  for (const Step& step : steps) {
    step.change(text);
    texture.Take(frame, display);
    EXPECT_EQ(texture.Pixels(), FullFrame(display)) << step.what;
  }
}

// A 640 × 480 mode of 8-bit pixels.
machine::Display Graphics640(std::vector<uint8_t>& vram, std::array<uint8_t, 768>& dac) {
  machine::Display graphics;
  graphics.graphics = true;
  graphics.width = 640;
  graphics.height = 480;
  graphics.bytesPerLine = 640;
  graphics.bitsPerPixel = 8;
  graphics.vram = vram.data();
  graphics.vramBytes = static_cast<uint32_t>(vram.size());
  graphics.dac = &dac;
  return graphics;
}

TEST(ShownFrame, GraphicsSendsOnlyChangedLinesAndFollowsModeChanges) {
  std::array<uint8_t, 768> dac{};
  dac[3] = 63;  // entry 1: red
  std::vector<uint8_t> vram(640 * 480);
  const machine::Display graphics = Graphics640(vram, dac);
  machine::TextScreen text;
  text.cells.fill(0x0741);
  machine::Display textDisplay;
  textDisplay.text = &text;

  ShownFrame frame;
  Texture texture;
  texture.Take(frame, textDisplay);
  EXPECT_EQ(texture.Take(frame, graphics), 480) << "a mode change sends everything";
  EXPECT_EQ(texture.Pixels(), FullFrame(graphics));
  vram[100 * 640 + 5] = 1;
  vram[102 * 640 + 9] = 1;
  EXPECT_EQ(texture.Take(frame, graphics), 3);
  EXPECT_EQ(texture.Pixels(), FullFrame(graphics));
  dac[0] = 63;  // the palette changes every pixel of colour 0
  EXPECT_EQ(texture.Take(frame, graphics), 480);
  EXPECT_EQ(texture.Pixels(), FullFrame(graphics));
  texture.Take(frame, textDisplay);
  EXPECT_EQ(texture.Pixels(), FullFrame(textDisplay)) << "back on the text screen";
}

// Drawn into a window's pixels, each pixel shows the frame pixel under its centre: at scale 2
// each frame pixel takes 2 × 2, at half size every second pixel from the second on; nothing
// outside the viewport or the lines asked for is touched.
TEST(DrawScaled, EachPixelShowsTheFramePixelUnderItsCentre) {
  std::array<uint8_t, 768> dac{};
  for (int index = 0; index < 256; ++index) dac[index * 3] = static_cast<uint8_t>(index / 4);
  std::vector<uint8_t> vram(640 * 480);
  for (size_t i = 0; i < vram.size(); ++i) vram[i] = static_cast<uint8_t>(i % 640 / 3 + i / 640);
  const machine::Display graphics = Graphics640(vram, dac);
  ShownFrame frame;
  frame.Update(graphics);
  const std::vector<uint32_t> full = FullFrame(graphics);

  constexpr uint32_t kUntouched = 0xDEADBEEF;
  constexpr int kPitch = 1400;
  struct Case {
    Viewport viewport;
    LineRange lines;
    int sourceStep2;  // twice the frame pixels one window pixel spans
    LineRange drawn;
  } cases[] = {
      {{30, 10, 1280, 960}, {0, 480}, 1, {0, 960}},
      {{30, 10, 1280, 960}, {100, 103}, 1, {200, 206}},
      {{5, 7, 640, 480}, {479, 480}, 2, {479, 480}},
      {{0, 0, 320, 240}, {0, 480}, 4, {0, 240}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> window(static_cast<size_t>(kPitch) * 1000, kUntouched);
    const LineRange drawn = DrawScaled(frame, c.lines, c.viewport, window.data(), kPitch);
    EXPECT_EQ(drawn.first, c.drawn.first) << c.viewport.width;
    EXPECT_EQ(drawn.end, c.drawn.end) << c.viewport.width;
    int wrong = 0;
    for (int y = 0; y < 1000; ++y) {
      for (int x = 0; x < kPitch; ++x) {
        const int vx = x - c.viewport.x, vy = y - c.viewport.y;
        // The centre of window pixel v lies at (2v + 1) / 2, which is frame position
        // (2v + 1) * step2 / 4.
        const int fx = (2 * vx + 1) * c.sourceStep2 / 4, fy = (2 * vy + 1) * c.sourceStep2 / 4;
        const bool inside = vx >= 0 && vx < c.viewport.width && vy >= 0 &&
                            vy < c.viewport.height && fy >= c.lines.first && fy < c.lines.end;
        const uint32_t expected = inside ? full[static_cast<size_t>(fy) * 640 + fx] : kUntouched;
        wrong += window[static_cast<size_t>(y) * kPitch + x] != expected;
      }
    }
    EXPECT_EQ(wrong, 0) << c.viewport.width << " lines " << c.lines.first;
  }
}

}  // namespace
}  // namespace frontend
