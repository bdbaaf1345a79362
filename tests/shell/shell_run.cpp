/*
 * Runs the shell in this process under a scripted front end and reads its screen back as text. The
 * helpers append closures to a step list, which RunShellWith hands to a StepFrontEnd; each Pump
 * then moves the machine's clock and runs one step, so input arrives at a fixed pass. The steps
 * run inside the shell's own polling, and running out of them ends the shell by an exception.
 */
#include "shell_run.h"

#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "machine/clock.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/power.h"
#include "machine/video_card.h"
#include "shell/desktop.h"
#include "support/end_status.h"
#include "support/files.h"
#include "support/pixels.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace shell_test {

size_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// The clock moves before the step runs, so the first step already sees one millisecond gone.
void StepFrontEnd::Pump() {
  machine::AdvanceMicros(1000);
  if (next_ == steps_.size()) throw machine::Halt{124};
  steps_[next_++]();
}

void StepFrontEnd::Wait(const machine::WaitRequest& request) {
  // Waiting for a process takes real time: no step is used up and this loop leaves the machine's
  // clock alone.
  if (request.finished) {
    while (!request.finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return;
  }
  // Counting presses, not looking in the buffer, keeps a key that was already waiting from ending
  // this wait.
  const uint32_t presses = machine::KeyPresses();
  while (!(request.endOnKey && machine::KeyPresses() != presses) &&
         machine::NowMicros() < request.untilMicros) {
    Pump();
  }
}

int RunShellWith(std::vector<StepFrontEnd::Step> steps) {
  const std::filesystem::path started = std::filesystem::current_path();
  std::filesystem::current_path(ZEPA_SOURCE_DIR "/assets/desktop");
  machine::PowerOn(machine::MachineConfig{});
  machine::SetClock({2021, 5, 6, 10, 20, 0, 0});
  StepFrontEnd frontEnd(std::move(steps));
  machine::SetFrontEnd(&frontEnd);
  const int status = test_support::EndStatus([] { shell::RunShell(); });
  // The front end is a local object, so it is unregistered before it goes out of scope.
  machine::SetFrontEnd(nullptr);
  std::filesystem::current_path(started);
  return status;
}

void Idle() {}
// The cast keeps a char above 127 from being sign-extended into the key's high byte.
void PushKey(char c) { machine::PushKey(static_cast<uint8_t>(c)); }

void Type(std::vector<StepFrontEnd::Step>& steps, std::string_view text) {
  for (char c : text) steps.push_back([c] { PushKey(c); });
}

void Click(std::vector<StepFrontEnd::Step>& steps, int16_t x, int16_t y) {
  steps.push_back([x, y] { machine::MouseReport(x, y, 1); });
  steps.push_back([x, y] { machine::MouseReport(x, y, 0); });
}

// The press counts as the first pass: passes = 3 gives press, two idle steps, release.
void Hold(std::vector<StepFrontEnd::Step>& steps, int16_t x, int16_t y, int passes) {
  steps.push_back([x, y] { machine::MouseReport(x, y, 1); });
  for (int pass = 1; pass < passes; ++pass) steps.push_back(Idle);
  steps.push_back([x, y] { machine::MouseReport(x, y, 0); });
}

std::string ReadText(int x, int y, int cells, uint16_t ink,
                     const std::function<uint16_t(int x, int y)>& background) {
  const machine::FontTable font = machine::RomFont(0x06);
  std::string text;
  for (int cell = 0; cell < cells; ++cell) {
    const int left = x + 8 * cell;
    uint8_t rows[16] = {};
    bool clean = true;
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < 8; ++column) {
        const uint32_t value = test_support::ShownPixel(left + column, y + row);
        if (value == ink) {
          // The leftmost pixel is the high bit, as in the font: ink in columns 0 and 7 gives 0x81.
          rows[row] |= static_cast<uint8_t>(0x80 >> column);
        } else if (value != background(left + column, y + row)) {
          clean = false;
        }
      }
    }
    char found = '?';
    for (int code = 32; code < 127 && clean; ++code) {
      if (std::equal(rows, rows + 16, font.glyphs + code * font.height)) {
        found = static_cast<char>(code);
        break;
      }
    }
    text += found;
  }
  // For all blanks find_last_not_of gives npos, and npos + 1 wraps to 0, leaving an empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

void InterpreterTest::SetUp() {
  shell::Shell() = shell::ShellState{};
  const char* comspec = getenv("COMSPEC");
  savedComspec_ = comspec ? comspec : "";
  const std::string interpreter = folder_.Path("command.sh");
  // Only the second argument is logged; the first is dropped.
  std::ofstream(interpreter) << "#!/bin/sh\necho \"$2\" >> " << folder_.Path("ran.log") << "\n";
  std::filesystem::permissions(interpreter, std::filesystem::perms::owner_all);
  setenv("COMSPEC", interpreter.c_str(), 1);
}

void InterpreterTest::TearDown() {
  if (savedComspec_.empty()) {
    unsetenv("COMSPEC");
  } else {
    setenv("COMSPEC", savedComspec_.c_str(), 1);
  }
}

std::string InterpreterTest::Ran() const {
  return test_support::ReadWholeFile(folder_.Path("ran.log"));
}

}  // namespace shell_test
