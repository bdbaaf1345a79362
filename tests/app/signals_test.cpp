// SIGTERM, SIGINT and SIGHUP end zepa in order while a program runs from the run dialog: the
// program's whole process group goes, a child of it that ignores the signals too, and the
// status is 128 + the signal's number.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/run_zepa.h"
#include "support/files.h"

namespace zepa_test {
namespace {

using test_support::ReadWholeFile;

// Polls for up to ten seconds until the condition holds.
template <typename Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

pid_t StartZepa(const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {ZEPA_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

TEST(Signals, EndTheRunningProgramsGroupAndExitWith128PlusTheSignal) {
  const std::string folder =
      std::filesystem::path(WriteTempFile("signals_marker", "")).parent_path();
  const std::string pidFile = folder + "/group.txt";
  // The interpreter is its group's leader: its pid names the group. Its child ignores all three.
  const std::string command = "(trap '' HUP INT TERM; exec sleep 60) & echo $$ > " + pidFile +
                              ".tmp && mv " + pidFile + ".tmp " + pidFile + "; wait";
  const std::string script =
      WriteTempFile("signals_input.txt", "click 155 145\nwait 100\ntype " + command +
                                             "\nwait 100\n" + "click 145 275\nwait 60000\n");
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(number);
    std::filesystem::remove(pidFile);
    const pid_t zepa = StartZepa({"--headless", "--input", script});
    ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(pidFile); }));
    const pid_t group = std::stoi(ReadWholeFile(pidFile));
    ASSERT_EQ(kill(-group, 0), 0);  // the program and its child run
    kill(zepa, number);
    int status = 0;
    ASSERT_EQ(waitpid(zepa, &status, 0), zepa);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + number);
    // The child that ignored the signal was killed with the group; its parent (zepa) gone, it
    // is reaped by whoever inherits it.
    EXPECT_TRUE(Eventually([&] { return kill(-group, 0) != 0 && errno == ESRCH; }));
  }
}

}  // namespace
}  // namespace zepa_test
