/*
 * Draws a question box into the text screen's cells and polls the mouse and keyboard for its
 * answer. The constructor copies the screen, installs a mouse routine and draws; the destructor
 * puts the routine and the screen back. In between, the owner calls Answer repeatedly, and each
 * call deals with what has arrived and returns without waiting. Presses travel through one
 * file-wide variable that the routine fills and Answer empties, so only one question may live at a
 * time.
 */
#include "host/close_question.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "machine/keyboard.h"

namespace host {
namespace {

constexpr std::string_view kQuestion = "A program is still running. Close ZEPA?";
constexpr std::string_view kCloseButton = "  Close  ";
constexpr std::string_view kCancelButton = "  Cancel ";

constexpr uint8_t kBoxColours = 0x1F;     // bright white on blue
constexpr uint8_t kButtonColours = 0x70;  // black on grey
constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kEsc = 0x1B;
constexpr uint16_t kLeftPressed = 0x02;  // the mouse driver's event bit

// Code page 437's double frame.
constexpr uint8_t kTopLeft = 0xC9, kTopRight = 0xBB, kBottomLeft = 0xC8, kBottomRight = 0xBC;
constexpr uint8_t kAcross = 0xCD, kDown = 0xBA;

// Where the question and its buttons are, in cells of the text screen.
struct Layout {
  // The views point into the constant texts above, so a Layout can be returned and copied freely.
  std::vector<std::string_view> lines;  // the question: one line, or two on a narrow screen
  int left, top, width, height;
  int buttonRow, closeColumn, cancelColumn;
};

// The mouse's presses while the question shows, in the text screen's pixels.
struct Presses {
  int16_t x = 0, y = 0;
  bool waiting = false;
};

// There is room for one press: a second one before Answer looks replaces the first.
Presses presses;

void NotePress(uint16_t events, uint16_t, int16_t x, int16_t y) {
  if (events & kLeftPressed) presses = {x, y, true};
}

// Depends only on the screen's size and the fixed texts, so Answer recomputes the places the
// constructor drew at. The 39-character question needs 45 columns with margins and frame; 80
// columns by 25 rows give left 17, top 9, and buttons in row 13 at columns 28 and 41.
Layout LayoutFor(const machine::TextScreen& text) {
  Layout layout;
  constexpr int kMargin = 2;
  const int fullWidth = static_cast<int>(kQuestion.size()) + 2 * kMargin + 2;
  if (fullWidth <= text.columns) {
    layout.lines = {kQuestion};
  } else {
    // The first line keeps the full stop and the space after it is dropped, leaving 27 and 11
    // characters; on 40 columns the box is then 33 wide.
    const size_t split = kQuestion.find(". ") + 1;
    layout.lines = {kQuestion.substr(0, split), kQuestion.substr(split + 1)};
  }
  size_t longest = 0;
  for (std::string_view line : layout.lines) longest = std::max(longest, line.size());
  const int buttons = static_cast<int>(kCloseButton.size() + kCancelButton.size()) + 4;
  layout.width = std::max(static_cast<int>(longest), buttons) + 2 * kMargin + 2;
  // The six extra rows are the frame's two, the button row, and a blank one above the question,
  // below it and under the buttons.
  layout.height = static_cast<int>(layout.lines.size()) + 6;
  layout.left = (text.columns - layout.width) / 2;
  layout.top = (text.rows - layout.height) / 2;
  layout.buttonRow = layout.top + layout.height - 3;
  const int buttonsLeft = layout.left + (layout.width - buttons) / 2;
  layout.closeColumn = buttonsLeft;
  layout.cancelColumn = buttonsLeft + static_cast<int>(kCloseButton.size()) + 4;
  return layout;
}

// The colours go in the cell's high byte: the top left corner in the box's colours is 0x1FC9.
void Put(int column, int row, uint8_t character, uint8_t colours) {
  machine::PutTextCell(static_cast<uint8_t>(column), static_cast<uint8_t>(row),
                       static_cast<uint16_t>(colours << 8 | character));
}

void PutText(int column, int row, std::string_view text, uint8_t colours) {
  for (size_t i = 0; i < text.size(); ++i) {
    Put(column + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), colours);
  }
}

void DrawQuestion(const Layout& layout) {
  const int right = layout.left + layout.width - 1;
  const int bottom = layout.top + layout.height - 1;
  for (int row = layout.top; row <= bottom; ++row) {
    for (int column = layout.left; column <= right; ++column) {
      const bool edgeRow = row == layout.top || row == bottom;
      const bool edgeColumn = column == layout.left || column == right;
      uint8_t character = ' ';
      if (edgeRow && edgeColumn) {
        character = row == layout.top ? (column == layout.left ? kTopLeft : kTopRight)
                                      : (column == layout.left ? kBottomLeft : kBottomRight);
      } else if (edgeRow) {
        character = kAcross;
      } else if (edgeColumn) {
        character = kDown;
      }
      Put(column, row, character, kBoxColours);
    }
  }
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    PutText(layout.left + 3, layout.top + 2 + static_cast<int>(i), layout.lines[i], kBoxColours);
  }
  PutText(layout.closeColumn, layout.buttonRow, kCloseButton, kButtonColours);
  PutText(layout.cancelColumn, layout.buttonRow, kCancelButton, kButtonColours);
}

// What a press at a point of the text screen's pixels answers.
CloseAnswer PressAnswer(const Layout& layout, int16_t x, int16_t y) {
  const machine::TextScreen& text = machine::Text();
  const int column = x / (machine::kTextScreenWidth / text.columns);
  const int row = y / machine::kTextCellHeight;
  if (row != layout.buttonRow) return CloseAnswer::kNone;
  // The right end is exclusive: with Close at column 28, columns 28 to 36 count, and the
  // four-column gap before Cancel answers nothing.
  const auto within = [column](int left, std::string_view button) {
    return column >= left && column < left + static_cast<int>(button.size());
  };
  if (within(layout.closeColumn, kCloseButton)) return CloseAnswer::kClose;
  if (within(layout.cancelColumn, kCancelButton)) return CloseAnswer::kCancel;
  return CloseAnswer::kNone;
}

void ShowPointer() {
  const machine::TextScreen& text = machine::Text();
  int16_t x = 0, y = 0;
  uint16_t buttons = 0;
  machine::MouseGetState(x, y, buttons);
  // Clamping keeps the cell index within the screen when the pointer is at or beyond its edge.
  const int column = std::clamp(x / (machine::kTextScreenWidth / text.columns), 0, text.columns - 1);
  const int row = std::clamp(y / machine::kTextCellHeight, 0, text.rows - 1);
  machine::MarkTextCells(static_cast<int16_t>(row * text.columns + column), -1, -1);
}

}  // namespace

// The copy is taken before anything changes, so it keeps the old cursor, marks and scrollback
// position. The swap leaves the previous mask and routine in the members that held the question's
// own. Emptying presses first keeps a press from an earlier question from answering this one.
CloseQuestion::CloseQuestion() : saved_(machine::Text()), savedMask_(kLeftPressed), savedRoutine_(NotePress) {
  presses = {};
  machine::MouseSwapEventRoutine(savedMask_, savedRoutine_);
  machine::ViewScreen();
  machine::ShowTextCursor(false);
  machine::MarkTextCells(-1, -1, -1);
  DrawQuestion(LayoutFor(saved_));
}

// Swapping again reinstalls the previous routine. Every cell is rewritten from the copy, so
// whatever was put on the screen meanwhile is lost.
CloseQuestion::~CloseQuestion() {
  machine::MouseSwapEventRoutine(savedMask_, savedRoutine_);
  for (int row = 0; row < saved_.rows; ++row) {
    for (int column = 0; column < saved_.columns; ++column) {
      const size_t cell = static_cast<size_t>(row * saved_.columns + column);
      machine::PutTextCell(static_cast<uint8_t>(column), static_cast<uint8_t>(row),
                           saved_.cells[cell], saved_.underlined[cell]);
    }
  }
  machine::SetTextCursor(saved_.cursorColumn, saved_.cursorRow);
  machine::ShowTextCursor(saved_.cursorShown);
  machine::LookBack(saved_.viewBack);
  machine::MarkTextCells(saved_.pointerCell, saved_.selectionFirst, saved_.selectionLast);
}

CloseAnswer CloseQuestion::Answer() {
  const Layout layout = LayoutFor(saved_);
  ShowPointer();
  if (presses.waiting) {
    // Cleared before it is judged, so a press beside the buttons is used up rather than tried
    // again.
    presses.waiting = false;
    const CloseAnswer answer = PressAnswer(layout, presses.x, presses.y);
    if (answer != CloseAnswer::kNone) return answer;
  }
  while (machine::KeyWaiting()) {
    // Only the low byte, the character, is compared. Reading stops at the first Enter or Esc, and
    // later keys stay in the buffer.
    const uint8_t character = machine::ReadKey() & 0xFF;
    if (character == kEnter) return CloseAnswer::kClose;
    if (character == kEsc) return CloseAnswer::kCancel;
  }
  return CloseAnswer::kNone;
}

}  // namespace host
