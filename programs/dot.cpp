/*
 * Plays a timed game of ten rounds in which a red dot must be clicked on a cluttered picture.
 * RunFindTheDot reads the best total from disk before each game and passes it to PlayGame, which
 * keeps everything else in one DotState. StartRound places the dot, draws the picture and then
 * starts the clock; a hit adds the round's time to the total and starts the next round. After the
 * last hit EndGame records a better total and asks whether to go on.
 */
#include "programs/dot.h"

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/display.h"
#include "graphics/primitives.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/folder.h"
#include "host/numbers.h"
#include "host/sound.h"
#include "programs/companion.h"

namespace programs {
namespace {

// ShowStatus spells out "of 10" in its text, and PlaceDot's radius would reach 0 at round 17, so
// both depend on this number.
constexpr int16_t kRounds = 10;
// Rows 21 to 457: below the title bar and above the status line, whose black upper edge is row
// 458.
constexpr int16_t kFieldTop = kTitleBarBottom + 1, kFieldBottom = kScreenHeight - 23;
constexpr int16_t kFieldLeft = 1, kFieldRight = kScreenWidth - 2;
constexpr char kBestFile[] = "DOT.HI";
// The PC timer's input clock over its full 16-bit count, about 18.2 ticks a second.
constexpr double kTicksPerSecond = 1193182.0 / 65536.0;
constexpr char kHitTune[] = "MFT180L16O4CEG>C";
constexpr int32_t kMissHertz = 110;
constexpr int32_t kMissTicks = 4;

struct DotState {
  int32_t startSeconds = 0;  // of the day, when the game started
  int16_t round = 1;
  DotPlace dot{};
  uint32_t roundStartTicks = 0;
  double total = 0;   // seconds of the rounds found so far
  double best = -1;   // the best total on record; -1: none
  int misses = 0;
  std::string statusShown;
  InputState input;
};

// Expects two digits per field at fixed positions: "01:02:03" gives 3600 + 120 + 3 = 3723.
int32_t SecondsOfDay() {
  const std::string time = host::TimeText();  // "HH:MM:SS"
  return static_cast<int32_t>(host::TextToNumber(time.substr(0, 2)) * 3600 +
                              host::TextToNumber(time.substr(3, 2)) * 60 +
                              host::TextToNumber(time.substr(6, 2)));
}

// The background's shapes: a fixed sequence of numbers from the round's value.
struct Shuffle {
  uint32_t state;
  // The low bits of such a generator repeat after few steps, so the lowest eight are dropped.
  // range must not be 0; the result is 0 to range - 1.
  uint32_t Next(uint32_t range) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % range;
  }
};

// Colours for the background; the dot's red is not among them.
uint32_t BackgroundColour(Shuffle& shuffle) {
  constexpr uint8_t kLevels[] = {0, 60, 110, 160, 210, 250};
  const uint8_t r = kLevels[shuffle.Next(6)], g = kLevels[shuffle.Next(6)], b = kLevels[shuffle.Next(6)];
  // A bright red without green or blue gets green 110, so (250, 0, 0) becomes (250, 110, 0) and
  // cannot pass for the dot. Reds of 160 and below stay.
  return graphics::MakeColour(r, g == 0 && b == 0 && r > 160 ? 110 : g, b);
}

void DrawBackground(const DotState& game) {
  // Seeded from the dot and the round alone, so the same round with the same dot gets the same
  // picture. Adding or reordering a Next call changes all that follows.
  Shuffle shuffle{static_cast<uint32_t>(game.dot.x * 7919 + game.dot.y * 104729 + game.round)};
  graphics::FillBox(kFieldLeft, kFieldTop, kFieldRight, kFieldBottom, graphics::MakeColour(230, 230, 210));
  // Shapes may start near an edge and reach over it; the clip keeps them off the title bar and
  // status line. It is opened to the full screen again at the end.
  graphics::SetClip(kFieldLeft, kFieldTop, kFieldRight + 1, kFieldBottom + 1);
  const uint32_t width = kFieldRight - kFieldLeft, height = kFieldBottom - kFieldTop;
  // 40 shapes in the first round, 400 in the tenth.
  for (int shape = 0; shape < 40 * game.round; ++shape) {
    const auto x = static_cast<int16_t>(kFieldLeft + shuffle.Next(width));
    const auto y = static_cast<int16_t>(kFieldTop + shuffle.Next(height));
    const uint32_t colour = BackgroundColour(shuffle);
    const auto size = static_cast<int16_t>(4 + shuffle.Next(40));
    switch (shuffle.Next(4)) {
      case 0:
        graphics::DrawLine(x, y, static_cast<int16_t>(x + size - 20), static_cast<int16_t>(y + size / 2 - 10),
                           colour, 0xFFFF);
        break;
      case 1:
        graphics::DrawBox(x, y, x + size, static_cast<int16_t>(y + size / 2), colour);
        break;
      case 2:
        graphics::DrawCircle(x, y, size / 2, colour);
        break;
      default:
        graphics::FillCircle(x, y, static_cast<int16_t>(size / 6), colour);
        break;
    }
  }
  graphics::SetClip(0, 0, kScreenWidth, kScreenHeight);
}

std::string Seconds(double seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

// Converts the ticks since the round began: 91 ticks make about 5.0 seconds.
double RoundSeconds(const DotState& game) {
  return (host::TickCount() - game.roundStartTicks) / kTicksPerSecond;
}

// Runs on each pass of the game loop but draws only when the text differs, which spares hiding and
// showing the pointer every time. The total leaves out the round in progress.
void ShowStatus(DotState& game, const std::string& note) {
  std::string status = "Round " + std::to_string(game.round) + " of 10   Time " + Seconds(RoundSeconds(game)) +
                       "   Total " + Seconds(game.total) + "   Best " +
                       (game.best < 0 ? std::string("none") : Seconds(game.best)) + "   " + note;
  if (status == game.statusShown) return;
  game.statusShown = status;
  DrawStatusLine(status);
}

void StartRound(DotState& game) {
  game.dot = PlaceDot(game.startSeconds, game.round);
  {
    PointerHidden hidden;
    DrawBackground(game);
    // Drawn after the background so that no shape covers the dot.
    graphics::FillCircle(game.dot.x, game.dot.y, game.dot.radius, graphics::MakeColour(255, 0, 0));
    graphics::DrawCircle(game.dot.x, game.dot.y, game.dot.radius, Black());
  }
  // Read after the drawing, so the time it takes is not charged to the player.
  game.roundStartTicks = host::TickCount();
  game.statusShown.clear();
}

// Gives -1, meaning no record, when the file is absent or holds no number above zero.
double ReadBest() {
  if (!host::LookUpFile(kBestFile).regular) return -1;
  const int16_t file = host::OpenBinaryFile(kBestFile, true);
  const std::string text = host::ReadText(file, 32);
  host::CloseFile(file);
  const double best = host::TextToNumber(text);
  return best > 0 ? best : -1;
}

// The best total as a line of text; a failure to write it is said and the game goes on.
void WriteBest(double best) {
  char text[32];
  // Kept to one decimal: a total of 12.34 is stored as 12.3, which is what the next game reads
  // back and has to beat.
  std::snprintf(text, sizeof text, "%.1f\r\n", best);
  const std::string line = text;
  const std::string failure =
      host::SaveFile(kBestFile, std::span(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
  if (!failure.empty()) ShowMessage("Find the Dot", "Cannot save the best time in DOT.HI: " + failure);
}

void ShowDotHelp() {
  ShowHelp("Find the Dot: how to play",
           {"A red dot is hidden somewhere on the busy picture.", "Click it as fast as you can.", "",
            "Ten rounds make a game; each round's dot is smaller and", "its picture busier than the last.",
            "The status line times the round; the game's total is the", "sum of its rounds.", "",
            "A hit plays a tune, a miss a low tone.", "The best total is kept in DOT.HI in the working folder.",
            "", "F1: this help   Esc: end the game"});
}

enum class Outcome { kPlayAgain, kEnd };

// After the tenth round: the total, a new best recorded, and the choice to play again.
Outcome EndGame(DotState& game) {
  std::string note = "Total " + Seconds(game.total);
  // An equal total is not a new best.
  if (game.best < 0 || game.total < game.best) {
    game.best = game.total;
    WriteBest(game.best);
    note += ", a new best!";
  }
  DrawStatusLine("Game over: " + note + "   Enter: play again   Esc: end");
  InputState input;
  for (;;) {
    const Input next = NextInput(input);
    if (next.key == key::kEnter) return Outcome::kPlayAgain;
    if (next.key == key::kEscape || CloseClicked(next)) return Outcome::kEnd;
  }
}

// Compares squared distances and allows one pixel beyond the radius. With radius 4 the reach is 5:
// an offset of (3, 4) gives 25 and hits, (4, 4) gives 32 and misses.
bool Hit(const DotState& game, const Input& input) {
  const int dx = input.x - game.dot.x, dy = input.y - game.dot.y;
  const int reach = game.dot.radius + 1;
  return dx * dx + dy * dy <= reach * reach;
}

// One game; the outcome of its end.
Outcome PlayGame(double best) {
  DotState game;
  game.best = best;
  // Taken once per game; the ten places then differ only through the round number.
  game.startSeconds = SecondsOfDay();
  DrawProgramWindow("Find the Dot");
  StartRound(game);
  std::string note = "F1 Help";
  for (;;) {
    ShowStatus(game, note);
    const Input input = NextInput(game.input);
    if (input.key == key::kEscape || CloseClicked(input)) return Outcome::kEnd;
    if (input.key == key::Extended(key::kF1)) {
      const uint32_t before = host::TickCount();
      ShowDotHelp();
      game.roundStartTicks += host::TickCount() - before;  // the help's time does not count
    }
    // Clicks on the title bar or status line are neither hits nor misses.
    if (!input.pressed || input.y <= kFieldTop || input.y >= kFieldBottom) continue;
    if (!Hit(game, input)) {
      ++game.misses;
      note = "Missed!";
      host::PlayTone(kMissHertz, kMissTicks);
      continue;
    }
    // Must come before StartRound, which resets the clock this reads.
    game.total += RoundSeconds(game);
    host::PlayMusic(kHitTune);
    note = "Found it!";
    // Tested before the round is raised, so the count never passes kRounds.
    if (game.round == kRounds) return EndGame(game);
    ++game.round;
    StartRound(game);
  }
}

}  // namespace

// Multiplying scatters neighbouring inputs, and x and y use different parts of the 32-bit product.
// Seconds 0 and round 1 give v = 906844735, so x = 20 + 535 = 555 and y = 40 + 237 = 277. x stays
// within 20 to 619 and y within 40 to 439, which keeps the whole dot inside the field. The radius
// is 8 in rounds 1 and 2, 7 in rounds 3 and 4, down to 4 in rounds 9 and 10.
DotPlace PlaceDot(int32_t seconds, int16_t round) {
  const uint32_t v = (static_cast<uint32_t>(seconds) + 7919u * static_cast<uint32_t>(round)) * 2654435761u;
  return {static_cast<int16_t>(20 + v % 600), static_cast<int16_t>(40 + (v / 65536) % 400),
          static_cast<int16_t>(8 - (round - 1) / 2)};
}

void RunFindTheDot(std::string_view) {
  EnterProgramScreen();
  // The best total passes from one game to the next only through the file, so it is read anew each
  // time.
  while (PlayGame(ReadBest()) == Outcome::kPlayAgain) {
  }
  host::StopSound();
  LeaveProgramScreen();
}

}  // namespace programs
