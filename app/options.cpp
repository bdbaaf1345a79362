/*
 * Turns the words after the program name into an Options record and, in the other direction, turns
 * such a record back into a command line that replays a session. Parsing is driven by one table: a
 * word is looked up there, its value is split off or taken from the next word, and the entry's
 * handler checks and stores it. Handlers for settings that shape the machine also keep their
 * words, which the replay line repeats. Rules that span several options are tested only after the
 * last word, so the order of options doesn't matter to them.
 */
#include "app/options.h"

#include <charconv>
#include <cstdio>
#include <chrono>
#include <iterator>

namespace app {

namespace {

// Accepts text only if the number uses up all of it: "16" passes, while "16k", "+16", " 16" and an
// empty text fail. A number too large for the type fails too and leaves value untouched. A leading
// minus is accepted for signed types, so callers check the range themselves.
template <typename Number>
bool ParseWhole(std::string_view text, Number& value) {
  auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && status == std::errc() && end == text.data() + text.size();
}

// Whether the date is a day of the calendar: the month exists and has that day.
bool IsCalendarDate(const machine::DateTime& date) {
  // The casts are harmless for the two-digit fields ParseClock passes in. Leap years count:
  // 2024-02-29 is accepted, 2023-02-29 is not.
  const std::chrono::year_month_day day{std::chrono::year{date.year},
                                        std::chrono::month{static_cast<unsigned>(date.month)},
                                        std::chrono::day{static_cast<unsigned>(date.day)}};
  return day.ok();
}

using OptionHandler = bool (*)(std::string_view value, Options& options, std::string& error);

// One row of the option table. The handler gets an empty value for a switch; on false it must have
// set error, which ParseOptions passes on unchanged.
struct OptionSpec {
  const char* name;
  const char* argument;  // nullptr for a switch
  const char* help;
  OptionHandler handle;
};

// The option and its value, for a recording's replay.
void KeepMachineWords(Options& options, const char* name, std::string_view value = {}) {
  // Option and value are kept as two separate words, even when they were given as "--bpp=8", so
  // that each can be quoted by itself. Handlers that can refuse a value call this only after
  // accepting it.
  options.machineWords.emplace_back(name);
  if (!value.empty()) options.machineWords.emplace_back(value);
}

bool SetDir(std::string_view value, Options& options, std::string&) {
  options.dir = value;
  KeepMachineWords(options, "--dir", value);
  return true;
}

bool SetRecord(std::string_view value, Options& options, std::string& error) {
  // An empty path means "no recording" in Options, so it can't be accepted as a file name here.
  if (value.empty()) {
    error = "--record needs a file name";
    return false;
  }
  options.recordPath = value;
  return true;
}

bool SetHeadless(std::string_view, Options& options, std::string&) {
  options.headless = true;
  return true;
}

bool SetInput(std::string_view value, Options& options, std::string&) {
  options.inputPath = value;
  return true;
}

bool SetWav(std::string_view value, Options& options, std::string&) {
  options.wavPath = value;
  return true;
}

bool SetClock(std::string_view value, Options& options, std::string& error) {
  // The clock is not kept among the machine words: ReplayCommand writes its own --clock from the
  // time the machine really started with, which is known even when this option is absent.
  if (!ParseClock(value, options.clock)) {
    error = "--clock needs \"YYYY-MM-DD HH:MM:SS\" between 1980 and 2099, not \"" +
            std::string(value) + "\"";
    return false;
  }
  options.hasClock = true;
  return true;
}

bool SetScale(std::string_view value, Options& options, std::string& error) {
  // The lower limit of 1 also keeps 0 free to mean that no scale was given, which CheckFrontEnd
  // relies on.
  if (!ParseWhole(value, options.scale) || options.scale < 1 || options.scale > kMaxScale) {
    error = "--scale needs a whole number from 1 to " + std::to_string(kMaxScale) + ", not \"" +
            std::string(value) + "\"";
    return false;
  }
  return true;
}

bool SetFullscreen(std::string_view, Options& options, std::string&) {
  options.fullscreen = true;
  return true;
}

bool SetNoVbe(std::string_view, Options& options, std::string&) {
  options.machine.hasVbe = false;
  KeepMachineWords(options, "--no-vbe");
  return true;
}

bool SetModes(std::string_view value, Options& options, std::string& error) {
  std::string reason;
  if (!machine::ParseModeList(value, options.machine.modes, reason)) {
    error = "--modes: " + reason;
    return false;
  }
  KeepMachineWords(options, "--modes", value);
  return true;
}

bool SetGranularity(std::string_view value, Options& options, std::string& error) {
  int kb = 0;
  if (!ParseWhole(value, kb) || !machine::IsValidGranularity(kb)) {
    error = "--granularity needs 1, 2, 4, 8, 16, 32 or 64, not \"" + std::string(value) + "\"";
    return false;
  }
  // The narrowing comes after the check on the full int, so a large number can't wrap round into a
  // valid size.
  options.machine.granularityKB = static_cast<uint16_t>(kb);
  KeepMachineWords(options, "--granularity", value);
  return true;
}

bool SetBitsPerPixel(std::string_view value, Options& options, std::string& error) {
  int bits = 0;
  if (!ParseWhole(value, bits) ||
      (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32)) {
    error = "--bpp needs 8, 15, 16, 24 or 32, not \"" + std::string(value) + "\"";
    return false;
  }
  options.bitsPerPixel = static_cast<int16_t>(bits);
  KeepMachineWords(options, "--bpp", value);
  return true;
}

bool SetHelp(std::string_view, Options& options, std::string&) {
  options.help = true;
  return true;
}

bool SetVersion(std::string_view, Options& options, std::string&) {
  options.version = true;
  return true;
}

// Both the lookup and the help text walk this table, so a new row is enough to make an option
// known and documented; the row order is the help order.
constexpr OptionSpec kOptions[] = {
    {"--dir", "DIR",
     "working folder (default: ~/.local/share/zepa/desktop, made from the bundled one)", SetDir},
    {"--headless", nullptr, "no window: a virtual display and clock, input from --input",
     SetHeadless},
    {"--input", "FILE", "headless: the input script (needed with --headless)", SetInput},
    {"--wav", "FILE", "headless: record the speaker to a WAV file", SetWav},
    {"--record", "FILE",
     "window: write the session as an input script that --headless --input FILE replays",
     SetRecord},
    {"--clock", "\"YYYY-MM-DD HH:MM:SS\"", "the machine's date and time at start (default: now)",
     SetClock},
    {"--scale", "N", "window: whole scale (default: the largest that fits the screen)", SetScale},
    {"--fullscreen", nullptr, "window: start in full screen (Alt+Enter toggles)", SetFullscreen},
    {"--bpp", "BITS",
     "view, script: bits per pixel of the 640 x 480 mode: 8, 15, 16, 24 or 32 (default 16)",
     SetBitsPerPixel},
    {"--no-vbe", nullptr, "the card has no VESA BIOS extension", SetNoVbe},
    {"--modes", "LIST", "replace the card's mode list, e.g. 111:640x480x16:565,101:640x480x8",
     SetModes},
    {"--granularity", "KB", "window granularity: 1, 2, 4, 8, 16, 32 or 64 (default 64)",
     SetGranularity},
    {"--help", nullptr, "this text (also -h)", SetHelp},
    {"--version", nullptr, "the version", SetVersion},
};

const OptionSpec* FindOption(std::string_view name) {
  // The only short form; it is mapped to the long name so that it needs no row of its own.
  if (name == "-h") name = "--help";
  for (const OptionSpec& option : kOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// Options that belong to one front end are refused with the other.
bool CheckFrontEnd(const Options& options, std::string& error) {
  // An empty path or a scale of 0 stands for "not given" in these tests.
  if (!options.headless && (!options.inputPath.empty() || !options.wavPath.empty())) {
    error = "--input and --wav need --headless";
    return false;
  }
  if (options.headless && options.inputPath.empty()) {
    error = "--headless needs --input FILE, the input script";
    return false;
  }
  if (options.headless && !options.recordPath.empty()) {
    error = "--record needs the window, not --headless";
    return false;
  }
  if (options.headless && (options.scale != 0 || options.fullscreen)) {
    error = "--scale and --fullscreen need the window, not --headless";
    return false;
  }
  return true;
}

}  // namespace

bool ParseClock(std::string_view text, machine::DateTime& clock) {
  // Positions of the separators in "YYYY-MM-DD HH:MM:SS".
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return false;
  }
  auto field = [text](size_t at, size_t length, int& value) {
    std::string_view digits = text.substr(at, length);
    // ParseWhole alone would let a minus sign through, as in "-1" for an hour.
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
    }
    return ParseWhole(digits, value);
  };
  machine::DateTime parsed;
  if (!field(0, 4, parsed.year) || !field(5, 2, parsed.month) || !field(8, 2, parsed.day) ||
      !field(11, 2, parsed.hour) || !field(14, 2, parsed.minute) || !field(17, 2, parsed.second)) {
    return false;
  }
  if (parsed.year < 1980 || parsed.year > 2099 || !IsCalendarDate(parsed) || parsed.hour > 23 ||
      parsed.minute > 59 || parsed.second > 59) {
    return false;
  }
  // Written only once everything has passed, so a refused text leaves the caller's clock as it
  // was.
  clock = parsed;
  return true;
}

bool ParseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error) {
  size_t i = 0;
  for (; i < arguments.size(); ++i) {
    std::string_view word = arguments[i];
    // The first word without a dash starts the command, and everything from there on is left to
    // it. That is how "view --animate FILE" keeps its own --animate.
    if (word.empty() || word[0] != '-') break;
    size_t equals = word.find('=');
    // Without an equals sign this takes the whole word. "--scale=2" gives the name "--scale" and
    // the value "2"; only the first equals sign splits.
    std::string_view name = word.substr(0, equals);
    const OptionSpec* option = FindOption(name);
    if (!option) {
      error = "unknown option \"" + std::string(word) + "\"";
      return false;
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      if (!option->argument) {
        error = std::string(option->name) + " takes no value";
        return false;
      }
      value = word.substr(equals + 1);
    } else if (option->argument) {
      if (i + 1 == arguments.size()) {
        error = std::string(option->name) + " needs " + option->argument;
        return false;
      }
      // The next word is taken as the value whatever it looks like, even with a leading dash, and
      // the loop skips it.
      value = arguments[++i];
    }
    if (!option->handle(value, options, error)) return false;
  }
  options.command.assign(arguments.begin() + std::ptrdiff_t(i), arguments.end());
  return CheckFrontEnd(options, error);
}

namespace {

// A word as the shell reads it back: as it is when it holds only characters the shell leaves
// alone, else in single quotes.
std::string ShellWord(std::string_view word) {
  // An empty word is not plain: it has to become '' or the shell would drop it.
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_./:,=+-@%") == std::string_view::npos;
  if (plain) return std::string(word);
  std::string quoted = "'";
  // A single quote can't stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string ReplayCommand(const Options& options, const machine::DateTime& clock,
                          const std::string& name) {
  char start[24];
  std::snprintf(start, sizeof start, "%04d-%02d-%02d %02d:%02d:%02d", clock.year, clock.month,
                clock.day, clock.hour, clock.minute, clock.second);
  std::string line = "zepa --headless --input " + ShellWord(name) + " --clock " + ShellWord(start);
  // The machine's options must come before the command, because ParseOptions stops reading options
  // at the first command word.
  for (const std::string& word : options.machineWords) line.append(1, ' ').append(ShellWord(word));
  for (const std::string& word : options.command) line.append(1, ' ').append(ShellWord(word));
  return line;
}

std::string OptionsHelp() {
  std::string text;
  for (const OptionSpec& option : kOptions) {
    std::string left = std::string("  ") + option.name;
    if (option.argument) left += std::string(" ") + option.argument;
    // Help starts at column 32. The --clock entry is 31 characters long and gets one space; a left
    // part of 32 or more would get two.
    if (left.size() < 32)
      left.resize(32, ' ');
    else
      left += "  ";
    text += left + option.help + "\n";
  }
  return text;
}

}  // namespace app
