// A program that writes without pause (`yes`) leaves ZEPA responsive: headless, the input
// script's actions run on time while it runs and Ctrl+C reaches it; the ending signals end
// ZEPA. The bounds on time are generous: they tell a responsive ZEPA from a frozen one, which
// never got there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/run_zepa.h"
#include "support/files.h"

namespace zepa_test {
namespace {

using test_support::ReadWholeFile;
namespace fs = std::filesystem;

constexpr const char* kPrompt = "Press any key to return to ZEPA...";
constexpr auto kNotFrozen = std::chrono::seconds(20);

// The run dialog with this command line, Ok, then the lines given.
std::string RunDialogScript(const std::string& command, const std::vector<std::string>& lines) {
  std::string script = "click 155 145\nwait 100\ntype " + command + "\nwait 100\nclick 145 275\n";
  for (const std::string& line : lines) script += line + "\n";
  return script;
}

// zepa headless on the bundled desktop, its standard output (the program's output echoed, a
// flood) thrown away.
pid_t StartZepa(const std::string& script) {
  const std::string input = WriteTempFile("flood_input.txt", script);
  const std::string desktop = std::string(ZEPA_SOURCE_DIR) + "/assets/desktop";
  const pid_t child = fork();
  if (child == 0) {
    unsetenv("COMSPEC");
    freopen("/dev/null", "w", stdout);
    execl(ZEPA_BINARY, ZEPA_BINARY, "--headless", "--dir", desktop.c_str(), "--input",
          input.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// The exit status once zepa has ended, within kNotFrozen; -1 (and zepa killed) otherwise.
int StatusWithin(pid_t zepa) {
  const auto end = std::chrono::steady_clock::now() + kNotFrozen;
  int status = 0;
  while (waitpid(zepa, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(zepa, SIGKILL);
      waitpid(zepa, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Rows(const std::string& path) {
  std::vector<std::string> rows;
  const std::string text = ReadWholeFile(path);
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    rows.push_back(text.substr(start, end - start));
  }
  return rows;
}

// The text dump due a second into the run shows the flood; Ctrl+C ends `yes` and the prompt
// follows; the key after it returns to the desktop and Esc ends ZEPA.
TEST(Flood, ScriptActionsRunAndCtrlCReachesTheProgram) {
  test_support::TempFolder folder("flood");
  const std::string during = folder.Path("during.txt"), after = folder.Path("after.txt");
  const pid_t zepa = StartZepa(RunDialogScript(
      "yes", {"wait 1000", "text " + during, "key ctrl+c", "wait 1000", "text " + after, "key a",
              "wait 300", "key esc"}));
  EXPECT_EQ(StatusWithin(zepa), 0);
  const std::vector<std::string> rows = Rows(during);
  ASSERT_EQ(rows.size(), 25u);
  for (int row = 0; row < 24; ++row) EXPECT_EQ(rows[row], "y") << row;
  const std::vector<std::string> end = Rows(after);
  ASSERT_EQ(end.size(), 25u);
  const bool prompted = std::any_of(end.begin(), end.end(), [](const std::string& row) {
    return row.size() >= std::string_view(kPrompt).size() &&
           row.substr(row.size() - std::string_view(kPrompt).size()) == kPrompt;
  });
  EXPECT_TRUE(prompted) << ReadWholeFile(after);
}

// SIGTERM, SIGINT and SIGHUP end ZEPA during the flood with 128 + N, and `yes` goes with it.
TEST(Flood, EndingSignalsEndZepa) {
  test_support::TempFolder folder("flood");
  const std::string pidFile = folder.Path("group.txt");
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(number);
    fs::remove(pidFile);
    const pid_t zepa = StartZepa(RunDialogScript(
        "echo $$ >" + pidFile + ".tmp; mv " + pidFile + ".tmp " + pidFile + "; yes",
        {"wait 60000"}));
    for (int i = 0; i < 1000 && !fs::exists(pidFile); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(pidFile));
    const pid_t group = std::stoi(ReadWholeFile(pidFile));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the flood under way
    kill(zepa, number);
    EXPECT_EQ(StatusWithin(zepa), 128 + number);
    bool gone = false;
    for (int i = 0; i < 1000 && !gone; ++i) {
      gone = kill(-group, 0) != 0 && errno == ESRCH;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone);
  }
}

bool HasTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// In the window under Xvfb: `yes` from the run dialog, then a real Ctrl+C, the key that
// returns to the desktop and Esc: ZEPA ends by itself, with status 0, the flood
// notwithstanding. The steps after the end of `yes` show that it was seen.
TEST(Flood, TheWindowStaysResponsive) {
  if (!HasTool("xvfb-run") || !HasTool("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool missing";
  test_support::TempFolder folder("flood");
  const std::string work = folder.path();
  fs::copy(std::string(ZEPA_SOURCE_DIR) + "/assets/desktop", work + "/desktop",
           fs::copy_options::recursive);
  const std::string session =
      "ASAN_OPTIONS=detect_leaks=0 COMSPEC= \"$1\" --scale 1 --dir \"$2/desktop\" "
      ">/dev/null 2>&1 &\n"
      "pid=$!\n"
      "(sleep 15; kill -9 $pid 2>/dev/null) &\n"  // a frozen ZEPA goes, and the test fails
      "watchdog=$!\n"
      "window=$(timeout 20 xdotool search --sync --name '^ZEPA$' | head -1)\n"
      "[ -n \"$window\" ] || { kill $pid; exit 1; }\n"
      "xdotool windowfocus --sync \"$window\"\n"
      "Click() { xdotool mousemove --window \"$window\" $1 $2 mousedown 1; sleep 0.2;"
      " xdotool mouseup 1; sleep 0.3; }\n"
      "sleep 1\nClick 155 145\nxdotool type --delay 50 yes\nsleep 0.3\nClick 145 275\n"
      "sleep 2\nxdotool key ctrl+c\nsleep 1\nxdotool key a\nsleep 1\nxdotool key Escape\n"
      "wait $pid\necho $? >\"$2/status\"\nkill $watchdog\n";
  std::ofstream(work + "/session.sh") << session;
  const pid_t child = fork();
  if (child == 0) {
    freopen((work + "/xvfb.log").c_str(), "w", stdout);
    execlp("xvfb-run", "xvfb-run", "-a", "-n", "140", "sh", (work + "/session.sh").c_str(),
           ZEPA_BINARY, work.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  EXPECT_NE(StatusWithin(child), -1) << "the session did not end";
  EXPECT_EQ(ReadWholeFile(work + "/status"), "0\n") << ReadWholeFile(work + "/xvfb.log");
}

}  // namespace
}  // namespace zepa_test
