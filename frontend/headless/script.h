// The headless machine's input script: one action a line, blank lines and lines starting
// with '#' skipped.
//
//   move X Y            the pointer moves to (X, Y), buttons unchanged
//   down [BUTTON]       left (the default), right or middle goes down; up [BUTTON] likewise
//   click X Y           move X Y, down, wait 50, up
//   type TEXT           each character of the rest of the line after one blank as a key press,
//                       one every 10 ms; the next action waits until the last key was read
//                       or 1 s has passed
//   key NAME            one key: esc, enter, backspace, tab, space, f1..f12, up, down, left,
//                       right, home, end, pgup, pgdn, ins, del, or one character; ctrl+,
//                       alt+ and shift+ in front hold those keys with it
//   bios CODE FLAGS     one key as the machine received it: the BIOS buffer entry and the shift
//                       flags held, both hexadecimal (1E61 00 is "a")
//   wait MS             the program runs MS milliseconds of machine time
//   shot FILE.png       what the display shows, as PNG
//   text FILE           the text screen's 25 rows as UTF-8 lines
//   paste TEXT          the rest of the line after one blank, pasted into the running program
//   wheel N             the mouse wheel turned N notches, away from the user when positive
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

enum class ActionKind : uint8_t {
  kMove,
  kDown,
  kUp,
  kKeys,
  kType,
  kWait,
  kShot,
  kText,
  kPaste,
  kWheel,
};

struct Action {
  ActionKind kind = ActionKind::kWait;
  int line = 0;                // line of the script it came from
  int16_t x = 0, y = 0;        // kMove
  uint16_t button = 0;         // kDown, kUp: bit 0 left, bit 1 right, bit 2 middle
  std::vector<uint16_t> keys;  // kKeys, kType: BIOS keyboard buffer entries, in order
  uint8_t shiftFlags = 0;      // kKeys: the BIOS shift flags held while the key waits
  uint32_t milliseconds = 0;   // kWait
  std::string path;            // kShot, kText
  std::string text;            // kPaste
  int16_t notches = 0;         // kWheel
};

// Parses a whole script, whose lines end with LF, CR LF or a CR alone. On a bad line returns
// false with error naming the line, as "line 3: ..."; a NUL byte or a byte-order mark is
// named as such.
bool ParseInputScript(std::string_view text, std::vector<Action>& actions, std::string& error);

// A script read as it runs: Open checks every line as ParseInputScript does but keeps only the
// text, and Next parses a line's actions when their turn comes, so a script takes little more
// memory than its own size. Relative file names of shot and text are taken from the folder
// current when it was opened.
class InputScript {
 public:
  InputScript() = default;
  // Actions given as they are, before those of any text opened later.
  explicit InputScript(std::vector<Action> actions);
  bool Open(std::string text, std::string& error);
  // The next action; false once every one has been taken.
  bool Next(Action& action);

 private:
  std::string text_;
  std::string folder_;          // where relative file names are taken from
  size_t position_ = 0;         // where the next line starts
  int line_ = 0;                // the number of the last line read
  std::vector<Action> lineActions_;  // the last line's actions (a click gives four)
  size_t taken_ = 0;                 // of them
};

}  // namespace frontend
