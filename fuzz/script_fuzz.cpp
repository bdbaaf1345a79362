// The headless input-script parser on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/headless/script.h"
#include "fuzz/fuzz_support.h"

// Parses the same bytes twice, first whole into a list and then action by action through an
// InputScript, and requires both ways to agree on acceptance, error text and actions. The list
// from the first pass is the reference for the second, and is then checked by itself for line
// order and for the fields that its kinds of action need. A rejected text ends the run once its
// error is checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<frontend::Action> actions;
  std::string error;
  const bool parsed = frontend::ParseInputScript(text, actions, error);
  // The script read as it runs takes and refuses the same and gives the same actions.
  frontend::InputScript script;
  std::string streamError;
  fuzz::Require(script.Open(std::string(text), streamError) == parsed && streamError == error,
                "the script read as it runs is checked as the whole one");
  if (!parsed) {
    fuzz::Require(error.starts_with("line "), "a rejected script names the line");
    return 0;
  }
  frontend::Action next;
  size_t taken = 0;
  while (script.Next(next)) {
    // The count is tested first, so an action too many fails here before actions[taken] is read
    // past the end. Paths need only end alike, so the streamed one may have something in front.
    fuzz::Require(taken < actions.size() && next.kind == actions[taken].kind &&
                      next.line == actions[taken].line && next.keys == actions[taken].keys &&
                      next.path.ends_with(actions[taken].path),
                  "the script read as it runs gives the whole one's actions");
    ++taken;
  }
  // The loop catches an action too many, this a stop too soon.
  fuzz::Require(taken == actions.size(), "the script read as it runs gives every action");
  // Lines end with LF, CR LF or a CR alone.
  int lines = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    // A CR before an LF is not counted, as the LF is: a, CR LF, b, CR, c gives 1 + 1 + 1 = 3
    // lines.
    lines += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
  }
  int previous = 1;
  for (const frontend::Action& action : actions) {
    // Equal numbers pass, so one line may give several actions.
    fuzz::Require(action.line >= previous && action.line <= lines,
                  "actions keep the order of the lines they come from");
    previous = action.line;
    switch (action.kind) {
      case frontend::ActionKind::kDown:
      case frontend::ActionKind::kUp:
        fuzz::Require(action.button == 1 || action.button == 2 || action.button == 4,
                      "a button action names one button");
        break;
      case frontend::ActionKind::kKeys:
      case frontend::ActionKind::kType:
        fuzz::Require(!action.keys.empty(), "a key action holds keys");
        break;
      case frontend::ActionKind::kShot:
      case frontend::ActionKind::kText:
        fuzz::Require(!action.path.empty(), "a shot or text action names a file");
        break;
      case frontend::ActionKind::kPaste:
        fuzz::Require(!action.text.empty(), "a paste action has its text");
        break;
      case frontend::ActionKind::kWheel:
        fuzz::Require(action.notches != 0, "a wheel action turns the wheel");
        break;
      case frontend::ActionKind::kMove:
      case frontend::ActionKind::kWait:
        break;
    }
  }
  return 0;
}
