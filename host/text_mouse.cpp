/*
 * Turns mouse events, the wheel and pasted text into a pointer, a selection, pastes and scrolling
 * on the text screen. While a TextMouseEvents object lives, the driver hands its events to
 * NoteMouseEvent, which only queues them; FollowTextMouse replays the queue in order, then handles
 * the wheel and pastes and redraws the marks. Position, buttons and selection persist between
 * looks in one shared record, which ResetTextMouse starts afresh.
 */
#include "host/text_mouse.h"

#include <algorithm>
#include <vector>

#include "machine/clipboard.h"
#include "machine/clock.h"
#include "machine/front_end.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/text_screen.h"

namespace host {

namespace {

constexpr uint16_t kLeftButton = 1;
constexpr uint16_t kMiddleButton = 4;
constexpr int kWheelRows = 3;
// How often the wait after a command looks at the mouse.
constexpr uint64_t kLookMicros = 20000;

struct TextMouse {
  bool seen = false;  // the mouse has moved since the command started
  int16_t x = 0, y = 0;
  uint16_t buttons = 0;
  uint64_t movedMicros = 0;
  bool selecting = false;  // the left button went down where no program takes the mouse
  int16_t anchor = -1;     // selecting: the cell it went down on
  int16_t selectionFirst = -1, selectionLast = -1;
};

// A mouse event as the driver reported it, not yet followed.
struct MouseEventSeen {
  int16_t x, y;
  uint16_t buttons;
};

TextMouse textMouse;
std::vector<MouseEventSeen> eventsSeen;  // the driver's events since the last look

constexpr uint16_t kAllMouseEvents = 0x7F;
// Bounds the events kept between looks; a look comes every few milliseconds.
constexpr size_t kMostEventsSeen = 4096;

// Past the limit the newest events are dropped; a button still held then counts as pressed at the
// next event kept.
void NoteMouseEvent(uint16_t, uint16_t buttons, int16_t x, int16_t y) {
  if (eventsSeen.size() < kMostEventsSeen) eventsSeen.push_back({x, y, buttons});
}

// The shown cell under a point of the text screen's pixels.
int16_t CellAt(int16_t x, int16_t y) {
  const machine::TextScreen& text = machine::Text();
  const int cellWidth = machine::kTextScreenWidth / text.columns;
  // Clamping puts points beyond an edge on the nearest cell. With 80 columns, row 2 and column 5
  // give cell 165.
  const int row = std::clamp(y / machine::kTextCellHeight, 0, text.rows - 1);
  const int column = std::clamp(x / cellWidth, 0, text.columns - 1);
  return static_cast<int16_t>(row * text.columns + column);
}

void ClearSelection() {
  textMouse.selecting = false;
  textMouse.selectionFirst = textMouse.selectionLast = -1;
}

void Paste(Terminal* terminal, const std::string& text) {
  if (terminal != nullptr) PasteOnTerminal(*terminal, text);
}

// The left button selects, the middle one pastes: only where no program takes the mouse.
void FollowButtons(Terminal* terminal, uint16_t buttons, int16_t cell) {
  // Only changes count: with 1 held before and 5 now, pressed is 4 and released 0, so a middle
  // click during a drag pastes without ending it.
  const uint16_t pressed = buttons & ~textMouse.buttons;
  const uint16_t released = textMouse.buttons & ~buttons;
  if (pressed & kLeftButton) {
    ClearSelection();
    textMouse.selecting = true;
    textMouse.anchor = cell;
  } else if (textMouse.selecting && (buttons & kLeftButton) && cell != textMouse.anchor) {
    textMouse.selectionFirst = std::min(cell, textMouse.anchor);
    textMouse.selectionLast = std::max(cell, textMouse.anchor);
  }
  if ((released & kLeftButton) && textMouse.selecting) {
    textMouse.selecting = false;
    if (textMouse.selectionFirst >= 0) {
      // CopyTextSelection takes no range, so the cells must be marked before it is called.
      machine::MarkTextCells(-1, textMouse.selectionFirst, textMouse.selectionLast);
      machine::CopyTextSelection();
    }
  }
  if (pressed & kMiddleButton) Paste(terminal, machine::ClipboardText());
}

void FollowWheel(Terminal* terminal) {
  const int notches = machine::MouseTakeWheel();
  // A turn the program takes ends here. Otherwise two notches move the view six rows, and the
  // selection goes because its cell numbers are places on the screen, not text.
  if (notches == 0 || (terminal != nullptr && TurnWheelOnTerminal(*terminal, notches))) return;
  ClearSelection();
  machine::LookBack(notches * kWheelRows);
}

}  // namespace

void ResetTextMouse() {
  textMouse = TextMouse{};
  int16_t x, y;
  // Starting from the buttons as they are now keeps one still held from counting as a new press.
  machine::MouseGetState(x, y, textMouse.buttons);
  textMouse.x = x;
  textMouse.y = y;
  eventsSeen.clear();
  machine::MouseTakeWheel();
  machine::TakePastedText();
  machine::MarkTextCells(-1, -1, -1);
}

// The members start as the new mask and routine; the swap leaves the former ones in them for the
// destructor to put back.
TextMouseEvents::TextMouseEvents() : savedMask_(kAllMouseEvents), savedRoutine_(NoteMouseEvent) {
  machine::MouseSwapEventRoutine(savedMask_, savedRoutine_);
}

TextMouseEvents::~TextMouseEvents() {
  machine::MouseSwapEventRoutine(savedMask_, savedRoutine_);
  eventsSeen.clear();
}

void FollowTextMouse(Terminal* terminal) {
  const bool reported = terminal != nullptr && TerminalReportsMouse(*terminal);
  const uint64_t now = machine::NowMicros();
  for (const MouseEventSeen& event : eventsSeen) {
    if (event.x != textMouse.x || event.y != textMouse.y) {
      textMouse.seen = true;
      textMouse.movedMicros = now;
    }
    textMouse.x = event.x;
    textMouse.y = event.y;
    if (terminal != nullptr) PointOnTerminal(*terminal, event.x, event.y, event.buttons);
    if (reported) {
      ClearSelection();
    } else {
      FollowButtons(terminal, event.buttons, CellAt(event.x, event.y));
    }
    // Updated only after FollowButtons, which compares the event with the buttons before it.
    textMouse.buttons = event.buttons;
  }
  eventsSeen.clear();
  FollowWheel(terminal);
  const std::string pasted = machine::TakePastedText();
  if (!pasted.empty()) Paste(terminal, pasted);
  // Without the test of seen, the initial movedMicros of 0 would show the pointer while the clock
  // is under three seconds.
  const bool shown =
      reported || (textMouse.seen && now - textMouse.movedMicros < kPointerShownMicros);
  machine::MarkTextCells(shown ? CellAt(textMouse.x, textMouse.y) : int16_t{-1},
                         textMouse.selectionFirst, textMouse.selectionLast);
}

bool TakeTextScreenKey(Terminal& terminal, uint16_t key) {
  ClearSelection();
  machine::MarkTextCells(machine::Text().pointerCell, -1, -1);
  const bool shift =
      (machine::ShiftFlags() & (machine::kLeftShiftHeld | machine::kRightShiftHeld)) != 0;
  if (!shift || key != machine::SpecialKeyCodes(machine::Key::kInsert).shift) return false;
  PasteOnTerminal(terminal, machine::ClipboardText());
  return true;
}

void WaitForKeyLookingBack() {
  const TextMouseEvents events;
  const uint32_t presses = machine::KeyPresses();
  for (;;) {
    FollowTextMouse(nullptr);
    // Keys typed ahead do not end the wait by themselves: a new press must come first. The count
    // is not renewed, so from then on a waiting key is enough.
    if (machine::KeyPresses() != presses && machine::KeyWaiting()) {
      if (!LookThroughScrollback(machine::PeekKey())) break;
      ClearSelection();
      // PeekKey left the paging key in the buffer; unread, it would page again on the next pass.
      machine::ReadKey();
      continue;
    }
    machine::WaitRequest request;
    request.untilMicros = machine::NowMicros() + kLookMicros;
    request.endOnKey = true;
    machine::Wait(request);
  }
  machine::MarkTextCells(-1, -1, -1);
  machine::ViewScreen();
}

}  // namespace host
