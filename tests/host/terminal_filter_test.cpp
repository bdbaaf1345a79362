// The filter in front of the terminal library: what real programs send passes unchanged, and
// what the library cannot hold is split, clamped, replaced or dropped. Expected bytes are
// worked out from the sequences' definitions (ECMA-48, the xterm's ctlseqs, Unicode's
// replacement of ill-formed UTF-8).
#include "host/terminal_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Filtered(const std::vector<std::string>& pieces) {
  host::OutputFilter filter;
  std::string out;
  for (const std::string& piece : pieces) out += host::FilterOutput(filter, piece);
  return out;
}

// "\x1b[" + the numbers first to last joined by ';' + final.
std::string Numbered(const std::string& prefix, int first, int last, const std::string& final) {
  std::string sequence = "\x1b[" + prefix;
  for (int n = first; n <= last; ++n) sequence += std::to_string(n) + (n < last ? ";" : "");
  return sequence + final;
}

TEST(TerminalFilter, WellFormedOutputPassesUnchanged) {
  const char* cases[] = {
      "plain text\r\n\ttab\b\a",
      "\xc3\xa9\xe2\x94\x80\xe4\xb8\xad\xf0\x9f\x98\x80",  // é ─ 中 😀
      "\x1b[H\x1b[2J\x1b[10;20H\x1b[K\x1b[1;24r\x1b[?25l\x1b[?1049h\x1b[?1;1000;1006h",
      "\x1b[0;1;4;5;7;31;42m\x1b[38;5;196m\x1b[38;2;255;128;0m\x1b[48:2::0:0:128m\x1b[4:3m\x1b[m",
      "\x1b(B\x1b)0\x0e\x0f\x1b#8\x1b"
      "7\x1b"
      "8\x1b=\x1b>\x1b"
      "c\x1b[!p",
      "\x1b]0;title \xc3\xa9\x07\x1b]2;other\x1b\\",
      "\x1bP$qm\x1b\\\x1bP$q q\x1b\\\x1bP$q\"q\x1b\\\x1bP$qr\x1b\\",
      "\x1b[6n\x1b[c\x1b[>c\x1b[?12;25h\x1b[>4;2m\x1b[22;0;0t\x1b[2 q",
      "x\x1b[4b",  // REP after a printable character, as curses sends it
      "\x1b[65535;1H",
  };
  for (const std::string text : cases) {
    EXPECT_EQ(Filtered({text}), text);
    // Cut anywhere, it passes the same.
    for (size_t cut = 1; cut < text.size(); ++cut) {
      EXPECT_EQ(Filtered({text.substr(0, cut), text.substr(cut)}), text) << cut;
    }
  }
}

TEST(TerminalFilter, WhatTheLibraryCannotHoldIsMadeFit) {
  const std::string kReplacement = "\xef\xbf\xbd";
  const struct {
    std::string in, out;
  } cases[] = {
      // SGR: split between attributes, never inside an extended colour.
      {Numbered("", 1, 17, "m"), Numbered("", 1, 16, "m") + "\x1b[17m"},
      {"\x1b[0;1;3;4;5;7;9;38;2;255;128;0;48;2;0;0;128;53m",
       "\x1b[0;1;3;4;5;7;9;38;2;255;128;0m\x1b[48;2;0;0;128;53m"},
      {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;38:2::1:2:3m",
       "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15m\x1b[38:2::1:2:3m"},
      // Modes: split; another sequence keeps 16 parameters.
      {Numbered("?", 1, 18, "h"), Numbered("?", 1, 16, "h") + "\x1b[?17;18h"},
      {Numbered("", 1, 20, "H"), Numbered("", 1, 16, "H")},
      {"\x1b[99999A\x1b[4294967296;0000012H", "\x1b[65535A\x1b[65535;0000012H"},
      // Text: C1 controls dropped, ill-formed UTF-8 replaced per maximal subpart.
      {"a\xc2\x99\xc2\x80"
       "b",
       "ab"},
      {"\xc3(", kReplacement + "("},
      {"\xed\xa0\x80", kReplacement + kReplacement + kReplacement},
      {"\xe4\xb8\x1b[m", kReplacement + "\x1b[m"},
      {"\xff\xc0\xaf", kReplacement + kReplacement + kReplacement},
      // A control inside a sequence acts before it; ESC, CAN and SUB break it off.
      {"\x1b[1\n;2H", "\n\x1b[1;2H"},
      {"\x1b[12\x1b[3m", "\x1b[3m"},
      {"\x1b[12\x18x", "\x18x"},
      {"\x1b[1?h\x1b[1\xc3\xa9", "h" + kReplacement},
      // Strings: unknown DCS and APC, PM, SOS dropped; a DCS ends with ST.
      {"\x1bP$qx\x1b\\\x1bPzz\x1b\\\x1b_apc\x1b\\\x1b^pm\x1b\\\x1bXsos\x1b\\.", "."},
      {"\x1bP$qm\x07", "\x1bP$qm\x1b\\"},
      {"\x1b]0;a\nb\xc2\x99\x1b[1m", "\x1b]0;ab\x1b\\\x1b[1m"},
      // The library starts a control sequence after intermediates anyway.
      {"\x1b([31m", "31m"},
      // REP with no printable character right before it.
      {"\x1b[3b\xcc\x81\x1b[3b\n\x1b[b", "\xcc\x81\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Filtered({c.in}), c.out) << testing::PrintToString(c.in);
  }
}

TEST(TerminalFilter, WhatIsCutOffWaitsForTheNextPiece) {
  host::OutputFilter filter;
  EXPECT_EQ(host::FilterOutput(filter, "a\xe4\xb8"), "a");
  EXPECT_EQ(host::FilterOutput(filter, "\xad\x1b[3"), "\xe4\xb8\xad");
  EXPECT_EQ(host::FilterOutput(filter, "1m\x1b]0;t"), "\x1b[31m");
  EXPECT_EQ(host::FilterOutput(filter, "\xc3"), "");
  EXPECT_EQ(host::FilterOutput(filter, "\xa9\x1b"), "");
  EXPECT_EQ(host::FilterOutput(filter, "\\z"), "\x1b]0;t\xc3\xa9\x1b\\z");
}

TEST(TerminalFilter, OverlongSequencesAreDroppedWhole) {
  EXPECT_EQ(Filtered({"\x1b[" + std::string(300, '1') + "mx"}), "x");
  EXPECT_EQ(Filtered({"\x1b[1 !\"qx\x1b(((Bx"}), "xx");
  EXPECT_EQ(Filtered({"\x1b]2;" + std::string(300, 't') + "\x07x"}), "x");
  // An OSC of 256 bytes passes; one that the U+FFFD of a character cut at its end takes past
  // them does not, read whole or again from the filter's own output.
  const std::string longest = "\x1b]2;" + std::string(254, 't') + "\x07";
  EXPECT_EQ(Filtered({longest}), longest);
  EXPECT_EQ(Filtered({"\x1b]2;" + std::string(253, 't') + "\xe4\xa2\x18x"}), "x");
}

}  // namespace
