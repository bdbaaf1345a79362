#include "programs/viewer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/display.h"
#include "graphics/primitives.h"
#include "host/cp437_text.h"
#include "host/files.h"
#include "host/folder.h"
#include "host/text_case.h"
#include "programs/companion.h"
#include "svga/svga.h"

namespace programs {
namespace {

constexpr int16_t kTextTop = 22;
constexpr int16_t kRows = 27;
constexpr int16_t kColumns = 77;
constexpr int16_t kTextLeft = 4;
constexpr int16_t kGlyphWidth = 8, kGlyphHeight = 16;
constexpr int16_t kBarLeft = 624, kBarRight = 638;
constexpr int16_t kBarTop = kTextTop, kBarBottom = kTextTop + kRows * kGlyphHeight - 1;
constexpr int16_t kThumbHeight = 24;
constexpr int kTabStop = 8;
// A line longer than this is shown in pieces of this many bytes: a file without line breaks
// (a binary one) is never read whole for one line.
constexpr int64_t kLongestLine = 4096;
constexpr int64_t kBlockBytes = 64 << 10;
constexpr int64_t kLinesPerMark = 256;        // the index keeps every 256th line's start
constexpr int64_t kScanSlice = 4 << 20;       // bytes the index grows by while the viewer idles
constexpr int64_t kLargestFile = 0x7FFFFFFE;  // positions of the host's files are 32-bit

// ----- The file, read a block at a time, and its lines, indexed as far as they are needed

struct TextFile {
  std::string name;
  int16_t file = 0;
  int64_t size = 0;
  std::vector<uint8_t> block;  // the file's bytes from blockStart
  int64_t blockStart = -1;
  std::vector<int64_t> marks;  // mark i: where line i × kLinesPerMark starts
  int64_t scanned = 0;         // the index knows every line that starts before this offset
  int64_t lines = 0;           // lines starting before scanned
  int64_t lineStart = 0;       // where the line being scanned began
  int64_t foundLine = -1;      // the line StartOfLine last found, and where it starts
  int64_t foundStart = 0;
};

// The byte at offset (inside the file).
uint8_t ByteAt(TextFile& text, int64_t offset) {
  if (offset < text.blockStart || offset >= text.blockStart + static_cast<int64_t>(text.block.size())) {
    text.blockStart = offset / kBlockBytes * kBlockBytes;
    text.block.resize(static_cast<size_t>(std::min(kBlockBytes, text.size - text.blockStart)));
    host::ReadBytes(text.file, static_cast<int32_t>(text.blockStart + 1), text.block);
  }
  return text.block[static_cast<size_t>(offset - text.blockStart)];
}

bool Complete(const TextFile& text) { return text.scanned >= text.size; }

// Where the line starting at start ends (after its line feed, or after kLongestLine bytes).
int64_t LineEnd(TextFile& text, int64_t start) {
  const int64_t limit = std::min(text.size, start + kLongestLine);
  for (int64_t at = start; at < limit;) {
    ByteAt(text, at);
    const uint8_t* from = text.block.data() + (at - text.blockStart);
    const int64_t inBlock = std::min(limit, text.blockStart + static_cast<int64_t>(text.block.size())) - at;
    const void* feed = std::memchr(from, '\n', static_cast<size_t>(inBlock));
    if (feed != nullptr) return at + (static_cast<const uint8_t*>(feed) - from) + 1;
    at += inBlock;
  }
  return limit;
}

// Indexes about count more bytes.
void ScanFurther(TextFile& text, int64_t count) {
  const int64_t until = std::min(text.size, text.scanned + count);
  while (text.scanned < until) {
    if (text.lines % kLinesPerMark == 0 && text.lines / kLinesPerMark == static_cast<int64_t>(text.marks.size())) {
      text.marks.push_back(text.lineStart);
    }
    const int64_t end = LineEnd(text, text.lineStart);
    ++text.lines;
    text.lineStart = text.scanned = end;
  }
}

// Lines of the file; -1 while the index has not reached its end.
int64_t LineCount(const TextFile& text) { return Complete(text) ? text.lines : -1; }

bool HasLine(TextFile& text, int64_t line) {
  while (line >= text.lines && !Complete(text)) ScanFurther(text, kBlockBytes);
  return line < text.lines;
}

// From the nearest mark before the line, or from the line found last when that is nearer: a
// screen's lines are looked up one after another.
int64_t StartOfLine(TextFile& text, int64_t line) {
  if (!HasLine(text, line)) return text.size;
  int64_t from = line / kLinesPerMark * kLinesPerMark;
  int64_t start = text.marks[static_cast<size_t>(line / kLinesPerMark)];
  if (text.foundLine >= from && text.foundLine <= line) {
    from = text.foundLine;
    start = text.foundStart;
  }
  for (int64_t n = from; n < line; ++n) start = LineEnd(text, start);
  text.foundLine = line;
  text.foundStart = start;
  return start;
}

// The line that holds the byte at offset.
int64_t LineAt(TextFile& text, int64_t offset) {
  while (text.scanned <= offset && !Complete(text)) ScanFurther(text, kBlockBytes);
  if (text.marks.empty()) return 0;
  const auto after = std::upper_bound(text.marks.begin(), text.marks.end(), offset);
  int64_t line = (after - text.marks.begin() - 1) * kLinesPerMark;
  for (int64_t start = text.marks[static_cast<size_t>(line / kLinesPerMark)];; ++line) {
    const int64_t end = LineEnd(text, start);
    if (end > offset || end >= text.size) return line;
    start = end;
  }
}

std::string LineBytes(TextFile& text, int64_t line) {
  const int64_t start = StartOfLine(text, line);
  int64_t end = LineEnd(text, start);
  std::string bytes;
  bytes.reserve(static_cast<size_t>(end - start));
  for (int64_t at = start; at < end; ++at) bytes.push_back(static_cast<char>(ByteAt(text, at)));
  if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  return bytes;
}

// The line as the cells of the screen: UTF-8 and other bytes in code page 437, tabs to the next
// stop of eight, a zero byte as a blank (the driver ends its text there). source gives, for
// each cell, the byte it came from.
std::string LineCells(const std::string& bytes, std::vector<uint32_t>* source = nullptr) {
  std::string cells;
  for (size_t at = 0; at < bytes.size();) {
    size_t length;
    if (bytes[at] == '\t') {
      length = 1;
      do {
        cells.push_back(' ');
        if (source) source->push_back(static_cast<uint32_t>(at));
      } while (cells.size() % kTabStop != 0);
    } else {
      const uint8_t code = host::NextCp437Character(bytes, at, length);
      cells.push_back(code == 0 ? ' ' : static_cast<char>(code));
      if (source) source->push_back(static_cast<uint32_t>(at));
    }
    at += length;
  }
  return cells;
}

// ----- The view

struct Position {
  int64_t line = 0;
  int64_t row = 0;  // the row within the wrapped line
};

struct ViewerState {
  TextFile text;
  bool wrap = true;
  Position top;
  int64_t column = 0;  // first column shown without wrapping
  std::string term;    // the last search
  int64_t found = -1;  // offset of the match shown, -1 for none
  bool changed = true;
  std::string statusShown;
  InputState input;
  bool draggingThumb = false;
};

int64_t RowsOf(ViewerState& view, int64_t line) {
  if (!view.wrap) return 1;
  const size_t cells = LineCells(LineBytes(view.text, line)).size();
  return std::max<int64_t>(1, (static_cast<int64_t>(cells) + kColumns - 1) / kColumns);
}

// count rows on (back when negative), stopping at the first row and at the last line's.
Position Moved(ViewerState& view, Position from, int64_t count) {
  for (; count > 0; --count) {
    if (from.row + 1 < RowsOf(view, from.line)) {
      ++from.row;
    } else if (HasLine(view.text, from.line + 1)) {
      from = {from.line + 1, 0};
    } else {
      break;
    }
  }
  for (; count < 0; ++count) {
    if (from.row > 0) {
      --from.row;
    } else if (from.line > 0) {
      from.line -= 1;
      from.row = RowsOf(view, from.line) - 1;
    } else {
      break;
    }
  }
  return from;
}

// The top that shows the last line at the bottom.
Position EndTop(ViewerState& view) {
  while (!Complete(view.text)) ScanFurther(view.text, kScanSlice);
  const int64_t last = std::max<int64_t>(0, view.text.lines - 1);
  const Position end{last, RowsOf(view, last) - 1};
  return Moved(view, end, -(kRows - 1));
}

bool Before(const Position& a, const Position& b) {
  return a.line < b.line || (a.line == b.line && a.row < b.row);
}

void Scroll(ViewerState& view, int64_t rows) {
  Position top = Moved(view, view.top, rows);
  // Forward no further than the page that ends at the last line.
  if (rows > 0 && !HasLine(view.text, top.line + kRows)) {
    const Position end = EndTop(view);
    if (Before(end, top)) top = Before(end, view.top) ? view.top : end;
  }
  view.top = top;
  view.changed = true;
}

std::string Percent(ViewerState& view, int64_t bottomEnd) {
  const int64_t size = view.text.size;
  return std::to_string(size == 0 ? 100 : bottomEnd * 100 / size) + "%";
}

void DrawRow(int16_t row, const std::string& cells, size_t first, int64_t markFrom, int64_t markTo) {
  std::string shown = first < cells.size() ? cells.substr(first, kColumns) : "";
  shown.resize(kColumns, ' ');
  const auto y = static_cast<int16_t>(kTextTop + row * kGlyphHeight);
  svga::PrintText(kTextLeft, y, shown, Black(), White());
  // The match in reverse.
  const int64_t from = std::max<int64_t>(markFrom - static_cast<int64_t>(first), 0);
  const int64_t to = std::min<int64_t>(markTo - static_cast<int64_t>(first), kColumns);
  if (from < to) {
    svga::PrintText(static_cast<int16_t>(kTextLeft + from * kGlyphWidth), y,
                    shown.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)), White(), Black());
  }
}

// The cells of the match in this line, as [from, to).
void MatchCells(ViewerState& view, int64_t line, const std::vector<uint32_t>& source, int64_t& from, int64_t& to) {
  from = to = -1;
  if (view.found < 0) return;
  const int64_t start = StartOfLine(view.text, line);
  const int64_t begin = view.found - start, end = begin + static_cast<int64_t>(view.term.size());
  for (size_t cell = 0; cell < source.size(); ++cell) {
    if (source[cell] >= begin && source[cell] < end) {
      if (from < 0) from = static_cast<int64_t>(cell);
      to = static_cast<int64_t>(cell) + 1;
    }
  }
}

void DrawScrollBar(ViewerState& view) {
  graphics::FillBox(kBarLeft, kBarTop, kBarRight, kBarBottom, graphics::MakeColour(155, 155, 155));
  graphics::DrawBox(kBarLeft, kBarTop, kBarRight, kBarBottom, Black());
  const int64_t size = std::max<int64_t>(1, view.text.size);
  const int64_t offset = StartOfLine(view.text, view.top.line);
  const auto thumb = static_cast<int16_t>(kBarTop + (kBarBottom - kBarTop - kThumbHeight) * offset / size);
  graphics::FillBox(kBarLeft + 1, thumb, kBarRight - 1, thumb + kThumbHeight, graphics::MakeColour(0, 100, 200));
}

void DrawText(ViewerState& view) {
  PointerHidden hidden;
  Position at = view.top;
  bool more = HasLine(view.text, at.line);
  int64_t bottomEnd = 0;
  for (int16_t row = 0; row < kRows; ++row) {
    if (!more) {
      DrawRow(row, "", 0, -1, -1);
      continue;
    }
    std::vector<uint32_t> source;
    const std::string cells = LineCells(LineBytes(view.text, at.line), &source);
    int64_t from, to;
    MatchCells(view, at.line, source, from, to);
    const size_t first = view.wrap ? static_cast<size_t>(at.row * kColumns) : static_cast<size_t>(view.column);
    DrawRow(row, cells, first, from, to);
    const int64_t rows = view.wrap ? std::max<size_t>(1, (cells.size() + kColumns - 1) / kColumns) : 1;
    bottomEnd = LineEnd(view.text, StartOfLine(view.text, at.line));
    if (at.row + 1 < rows) {
      ++at.row;
    } else {
      at = {at.line + 1, 0};
      more = HasLine(view.text, at.line);
    }
  }
  DrawScrollBar(view);
  const int64_t count = LineCount(view.text);
  std::string status = view.text.name + "   Line " + std::to_string(view.top.line + 1) + " of " +
                       (count < 0 ? std::to_string(view.text.lines) + "+" : std::to_string(std::max<int64_t>(count, 1))) +
                       "   " + Percent(view, view.text.size == 0 ? 0 : bottomEnd) +
                       (view.wrap ? "   Wrap" : "   Col " + std::to_string(view.column + 1)) + "   F1 Help";
  view.statusShown = status;
  view.changed = false;
  DrawStatusLine(status);
}

// ----- Search

// The first match of the term at or after offset, ignoring letter case; -1 when none.
int64_t FindFrom(TextFile& text, const std::string& term, int64_t offset) {
  const std::string lower = host::AsciiLower(term);
  if (lower.empty()) return -1;
  const auto fold = [](uint8_t c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
  std::string window;
  for (int64_t at = offset; at < text.size;) {
    ByteAt(text, at);
    const int64_t end = text.blockStart + static_cast<int64_t>(text.block.size());
    // The window keeps the last bytes of the block before, for a match across the edge.
    const size_t kept = std::min(window.size(), lower.size() - 1);
    window.erase(0, window.size() - kept);
    const int64_t windowStart = at - static_cast<int64_t>(kept);
    for (int64_t i = at; i < end; ++i) window.push_back(fold(text.block[static_cast<size_t>(i - text.blockStart)]));
    const size_t hit = window.find(lower);
    if (hit != std::string::npos) return windowStart + static_cast<int64_t>(hit);
    at = end;
  }
  return -1;
}

void FindNext(ViewerState& view) {
  if (view.term.empty()) return;
  const int64_t from = view.found >= 0 ? view.found + 1 : StartOfLine(view.text, view.top.line);
  int64_t hit = FindFrom(view.text, view.term, from);
  if (hit < 0 && from > 0) hit = FindFrom(view.text, view.term, 0);  // once round from the start
  if (hit < 0) {
    ShowMessage("Text Viewer", "Not found: " + view.term);
    return;
  }
  view.found = hit;
  const int64_t line = LineAt(view.text, hit);
  view.top = {line, 0};
  if (!view.wrap) {
    std::vector<uint32_t> source;
    LineCells(LineBytes(view.text, line), &source);
    const auto cell = std::lower_bound(source.begin(), source.end(), static_cast<uint32_t>(hit - StartOfLine(view.text, line)));
    const int64_t column = cell - source.begin();
    view.column = column < kColumns ? 0 : column - kColumns / 2;
  }
  view.changed = true;
}

void AskSearch(ViewerState& view) {
  std::string term = view.term;
  if (!AskText("Find", "Find (letter case does not count):", term) || term.empty()) return;
  view.term = term;
  view.found = -1;
  FindNext(view);
}

// ----- Input

void ShowViewerHelp() {
  ShowHelp("Text Viewer: keys",
           {"Up, Down        a line", "PgUp, PgDn      a page", "Home, Ctrl+Home the start of the file",
            "End, Ctrl+End   the end of the file", "Left, Right     sideways, when lines do not wrap",
            "F2              wrap long lines, or scroll sideways", "F3 or /         find (F3 again or n: next)",
            "Mouse           the scroll bar: click above or below", "                the thumb, or drag it",
            "Esc             close the file"});
}

// The thumb dragged to y: the line at that share of the file.
void JumpToBar(ViewerState& view, int16_t y) {
  const int64_t span = kBarBottom - kBarTop - kThumbHeight;
  const int64_t share = std::clamp<int64_t>(y - kBarTop - kThumbHeight / 2, 0, span);
  view.top = {LineAt(view.text, view.text.size * share / std::max<int64_t>(span, 1)), 0};
  if (share == span) view.top = EndTop(view);
  view.changed = true;
}

void TakeMouse(ViewerState& view, const Input& input) {
  if (!input.held) view.draggingThumb = false;
  if (view.draggingThumb && input.moved) JumpToBar(view, input.y);
  if (!input.pressed || input.x < kBarLeft || input.x > kBarRight || input.y < kBarTop || input.y > kBarBottom) return;
  const int64_t offset = StartOfLine(view.text, view.top.line);
  const auto thumb = static_cast<int16_t>(kBarTop + (kBarBottom - kBarTop - kThumbHeight) * offset /
                                          std::max<int64_t>(1, view.text.size));
  if (input.y < thumb) {
    Scroll(view, -kRows);
  } else if (input.y > thumb + kThumbHeight) {
    Scroll(view, kRows);
  } else {
    view.draggingThumb = true;
  }
}

// True when the file is to be closed.
bool TakeKey(ViewerState& view, const std::string& k) {
  using key::Extended;
  if (k == key::kEscape) return true;
  if (k == Extended(key::kDown)) Scroll(view, 1);
  if (k == Extended(key::kUp)) Scroll(view, -1);
  if (k == Extended(key::kPgDn) || k == " ") Scroll(view, kRows);
  if (k == Extended(key::kPgUp)) Scroll(view, -kRows);
  if (k == Extended(key::kHome) || k == Extended(key::kCtrlHome)) {
    view.top = {};
    view.column = 0;
    view.changed = true;
  }
  if (k == Extended(key::kEnd) || k == Extended(key::kCtrlEnd)) {
    view.top = EndTop(view);
    view.changed = true;
  }
  if (!view.wrap && k == Extended(key::kRight)) {
    view.column += kTabStop;
    view.changed = true;
  }
  if (!view.wrap && k == Extended(key::kLeft) && view.column > 0) {
    view.column -= kTabStop;
    view.changed = true;
  }
  if (k == Extended(key::kF2)) {
    view.wrap = !view.wrap;
    view.top.row = 0;
    view.column = 0;
    view.changed = true;
  }
  if (k == "/" || (k == Extended(key::kF3) && view.term.empty())) {
    AskSearch(view);
  } else if (k == Extended(key::kF3) || k == "n") {
    FindNext(view);
  }
  if (k == Extended(key::kF1)) ShowViewerHelp();
  return false;
}

enum class Ending { kClosed, kQuit };  // Esc closes the file; the close button ends the program

Ending ViewFile(const std::string& name) {
  ViewerState view;
  view.text.name = name;
  view.text.file = host::OpenBinaryFile(name, true);
  view.text.size = host::FileLength(view.text.file);
  DrawProgramWindow("Text Viewer - " + name);
  Ending ending = Ending::kQuit;
  for (;;) {
    if (view.changed) DrawText(view);
    const Input input = NextInput(view.input);
    if (CloseClicked(input)) break;
    if (!input.key.empty() && TakeKey(view, input.key)) {
      ending = Ending::kClosed;
      break;
    }
    TakeMouse(view, input);
    // While nothing else happens the index grows, so that the count of lines is soon known.
    if (input.key.empty() && !input.moved && !Complete(view.text)) {
      ScanFurther(view.text, kScanSlice / 16);
      if (Complete(view.text)) view.changed = true;
    }
  }
  host::CloseFile(view.text.file);
  return ending;
}

// "Cannot open NAME: REASON" in the window; true when the file can be shown.
bool CanView(const std::string& name) {
  const host::FileFacts facts = host::LookUpFile(name);
  std::string reason;
  if (!facts.exists) {
    reason = "File not found";
  } else if (!facts.regular) {
    reason = "Not a file that can be read";
  } else if (facts.size > kLargestFile) {
    reason = "File too large";
  }
  if (reason.empty()) return true;
  DrawProgramWindow("Text Viewer");
  ShowMessage("Text Viewer", "Cannot open " + name + ": " + reason);
  return false;
}

// ----- The list of files

struct FileList {
  std::vector<std::string> names;
  int64_t selected = 0;
  int64_t first = 0;  // the first name shown
  InputState input;
};

constexpr int16_t kListRows = 26;

void DrawFileList(const FileList& list) {
  PointerHidden hidden;
  for (int16_t row = 0; row < kListRows; ++row) {
    const int64_t index = list.first + row;
    std::string line = index < static_cast<int64_t>(list.names.size()) ? " " + list.names[static_cast<size_t>(index)] : "";
    if (list.names.empty() && row == 0) line = " (the folder has no files)";
    line.resize(kColumns, ' ');
    const bool lit = index == list.selected && !list.names.empty();
    svga::PrintText(kTextLeft, static_cast<int16_t>(kTextTop + 4 + row * kGlyphHeight), line, lit ? White() : Black(),
                    lit ? graphics::MakeColour(0, 100, 200) : White());
  }
}

// The name chosen, or "" when the list was left.
std::string ChooseFile(FileList& list) {
  DrawProgramWindow("Text Viewer - choose a file");
  DrawStatusLine("Up, Down, PgUp, PgDn: choose   Enter or click: open   Esc: end");
  DrawFileList(list);
  const auto count = static_cast<int64_t>(list.names.size());
  for (;;) {
    const Input input = NextInput(list.input);
    if (CloseClicked(input) || input.key == key::kEscape) return "";
    int64_t selected = list.selected;
    if (input.key == key::Extended(key::kDown)) ++selected;
    if (input.key == key::Extended(key::kUp)) --selected;
    if (input.key == key::Extended(key::kPgDn)) selected += kListRows;
    if (input.key == key::Extended(key::kPgUp)) selected -= kListRows;
    if (input.key == key::Extended(key::kHome)) selected = 0;
    if (input.key == key::Extended(key::kEnd)) selected = count - 1;
    const int64_t row = (input.y - kTextTop - 4) / kGlyphHeight;
    const bool clicked = input.pressed && input.y >= kTextTop + 4 && row < kListRows && input.x < kBarLeft &&
                         list.first + row < count;
    if (clicked) selected = list.first + row;
    selected = std::clamp<int64_t>(selected, 0, std::max<int64_t>(count - 1, 0));
    if (selected != list.selected) {
      list.selected = selected;
      if (selected < list.first) list.first = selected;
      if (selected >= list.first + kListRows) list.first = selected - kListRows + 1;
      DrawFileList(list);
    }
    if (count > 0 && (clicked || input.key == key::kEnter)) return list.names[static_cast<size_t>(list.selected)];
  }
}

}  // namespace

void RunTextViewer(std::string_view arguments) {
  EnterProgramScreen();
  if (!arguments.empty()) {
    const std::string name(arguments);
    if (CanView(name)) ViewFile(name);
  } else {
    FileList list;
    list.names = host::ListFiles();
    for (;;) {
      const std::string name = ChooseFile(list);
      if (name.empty()) break;
      if (CanView(name) && ViewFile(name) == Ending::kQuit) break;
    }
  }
  LeaveProgramScreen();
}

}  // namespace programs
