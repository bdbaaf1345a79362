// The headless machine's front end: input from the script, virtual machine time, screenshots
// and text dumps.
//
// Machine time advances 1 ms per poll; a wait jumps to its end or to the next scripted
// action, except the wait for a running command, during which machine time follows the real
// clock and the actions keep running as it reaches them. Actions run in order as machine time
// reaches them. A key enters the BIOS buffer as it has room, and later actions wait until it
// has; typed text enters it one key every 10 ms, and later actions wait until the program has
// read the last key or 1 s has passed since it went in. Once the last action has run and
// machine time has passed it, the next poll or wait switches the machine off
// (Halt{machine::kInputRanOutStatus}).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "frontend/headless/script.h"
#include "frontend/capture/wav.h"
#include "machine/front_end.h"

namespace frontend {

class HeadlessFrontEnd final : public machine::FrontEnd {
 public:
  // recording, when given, receives the speaker's sound as machine time passes.
  HeadlessFrontEnd(InputScript script, SpeakerRecording* recording);
  HeadlessFrontEnd(std::vector<Action> actions, SpeakerRecording* recording);
  void Pump() override;
  void Wait(const machine::WaitRequest& request) override;
  // The clipboard of the headless machine: the text screen's selection copied last.
  void CopyTextSelection() override;
  std::string ClipboardText() override;

 private:
  void FollowRunningProgram(const machine::WaitRequest& request);
  void RunDueActions();
  void RunAction(const Action& action);
  void FeedKeys();
  void EndTyping();
  void ReleaseShiftKeys();
  uint64_t NextScriptedMicros() const;
  bool ScriptSpent() const;
  void AdvanceTo(uint64_t micros);

  bool ActionsLeft() const { return hasNext_; }
  void TakeNext();

  InputScript script_;
  Action next_;                       // the next action to run, when hasNext_
  bool hasNext_ = false;
  uint64_t dueMicros_ = 0;            // machine time at which it runs
  std::deque<uint16_t> pendingKeys_;  // not yet in the BIOS buffer
  bool bufferFull_ = false;           // the last key offered did not fit
  bool typing_ = false;               // pendingKeys_ are typed text, one key at a time
  uint64_t nextKeyMicros_ = 0;        // typing: when the next key goes in
  bool awaitingRead_ = false;         // typing or shiftHeld_: the last key went in, not yet read
  uint64_t readByMicros_ = 0;         // awaitingRead_: later actions run from then in any case
  bool shiftHeld_ = false;  // a key with shift keys: they hold, and later actions wait, until read
  uint16_t buttons_ = 0;
  SpeakerRecording* recording_;
  std::string clipboard_;
  std::vector<machine::SpeakerChange> speakerChanges_;  // taken from the machine, for recording_
};

}  // namespace frontend
