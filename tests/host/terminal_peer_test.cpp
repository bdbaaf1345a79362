// The terminal beside its peers: byte streams recorded from real sessions (vttest's screens,
// real programs; tests/data/terminal/peer, where a README says how) go to the text screen, to
// a fresh tmux pane of 80 × 25 and to xterm, and the screens must show the same characters,
// colours and underlining, and with tmux the same cursor. Each screen of a session is checked
// after its own bytes and all before them, as the session drew it. The peers' screens are read
// at test time: they are the independent reference.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/host_fixture.h"
#include "host/terminal.h"
#include "machine/text_screen.h"
#include "support/files.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
const std::filesystem::path kSessions = ZEPA_SOURCE_DIR "/tests/data/terminal/peer";

// One screen to compare: its session's folder and the files that drew it, in order.
struct Screen {
  std::string session;
  std::vector<std::string> files;  // the session's files up to and including this screen's
  std::string Name() const { return NameOf(files.size() - 1); }
  // The name of the session's screen drawn by file `index`.
  std::string NameOf(size_t index) const {
    return session + "/" + std::filesystem::path(files[index]).stem().string();
  }
};
void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.Name(); }

// Every screen of every session, in the order the sessions drew them.
std::vector<Screen> AllScreens() {
  std::vector<Screen> screens;
  std::vector<std::filesystem::path> sessions;
  for (const auto& entry : std::filesystem::directory_iterator(kSessions)) {
    if (entry.is_directory()) sessions.push_back(entry.path());
  }
  std::sort(sessions.begin(), sessions.end());
  for (const auto& session : sessions) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(session)) {
      if (entry.path().extension() == ".bin") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    for (size_t count = 1; count <= files.size(); ++count) {
      screens.push_back({session.filename().string(),
                         std::vector<std::string>(files.begin(), files.begin() + count)});
    }
  }
  return screens;
}

// Screens that differ from the peer or from xterm, each with its reason.
enum class Why {
  kPeer,     // tmux is not xterm here, or the screen needs what 80 columns cannot have
  kOurs,     // a fault of ours to mend
  kShared,   // a fault of ours to mend that tmux shares: the whole screen is compared
  kColours,  // the peer is not xterm in colours only: the characters are compared
};
// The comparison leaves out the cells in `rows` and `columns` (all rows or all columns when
// empty; the whole screen when both are) and, unless `cursor`, the cursor. A screen with a
// fault of ours is skipped, naming it, after the cells it does not touch have been compared.
struct KnownDifference {
  const char* screen;
  std::vector<int> rows;
  std::vector<int> columns;
  bool cursor;
  Why why;
  const char* reason;

  bool Fault() const { return why == Why::kOurs || why == Why::kShared; }
  bool Whole() const { return rows.empty() && columns.empty() && why != Why::kShared; }
  bool LeavesOut(int row, int column) const {
    return why != Why::kShared && why != Why::kColours &&
           (rows.empty() || std::find(rows.begin(), rows.end(), row) != rows.end()) &&
           (columns.empty() || std::find(columns.begin(), columns.end(), column) != columns.end());
  }
};

// The rows of an entry that leaves out the cursor only.
const std::vector<int> kNoRows = {-1};

// Reasons shared by several screens.
constexpr const char* kNoProtection =
    "tmux 3.3 has no protected areas (DECSCA) and draws this screen unlike xterm, whose screen "
    "this one matches";
constexpr const char* kEraseAtPendingWrap =
    "after a character in the last column tmux holds the cursor past it, so an erase to the "
    "line end there (CSI K) keeps the last cell; xterm and the VT100 keep the cursor on the "
    "last column and erase it, as this screen does";

constexpr const char* kBackspaceAtPendingWrap =
    "BS just after a character in the last column moves from beyond it in tmux, from the last "
    "column itself in xterm and here, so tmux's letters stand four rows higher than xterm's";
constexpr const char* kNoSideScroll =
    "tmux 3.3 lacks SL and SR (CSI Ps SP @, CSI Ps SP A), which xterm has";
constexpr const char* kNoCht = "tmux 3.3 lacks CHT (CSI I), which xterm has";
constexpr const char* kNoHpr = "tmux 3.3 lacks HPR (CSI a), which xterm has";
constexpr const char* kNoVpr = "tmux 3.3 lacks VPR (CSI e), which xterm has";
constexpr const char* kNoColumnEditing =
    "tmux 3.3 lacks DECIC and DECDC (CSI Ps ' } and CSI Ps ' ~), which xterm has, and its "
    "letters stand where vttest left them; the text screen matches xterm's";
constexpr const char* kReverseScreen =
    "DECSCNM (CSI ?5h) shows the whole screen in reverse video in xterm (dark text on a light "
    "background), as the text screen does; tmux ignores it";
constexpr const char* kReverseScreenPrinted =
    "DECSCNM (CSI ?5h) shows the whole screen in reverse video in xterm's window, as the text "
    "screen does, but not in xterm's print of the screen";

constexpr const char* kNoAttributeRectangles =
    "the text screen lacks DECCARA (CSI Pt;Pl;Pb;Pr;Ps $ r) and DECRARA (CSI Pt;Pl;Pb;Pr;Ps $ t), "
    "which change or reverse the attributes of a rectangle (xterm's rectangle shows them, ours "
    "not), with DECSACE (CSI Ps * x) choosing a rectangle or a stream";
constexpr const char* kPeerNoRectangles =
    "tmux 3.3 lacks the VT420's rectangular area operations (DECCRA, DECERA, DECSERA, DECFRA), "
    "which xterm has";
constexpr const char* kPeerNoIndexAtMargin =
    "tmux 3.3 lacks DECBI (ESC 6) and DECFI (ESC 9), which at the margin scroll the region's "
    "columns sideways in xterm";

// clang-format off
const std::vector<KnownDifference> kKnownDifferences = {
    {"vttest-1/02-border-132", {}, {78}, true, Why::kPeer,
     "the 132-column frame drawn on 80 columns: CUB (CSI D) just after a character in the last "
     "column moves from beyond it in tmux, from the last column itself in xterm (reverse "
     "wrap, mode 45, being off), so xterm's and this screen's '+' is one column further left"},
    {"vttest-1/03-autowrap-80", {}, {}, true, Why::kPeer, kBackspaceAtPendingWrap},
    {"vttest-1/04-autowrap-132", {}, {}, true, Why::kPeer, kBackspaceAtPendingWrap},
    {"vttest-2/03-132-columns-light", {}, {}, true, Why::kColours, kReverseScreen},
    {"vttest-2/04-80-columns-light", {}, {}, true, Why::kColours, kReverseScreen},
    {"vttest-2/11-origin-mode-bottom", {1, 24}, {}, true, Why::kPeer,
     "DECSTBM (CSI r) homes the cursor: in origin mode xterm and the VT100 home it to the "
     "region's top, tmux to the screen's"},
    {"vttest-2/14-rendition-light", {}, {}, true, Why::kColours, kReverseScreen},
    {"vttest-3/01-character-sets", {7}, {}, true, Why::kPeer,
     "tmux has no British set (ESC ( A) and shows ASCII (for xterm's screen, compared below, "
     "the text screen's British set is a fault)"},
    {"vttest-11-1/09-decsca", {}, {}, true, Why::kPeer, kNoProtection},
    {"vttest-11-1/11-decsca-3", {}, {}, true, Why::kPeer, kNoProtection},
    {"vttest-11-5/09-cht", {}, {}, false, Why::kPeer, kNoCht},
    {"vttest-11-5/11-hpr", {}, {}, false, Why::kPeer, kNoHpr},
    {"vttest-11-5/19-vpr", {}, {}, false, Why::kPeer, kNoVpr},
    {"vttest-11-4/10-cht", {}, {}, false, Why::kPeer, kNoCht},
    {"vttest-11-4/12-hpr", {}, {}, false, Why::kPeer, kNoHpr},
    {"vttest-11-4/20-vpr", {}, {}, false, Why::kPeer, kNoVpr},
    {"vttest-11-3/10-decic-decdc", {}, {}, true, Why::kPeer, kNoColumnEditing},
    {"vttest-11-3/11-decic-decdc-2", {}, {}, true, Why::kPeer, kNoColumnEditing},
    {"vttest-11-3/04-decbi", {}, {}, true, Why::kPeer, kPeerNoIndexAtMargin},
    {"vttest-11-3/06-decfi", {}, {}, true, Why::kPeer, kPeerNoIndexAtMargin},
    {"vttest-11-3/30-deccara", {}, {}, true, Why::kShared, kNoAttributeRectangles},
    {"vttest-11-3/31-deccara-2", {}, {}, true, Why::kShared, kNoAttributeRectangles},
    {"vttest-11-3/34-deccra-2", {}, {}, true, Why::kPeer, kPeerNoRectangles},
    {"vttest-11-3/35-deccra-3", {}, {}, true, Why::kPeer, kPeerNoRectangles},
    {"vttest-11-3/36-deccra-4", {}, {}, true, Why::kPeer, kPeerNoRectangles},
    {"vttest-11-3/38-decera", {}, {}, true, Why::kPeer, kPeerNoRectangles},
    {"vttest-11-3/40-decfra", {}, {}, true, Why::kPeer, kPeerNoRectangles},
    {"vttest-11-3/43-decrara", {}, {}, true, Why::kShared, kNoAttributeRectangles},
    {"vttest-11-3/44-decrara-2", {}, {}, true, Why::kShared, kNoAttributeRectangles},
    {"vttest-11-3/46-decsera", {}, {}, true, Why::kPeer, kPeerNoRectangles},
    {"vttest-11-3/47-decsera-2", {}, {}, true, Why::kPeer, kPeerNoRectangles},
    {"vttest-11-3/48-decsera-3", {}, {}, true, Why::kPeer, kPeerNoRectangles},
    {"vttest-11-3/49-decsera-4", {}, {}, true, Why::kPeer, kPeerNoRectangles},
    {"vttest-11-7/07-sl", {}, {}, true, Why::kPeer, kNoSideScroll},
    {"vttest-11-7/09-sr", {}, {}, true, Why::kPeer, kNoSideScroll},
    {"sequences/05-alternate-1047-cursors", {0, 2}, {}, false, Why::kPeer,
     "tmux keeps one saved cursor for both screens, so DECRC (ESC 8) on the first restores "
     "where DECSC (ESC 7) saved it on the second; xterm keeps one for each"},
    {"sequences/11-regions", kNoRows, {}, false, Why::kPeer,
     "IL (CSI L) moves the cursor to the first column in xterm, as in the VT102; tmux leaves "
     "it"},
    {"top/00-first", {}, {79}, true, Why::kPeer, kEraseAtPendingWrap},
    {"top/01-sorted-by-memory", {}, {79}, true, Why::kPeer, kEraseAtPendingWrap},
    {"top/02-quit", {}, {79}, true, Why::kPeer, kEraseAtPendingWrap},
};


constexpr const char* kNarrowScreenRows =
    "vttest asks for 132 columns (DECSCPP, or DECCOLM with DECNCSM) and xterm switches, so its "
    "ruler of 132 fills one row; on the text screen's 80 it takes two, and the rows after it "
    "and the cursor stand one lower";
constexpr const char* kWideScreen =
    "132 columns: vttest allows xterm to switch (mode 40) and xterm does; the text screen has 80";

// The screens that differ from xterm's (compared below).
const std::vector<KnownDifference> kXtermDifferences = {
    {"sequences/10-colours", {2}, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 17, 18,
     19, 20, 21, 22, 23, 25, 26, 27, 28, 29, 30, 32, 33, 34, 35}, true, Why::kPeer,
     "xterm's print of the screen gives 256 colours and direct colours as the default ones"},
    {"vttest-1/02-border-132", {}, {}, false, Why::kPeer, kWideScreen},
    {"vttest-1/04-autowrap-132", {}, {}, false, Why::kPeer, kWideScreen},
    {"vttest-2/03-132-columns-light", {}, {}, false, Why::kPeer, kWideScreen},
    {"vttest-2/04-80-columns-light", {}, {}, false, Why::kColours, kReverseScreenPrinted},
    {"vttest-2/05-132-columns-dark", {}, {}, false, Why::kPeer, kWideScreen},
    {"vttest-2/14-rendition-light", {}, {}, false, Why::kColours, kReverseScreenPrinted},
    {"vttest-3/01-character-sets", {7, 8, 9}, {}, false, Why::kOurs,
     "with national replacement sets off (CSI ?42l, as vttest sends it) xterm takes ESC ( A and "
     "ESC ) A as ISO Latin-1's upper half (as a VT220 does); the text screen shows the VT100's "
     "British set, '#' as the pound sign"},
    {"vttest-8/08-accordion-132", {}, {}, false, Why::kPeer, kWideScreen},
    {"vttest-8/09-accordion-132-done", {}, {}, false, Why::kPeer, kWideScreen},
    {"vttest-8/10-insert-mode-132", {}, {}, false, Why::kPeer, kWideScreen},
    {"vttest-8/11-delete-character-132", {}, {}, false, Why::kPeer, kWideScreen},
    {"vttest-8/12-staggered-132", {}, {}, false, Why::kPeer, kWideScreen},
    {"vttest-11-2/13-decscpp-4", {21, 22, 23}, {}, false, Why::kPeer, kNarrowScreenRows},
    {"vttest-11-4/25-decncsm-2", {21, 22, 23}, {}, false, Why::kPeer, kNarrowScreenRows},
    {"vttest-11-4/27-decncsm-4", {21, 22, 23}, {}, false, Why::kPeer, kNarrowScreenRows},
    {"vttest-11-3/30-deccara", {}, {}, true, Why::kOurs, kNoAttributeRectangles},
    {"vttest-11-3/31-deccara-2", {}, {}, true, Why::kOurs, kNoAttributeRectangles},
    {"vttest-11-3/43-decrara", {}, {}, true, Why::kOurs, kNoAttributeRectangles},
    {"vttest-11-3/44-decrara-2", {}, {}, true, Why::kOurs, kNoAttributeRectangles},
            };
// clang-format on

const KnownDifference* KnownDifferenceOf(const std::vector<KnownDifference>& table,
                                         const std::string& name) {
  for (const KnownDifference& known : table) {
    if (name == known.screen) return &known;
  }
  return nullptr;
}

// A cell as either terminal shows it: the code page 437 character and the PC attribute.
struct Cell {
  uint8_t code = ' ';
  uint8_t attribute = 0x07;
  bool underlined = false;
  // tmux's capture ends each row at its last written cell: the colours of the erased cells
  // after it are not told, only that they are blank.
  bool colourKnown = true;
  // A blank shows its background only, whatever the foreground the erase left in it.
  bool Same(const Cell& other) const {
    if (code != other.code) return false;
    if (!colourKnown || !other.colourKnown) return true;
    if (code == ' ' && !underlined && !other.underlined) {
      return (attribute & 0xF0) == (other.attribute & 0xF0);
    }
    return attribute == other.attribute && underlined == other.underlined;
  }
};
struct Shown {
  std::array<Cell, kColumns * kRows> cells{};
  int cursorColumn = 0;
  int cursorRow = 0;
  bool cursorShown = true;
};

Shown OurScreen() {
  const machine::TextScreen& text = machine::Text();
  Shown shown;
  for (int i = 0; i < kColumns * kRows; ++i) {
    shown.cells[i] = {static_cast<uint8_t>(text.cells[i] & 0xFF),
                      static_cast<uint8_t>(text.cells[i] >> 8), text.underlined[i]};
  }
  shown.cursorColumn = text.cursorColumn;
  shown.cursorRow = text.cursorRow;
  shown.cursorShown = text.cursorShown;
  return shown;
}

// ---- tmux, the peer ----

bool HasTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A tmux server of the test's own (private socket, no configuration), ended with the object,
// its socket too (tmux leaves it behind).
class Tmux {
 public:
  Tmux()
      : socket_("zepa-peer-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    for (char& c : socket_) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '-';
    }
  }
  ~Tmux() {
    Run("kill-server");
    // Where -L puts the socket: tmux-UID in TMUX_TMPDIR, else in /tmp.
    const char* folder = std::getenv("TMUX_TMPDIR");
    std::error_code ignored;
    std::filesystem::remove(std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                                "/tmux-" + std::to_string(getuid()) + "/" + socket_,
                            ignored);
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // What the tmux command prints (its arguments as one line for the shell).
  std::string Run(const std::string& arguments) const {
    std::string output;
    FILE* pipe =
        popen(("tmux -u -L " + socket_ + " -f /dev/null " + arguments + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    pclose(pipe);
    return output;
  }

 private:
  std::string socket_;
};

// The 16 colours of the text screen, as the VGA shows them, for the nearest of 256 colours.
constexpr std::array<uint32_t, 16> kVgaColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// The PC's colour numbers (blue is 1) for the ANSI ones (red is 1).
constexpr std::array<uint8_t, 8> kPcOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

uint8_t NearestPcColour(uint32_t rgb) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    long distance = 0;
    for (int shift : {16, 8, 0}) {
      const long d = static_cast<long>((rgb >> shift) & 0xFF) - ((kVgaColours[i] >> shift) & 0xFF);
      distance += d * d;
    }
    if (bestDistance < 0 || distance < bestDistance) bestDistance = distance, best = i;
  }
  return static_cast<uint8_t>(best);
}

// xterm's 256 colours beyond the first 16: a 6 × 6 × 6 cube, then 24 greys.
uint32_t Xterm256Rgb(int index) {
  if (index >= 232) {
    const uint32_t grey = 8 + 10 * (index - 232);
    return grey << 16 | grey << 8 | grey;
  }
  const int cube = index - 16;
  auto level = [](int v) -> uint32_t { return v == 0 ? 0 : 55 + 40 * v; };
  return level(cube / 36) << 16 | level(cube / 6 % 6) << 8 | level(cube % 6);
}

// A colour as tmux's capture writes it: -1 the default, 0 to 255 an index, else 0x1RRGGBB.
constexpr int kDefault = -1;
constexpr int kRgbFlag = 0x1000000;

uint8_t PcColour(int colour, uint8_t fallback) {
  if (colour == kDefault) return fallback;
  if (colour & kRgbFlag) return NearestPcColour(colour & 0xFFFFFF);
  if (colour < 8) return kPcOfAnsi[colour];
  if (colour < 16) return kPcOfAnsi[colour - 8] | 8;
  return NearestPcColour(Xterm256Rgb(colour));
}

// The pen of tmux's capture: what its SGR sequences and SO/SI have set.
struct Pen {
  int foreground = kDefault;
  int background = kDefault;
  bool bold = false, underlined = false, reversed = false, concealed = false, lineDrawing = false;

  void Select(const std::string& parameters) {
    std::vector<std::string> list;
    std::string item;
    std::istringstream in(parameters);
    while (std::getline(in, item, ';')) list.push_back(item.substr(0, item.find(':')));
    if (list.empty()) list.push_back("0");
    for (size_t i = 0; i < list.size(); ++i) {
      const int p = list[i].empty() ? 0 : std::atoi(list[i].c_str());
      if (p == 0)
        *this = Pen{.lineDrawing = lineDrawing};
      else if (p == 1)
        bold = true;
      else if (p == 4)
        underlined = true;
      else if (p == 7)
        reversed = true;
      else if (p == 8)
        concealed = true;
      else if (p == 22)
        bold = false;
      else if (p == 24)
        underlined = false;
      else if (p == 27)
        reversed = false;
      else if (p == 28)
        concealed = false;
      else if (p >= 30 && p <= 37)
        foreground = p - 30;
      else if (p == 39)
        foreground = kDefault;
      else if (p >= 40 && p <= 47)
        background = p - 40;
      else if (p == 49)
        background = kDefault;
      else if (p >= 90 && p <= 97)
        foreground = p - 90 + 8;
      else if (p >= 100 && p <= 107)
        background = p - 100 + 8;
      else if ((p == 38 || p == 48) && i + 1 < list.size()) {
        int& colour = p == 38 ? foreground : background;
        if (list[i + 1] == "5" && i + 2 < list.size()) {
          colour = std::atoi(list[i + 2].c_str());
          i += 2;
        } else if (list[i + 1] == "2" && i + 4 < list.size()) {
          colour = kRgbFlag | std::atoi(list[i + 2].c_str()) << 16 |
                   std::atoi(list[i + 3].c_str()) << 8 | std::atoi(list[i + 4].c_str());
          i += 4;
        }
      }
    }
  }

  // The PC attribute xterm's rendering comes to: bold brightens the eight colours, reverse
  // swaps foreground and background.
  uint8_t Attribute() const {
    uint8_t fore = PcColour(foreground, 7);
    if (bold && foreground >= 0 && foreground < 8) fore |= 8;
    if (bold && foreground == kDefault) fore = 15;
    uint8_t back = PcColour(background, 0);
    if (reversed) std::swap(fore, back);
    return static_cast<uint8_t>(back << 4 | fore);
  }
};

// The DEC special graphics set as Unicode, for the characters 5Fh to 7Eh: xterm's table, with
// the VT100's diamond as the card suit, the diamond code page 437 has.
constexpr char32_t kLineDrawing[] = {
    U' ',      U'\u2666', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0',
    U'\u00B1', U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C',
    U'\u23BA', U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534',
    U'\u252C', U'\u2502', U'\u2264', U'\u2265', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7'};

// The letter a letter and a combining mark make (grave, acute, circumflex, tilde, diaeresis,
// ring, cedilla), where Latin-1 has one (Unicode's canonical composition); else the letter.
char32_t Composed(char32_t letter, char32_t mark) {
  struct Composition {
    char base;
    char32_t mark;
    char32_t composed;
  };
  static constexpr Composition kCapitals[] = {
      {'A', 0x300, 0xC0}, {'A', 0x301, 0xC1}, {'A', 0x302, 0xC2}, {'A', 0x303, 0xC3},
      {'A', 0x308, 0xC4}, {'A', 0x30A, 0xC5}, {'C', 0x327, 0xC7}, {'E', 0x300, 0xC8},
      {'E', 0x301, 0xC9}, {'E', 0x302, 0xCA}, {'E', 0x308, 0xCB}, {'I', 0x300, 0xCC},
      {'I', 0x301, 0xCD}, {'I', 0x302, 0xCE}, {'I', 0x308, 0xCF}, {'N', 0x303, 0xD1},
      {'O', 0x300, 0xD2}, {'O', 0x301, 0xD3}, {'O', 0x302, 0xD4}, {'O', 0x303, 0xD5},
      {'O', 0x308, 0xD6}, {'U', 0x300, 0xD9}, {'U', 0x301, 0xDA}, {'U', 0x302, 0xDB},
      {'U', 0x308, 0xDC}, {'Y', 0x301, 0xDD}};
  if (letter == U'y' && mark == 0x308) return 0xFF;
  for (const Composition& c : kCapitals) {
    if (c.mark != mark) continue;
    // The small letters stand 20h above the capitals, composed or not.
    if (letter == static_cast<char32_t>(c.base)) return c.composed;
    if (letter == static_cast<char32_t>(c.base) + 0x20) return c.composed + 0x20;
  }
  return letter;
}

// One row as a peer writes it (tmux's capture-pane -e, xterm's print): UTF-8 cells with SGR
// sequences between them, SO/SI around line-drawing characters (tmux), the row's size first
// (xterm: ESC # 5, single width) and a CR at the end (xterm). xterm's print gives each cell
// that is not plain an SGR sequence of its own, and a plain cell after bold, underlined or
// reversed ones none: with `perCell`, a cell without a sequence before it is plain.
void ReadPeerRow(const std::string& line, bool perCell, Pen& pen, Cell* row) {
  size_t position = 0;
  int column = 0;
  bool selected = false;
  char32_t base = U' ';
  int baseColumn = 0;
  while (position < line.size() && column < kColumns) {
    const char c = line[position];
    if (c == '\r') break;
    if (c == '\x1b' && position + 2 < line.size() && line[position + 1] == '#') {
      position += 3;
      continue;
    }
    if (c == '\x1b' && position + 1 < line.size() && line[position + 1] == '[') {
      const size_t end = line.find_first_of("m", position + 2);
      if (end == std::string::npos) break;
      pen.Select(line.substr(position + 2, end - position - 2));
      selected = true;
      position = end + 1;
      continue;
    }
    if (c == '\x0e' || c == '\x0f') {
      pen.lineDrawing = c == '\x0e';
      ++position;
      continue;
    }
    if (perCell && !selected) pen = Pen{};
    selected = false;
    char32_t character;
    if (!machine::DecodeUtf8(line, position, character)) {
      character = U'\uFFFD';
      ++position;
    }
    if (pen.lineDrawing && character >= U'_' && character <= U'~') {
      character = kLineDrawing[character - U'_'];
    }
    // xterm's print fills the second cell of a wide character with U+FFFF.
    if (character == U'\uFFFF') continue;
    const int width = wcwidth(static_cast<wchar_t>(character));
    if (width == 0 && column > 0) {
      // A combining mark: the cell shows its letter with the mark, else the letter alone.
      base = Composed(base, character);
      if (!pen.concealed) row[baseColumn].code = machine::Cp437CellCode(base);
      continue;
    }
    base = character;
    baseColumn = column;
    const uint8_t code = pen.concealed ? ' ' : machine::Cp437CellCode(character);
    row[column++] = {code, pen.Attribute(), pen.underlined};
    // The second cell of a wide character shows a blank, as the text screen leaves it.
    for (int extra = 1; extra < std::max(1, width) && column < kColumns; ++extra) {
      row[column++] = {' ', pen.Attribute(), pen.underlined};
    }
  }
}

// The rows of a peer's screen, one a line; cells after a row's end are blanks whose colours
// are not told.
void ReadPeerRows(const std::string& text, bool perCell, Shown& shown) {
  std::istringstream rows(text);
  std::string line;
  Pen pen;
  for (Cell& cell : shown.cells) cell.colourKnown = false;
  for (int row = 0; row < kRows && std::getline(rows, line); ++row) {
    ReadPeerRow(line, perCell, pen, &shown.cells[row * kColumns]);
  }
}

// The bytes of the files shown in a fresh pane of 80 × 25, read once tmux has taken them all:
// a title set after them says when.
Shown PeerScreen(const Tmux& tmux, const std::vector<std::string>& files, std::string& error) {
  const std::string done = "zepa-peer-drawn";
  // Output goes unchanged to the screen, and the answers tmux gives to queries are not echoed.
  std::string command = "stty -opost -echo; cat";
  for (const std::string& file : files) command.append(" ").append(Quoted(file));
  command += "; printf '\\033]2;" + done + "\\007'; exec sleep 60";
  tmux.Run(
      "start-server \\; set -g status off \\; set -g default-shell /bin/sh \\; "
      "new-session -d -x 80 -y 25 -s peer " +
      Quoted(command));
  std::string state;
  for (int tries = 0; tries < 500; ++tries) {
    state = tmux.Run(
        "display -p -t peer '#{pane_title}|#{pane_width}x#{pane_height}|"
        "#{cursor_x} #{cursor_y} #{cursor_flag}'");
    if (state.rfind(done + "|", 0) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Shown shown;
  if (state.rfind(done + "|80x25|", 0) != 0) {
    error = "tmux did not draw the screen: " + state;
    return shown;
  }
  std::istringstream cursor(state.substr(done.size() + 7));
  int flag = 1;
  cursor >> shown.cursorColumn >> shown.cursorRow >> flag;
  // After a character in the last column tmux holds the cursor past it, where xterm keeps it
  // on that column with the wrap pending.
  shown.cursorColumn = std::min(shown.cursorColumn, kColumns - 1);
  shown.cursorShown = flag != 0;
  ReadPeerRows(tmux.Run("capture-pane -p -e -N -t peer"), false, shown);
  return shown;
}

// ---- the comparison ----

std::string RowText(const Shown& shown, int row) {
  std::string text;
  for (int column = 0; column < kColumns; ++column) {
    machine::AppendUtf8(machine::Cp437ToUnicode(shown.cells[row * kColumns + column].code), text);
  }
  return text;
}

std::string RowAttributes(const Shown& shown, int row) {
  std::string text;
  char hex[4];
  for (int column = 0; column < kColumns; ++column) {
    const Cell& cell = shown.cells[row * kColumns + column];
    std::snprintf(hex, sizeof hex, "%02X%c", cell.attribute, cell.underlined ? '_' : ' ');
    text += cell.colourKnown ? std::string(hex) : std::string("   ");
  }
  return text;
}

// Every cell of the two screens the same, but those a known difference leaves out.
void ExpectSameCells(const Shown& ours, const Shown& peer, const KnownDifference* known,
                     const std::string& name) {
  for (int row = 0; row < kRows; ++row) {
    bool same = true;
    for (int column = 0; column < kColumns; ++column) {
      const int i = row * kColumns + column;
      const bool coloursToo = known == nullptr || known->why != Why::kColours;
      same = same && ((known != nullptr && known->LeavesOut(row, column)) ||
                      (coloursToo ? ours.cells[i].Same(peer.cells[i])
                                  : ours.cells[i].code == peer.cells[i].code));
    }
    EXPECT_TRUE(same) << "row " << row << " of " << name << "\n  ours: " << RowText(ours, row)
                      << "\n  peer: " << RowText(peer, row)
                      << "\n  ours: " << RowAttributes(ours, row)
                      << "\n  peer: " << RowAttributes(peer, row);
  }
}

// The widths of characters (wcwidth) as a UTF-8 locale knows them, while the object lives.
class UnicodeWidths {
 public:
  UnicodeWidths() : previous_(std::setlocale(LC_CTYPE, nullptr)) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  ~UnicodeWidths() { std::setlocale(LC_CTYPE, previous_.c_str()); }
  UnicodeWidths(const UnicodeWidths&) = delete;
  UnicodeWidths& operator=(const UnicodeWidths&) = delete;

 private:
  std::string previous_;
};

class TerminalPeer : public host_test::HostTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(TerminalPeer, ScreenIsThePeers) {
  if (!HasTool("tmux")) GTEST_SKIP() << "tmux is not installed: no peer to compare with";
  const UnicodeWidths widths;
  const Screen& screen = GetParam();
  const KnownDifference* known = KnownDifferenceOf(kKnownDifferences, screen.Name());
  if (known != nullptr && known->Whole() && known->why == Why::kPeer) {
    GTEST_SKIP() << screen.Name() << " differs as it must: " << known->reason;
  }

  host::TerminalHandle terminal = host::OpenTerminal();
  for (const std::string& file : screen.files) {
    host::WriteToTerminal(*terminal, test_support::ReadWholeFile(file));
  }
  const Shown ours = OurScreen();
  const Tmux tmux;
  std::string error;
  const Shown peer = PeerScreen(tmux, screen.files, error);
  ASSERT_EQ(error, "");

  ExpectSameCells(ours, peer, known, screen.Name());
  if (known == nullptr || known->cursor) {
    EXPECT_EQ(ours.cursorColumn, peer.cursorColumn) << "cursor column of " << screen.Name();
    EXPECT_EQ(ours.cursorRow, peer.cursorRow) << "cursor row of " << screen.Name();
    EXPECT_EQ(ours.cursorShown, peer.cursorShown) << "cursor shown on " << screen.Name();
  }
  if (known != nullptr && known->Fault()) {
    GTEST_SKIP() << "a fault of ours to mend on " << screen.Name() << ": " << known->reason;
  }
}

// The cursor as xterm's answers tell it (the last of each kind: the session's own come first):
// shown or not (DECRQM 25), and where (CPR), unless in origin mode (DECRQM 6), where CPR
// counts from the scrolling region.
void ExpectXtermCursor(const Shown& ours, const std::string& answers, const std::string& name) {
  auto mode = [&](const std::string& number) {
    const size_t at = answers.rfind("\x1b[?" + number + ";");
    return at == std::string::npos ? 0 : answers[at + 4 + number.size()] - '0';
  };
  ASSERT_NE(mode("25"), 0) << "xterm's answers for " << name << ": " << answers;
  EXPECT_EQ(ours.cursorShown, mode("25") == 1) << "cursor shown on " << name;
  if (mode("6") != 2) return;
  const size_t end = answers.rfind('R');
  const size_t start = answers.rfind("\x1b[", end);
  ASSERT_TRUE(end != std::string::npos && start != std::string::npos) << answers;
  int row = 0;
  int column = 0;
  ASSERT_EQ(std::sscanf(answers.c_str() + start, "\x1b[%d;%dR", &row, &column), 2) << answers;
  EXPECT_EQ(ours.cursorColumn, column - 1) << "cursor column of " << name;
  EXPECT_EQ(ours.cursorRow, row - 1) << "cursor row of " << name;
}

// xterm itself, where tmux is not xterm: each screen of a session as xterm prints it (its media
// copy, with colours) on a virtual X display, compared with the text screen after the same
// files, and the cursor as xterm answers for it.
class TerminalXterm : public host_test::HostTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(TerminalXterm, ScreensAreXterms) {
  if (!HasTool("xterm") || !HasTool("Xvfb")) {
    GTEST_SKIP() << "xterm or Xvfb is not installed: no xterm to compare with";
  }
  const UnicodeWidths widths;
  const Screen& session = GetParam();
  const std::string prints = std::filesystem::current_path().string();
  std::string command = Quoted((kSessions / "xterm-screens").string()) + " " + Quoted(prints);
  for (const std::string& file : session.files) command.append(" ").append(Quoted(file));
  ASSERT_EQ(std::system((command + " > /dev/null 2> errors").c_str()), 0)
      << command << "\n" << test_support::ReadWholeFile(prints + "/errors");

  host::TerminalHandle terminal = host::OpenTerminal();
  std::string faults;
  for (size_t index = 0; index < session.files.size(); ++index) {
    host::WriteToTerminal(*terminal, test_support::ReadWholeFile(session.files[index]));
    const std::string name = session.NameOf(index);
    const std::string print =
        test_support::ReadWholeFile(prints + "/" + std::to_string(index + 1) + ".txt");
    ASSERT_NE(print, "") << "xterm printed no screen for " << name;
    const KnownDifference* known = KnownDifferenceOf(kXtermDifferences, name);
    if (known != nullptr && known->Whole() && known->why == Why::kPeer) continue;
    Shown xterm;
    ReadPeerRows(print, true, xterm);
    const Shown ours = OurScreen();
    ExpectSameCells(ours, xterm, known, name);
    const std::string answers =
        test_support::ReadWholeFile(prints + "/" + std::to_string(index + 1) + ".answers");
    if (known == nullptr || known->cursor) ExpectXtermCursor(ours, answers, name);
    if (known != nullptr && known->Fault()) faults += "\n" + name + ": " + known->reason;
  }
  if (!faults.empty()) GTEST_SKIP() << "faults of ours to mend:" << faults;
}

// The last screen of each session, which holds all its files.
std::vector<Screen> AllSessions() {
  std::vector<Screen> screens = AllScreens();
  std::vector<Screen> sessions;
  for (size_t i = 0; i < screens.size(); ++i) {
    if (i + 1 == screens.size() || screens[i + 1].session != screens[i].session) {
      sessions.push_back(screens[i]);
    }
  }
  return sessions;
}

// A name as a test's name may be: letters and digits, the rest as underscores.
std::string TestNameOf(std::string name) {
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

std::string TestName(const ::testing::TestParamInfo<Screen>& info) {
  return TestNameOf(info.param.Name());
}

INSTANTIATE_TEST_SUITE_P(Sessions, TerminalPeer, ::testing::ValuesIn(AllScreens()), TestName);

std::string SessionName(const ::testing::TestParamInfo<Screen>& info) {
  return TestNameOf(info.param.session);
}

INSTANTIATE_TEST_SUITE_P(Sessions, TerminalXterm, ::testing::ValuesIn(AllSessions()), SessionName);

}  // namespace
