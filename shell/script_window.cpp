/*
 * Carries out a text file of commands inside a window, reading it strictly forward one item at a
 * time. The main loop reads a word into the shared script state and tests it against each command;
 * a matching handler then takes its own arguments from the same open file, so every handler must
 * read exactly as many items as its command has. The print position is also shared: printing moves
 * it down and clearing sets it back.
 */
#include "shell/script_window.h"

#include <cstdint>
#include <source_location>

#include "graphics/display.h"
#include "graphics/primitives.h"
#include "host/files.h"
#include "host/keyboard.h"
#include "host/ports.h"
#include "host/program.h"
#include "host/sound.h"
#include "host/text_case.h"
#include "mouse/pointer.h"
#include "shell/look.h"
#include "shell/widgets.h"
#include "svga/svga.h"

namespace shell {
namespace {

ScriptState script;

constexpr int16_t kLineSpacing = 15;
constexpr int16_t kFirstLineY = 74;

bool ItemIs(const char* command) { return host::AsciiUpper(script.scriptItem) == command; }

void ClearTextArea() {
  graphics::FillBox(52, 72, 548, 397, Black());
  graphics::DrawBox(52, 72, 548, 397, graphics::MakeColour(255, 255, 255));
}

// A sum that must fit a 16-bit integer, as BASIC's arithmetic does: "Overflow" beyond it.
int16_t Sum16(int32_t a, int32_t b, std::source_location where = std::source_location::current()) {
  // Added in 32 bits, so the range test sees the true sum before it is narrowed.
  const int32_t sum = a + b;
  if (sum < INT16_MIN || sum > INT16_MAX) host::FatalError("Overflow", where);
  return static_cast<int16_t>(sum);
}

// The first line lands at 74 + 0 = 74, the next at 74 + 15 = 89.
void PrintCommand() {
  script.scriptItem = host::ReadTextItem();
  svga::PrintText(56, Sum16(kFirstLineY, script.lineOffset), script.scriptItem,
                  graphics::MakeColour(0, 0, 200), graphics::kNoColour);
  script.lineOffset = Sum16(script.lineOffset, kLineSpacing);
}

void ClsCommand() {
  script.lineOffset = 0;
  ClearTextArea();
}

void SleepCommand() { host::WaitOrKey(host::ReadNumberItem()); }

void PlayCommand() {
  script.scriptItem = host::ReadTextItem();
  host::PlayMusic(script.scriptItem);
}

void SoundCommand() {
  // Two statements fix the order of the reads; as arguments of one call they could be evaluated in
  // either order.
  const int16_t frequency = host::ReadNumberItem();
  const int16_t duration = host::ReadNumberItem();
  host::PlayTone(frequency, duration);
}

// A 16-bit number names ports from 8000h up as negative ones; the value's low byte is written.
void OutCommand() {
  const int16_t port = host::ReadNumberItem();
  // This read moves past the second number; without it the second would be taken as the value.
  host::ReadNumberItem();
  const int16_t value = host::ReadNumberItem();
  host::WritePort(static_cast<uint16_t>(port), static_cast<uint8_t>(value));
}

}  // namespace

void RunScript(const std::string& fileName) {
  script = ScriptState{};
  mouse::HidePointer();
  DrawWindow(50, 50, 550, 400, fileName);
  ClearTextArea();
  host::OpenItemFile(fileName);
  while (!host::AtEndOfFile()) {
    script.scriptItem = host::ReadTextItem();
    if (ItemIs("PRINT")) PrintCommand();
    if (ItemIs("CLS")) ClsCommand();
    if (ItemIs("SLEEP")) SleepCommand();
    if (ItemIs("PLAY")) PlayCommand();
    if (ItemIs("SOUND")) SoundCommand();
    if (ItemIs("OUT")) OutCommand();
  }
  host::CloseAllFiles();
  mouse::ShowPointer();
}

}  // namespace shell
