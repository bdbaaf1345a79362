#include "host/terminal_filter.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace host {
namespace {

using State = OutputFilter::State;

constexpr char kBell = 0x07, kCancel = 0x18, kSubstitute = 0x1A, kEscape = 0x1B;
constexpr char kDelete = 0x7F;
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::string_view kStringTerminator = "\x1B\\";

// The library keeps 16 parameters of a control sequence and overwrites what follows its list
// with a 17th. Values are kept to 16 bits, as the xterm keeps them.
constexpr size_t kMaxParameters = 16;
constexpr std::string_view kMaxParameterText = "65535";
// Far more than any real sequence holds; what is longer is dropped when it ends.
constexpr size_t kMaxSequenceLength = 256;
constexpr size_t kMaxIntermediates = 2;

// The status requests (DECRQSS) the terminal answers: SGR, the scrolling region, the margins,
// the cursor style and character protection.
constexpr std::string_view kStatusRequests[] = {"$qm", "$qr", "$qs", "$q q", "$q\"q"};
constexpr size_t kLongestStatusRequest = 4;

bool IsIntermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool IsParameter(uint8_t byte) { return byte >= 0x30 && byte <= 0x3B; }
bool IsPrivateMarker(uint8_t byte) { return byte >= 0x3C && byte <= 0x3F; }
bool IsFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// An unfinished UTF-8 character stands for itself as U+FFFD.
void EndCharacter(OutputFilter& filter, std::string& out, bool keep) {
  if (filter.character.empty()) return;
  if (keep) out += kReplacementCharacter;
  filter.character.clear();
}

// The length of the UTF-8 character a lead byte starts and the range of its second byte, which
// excludes over-long forms, surrogates and code points past U+10FFFF; length 0 for no lead
// byte.
struct LeadByte {
  int length;
  uint8_t nextLow;
  uint8_t nextHigh;
};

constexpr LeadByte ReadLeadByte(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead >= 0xE0 && lead <= 0xEF) {
    return {3, static_cast<uint8_t>(lead == 0xE0 ? 0xA0 : 0x80),
            static_cast<uint8_t>(lead == 0xED ? 0x9F : 0xBF)};
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return {4, static_cast<uint8_t>(lead == 0xF0 ? 0x90 : 0x80),
            static_cast<uint8_t>(lead == 0xF4 ? 0x8F : 0xBF)};
  }
  return {0, 0x80, 0xBF};
}

constexpr std::array<LeadByte, 256> kLeadBytes = [] {
  std::array<LeadByte, 256> leads{};
  for (int byte = 0; byte < 256; ++byte) leads[byte] = ReadLeadByte(static_cast<uint8_t>(byte));
  return leads;
}();

int StartCharacter(OutputFilter& filter, uint8_t lead) {
  const LeadByte& start = kLeadBytes[lead];
  filter.nextLow = start.nextLow;
  filter.nextHigh = start.nextHigh;
  return start.length;
}

bool IsC1Control(std::string_view character) {
  return character.size() == 2 && static_cast<uint8_t>(character[0]) == 0xC2 &&
         static_cast<uint8_t>(character[1]) < 0xA0;
}

// A printable byte of text or of a string: ASCII, or part of a UTF-8 character.
void ReadCharacterByte(OutputFilter& filter, uint8_t byte, std::string& out, bool keep) {
  if (!filter.character.empty()) {
    if (byte >= filter.nextLow && byte <= filter.nextHigh) {
      filter.character += static_cast<char>(byte);
      filter.nextLow = 0x80;
      filter.nextHigh = 0xBF;
      if (static_cast<int>(filter.character.size()) < filter.characterLength) return;
      if (keep && !IsC1Control(filter.character)) out += filter.character;
      filter.character.clear();
      return;
    }
    EndCharacter(filter, out, keep);
  }
  if (byte < 0x80) {
    if (keep) out += static_cast<char>(byte);
    return;
  }
  filter.characterLength = StartCharacter(filter, byte);
  if (filter.characterLength == 0) {
    if (keep) out += kReplacementCharacter;
    return;
  }
  filter.character = static_cast<char>(byte);
}

// One parameter of a control sequence and the separator after it (';', ':' or none).
struct Parameter {
  std::string_view digits;
  char separator;
};

std::vector<Parameter> SplitParameters(std::string_view text) {
  std::vector<Parameter> parameters;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find_first_of(";:", start);
    if (end == std::string_view::npos) {
      parameters.push_back({text.substr(start), '\0'});
      return parameters;
    }
    parameters.push_back({text.substr(start, end - start), text[end]});
    start = end + 1;
  }
}

bool ExceedsMaxValue(std::string_view digits) {
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  return digits.size() > kMaxParameterText.size() ||
         (digits.size() == kMaxParameterText.size() && digits > kMaxParameterText);
}

bool HasValue(const Parameter& parameter, std::string_view value) {
  return parameter.digits == value;
}

// How many parameters from `first` on the library reads as one: a parameter with the
// sub-parameters joined to it by colons, and for SGR an extended colour (38, 48 or 58) with
// its palette number and one index or three channels.
size_t UnitLength(const std::vector<Parameter>& parameters, size_t first, bool attributes) {
  const size_t count = parameters.size();
  size_t length = 1;
  const Parameter& head = parameters[first];
  if (attributes && head.separator == ';' &&
      (HasValue(head, "38") || HasValue(head, "48") || HasValue(head, "58")) && first + 1 < count) {
    const Parameter& palette = parameters[first + 1];
    length = HasValue(palette, "5") ? 3 : HasValue(palette, "2") ? 5 : 2;
    length = std::min(length, count - first);
  }
  while (first + length < count && parameters[first + length - 1].separator == ':') ++length;
  return length;
}

// The control sequence ESC [ prefix parameters suffix, with the parameters from `first` to
// `last` (their values clamped).
void AppendSequence(std::string& out, std::string_view prefix,
                    const std::vector<Parameter>& parameters, size_t first, size_t last,
                    std::string_view suffix) {
  out += prefix;
  for (size_t i = first; i < last; ++i) {
    const Parameter& parameter = parameters[i];
    out += ExceedsMaxValue(parameter.digits) ? kMaxParameterText : parameter.digits;
    if (i + 1 < last) out += parameter.separator;
  }
  out += suffix;
}

// SGR attributes and set and reset modes apply one after another, so a long list is the same
// as several short ones; another sequence keeps its first 16 parameters.
void AppendControlSequence(std::string_view sequence, std::string& out) {
  const size_t markerEnd = sequence.find_first_not_of("<=>?", 2);
  const size_t parametersEnd = sequence.find_first_not_of("0123456789:;", markerEnd);
  const std::string_view prefix = sequence.substr(0, markerEnd);
  const std::string_view suffix = sequence.substr(parametersEnd);
  const std::vector<Parameter> parameters =
      SplitParameters(sequence.substr(markerEnd, parametersEnd - markerEnd));
  const bool clamped = std::any_of(parameters.begin(), parameters.end(),
                                   [](const Parameter& p) { return ExceedsMaxValue(p.digits); });
  if (parameters.size() <= kMaxParameters && !clamped) {
    out += sequence;
    return;
  }
  const bool plain = prefix.size() == 2 && suffix.size() == 1;
  const bool attributes = plain && suffix == "m";
  const bool modes = suffix == "h" || suffix == "l";
  if (!attributes && !modes) {
    AppendSequence(out, prefix, parameters, 0, std::min(parameters.size(), kMaxParameters), suffix);
    return;
  }
  size_t first = 0;
  while (first < parameters.size()) {
    size_t last = first;
    while (last < parameters.size()) {
      const size_t unit = UnitLength(parameters, last, attributes);
      if (last > first && last + unit - first > kMaxParameters) break;
      last = std::min(last + unit, first + kMaxParameters);
    }
    AppendSequence(out, prefix, parameters, first, last, suffix);
    first = last;
    while (first < parameters.size() && first > 0 && parameters[first - 1].separator == ':') {
      ++first;  // the rest of a unit longer than the library can hold
    }
  }
}

void Restart(OutputFilter& filter, State state) {
  filter.state = state;
  filter.sequence.clear();
  filter.overlong = false;
}

void AppendToSequence(OutputFilter& filter, uint8_t byte, size_t limit) {
  if (filter.sequence.size() < limit) {
    filter.sequence += static_cast<char>(byte);
  } else {
    filter.overlong = true;
  }
}

bool IsStatusRequest(std::string_view text) {
  return std::find(std::begin(kStatusRequests), std::end(kStatusRequests), text) !=
         std::end(kStatusRequests);
}

// ESC, CAN and SUB end whatever sequence was being read; other controls act at once.
void ReadControlInSequence(OutputFilter& filter, uint8_t byte, std::string& out) {
  if (byte == kEscape) {
    Restart(filter, State::kEscape);
    filter.sequence = kEscape;
  } else if (byte == kCancel || byte == kSubstitute) {
    Restart(filter, State::kText);
    out += static_cast<char>(byte);
  } else if (byte != 0) {
    out += static_cast<char>(byte);
  }
}

// A string is held until it ends: the library hands an OSC to the terminal in the pieces it
// was written in, so that one split between two reads would lose its start (and a piece could
// read as a query); a DCS passes only as a whole status request.
void StartString(OutputFilter& filter, uint8_t introducer) {
  filter.introducer = static_cast<char>(introducer);
  Restart(filter, State::kString);
}

void ReadEscapeByte(OutputFilter& filter, uint8_t byte, std::string& out) {
  const size_t intermediates = filter.sequence.size() - 1;
  if (byte < 0x20) {
    ReadControlInSequence(filter, byte, out);
  } else if (IsIntermediate(byte)) {
    AppendToSequence(filter, byte, 1 + kMaxIntermediates);
  } else if (intermediates == 0 && byte == '[') {
    filter.sequence += static_cast<char>(byte);
    filter.state = State::kControlSequence;
  } else if (intermediates == 0 &&
             (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X')) {
    StartString(filter, byte);
  } else if (intermediates > 0 &&
             std::string_view("[]PX^_\\").find(static_cast<char>(byte)) != std::string_view::npos) {
    // The library starts the sequence this byte starts without intermediates anyway.
    Restart(filter, State::kText);
  } else if (byte >= 0x30 && byte <= 0x7E) {
    if (!filter.overlong) out += filter.sequence + static_cast<char>(byte);
    Restart(filter, State::kText);
  } else if (byte != kDelete) {
    Restart(filter, State::kText);  // no escape sequence has such a byte
  }
}

void ReadControlSequenceByte(OutputFilter& filter, uint8_t byte, std::string& out) {
  const std::string& sequence = filter.sequence;
  const uint8_t last = static_cast<uint8_t>(sequence.back());
  const size_t intermediates = sequence.size() - 1 - sequence.find_last_not_of(" !\"#$%&'()*+,-./");
  if (byte < 0x20) {
    ReadControlInSequence(filter, byte, out);
  } else if (byte == kDelete) {
  } else if (IsFinal(byte)) {
    AppendToSequence(filter, byte, kMaxSequenceLength);
    // REP repeats the last character drawn: it passes only right after a printable ASCII
    // character, as curses sends it.
    const bool repeat = sequence.back() == 'b' &&
                        sequence.find_first_not_of("0123456789;:", 2) == sequence.size() - 1;
    if (!filter.overlong && (!repeat || filter.afterCharacter)) {
      AppendControlSequence(sequence, out);
    }
    Restart(filter, State::kText);
  } else if ((IsPrivateMarker(byte) && (sequence.size() == 2 || IsPrivateMarker(last))) ||
             (IsParameter(byte) && intermediates == 0)) {
    AppendToSequence(filter, byte, kMaxSequenceLength);
  } else if (IsIntermediate(byte)) {
    AppendToSequence(filter, byte, intermediates < kMaxIntermediates ? kMaxSequenceLength : 0);
  } else {
    Restart(filter, State::kText);  // malformed: the library would drop it too
  }
}

void EndString(OutputFilter& filter, std::string_view terminator, std::string& out) {
  if (filter.introducer == ']') {
    // Whether it passes depends on its text alone (as replaced), however it was cut.
    EndCharacter(filter, filter.sequence, true);
    if (!filter.overlong && filter.sequence.size() <= kMaxSequenceLength) {
      out += "\x1B]" + filter.sequence + std::string(terminator);
    }
  } else if (filter.introducer == 'P' && !filter.overlong && IsStatusRequest(filter.sequence)) {
    out += "\x1BP" + filter.sequence + std::string(kStringTerminator);
  }
  filter.character.clear();
  Restart(filter, State::kText);
}

void ReadStringByte(OutputFilter& filter, uint8_t byte, std::string& out) {
  if (byte == kBell) {
    EndString(filter, filter.introducer == ']' ? std::string_view(&kBell, 1) : kStringTerminator,
              out);
  } else if (byte == kEscape) {
    filter.state = State::kStringEscape;
  } else if (byte == kCancel || byte == kSubstitute) {
    EndString(filter, kStringTerminator, out);
  } else if (filter.introducer == 'P') {
    AppendToSequence(filter, byte, byte >= 0x20 && byte < kDelete ? kLongestStatusRequest : 0);
  } else if (byte >= 0x20 && byte != kDelete) {
    // An OSC longer than any the terminal acts on is dropped when it ends; its text is kept
    // only so far.
    ReadCharacterByte(filter, byte, filter.sequence, filter.introducer == ']' && !filter.overlong);
    if (filter.sequence.size() > kMaxSequenceLength) filter.overlong = true;
  }
}

// ST ends the string; ESC with anything else ends it too and starts an escape sequence.
void ReadStringEscapeByte(OutputFilter& filter, uint8_t byte, std::string& out) {
  EndString(filter, kStringTerminator, out);
  if (byte == '\\') return;
  Restart(filter, State::kEscape);
  filter.sequence = kEscape;
  ReadEscapeByte(filter, byte, out);
}

void ReadTextByte(OutputFilter& filter, uint8_t byte, std::string& out) {
  if (byte >= 0x20 && byte != kDelete) {
    ReadCharacterByte(filter, byte, out, true);
    return;
  }
  EndCharacter(filter, out, true);
  if (byte == kEscape) {
    Restart(filter, State::kEscape);
    filter.sequence = kEscape;
  } else {
    out += static_cast<char>(byte);
  }
}

void ReadByte(OutputFilter& filter, uint8_t byte, std::string& out) {
  const State state = filter.state;
  const size_t before = out.size();
  switch (state) {
    case State::kText:
      ReadTextByte(filter, byte, out);
      break;
    case State::kEscape:
      ReadEscapeByte(filter, byte, out);
      break;
    case State::kControlSequence:
      ReadControlSequenceByte(filter, byte, out);
      break;
    case State::kString:
      ReadStringByte(filter, byte, out);
      break;
    case State::kStringEscape:
      ReadStringEscapeByte(filter, byte, out);
      break;
  }
  if (out.size() > before) {
    filter.afterCharacter = state == State::kText && byte >= 0x20 && byte < kDelete;
  }
}

// What a byte of text alone becomes, for the bytes that need no byte after them: ASCII but ESC
// passes as it is, a byte that starts no character is U+FFFD; `length` 0 for ESC and the lead
// bytes. `afterCharacter` is what the filter then knows of the last byte passed.
struct PlainByte {
  std::array<char, 4> bytes;
  uint8_t length;
  bool afterCharacter;
};

constexpr std::array<PlainByte, 256> kPlainBytes = [] {
  std::array<PlainByte, 256> plain{};
  for (int byte = 0; byte < 256; ++byte) {
    if (byte < 0x80 && byte != kEscape) {
      plain[byte] = {{static_cast<char>(byte)}, 1, byte >= 0x20 && byte != kDelete};
    } else if (byte >= 0x80 && ReadLeadByte(static_cast<uint8_t>(byte)).length == 0) {
      plain[byte] = {{kReplacementCharacter[0], kReplacementCharacter[1], kReplacementCharacter[2]},
                     3, false};
    }
  }
  return plain;
}();

// How a run of text that needs no change passes: ASCII but ESC, and whole UTF-8 characters but
// the C1 controls, at once; an ill-formed character as U+FFFD, as byte by byte. Stops at ESC,
// at a character cut off at the end and after a window of the output, whose worst case (every
// byte replaced) a buffer of its own holds. Returns where it stopped.
size_t PassText(OutputFilter& filter, std::string_view output, size_t at, std::string& out) {
  constexpr size_t kWindow = 4096;
  char window[kWindow * kReplacementCharacter.size() + 4];
  char* write = window;
  const auto* bytes = reinterpret_cast<const uint8_t*>(output.data());
  const size_t size = output.size();
  const size_t end = std::min(size, at + kWindow);
  bool afterCharacter = filter.afterCharacter;
  while (at < end) {
    const uint8_t lead = bytes[at];
    // Most bytes need no other: their bytes out are copied whole, and the count tells.
    const PlainByte& plain = kPlainBytes[lead];
    if (plain.length != 0) {
      std::copy(plain.bytes.begin(), plain.bytes.end(), write);
      write += plain.length;
      afterCharacter = plain.afterCharacter;
      ++at;
      continue;
    }
    if (lead == kEscape) break;
    const LeadByte& start = kLeadBytes[lead];
    const auto length = static_cast<size_t>(start.length);
    if (at + length > size) break;
    size_t valid = 0;
    if (bytes[at + 1] >= start.nextLow && bytes[at + 1] <= start.nextHigh) {
      valid = 2;
      while (valid < length && (bytes[at + valid] & 0xC0) == 0x80) ++valid;
    }
    if (valid < length) {
      write = std::copy(kReplacementCharacter.begin(), kReplacementCharacter.end(), write);
      afterCharacter = false;
      at += std::max<size_t>(valid, 1);
    } else if (lead == 0xC2 && bytes[at + 1] < 0xA0) {
      at += 2;  // a C1 control
    } else {
      write = std::copy(bytes + at, bytes + at + length, write);
      afterCharacter = false;
      at += length;
    }
  }
  out.append(window, static_cast<size_t>(write - window));
  filter.afterCharacter = afterCharacter;
  return at;
}

}  // namespace

void FilterOutput(OutputFilter& filter, std::string_view output, std::string& out) {
  out.reserve(out.size() + output.size());
  for (size_t at = 0; at < output.size();) {
    if (filter.state == State::kText && filter.character.empty()) {
      const size_t end = PassText(filter, output, at, out);
      if (end != at) {
        at = end;
        continue;
      }
    }
    ReadByte(filter, static_cast<uint8_t>(output[at++]), out);
  }
}

std::string FilterOutput(OutputFilter& filter, std::string_view output) {
  std::string out;
  FilterOutput(filter, output, out);
  return out;
}

}  // namespace host
