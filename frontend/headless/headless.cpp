#include "frontend/headless/headless.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "frontend/capture/png.h"
#include "frontend/cp437.h"
#include "frontend/display.h"
#include "machine/clipboard.h"
#include "machine/clock.h"
#include "machine/end_signals.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/power.h"
#include "machine/text_screen.h"
#include "machine/timer.h"
#include "machine/video_card.h"

namespace frontend {

namespace {

constexpr uint64_t kMicrosPerPoll = 1000;
// Typed text: one key every 10 ms, and the actions after it wait at most 1 s for the program
// to read the last key.
constexpr uint64_t kTypingIntervalMicros = 10000;
constexpr uint64_t kReadTimeoutMicros = 1000000;
// A shot or text file that cannot be written is a fault of the input, like a bad script line.
constexpr int kUnwritableFileStatus = 2;
constexpr std::chrono::milliseconds kCommandPollInterval{1};
// While it records, machine time passes at most a second at a time: a long wait writes its
// sound as it goes and answers a signal between two seconds.
constexpr uint64_t kRecordingSliceMicros = 1000000;

[[noreturn]] void FailToWrite(const Action& action) {
  std::fprintf(stderr, "zepa: input line %d: cannot write %s\n", action.line, action.path.c_str());
  throw machine::Halt{kUnwritableFileStatus};
}

// The picture is rendered with room for the PNG's filtered rows, so that a shot touches one
// screen's worth of fresh memory, not two.
void WriteShot(const Action& action) {
  const machine::Display display = machine::CurrentDisplay();
  Picture picture;
  ReservePngRows(picture, display.graphics ? display.width : kTextCanvasWidth,
                 display.graphics ? display.height : kTextCanvasHeight);
  RenderDisplay(display, picture);
  if (!WritePng(action.path, std::move(picture))) FailToWrite(action);
}

void WriteText(const Action& action) {
  std::ofstream file(action.path, std::ios::binary);
  file << TextScreenToUtf8(machine::Text());
  file.close();
  if (!file) FailToWrite(action);
}

}  // namespace

// The script's time starts when the front end does.
HeadlessFrontEnd::HeadlessFrontEnd(std::vector<Action> actions, SpeakerRecording* recording)
    : HeadlessFrontEnd(InputScript(std::move(actions)), recording) {}

HeadlessFrontEnd::HeadlessFrontEnd(InputScript script, SpeakerRecording* recording)
    : script_(std::move(script)), dueMicros_(machine::NowMicros()), recording_(recording) {
  TakeNext();
}

void HeadlessFrontEnd::TakeNext() { hasNext_ = script_.Next(next_); }

void HeadlessFrontEnd::AdvanceTo(uint64_t micros) {
  for (;;) {
    machine::EndIfSignalled();
    const uint64_t now = machine::NowMicros();
    if (micros <= now) return;
    if (!recording_) {
      machine::AdvanceMicros(micros - now);
      return;
    }
    const uint64_t until = std::min(micros, now + kRecordingSliceMicros);
    machine::AdvanceMicros(until - now);
    speakerChanges_.clear();
    machine::TakeSpeakerChanges(speakerChanges_);
    recording_->Record(speakerChanges_, until);
  }
}

void HeadlessFrontEnd::Pump() {
  AdvanceTo(machine::NowMicros() + kMicrosPerPoll);
  RunDueActions();
  if (ScriptSpent()) throw machine::Halt{machine::kInputRanOutStatus};
}

void HeadlessFrontEnd::Wait(const machine::WaitRequest& request) {
  if (request.finished) {
    FollowRunningProgram(request);
    return;
  }
  const uint32_t presses = machine::KeyPresses();
  for (;;) {
    if (request.endOnKey && machine::KeyPresses() != presses) return;
    uint64_t now = machine::NowMicros();
    if (now >= request.untilMicros) return;
    uint64_t next = NextScriptedMicros();
    // Nothing scripted can end a wait without end, and once the script is spent the machine
    // is switched off when the wait would outlast it.
    bool spent = !ActionsLeft() && pendingKeys_.empty() && !awaitingRead_;
    if ((next == UINT64_MAX && request.untilMicros == UINT64_MAX) ||
        (spent && request.untilMicros > dueMicros_)) {
      throw machine::Halt{machine::kInputRanOutStatus};
    }
    AdvanceTo(std::min(request.untilMicros, next));
    RunDueActions();
  }
}

// The machine time at which the script does something next, as far as a wait can tell (the
// program reads no key while it waits); UINT64_MAX for never.
uint64_t HeadlessFrontEnd::NextScriptedMicros() const {
  if (!pendingKeys_.empty()) return typing_ && !bufferFull_ ? nextKeyMicros_ : UINT64_MAX;
  if (awaitingRead_) return machine::KeyWaiting() ? readByMicros_ : machine::NowMicros();
  return ActionsLeft() ? dueMicros_ : UINT64_MAX;
}

// A program started by a command runs in real time, so machine time follows the real clock
// while it runs: a "wait" lets it run that long, and the keys typed then reach it as it reads.
void HeadlessFrontEnd::FollowRunningProgram(const machine::WaitRequest& request) {
  auto last = std::chrono::steady_clock::now();
  while (!request.finished()) {
    if (request.idle) {
      request.idle(static_cast<uint32_t>(kCommandPollInterval.count()), -1);
    } else {
      std::this_thread::sleep_for(kCommandPollInterval);
    }
    const auto now = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - last);
    last = now;
    AdvanceTo(machine::NowMicros() + static_cast<uint64_t>(elapsed.count()));
    RunDueActions();
    if (ScriptSpent()) throw machine::Halt{machine::kInputRanOutStatus};
  }
}

// A button pressed ends the pass's actions, so that the program sees it down before an "up"
// right after it lets it go: a click however short is seen.
void HeadlessFrontEnd::RunDueActions() {
  FeedKeys();
  while (pendingKeys_.empty() && !awaitingRead_ && ActionsLeft() &&
         dueMicros_ <= machine::NowMicros()) {
    const Action action = std::move(next_);
    TakeNext();
    RunAction(action);
    if (action.kind == ActionKind::kDown) break;
  }
}

void HeadlessFrontEnd::RunAction(const Action& action) {
  switch (action.kind) {
    case ActionKind::kMove:
      machine::MouseReport(action.x, action.y, buttons_);
      break;
    case ActionKind::kDown:
    case ActionKind::kUp: {
      buttons_ =
          action.kind == ActionKind::kDown ? buttons_ | action.button : buttons_ & ~action.button;
      int16_t x, y;
      uint16_t buttons;
      machine::MouseGetState(x, y, buttons);
      machine::MouseReport(x, y, buttons_);
      break;
    }
    case ActionKind::kKeys:
    case ActionKind::kType:
      pendingKeys_.assign(action.keys.begin(), action.keys.end());
      typing_ = action.kind == ActionKind::kType;
      machine::SetShiftFlags(action.shiftFlags);
      shiftHeld_ = action.shiftFlags != 0;
      nextKeyMicros_ = machine::NowMicros();
      FeedKeys();
      break;
    case ActionKind::kWait:
      dueMicros_ += static_cast<uint64_t>(action.milliseconds) * 1000;
      break;
    case ActionKind::kShot:
      WriteShot(action);
      break;
    case ActionKind::kText:
      WriteText(action);
      break;
    case ActionKind::kPaste:
      machine::PasteText(action.text);
      break;
    case ActionKind::kWheel:
      machine::MouseTurnWheel(action.notches);
      break;
  }
}

// Keys that do not fit wait for the program to read some; typed keys go in one at a time. The
// actions after them wait too, from the time the last key went in (typed: until it was read).
void HeadlessFrontEnd::FeedKeys() {
  if (awaitingRead_) EndTyping();
  ReleaseShiftKeys();
  if (pendingKeys_.empty()) return;
  uint64_t now = machine::NowMicros();
  while (!pendingKeys_.empty() && now >= nextKeyMicros_) {
    bufferFull_ = !machine::PushKey(pendingKeys_.front());
    if (bufferFull_) return;
    pendingKeys_.pop_front();
    if (typing_) nextKeyMicros_ = now + kTypingIntervalMicros;
  }
  if (!pendingKeys_.empty()) return;
  if (typing_ || shiftHeld_) {
    awaitingRead_ = true;
    readByMicros_ = now + kReadTimeoutMicros;
  }
  dueMicros_ = std::max(dueMicros_, now);
}

// The shift keys of a key action are let go once the program has read its key.
void HeadlessFrontEnd::ReleaseShiftKeys() {
  if (!shiftHeld_ || !pendingKeys_.empty() || machine::KeyWaiting()) return;
  machine::SetShiftFlags(0);
  shiftHeld_ = false;
}

// Typing is over once the program has read the last key, or has not read it for 1 s.
void HeadlessFrontEnd::EndTyping() {
  uint64_t now = machine::NowMicros();
  if (machine::KeyWaiting() && now < readByMicros_) return;
  awaitingRead_ = false;
  dueMicros_ = std::max(dueMicros_, now);
}

// Keys the script typed that still wait in the buffer are input the program has yet to read: the
// machine stays on for them, so a script may end with the key that ends the program.
bool HeadlessFrontEnd::ScriptSpent() const {
  return !ActionsLeft() && pendingKeys_.empty() && !awaitingRead_ && !machine::KeyWaiting() &&
         machine::NowMicros() > dueMicros_;
}

void HeadlessFrontEnd::CopyTextSelection() { clipboard_ = TextSelectionToUtf8(machine::Text()); }

std::string HeadlessFrontEnd::ClipboardText() { return clipboard_; }

}  // namespace frontend
