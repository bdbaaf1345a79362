/*
 * Turns script text into Actions for the front end to run. A line is cut out of the text, split
 * into an action name and the rest, and handed to the parser for that name, which fills an Action
 * or describes the problem in the error string. InputScript takes this path twice: Open goes
 * through the whole text and drops the results, then Next parses a line again when its actions are
 * wanted. Next can therefore ignore errors.
 */
#include "frontend/headless/script.h"

#include <charconv>
#include <filesystem>

#include "frontend/cp437.h"
#include "frontend/keys.h"
#include "machine/keyboard.h"

namespace frontend {

namespace {

// The milliseconds `click` holds the button down.
constexpr uint32_t kClickMilliseconds = 50;

// The views point into the script text and error at the caller's string, so a Line is usable only
// while both live; what an Action keeps is copied out of it.
struct Line {
  int number;
  std::string_view action;
  std::string_view rest;                // after the one blank that follows the action
  std::vector<std::string_view> words;  // rest split at blanks
  std::string* error;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string_view> SplitWords(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// A word of the script in double quotes, for a message.
std::string Quoted(std::string_view word) {
  std::string text(1, '"');
  return text.append(word).append(1, '"');
}

// The result is false so that a parser can report and give up in one statement, return Fail(...).
bool Fail(const Line& line, const std::string& message) {
  *line.error = "line " + std::to_string(line.number) + ": " + message;
  return false;
}

// The whole word must be the number: "12x" stops from_chars at the x and is refused. Out-of-range
// values fail too, such as 40000 for an int16_t, as do a leading plus sign and a minus sign for an
// unsigned Number.
template <typename Number>
bool ParseNumber(std::string_view word, Number& value, int base = 10) {
  auto [end, status] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  return status == std::errc() && end == word.data() + word.size();
}

// The count is exact, so surplus words fail as missing ones do; after true, words[0] to
// words[count - 1] may be read.
bool NeedWords(const Line& line, size_t count, const char* what) {
  if (line.words.size() == count) return true;
  return Fail(line, std::string(line.action) + " needs " + what);
}

bool ParsePoint(const Line& line, Action& action) {
  if (!NeedWords(line, 2, "X and Y")) return false;
  for (int i = 0; i < 2; ++i) {
    int16_t& coordinate = i == 0 ? action.x : action.y;
    if (!ParseNumber(line.words[i], coordinate)) {
      return Fail(line, Quoted(line.words[i]) + " is not a coordinate");
    }
  }
  return true;
}

bool ParseButton(const Line& line, Action& action) {
  if (line.words.size() > 1) return Fail(line, std::string(line.action) + " takes one button");
  std::string_view name = line.words.empty() ? "left" : line.words[0];
  if (name == "left") {
    action.button = 1;
  } else if (name == "right") {
    action.button = 2;
  } else if (name == "middle") {
    action.button = 4;
  } else {
    return Fail(line, "unknown button \"" + std::string(name) + "\" (left, right or middle)");
  }
  return true;
}

// Takes the text as it stands, not split into words, so inner and trailing blanks become key
// presses. A failure can leave keys half filled; ParseLine then drops the action.
bool ParseTypedText(const Line& line, std::string_view text, Action& action) {
  size_t position = 0;
  while (position < text.size()) {
    size_t start = position;
    char32_t character;
    if (!DecodeUtf8(text, position, character)) return Fail(line, "text is not UTF-8");
    uint16_t code;
    if (!KeyCodeForCharacter(character, code)) {
      return Fail(line, Quoted(text.substr(start, position - start)) + " cannot be typed");
    }
    action.keys.push_back(code);
  }
  return true;
}

// The shift keys held for a key, as the BIOS keeps them: some keys (Shift+PgUp) have the same
// code as without them, and only the flags tell.
uint8_t ShiftFlagsOf(const KeyStroke& stroke) {
  return static_cast<uint8_t>((stroke.shift ? machine::kLeftShiftHeld : 0) |
                              (stroke.ctrl ? machine::kCtrlHeld : 0) |
                              (stroke.alt ? machine::kAltHeld : 0));
}

// Names are tried first; a single character that StrokeForName does not know, such as é, is then
// looked up as typed text would be and has no shift flags.
bool ParseKey(const Line& line, Action& action) {
  if (!NeedWords(line, 1, "a key name")) return false;
  std::string_view name = line.words[0];
  KeyStroke stroke;
  if (StrokeForName(name, stroke)) {
    uint16_t code = BiosKeyCode(stroke);
    // BiosKeyCode gives 0 for a combination without a code, such as Ctrl with a digit other than 2
    // or 6.
    if (code == 0) return Fail(line, "the PC has no key \"" + std::string(name) + "\"");
    action.keys.push_back(code);
    // A capital counts as shifted: key A holds Shift just as shift+a does.
    action.shiftFlags = ShiftFlagsOf(stroke);
    return true;
  }
  size_t position = 0;
  char32_t character;
  uint16_t code;
  if (DecodeUtf8(name, position, character) && position == name.size() &&
      KeyCodeForCharacter(character, code)) {
    action.keys.push_back(code);
    return true;
  }
  return Fail(line, "unknown key \"" + std::string(name) + "\"");
}

bool ParseWait(const Line& line, Action& action) {
  if (!NeedWords(line, 1, "milliseconds")) return false;
  if (!ParseNumber(line.words[0], action.milliseconds)) {
    return Fail(line, Quoted(line.words[0]) + " is not a number of milliseconds");
  }
  return true;
}

// A key as the machine received it: its BIOS buffer entry and the shift flags, in hexadecimal.
bool ParseBiosKey(const Line& line, Action& action) {
  if (!NeedWords(line, 2, "a key code and shift flags")) return false;
  uint16_t code = 0;
  uint8_t flags = 0;
  // Base 16 takes no 0x prefix: in 0x1E61 parsing stops at the x, and the word is refused. Code 0
  // is refused as well, while flags of 0 simply mean no shift key.
  if (!ParseNumber(line.words[0], code, 16) || code == 0) {
    return Fail(line, Quoted(line.words[0]) + " is not a key code (hexadecimal)");
  }
  if (!ParseNumber(line.words[1], flags, 16)) {
    return Fail(line, Quoted(line.words[1]) + " is not shift flags (hexadecimal)");
  }
  action.keys.push_back(code);
  action.shiftFlags = flags;
  return true;
}

// Reads words[0] unchecked, so NeedWords must have passed first. Negative counts are accepted,
// zero is not.
bool ParseNotches(const Line& line, Action& action) {
  if (!ParseNumber(line.words[0], action.notches) || action.notches == 0) {
    return Fail(line, Quoted(line.words[0]) + " is not a number of notches");
  }
  return true;
}

bool ParsePath(const Line& line, Action& action) {
  if (line.rest.empty()) return Fail(line, std::string(line.action) + " needs a file name");
  action.path = std::string(line.rest);
  return true;
}

// A bad line adds nothing to actions: each branch parses before anything is appended.
bool ParseLine(const Line& line, std::vector<Action>& actions) {
  Action action;
  action.line = line.number;
  std::string_view name = line.action;
  bool parsed;
  if (name == "move") {
    action.kind = ActionKind::kMove;
    parsed = ParsePoint(line, action);
  } else if (name == "down" || name == "up") {
    action.kind = name == "down" ? ActionKind::kDown : ActionKind::kUp;
    parsed = ParseButton(line, action);
  } else if (name == "click") {
    // One click becomes four actions: click 10 20 gives a move to (10, 20), button 1 down, a 50 ms
    // wait and button 1 up. The wait needs no kind set, since a new Action is a kWait.
    action.kind = ActionKind::kMove;
    if (!ParsePoint(line, action)) return false;
    actions.push_back(action);
    Action press;
    press.line = line.number;
    press.button = 1;
    press.kind = ActionKind::kDown;
    actions.push_back(press);
    Action hold;
    hold.line = line.number;
    hold.milliseconds = kClickMilliseconds;
    actions.push_back(hold);
    press.kind = ActionKind::kUp;
    actions.push_back(press);
    return true;
  } else if (name == "type") {
    action.kind = ActionKind::kType;
    if (line.rest.empty()) return Fail(line, "type needs text");
    parsed = ParseTypedText(line, line.rest, action);
  } else if (name == "key") {
    action.kind = ActionKind::kKeys;
    parsed = ParseKey(line, action);
  } else if (name == "wait") {
    action.kind = ActionKind::kWait;
    parsed = ParseWait(line, action);
  } else if (name == "shot" || name == "text") {
    action.kind = name == "shot" ? ActionKind::kShot : ActionKind::kText;
    parsed = ParsePath(line, action);
  } else if (name == "bios") {
    action.kind = ActionKind::kKeys;
    parsed = ParseBiosKey(line, action);
  } else if (name == "paste") {
    action.kind = ActionKind::kPaste;
    if (line.rest.empty()) return Fail(line, "paste needs text");
    action.text = std::string(line.rest);
    parsed = true;
  } else if (name == "wheel") {
    action.kind = ActionKind::kWheel;
    parsed = NeedWords(line, 1, "a number of notches") && ParseNotches(line, action);
  } else {
    return Fail(line, "unknown action \"" + std::string(name) + "\"");
  }
  if (parsed) actions.push_back(std::move(action));
  return parsed;
}

}  // namespace

namespace {

// Reads lines from position on until one gives actions, which are added to actions; false on a
// bad line, with error naming it. At the end of the text it adds nothing and returns true.
bool ReadNextLine(std::string_view text, size_t& position, int& number,
                  std::vector<Action>& actions, std::string& error) {
  while (position < text.size()) {
    // A line ends with LF, CR LF or a CR alone.
    size_t end = text.find_first_of("\r\n", position);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(position, end - position);
    // CR LF is skipped as one line end, so it does not count as two lines. After a last line
    // without an ending, position lands one past the text size, which is why callers compare with
    // < or >= and not for equality.
    position = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    ++number;
    Line line{number, content, "", {}, &error};
    if (content.find('\0') != std::string_view::npos) {
      return Fail(line, "a NUL byte: the script must be UTF-8 text");
    }
    if (number == 1 && (content.starts_with("\xEF\xBB\xBF") || content.starts_with("\xFF\xFE") ||
                        content.starts_with("\xFE\xFF"))) {
      return Fail(line, "a byte-order mark: the script must be UTF-8 text without one");
    }
    size_t first = 0;
    while (first < content.size() && IsBlank(content[first])) ++first;
    // A # counts only as the first character after blanks; further on it belongs to the action, as
    // in type #1.
    if (first == content.size() || content[first] == '#') continue;
    content.remove_prefix(first);
    size_t blank = 0;
    while (blank < content.size() && !IsBlank(content[blank])) ++blank;
    // Just one blank is dropped: with two after type, the second stays in rest and is typed.
    std::string_view rest = blank < content.size() ? content.substr(blank + 1) : "";
    line = Line{number, content.substr(0, blank), rest, SplitWords(rest), &error};
    return ParseLine(line, actions);
  }
  return true;
}

}  // namespace

bool ParseInputScript(std::string_view text, std::vector<Action>& actions, std::string& error) {
  actions.clear();
  size_t position = 0;
  int number = 0;
  while (position < text.size()) {
    if (!ReadNextLine(text, position, number, actions, error)) return false;
  }
  return true;
}

InputScript::InputScript(std::vector<Action> actions) : lineActions_(std::move(actions)) {}

bool InputScript::Open(std::string text, std::string& error) {
  std::vector<Action> scratch;
  size_t position = 0;
  int number = 0;
  while (position < text.size()) {
    scratch.clear();
    if (!ReadNextLine(text, position, number, scratch, error)) return false;
  }
  // Members change only once every line has passed, so a refused script leaves the object as it
  // was.
  text_ = std::move(text);
  // Taken now because the current folder may differ by the time Next runs.
  folder_ = std::filesystem::current_path().string();
  return true;
}

bool InputScript::Next(Action& action) {
  // Loops because a read can give no actions, when only blank lines and comments remain; position_
  // has then reached the end, and the next round returns false.
  while (taken_ == lineActions_.size()) {
    if (position_ >= text_.size()) return false;
    lineActions_.clear();
    taken_ = 0;
    std::string ignored;  // Open has checked every line
    ReadNextLine(text_, position_, line_, lineActions_, ignored);
  }
  action = std::move(lineActions_[taken_++]);
  // Shots and text dumps land where zepa was started, not in the working folder.
  if (!action.path.empty() && !folder_.empty()) {
    // An absolute path replaces the folder when joined, so it comes out unchanged.
    action.path = (std::filesystem::path(folder_) / action.path).string();
  }
  return true;
}

}  // namespace frontend
