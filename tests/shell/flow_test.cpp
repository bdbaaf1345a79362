// The desktop run in this process with a front end of the test's own, which feeds one input a
// poll and looks at the stack and the heap while the desktop loop polls: returns to the desktop
// must not nest, and the typed-code buffer must not grow without end.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "shell/desktop.h"
#include "shell_run.h"

namespace {

using shell_test::Idle;
using shell_test::PushKey;
using shell_test::RunShellWith;
using shell_test::StepFrontEnd;

// Stack depth and heap in use, taken while the desktop loop polls.
struct Probe {
  uintptr_t stack;
  size_t heap;
};

using Flow = shell_test::InterpreterTest;

// Each round is one return to the desktop, by "zebrafy" or from the program of the Paint
// Brush icon, and ends with a few idle passes and a probe.
TEST_F(Flow, ReturnsToTheDesktopNestNothing) {
  constexpr int kRounds = 40;
  std::vector<Probe> probes;
  probes.reserve(kRounds);
  std::vector<StepFrontEnd::Step> steps;
  for (int round = 0; round < kRounds; ++round) {
    if (round % 2 == 0) {
      for (char c : std::string("zebrafy")) steps.push_back([c] { PushKey(c); });
    } else {
      steps.push_back([] { machine::MouseReport(45, 345, 1); });
      steps.push_back([] { machine::MouseReport(45, 345, 0); });
    }
    for (int pass = 0; pass < 5; ++pass) steps.push_back(Idle);
    steps.push_back([&probes] {
      volatile char marker = 0;
      probes.push_back({reinterpret_cast<uintptr_t>(&marker), shell_test::AllocatedBytes()});
    });
  }
  ASSERT_EQ(RunShellWith(std::move(steps)), 124);
  std::string launches;
  for (int round = 1; round < kRounds; round += 2) launches += "paint.exe\n";
  EXPECT_EQ(Ran(), launches);
  ASSERT_EQ(probes.size(), static_cast<size_t>(kRounds));
  // The heap is compared from the first return of each kind on: the first program start may
  // make allocations of its own once.
  for (int round = 1; round < kRounds; ++round) {
    EXPECT_EQ(probes[round].stack, probes[0].stack) << "round " << round;
    EXPECT_EQ(probes[round].heap, probes[1].heap) << "round " << round;
  }
}

// Each round is one return to the desktop from a window: the calculator closed, the run
// dialog cancelled or its command run, the system menu left by Esc or by its close box.
TEST_F(Flow, ReturnsFromTheWindowsNestNothing) {
  using Steps = std::vector<StepFrontEnd::Step>;
  const std::vector<std::function<void(Steps&)>> kinds = {
      [](Steps& s) {
        shell_test::Click(s, 150, 60);
        shell_test::Type(s, "5+3=");
        shell_test::Click(s, 290, 150);
      },
      [](Steps& s) {
        shell_test::Click(s, 155, 145);
        shell_test::Type(s, "ab");
        shell_test::Click(s, 245, 275);
      },
      [](Steps& s) {
        shell_test::Click(s, 155, 145);
        shell_test::Type(s, "echo ok");
        shell_test::Click(s, 145, 275);
        s.push_back([] { PushKey('q'); });  // ends the wait and reaches the typed-code buffer
      },
      [](Steps& s) {
        shell_test::Click(s, 577, 471);
        s.push_back([] { PushKey('\x1b'); });
      },
      [](Steps& s) {
        shell_test::Click(s, 577, 471);
        shell_test::Click(s, 340, 153);
      },
  };
  constexpr int kCycles = 6;
  const size_t rounds = kinds.size() * kCycles;
  // Room for the keys that end the waits after the commands, so that the buffer's growth does
  // not show as heap.
  shell::Shell().typedKeys.reserve(64);
  std::vector<Probe> probes;
  probes.reserve(rounds);
  Steps steps;
  for (size_t round = 0; round < rounds; ++round) {
    kinds[round % kinds.size()](steps);
    for (int pass = 0; pass < 5; ++pass) steps.push_back(Idle);
    steps.push_back([&probes] {
      volatile char marker = 0;
      probes.push_back({reinterpret_cast<uintptr_t>(&marker), shell_test::AllocatedBytes()});
    });
  }
  ASSERT_EQ(RunShellWith(std::move(steps)), 124);
  std::string commands;
  for (int cycle = 0; cycle < kCycles; ++cycle) commands += "echo ok\n";
  EXPECT_EQ(Ran(), commands);
  EXPECT_EQ(shell::Shell().typedKeys, std::string(kCycles, 'q'));
  ASSERT_EQ(probes.size(), rounds);
  // The heap is compared from the second cycle on: each kind may allocate once.
  for (size_t round = 1; round < rounds; ++round) {
    EXPECT_EQ(probes[round].stack, probes[0].stack) << "round " << round;
    if (round >= kinds.size()) {
      EXPECT_EQ(probes[round].heap, probes[kinds.size() - 1].heap) << "round " << round;
    }
  }
}

// The buffer takes keys up to the longest text of the system, 32,767 characters, and an
// extended key's two characters only as far as they fit.
TEST_F(Flow, TypedKeysStopGrowingAtTheLongestText) {
  shell::Shell().typedKeys = std::string(32765, 'a');
  std::vector<StepFrontEnd::Step> steps = {
      [] { PushKey('b'); }, Idle, [] { machine::PushKey(0x4800); }, Idle,
      [] { PushKey('c'); }, Idle};
  ASSERT_EQ(RunShellWith(std::move(steps)), 124);
  const std::string& typed = shell::Shell().typedKeys;
  ASSERT_EQ(typed.size(), 32767u);
  EXPECT_EQ(typed.substr(32764), std::string("ab\0", 3));
}

}  // namespace
