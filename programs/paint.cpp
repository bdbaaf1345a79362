/*
 * Runs the paint program as a loop of passes over one PaintState, with the screen itself holding
 * the picture: undo, filling and saving copy its rows out, and putting rows back is how a picture
 * is restored. A pass first lets a drag follow the pointer, then takes a key, then the close
 * button, and last looks for a press or a release. A press goes to the tool bar and palette first
 * and to the picture second. BeginDrag takes a copy before it draws and hands it to the undo
 * stack, so a whole drag is one step. Both stacks hold pictures of the current size, which is why
 * opening a file empties them.
 */
#include "programs/paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "graphics/blit.h"
#include "graphics/display.h"
#include "graphics/primitives.h"
#include "host/folder.h"
#include "host/numbers.h"
#include "host/text_case.h"
#include "import/bmp_writer.h"
#include "mouse/pointer.h"
#include "programs/companion.h"
#include "programs/picture.h"
#include "svga/svga.h"

namespace programs {
namespace {

// The canvas takes rows 46 to 445; the palette's band is painted from row 447 down.
constexpr int16_t kCanvasTop = 46;
constexpr int16_t kCanvasWidth = kScreenWidth;
constexpr int16_t kCanvasHeight = 400;
constexpr int16_t kToolTop = 23;
constexpr int16_t kToolWidth = 50;
// Buttons of 50 pixels every 53 leave gaps of 3: the twelfth starts at 2 + 53 × 11 = 585 and ends
// at 635.
constexpr int16_t kToolStep = 53;
constexpr int16_t kSwatchTop = 452;
constexpr int16_t kSwatchSide = 22;
constexpr int16_t kSwatchLeft = 90;
// Swatches of 22 pixels every 26 leave 4 between them, room for the frame drawn 2 pixels outside
// the chosen one.
constexpr int16_t kSwatchStep = 26;
constexpr int kCustom = 16;  // the palette's place of the custom colour
// Each step is a full copy of the picture's pixels, so this number bounds the memory undo takes.
constexpr size_t kUndoSteps = 32;
constexpr uint16_t kSolid = 0xFFFF;
// The eraser reaches this far to each side of its point: a square of 13 pixels.
constexpr int16_t kEraserHalf = 6;
constexpr char kDefaultName[] = "PICTURE.BMP";

enum class Tool {
  kPencil, kBrushSmall, kBrushMedium, kBrushLarge, kLine, kBox, kFilledBox, kCircle,
  kFilledCircle, kFill, kEraser, kPicker,
};

struct ToolButton {
  Tool tool;
  const char* label;
  char key;  // 0: none of its own (the brush sizes take turns on 'b')
};

constexpr ToolButton kTools[] = {
    {Tool::kPencil, "Pencil", 'p'},    {Tool::kBrushSmall, "Brush1", 'b'},
    {Tool::kBrushMedium, "Brush2", 0}, {Tool::kBrushLarge, "Brush3", 0},
    {Tool::kLine, "Line", 'l'},        {Tool::kBox, "Rect", 'r'},
    {Tool::kFilledBox, "FRect", 'R'},  {Tool::kCircle, "Circle", 'c'},
    {Tool::kFilledCircle, "FCirc", 'C'}, {Tool::kFill, "Fill", 'f'},
    {Tool::kEraser, "Eraser", 'e'},    {Tool::kPicker, "Picker", 'i'},
};

struct Rgb {
  uint8_t r, g, b;
};

// The sixteen colours of the palette.
constexpr Rgb kPalette[16] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

// The picture's pixel values, rows top to bottom, as the screen holds them.
using Pixels = std::vector<uint8_t>;

struct PaintState {
  std::string fileName;       // "" until the picture is saved or opened
  // An opened GIF leaves this false, so Ctrl+S asks, and offers the name with .BMP in place of its
  // extension.
  bool savesToName = false;   // fileName is a bitmap that Ctrl+S writes without asking
  int16_t width = kCanvasWidth;
  int16_t height = kCanvasHeight;
  Tool tool = Tool::kPencil;
  // Where PickColour returns to, since the picker serves for one press.
  Tool toolBeforePicker = Tool::kPencil;
  int colourIndex = 0;  // 0-15 the palette, kCustom the custom colour
  Rgb custom{255, 255, 255};
  bool unsaved = false;
  std::deque<Pixels> undo;
  std::deque<Pixels> redo;
  Pixels atPress;  // the picture when the drag began, under the shape being dragged
  bool dragging = false;
  // The anchor stays where the drag began, for shapes; last moves along with the pointer, for
  // strokes.
  int16_t anchorX = 0, anchorY = 0, lastX = 0, lastY = 0;
  bool penDown = false;  // Space holds the pen down for drawing with the keys
  // Whether the button or the pen was down in the pass before; a press is the change from up to
  // down.
  bool wasDown = false;
  InputState input;
};

// The custom colour's index, 16, lies one past the end of kPalette, so it must be tested before
// the table is read.
Rgb CurrentRgb(const PaintState& paint) {
  return paint.colourIndex == kCustom ? paint.custom : kPalette[paint.colourIndex];
}

// The form the drawing primitives take. FloodFill compares stored pixels and so converts with
// RgbToPixel instead.
uint32_t CurrentColour(const PaintState& paint) {
  const Rgb rgb = CurrentRgb(paint);
  return graphics::MakeColour(rgb.r, rgb.g, rgb.b);
}

size_t RowBytes(const PaintState& paint) {
  return static_cast<size_t>(paint.width) * graphics::Driver().bytesPerPixel;
}

// ----- The picture on the screen

Pixels TakePicture(const PaintState& paint) {
  // The pointer must be off the screen, or its shape would be copied into the picture. It is still
  // hidden on return: StepHistory, BeginDrag and SavePicture show it again themselves.
  mouse::HidePointer();
  Pixels pixels(RowBytes(paint) * static_cast<size_t>(paint.height));
  for (int16_t row = 0; row < paint.height; ++row) {
    graphics::GetSpan(kCanvasTop + row, 0, paint.width - 1, pixels.data() + RowBytes(paint) * row);
  }
  return pixels;
}

// The pixels must have been taken at the present width and height, or the rows would be read from
// wrong places or past the end. The pointer is to be hidden by the caller.
void PutPicture(const PaintState& paint, const Pixels& pixels) {
  for (int16_t row = 0; row < paint.height; ++row) {
    graphics::PutSpan(kCanvasTop + row, 0, paint.width - 1, pixels.data() + RowBytes(paint) * row);
  }
}

// Drawing stays inside the picture while the object lives.
class PictureClip {
 public:
  explicit PictureClip(const PaintState& paint) {
    // The right and bottom bounds lie one past the last pixel, unlike those of the spans and
    // boxes, which end at width - 1.
    graphics::SetClip(0, kCanvasTop, paint.width, kCanvasTop + paint.height);
  }
  // This sets the whole screen, not the clip that held before, so one of these objects must not
  // live inside another.
  ~PictureClip() { graphics::SetClip(0, 0, kScreenWidth, kScreenHeight); }
  PictureClip(const PictureClip&) = delete;
  PictureClip& operator=(const PictureClip&) = delete;
};

// The coordinates are the screen's. A picture smaller than the canvas leaves an area beside or
// below it where presses draw nothing.
bool OnPicture(const PaintState& paint, int16_t x, int16_t y) {
  return x >= 0 && x < paint.width && y >= kCanvasTop && y < kCanvasTop + paint.height;
}

// ----- Undo

void RememberForUndo(PaintState& paint, Pixels pixels) {
  // The pixels are the picture as it was before the change. With 32 steps kept, the 33rd drops the
  // oldest.
  paint.undo.push_back(std::move(pixels));
  if (paint.undo.size() > kUndoSteps) paint.undo.pop_front();
  // The undone steps followed from a picture that has now been changed another way, so they can't
  // be redone.
  paint.redo.clear();
  paint.unsaved = true;
}

// Undo and redo alike: the picture now goes onto one stack, the top of the other is shown.
void StepHistory(PaintState& paint, std::deque<Pixels>& from, std::deque<Pixels>& to) {
  if (from.empty()) return;
  // The present picture must be taken before the other one covers it. With A and B on the undo
  // stack and C on the screen, undo shows B, leaves A, and puts C on the redo stack. One picture
  // moves each way, so the two stacks together stay within kUndoSteps.
  to.push_back(TakePicture(paint));
  PutPicture(paint, from.back());
  from.pop_back();
  mouse::ShowPointer();
  // The step counts as a change even when it leads back to the picture last saved.
  paint.unsaved = true;
}

// ----- The window

std::string Title(const PaintState& paint) {
  return "Paint Brush - " + (paint.fileName.empty() ? std::string("(untitled)") : paint.fileName);
}

// The whole bar is drawn anew, so the button of the tool left behind loses its mark as the new one
// gains it.
void DrawTools(const PaintState& paint) {
  PointerHidden hidden;
  for (size_t i = 0; i < std::size(kTools); ++i) {
    DrawButton(static_cast<int16_t>(2 + kToolStep * i), kToolTop, kToolWidth, kTools[i].label,
               kTools[i].tool == paint.tool);
  }
}

// Drawing and hit testing share this, so they agree on the places: the custom colour, index 16,
// starts at 90 + 26 × 16 = 506.
int16_t SwatchX(int index) { return static_cast<int16_t>(kSwatchLeft + kSwatchStep * index); }

void DrawPalette(const PaintState& paint) {
  PointerHidden hidden;
  // Clearing the whole band also wipes the frame of the swatch chosen before, which lies outside
  // the swatch itself.
  graphics::FillBox(0, kCanvasTop + kCanvasHeight + 1, kScreenWidth - 2, kScreenHeight - 2,
                    graphics::MakeColour(55, 55, 55));
  const Rgb now = CurrentRgb(paint);
  graphics::FillBox(8, 450, 70, 476, graphics::MakeColour(now.r, now.g, now.b));
  graphics::DrawBox(8, 450, 70, 476, Black());
  for (int i = 0; i <= kCustom; ++i) {
    const Rgb rgb = i == kCustom ? paint.custom : kPalette[i];
    const int16_t x = SwatchX(i);
    graphics::FillBox(x, kSwatchTop, x + kSwatchSide, kSwatchTop + kSwatchSide,
                      graphics::MakeColour(rgb.r, rgb.g, rgb.b));
    graphics::DrawBox(x, kSwatchTop, x + kSwatchSide, kSwatchTop + kSwatchSide, Black());
    if (i == paint.colourIndex) {
      graphics::DrawBox(x - 2, kSwatchTop - 2, x + kSwatchSide + 2, kSwatchTop + kSwatchSide + 2, White());
    }
  }
  svga::PrintText(SwatchX(kCustom) + kSwatchSide + 6, kSwatchTop + 3, "Custom", Caption(),
                  graphics::kNoColour);
}

// The caller has to hold the picture already: the window is drawn first, on the same screen that
// keeps the picture.
void DrawPaintWindow(const PaintState& paint, const Pixels& picture) {
  DrawProgramWindow(Title(paint));
  DrawTools(paint);
  DrawPalette(paint);
  PointerHidden hidden;
  PutPicture(paint, picture);
}

// ----- Tools

// Each point of the line from (x1, y1) to (x2, y2), both ends included.
template <typename Visit>
void WalkLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, Visit visit) {
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  // As many steps as the longer side has pixels, so neighbouring points differ by at most one in x
  // and in y and a stroke has no gaps. From (0, 0) to (4, 2) the points are (0, 0), (1, 1), (2,
  // 1), (3, 2) and (4, 2).
  const int steps = std::max(dx, dy);
  for (int i = 0; i <= steps; ++i) {
    // A line of one point has no steps: t is set to 0 rather than divided by zero, and the point
    // is visited once.
    const double t = steps == 0 ? 0 : static_cast<double>(i) / steps;
    visit(static_cast<int16_t>(std::lround(x1 + (x2 - x1) * t)),
          static_cast<int16_t>(std::lround(y1 + (y2 - y1) * t)));
  }
}

int16_t BrushRadius(Tool tool) {
  switch (tool) {
    case Tool::kBrushSmall:
      return 2;
    case Tool::kBrushMedium:
      return 4;
    // Whatever is not one of the two smaller brushes gets the large one's radius.
    default:
      return 7;
  }
}

// The stroke from the last point to (x, y), for the tools that draw as the pointer moves.
void Stroke(const PaintState& paint, int16_t x, int16_t y) {
  const uint32_t colour = CurrentColour(paint);
  switch (paint.tool) {
    case Tool::kPencil:
      graphics::DrawLine(paint.lastX, paint.lastY, x, y, colour, kSolid);
      break;
    case Tool::kEraser:
      // The square is stamped at every point of the way, in white whatever the current colour is.
      WalkLine(paint.lastX, paint.lastY, x, y, [](int16_t px, int16_t py) {
        graphics::FillBox(px - kEraserHalf, py - kEraserHalf, px + kEraserHalf, py + kEraserHalf, White());
      });
      break;
    default: {
      const int16_t radius = BrushRadius(paint.tool);
      // A circle at each point, not just at the end, keeps the stroke whole when the pointer moves
      // far between two passes.
      WalkLine(paint.lastX, paint.lastY, x, y,
               [&](int16_t px, int16_t py) { graphics::FillCircle(px, py, radius, colour); });
      break;
    }
  }
}

// The shape from the anchor to (x, y): a circle's centre is the anchor, its radius the distance.
void DrawShape(const PaintState& paint, int16_t x, int16_t y) {
  const uint32_t colour = CurrentColour(paint);
  const int16_t ax = paint.anchorX, ay = paint.anchorY;
  // With the anchor at (10, 10) and the pointer at (13, 14) the radius is 5.
  const auto radius = static_cast<int16_t>(std::lround(std::hypot(x - ax, y - ay)));
  switch (paint.tool) {
    case Tool::kLine:
      graphics::DrawLine(ax, ay, x, y, colour, kSolid);
      break;
    case Tool::kBox:
      graphics::DrawBox(ax, ay, x, y, colour);
      break;
    case Tool::kFilledBox:
      graphics::FillBox(ax, ay, x, y, colour);
      break;
    case Tool::kCircle:
      graphics::DrawCircle(ax, ay, radius, colour);
      break;
    // The callers ask IsShape first, which leaves the filled circle for this case.
    default:
      graphics::FillCircle(ax, ay, radius, colour);
      break;
  }
}

// Tells the tools whose figure is redrawn from the anchor at each move from those that add to what
// is already drawn.
bool IsShape(Tool tool) {
  return tool == Tool::kLine || tool == Tool::kBox || tool == Tool::kFilledBox ||
         tool == Tool::kCircle || tool == Tool::kFilledCircle;
}

// The index counts pixels, not bytes, and a pixel is two bytes here. Copying the bytes avoids
// reading the byte buffer through a pointer of another type.
uint16_t PixelAt(const Pixels& pixels, size_t index) {
  uint16_t value;
  std::memcpy(&value, pixels.data() + 2 * index, 2);
  return value;
}

// Every pixel joined to (x, y) through pixels of its value, left, right, up and down, takes
// the current colour: row spans at a time, from a stack of seeds.
void FloodFill(const PaintState& paint, Pixels& pixels, int16_t x, int16_t y) {
  // Here y is a row of the picture, not of the screen. The fill is made in the buffer, and the
  // caller puts it on the screen.
  const Rgb rgb = CurrentRgb(paint);
  const auto fill = static_cast<uint16_t>(graphics::RgbToPixel(rgb.r, rgb.g, rgb.b));
  const size_t width = static_cast<size_t>(paint.width);
  const auto at = [width](int16_t px, int16_t py) { return static_cast<size_t>(py) * width + px; };
  const uint16_t target = PixelAt(pixels, at(x, y));
  // Without this a filled pixel would still match the target, and its neighbours would be pushed
  // as seeds without end.
  if (target == fill) return;
  std::vector<std::pair<int16_t, int16_t>> seeds = {{x, y}};
  while (!seeds.empty()) {
    auto [sx, sy] = seeds.back();
    seeds.pop_back();
    // A pixel can be pushed more than once, and an earlier span may have filled it since; such
    // seeds are dropped here.
    if (PixelAt(pixels, at(sx, sy)) != target) continue;
    int16_t left = sx, right = sx;
    while (left > 0 && PixelAt(pixels, at(left - 1, sy)) == target) --left;
    while (right < paint.width - 1 && PixelAt(pixels, at(right + 1, sy)) == target) ++right;
    // Each matching pixel above and below the span becomes a seed. The first one taken from a run
    // fills the whole run, and the test above discards the rest.
    for (int16_t px = left; px <= right; ++px) {
      std::memcpy(pixels.data() + 2 * at(px, sy), &fill, 2);
      for (const int16_t ny : {static_cast<int16_t>(sy - 1), static_cast<int16_t>(sy + 1)}) {
        if (ny >= 0 && ny < paint.height && PixelAt(pixels, at(px, ny)) == target) seeds.push_back({px, ny});
      }
    }
  }
}

// A device colour of the 16-bit screen as 8-bit channels, widened by repeating their top bits,
// so that white stays 255.
Rgb Widened(uint32_t colour) {
  int16_t r, g, b;
  // The channels come back with their low bits empty: a full red of 248 gives 248 | 7 = 255, a
  // full green of 252 gives 252 | 3 = 255, and a red of 128 becomes 132.
  graphics::SplitColour(colour, r, g, b);
  return {static_cast<uint8_t>(r | r >> 5), static_cast<uint8_t>(g | g >> 6), static_cast<uint8_t>(b | b >> 5)};
}

// The colour under (x, y) becomes the custom colour: the picture's, with the pointer off it.
void PickColour(PaintState& paint, int16_t x, int16_t y) {
  {
    PointerHidden hidden;
    paint.custom = Widened(graphics::GetPixel(x, y));
  }
  paint.colourIndex = kCustom;
  // The tool used before the picker comes back, so the colour can be drawn with at once.
  paint.tool = paint.toolBeforePicker;
  DrawTools(paint);
  DrawPalette(paint);
}

// Handles the first moment of a press on the picture. The picker changes no pixels and leaves
// before an undo step is made; a fill is finished here, while shapes and strokes go on in
// ContinueDrag.
void BeginDrag(PaintState& paint, int16_t x, int16_t y) {
  if (paint.tool == Tool::kPicker) {
    PickColour(paint, x, y);
    return;
  }
  // Taken before anything is drawn, for the undo step. It also hides the pointer for all the
  // drawing below.
  Pixels before = TakePicture(paint);
  {
    PictureClip clip(paint);
    if (paint.tool == Tool::kFill) {
      // The fill works on a copy, since the untouched pixels are still needed for undo.
      Pixels filled = before;
      // Screen row 46 is the picture's row 0.
      FloodFill(paint, filled, x, y - kCanvasTop);
      PutPicture(paint, filled);
    } else if (IsShape(paint.tool)) {
      paint.atPress = before;
      paint.dragging = true;
    } else {
      // The last point is set to the press itself before the stroke, so that a click without a
      // move draws one dot and not a line from the drag before.
      paint.lastX = x;
      paint.lastY = y;
      Stroke(paint, x, y);
      paint.dragging = true;
    }
  }
  paint.anchorX = paint.lastX = x;
  paint.anchorY = paint.lastY = y;
  // The shape waits until the anchor is set above. It starts with no extent, a circle with radius
  // 0.
  if (IsShape(paint.tool)) {
    PictureClip clip(paint);
    DrawShape(paint, x, y);
  }
  mouse::ShowPointer();
  // The step is stored at the press and not at the release, so the moves that follow add none of
  // their own.
  RememberForUndo(paint, std::move(before));
}

void ContinueDrag(PaintState& paint, int16_t x, int16_t y) {
  mouse::HidePointer();
  {
    PictureClip clip(paint);
    if (IsShape(paint.tool)) {
      // The picture from the press wipes the shape drawn at the last move; without it every size
      // passed through would stay.
      PutPicture(paint, paint.atPress);
      DrawShape(paint, x, y);
    } else {
      Stroke(paint, x, y);
    }
  }
  // Set only after the stroke, which still needs the point before.
  paint.lastX = x;
  paint.lastY = y;
  mouse::ShowPointer();
}

void EndDrag(PaintState& paint) {
  paint.dragging = false;
  // Assigning an empty vector gives up the copy of the picture. Undo needs nothing here, as
  // BeginDrag has stored its step.
  paint.atPress = Pixels();
}

// ----- Files

std::string WithBmpExtension(const std::string& name) {
  // "A.GIF" becomes "A.BMP", and "A" without a dot "A.BMP" too.
  const size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ".BMP";
}

std::vector<uint8_t> PictureAsRgb(const Pixels& pixels) {
  std::vector<uint8_t> rgb;
  // Two bytes a pixel become three: 400 bytes of pixels are 200 pixels and 600 bytes of colours.
  rgb.reserve(3 * pixels.size() / 2);
  for (size_t i = 0; i < pixels.size() / 2; ++i) {
    const Rgb channels = Widened(graphics::PixelToColour(PixelAt(pixels, i)));
    rgb.insert(rgb.end(), {channels.r, channels.g, channels.b});
  }
  return rgb;
}

// Asks for the name when the picture has none to be saved under; true once it is saved.
bool SavePicture(PaintState& paint) {
  std::string name = paint.fileName;
  // The name, and whether an existing file may be replaced, are asked only here; a bitmap already
  // saved or opened under its name is written over directly.
  if (!paint.savesToName) {
    name = paint.fileName.empty() ? kDefaultName : WithBmpExtension(paint.fileName);
    // Leaving the question or clearing the name counts as not saved, which also keeps MayLeaveWork
    // from letting the work go.
    if (!AskText("Save As", "Save the picture as:", name) || name.empty()) return false;
    if (name.find('.') == std::string::npos) name += ".BMP";
    if (host::LookUpFile(name).exists &&
        Ask("Save As", name + " exists. Replace it?", false) != Answer::kYes) {
      return false;
    }
  }
  const Pixels pixels = TakePicture(paint);
  mouse::ShowPointer();
  const std::vector<uint8_t> file = import::EncodeBmp24(
      static_cast<uint16_t>(paint.width), static_cast<uint16_t>(paint.height), PictureAsRgb(pixels));
  const std::string failure = host::SaveFile(name, file);
  // An empty text means success. The state changes only below this, so after a failure the picture
  // still counts as unsaved and keeps its old name.
  if (!failure.empty()) {
    ShowMessage("Paint Brush", "Cannot save " + name + ": " + failure);
    return false;
  }
  paint.fileName = name;
  paint.savesToName = true;
  paint.unsaved = false;
  // The window is drawn again for the new name in its title.
  DrawPaintWindow(paint, pixels);
  return true;
}

// A name that does not exist yet starts a new picture of that name where the command line
// gave it; asked for with Ctrl+O it cannot be opened.
void OpenPicture(PaintState& paint, const std::string& name, bool newWhereMissing) {
  if (newWhereMissing && !host::LookUpFile(name).exists) {
    // The canvas stays as it is and only takes the name. One that does not end in .bmp is not
    // written to directly: Ctrl+S will ask.
    paint.fileName = name;
    paint.savesToName = host::AsciiLower(name).ends_with(".bmp");
    DrawPaintWindow(paint, TakePicture(paint));
    return;
  }
  // The check comes before any change to the state, so a file that is refused leaves the present
  // picture and its undo steps alone.
  const PictureFacts facts = CheckPicture(name);
  if (!facts.reason.empty()) {
    ShowMessage("Paint Brush", "Cannot open " + name + ": " + facts.reason);
    return;
  }
  // A larger picture is cut to the canvas: of one 1000 rows high the top 400 are kept.
  paint.width = static_cast<int16_t>(std::min<int32_t>(facts.width, kCanvasWidth));
  paint.height = static_cast<int16_t>(std::min<int32_t>(facts.height, kCanvasHeight));
  paint.fileName = name;
  paint.savesToName = facts.kind == PictureKind::kBitmap && host::AsciiLower(name).ends_with(".bmp");
  paint.unsaved = false;
  // The stored pictures have the old size, and PutPicture would read them with the new one.
  paint.undo.clear();
  paint.redo.clear();
  DrawProgramWindow(Title(paint));
  DrawTools(paint);
  DrawPalette(paint);
  PointerHidden hidden;
  // The loader draws the picture in its full size; the clip keeps what exceeds the canvas off the
  // palette.
  PictureClip clip(paint);
  graphics::FillBox(0, kCanvasTop, paint.width - 1, kCanvasTop + paint.height - 1, White());
  DrawPicture(name, facts.kind, 0, kCanvasTop);
}

// Whether the work may be left: saved, or the user does not want it saved.
bool MayLeaveWork(PaintState& paint) {
  if (!paint.unsaved) return true;
  switch (Ask("Paint Brush", "Save changes?", true)) {
    case Answer::kYes:
      // A save that fails or is given up returns false, so the user stays in the program with the
      // work.
      return SavePicture(paint);
    case Answer::kNo:
      return true;
    default:
      return false;
  }
}

void AskToOpen(PaintState& paint) {
  // Asked before the name, so that nothing is opened over work the user wants to keep.
  if (!MayLeaveWork(paint)) return;
  std::string name;
  if (AskText("Open", "Picture to open:", name) && !name.empty()) OpenPicture(paint, name, false);
}

// "R, G, B" of numbers 0 to 255.
void AskCustomColour(PaintState& paint) {
  std::string text = std::to_string(paint.custom.r) + ", " + std::to_string(paint.custom.g) + ", " +
                     std::to_string(paint.custom.b);
  if (!AskText("Custom colour", "Red, green, blue (0 to 255):", text)) return;
  uint8_t channels[3];
  size_t at = 0;
  for (uint8_t& channel : channels) {
    // After the last comma found, at stands at the end of the text, and the bound on it keeps
    // substr in range. "10, 300, 7" is read from positions 0, 3 and 8.
    const double value = host::TextToNumber(std::string_view(text).substr(std::min(at, text.size())));
    // Out of range values go to the nearest end, so 300 gives 255; the cast drops fractions, so
    // 12.9 gives 12.
    channel = static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
    at = text.find(',', at);
    at = at == std::string::npos ? text.size() : at + 1;
  }
  paint.custom = {channels[0], channels[1], channels[2]};
  paint.colourIndex = kCustom;
  DrawPalette(paint);
}

// ----- Input

void ChooseTool(PaintState& paint, Tool tool) {
  // Choosing the picker twice must not store the picker as the tool to return to, or a pick would
  // never leave it.
  if (tool == Tool::kPicker && paint.tool != Tool::kPicker) paint.toolBeforePicker = paint.tool;
  paint.tool = tool;
  DrawTools(paint);
}

void ChooseColour(PaintState& paint, int index) {
  // Wraps round the 17 places for Tab and Shift+Tab: 17 gives 0, and -1 gives 16. Adding 17 first
  // matters because % of a negative number is negative in C++.
  paint.colourIndex = (index + kCustom + 1) % (kCustom + 1);
  DrawPalette(paint);
}

// The tool bar and the palette; true when the press was on one of them.
bool PressOnBars(PaintState& paint, const Input& input) {
  for (size_t i = 0; i < std::size(kTools); ++i) {
    // The same reckoning as in DrawTools; the two must change together.
    const auto x = static_cast<int16_t>(2 + kToolStep * i);
    if (Inside(input, x, kToolTop, x + kToolWidth, kToolTop + 20)) {
      ChooseTool(paint, kTools[i].tool);
      return true;
    }
  }
  for (int i = 0; i <= kCustom; ++i) {
    if (Inside(input, SwatchX(i) - 1, kSwatchTop - 1, SwatchX(i) + kSwatchSide + 1, kSwatchTop + kSwatchSide + 1)) {
      // A click on the custom swatch asks for its numbers, while Tab reaches that colour without
      // asking.
      if (i == kCustom) {
        AskCustomColour(paint);
      } else {
        ChooseColour(paint, i);
      }
      return true;
    }
  }
  return false;
}

bool TakeToolKey(PaintState& paint, const std::string& keyText) {
  if (keyText.size() != 1) return false;
  // From any other tool b gives the small brush, then the medium, then the large. The large one is
  // left out of the test, so the next b starts again with the small.
  if (keyText[0] == 'b') {
    const bool brush = paint.tool == Tool::kBrushSmall || paint.tool == Tool::kBrushMedium;
    ChooseTool(paint, !brush ? Tool::kBrushSmall
                             : paint.tool == Tool::kBrushSmall ? Tool::kBrushMedium : Tool::kBrushLarge);
    return true;
  }
  for (const ToolButton& button : kTools) {
    // The case of the letter counts: r is the box and R the filled one.
    if (button.key != 0 && button.key == keyText[0]) {
      ChooseTool(paint, button.tool);
      return true;
    }
  }
  return false;
}

// Arrows move the pointer a pixel, with Ctrl eight.
bool TakePointerKey(const std::string& keyText) {
  struct Move {
    uint8_t scan;
    int16_t dx, dy;
  };
  constexpr Move kMoves[] = {{key::kLeft, -1, 0},  {key::kRight, 1, 0}, {key::kUp, 0, -1},
                             {key::kDown, 0, 1},   {0x73, -8, 0},       {0x74, 8, 0},
                             {0x8D, 0, -8},        {0x91, 0, 8}};
  for (const Move& move : kMoves) {
    if (keyText != key::Extended(move.scan)) continue;
    const auto x = static_cast<int16_t>(std::clamp(mouse::MouseX() + move.dx, 0, kScreenWidth - 1));
    const auto y = static_cast<int16_t>(std::clamp(mouse::MouseY() + move.dy, 0, kScreenHeight - 1));
    // This only moves the pointer; drawing is left to PaintPass, which follows the pointer
    // whatever moved it.
    mouse::SetMousePosition(x, y);
    return true;
  }
  return false;
}

// The keys of the program as a whole; true when the program is to end.
bool TakeKey(PaintState& paint, const std::string& keyText) {
  if (keyText == key::kEscape) return MayLeaveWork(paint);
  if (keyText == std::string(1, key::Ctrl('s'))) {
    SavePicture(paint);
  } else if (keyText == std::string(1, key::Ctrl('o'))) {
    AskToOpen(paint);
  } else if (keyText == std::string(1, key::Ctrl('z'))) {
    // A drag has its undo step stored already and is still drawing over the picture, so history
    // waits until it ends.
    if (!paint.dragging) StepHistory(paint, paint.undo, paint.redo);
  } else if (keyText == std::string(1, key::Ctrl('y'))) {
    if (!paint.dragging) StepHistory(paint, paint.redo, paint.undo);
  } else if (keyText == " ") {
    // PaintPass treats the pen like a held button, so the first Space starts a drag at the pointer
    // and the second ends it.
    paint.penDown = !paint.penDown;
  } else if (keyText == key::kTab) {
    ChooseColour(paint, paint.colourIndex + 1);
  } else if (keyText == key::Extended(0x0F)) {  // Shift+Tab
    ChooseColour(paint, paint.colourIndex - 1);
  } else if (keyText == "u") {
    AskCustomColour(paint);
  } else if (!TakeToolKey(paint, keyText)) {
    TakePointerKey(keyText);
  }
  return false;
}

// One pass; true when the program is to end.
bool PaintPass(PaintState& paint) {
  const Input input = NextInput(paint.input);
  // The drag follows the pointer before anything else, so that a move in the same pass as the
  // release (or a key that lifts the pen) is drawn.
  if (paint.dragging && input.moved) ContinueDrag(paint, input.x, input.y);
  if (!input.key.empty() && TakeKey(paint, input.key)) return true;
  if (CloseClicked(input)) return MayLeaveWork(paint);
  // The button and the pen count as one: letting go of the button while the pen is down does not
  // end the drag.
  const bool down = input.held || paint.penDown;
  const bool pressed = down && !paint.wasDown;
  paint.wasDown = down;
  // The bars get the press first and act on it within this condition. A press that begins off the
  // picture starts no drag, even if the pointer is then moved onto it.
  if (pressed && !PressOnBars(paint, input) && OnPicture(paint, input.x, input.y)) {
    BeginDrag(paint, input.x, input.y);
  } else if (paint.dragging && !down) {
    EndDrag(paint);
  }
  return false;
}

}  // namespace

void RunPaint(std::string_view arguments) {
  EnterProgramScreen();
  PaintState paint;
  {
    // The row size depends on the driver's bytes per pixel, so the screen is entered first. The
    // block frees this buffer before the loop starts.
    Pixels white(RowBytes(paint) * static_cast<size_t>(paint.height));
    const auto pixel = static_cast<uint16_t>(graphics::RgbToPixel(255, 255, 255));
    for (size_t i = 0; i < white.size(); i += 2) std::memcpy(white.data() + i, &pixel, 2);
    DrawPaintWindow(paint, white);
  }
  // The white canvas has to be on the screen by now: a name that does not exist yet takes its
  // picture from there.
  if (!arguments.empty()) OpenPicture(paint, std::string(arguments), true);
  while (!PaintPass(paint)) {
  }
  LeaveProgramScreen();
}

}  // namespace programs
