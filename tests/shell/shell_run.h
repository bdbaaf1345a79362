// The shell run in this process with a front end of the test's own: each poll of the keyboard
// runs the next step of the test, and when none is left the machine is switched off; text read
// back from the screen in video memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/front_end.h"
#include "support/files.h"

namespace shell_test {

// One poll is one pass of the loop that polls. A wait for a key or for time runs steps, one a
// millisecond, until it ends; commands run as real processes and are waited for.
class StepFrontEnd final : public machine::FrontEnd {
 public:
  using Step = std::function<void()>;
  explicit StepFrontEnd(std::vector<Step> steps) : steps_(std::move(steps)) {}

  void Pump() override;
  void Wait(const machine::WaitRequest& request) override;

 private:
  std::vector<Step> steps_;
  size_t next_ = 0;
};

// The heap in use, from the sanitizer's allocator when it replaces the C library's; without it
// exact only with glibc's per-thread cache off (GLIBC_TUNABLES=glibc.malloc.tcache_count=0, as
// ctest runs it), since the chunks the cache holds count as in use.
size_t AllocatedBytes();

// The status RunShell ends with, run in the bundled desktop folder at 10:20 on 6 May 2021.
int RunShellWith(std::vector<StepFrontEnd::Step> steps);

// Steps that build a run: a pass with nothing new, a key, each character of a text as a key
// in a pass of its own, a click of one pass down and one up, and the left button held for
// some passes and then let go.
void Idle();
void PushKey(char c);
void Type(std::vector<StepFrontEnd::Step>& steps, std::string_view text);
void Click(std::vector<StepFrontEnd::Step>& steps, int16_t x, int16_t y);
void Hold(std::vector<StepFrontEnd::Step>& steps, int16_t x, int16_t y, int passes);

// The text drawn in ink from (x, y) in the ROM's 8 × 16 font, read back over cells cells:
// each cell is matched against the glyphs of codes 32 to 126, a cell without ink is a blank,
// and trailing blanks are dropped. A cell that matches no glyph, or whose other pixels are not
// the background's, reads as "?".
std::string ReadText(int x, int y, int cells, uint16_t ink,
                     const std::function<uint16_t(int x, int y)>& background);

// A fresh shell state, and a stand-in for the command interpreter (COMSPEC) that notes each
// command line it is given, one a line, and ends at once.
class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // What the interpreter was given so far.
  std::string Ran() const;

  std::string savedComspec_;
  test_support::TempFolder folder_{"shell"};
};

}  // namespace shell_test
