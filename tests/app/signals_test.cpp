// SIGTERM, SIGINT and SIGHUP end zepa in order while a program runs from the run dialog: the
// program's whole process group goes, a child of it that ignores the signals too, and the
// status is 128 + the signal's number.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/run_zepa.h"
#include "support/dos_programs.h"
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

// A DOS program that never ends, run from the dialog: the signal ends DOSBox too, and its
// temporary folder goes with it.
TEST(Signals, EndDosBoxRunningAProgramThatNeverEnds) {
  const test_support::TempFolder folder("signals_dos");
  const test_support::TempFolder temporary("signals_dos_tmp");
  std::filesystem::copy(std::filesystem::path(ZEPA_SOURCE_DIR) / "assets/desktop", folder.path(),
                        std::filesystem::copy_options::recursive);
  std::ofstream(folder.Path("ENDLESS.COM"), std::ios::binary)
      << test_support::EndlessCom("RUNNING.TXT");
  const std::string script = WriteTempFile(
      "signals_dos_input.txt",
      "click 155 145\nwait 100\ntype endless\nwait 100\nclick 145 275\nwait 60000\n");
  const std::string savedTemporary = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  setenv("TMPDIR", temporary.path().c_str(), 1);
  const pid_t zepa = StartZepa({"--headless", "--dir", folder.path(), "--input", script});
  savedTemporary.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", savedTemporary.c_str(), 1);
  std::vector<pid_t> dosBoxes;
  ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(folder.Path("RUNNING.TXT")); }));
  dosBoxes = test_support::DosBoxesOf(zepa);
  ASSERT_EQ(dosBoxes.size(), 1u);
  kill(zepa, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(zepa, &status, 0), zepa);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(kill(dosBoxes[0], 0), -1);  // ended and reaped by zepa before it ended
  EXPECT_EQ(errno, ESRCH);
  EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

// A wait of 46 days of machine time while the speaker is recorded: the recording goes on as
// machine time passes, and a SIGTERM a second into it ends zepa at once with 143, the WAV file
// completed (its header counting what was written) and far from its 4 GiB limit.
TEST(Signals, EndALongRecordedWaitAtOnce) {
  const std::string desktop = ZEPA_SOURCE_DIR "/assets/desktop";
  const std::string input = WriteTempFile("long_wait_input.txt", "wait 4000000000\nkey esc\n");
  const std::string sleep = WriteTempFile("long_wait.scr", "SLEEP,0\n");
  const std::string wav = std::filesystem::path(input).parent_path() / "long_wait.wav";
  const std::vector<std::vector<std::string>> commands = {{"script", sleep},
                                                          {"view", desktop + "/happy.BMP"}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> arguments = {"--headless", "--input", input, "--wav", wav,
                                          "--dir",      desktop};
    arguments.insert(arguments.end(), command.begin(), command.end());
    const pid_t zepa = StartZepa(arguments);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    kill(zepa, SIGTERM);
    const auto signalled = std::chrono::steady_clock::now();
    int status = 0;
    ASSERT_EQ(waitpid(zepa, &status, 0), zepa);
    // Generous for a loaded machine; before, the end came only after the whole 4 GiB.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(3));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    const uintmax_t size = std::filesystem::file_size(wav);
    EXPECT_GT(size, 44u + 2 * 44100);  // more than a second was recorded
    EXPECT_LT(size, uintmax_t{1} << 31);
    std::ifstream file(wav, std::ios::binary);
    unsigned char header[44];
    ASSERT_TRUE(file.read(reinterpret_cast<char*>(header), sizeof header));
    const uint32_t dataBytes = header[40] | header[41] << 8 | header[42] << 16 |
                               static_cast<uint32_t>(header[43]) << 24;
    EXPECT_EQ(dataBytes, size - 44);
    std::filesystem::remove(wav);
  }
}

// A GIF whose image data is 64 MB of clear codes (3 bits each, eight in three bytes) keeps
// the decoder reading for seconds: a SIGTERM half a second into `view` ends it at once with
// 143, between two blocks of the file.
TEST(Signals, EndALongGifDecodeAtOnce) {
  const test_support::TempFolder folder("signals_gif");
  {
    std::ofstream out(folder.Path("long.gif"), std::ios::binary);
    const unsigned char header[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,
                                    0,   0,   0,   255, 255, 255,            // two colours
                                    0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2};     // 1 × 1, k = 2
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    uint32_t codes = 0;
    for (int i = 0; i < 8; ++i) codes |= 4u << (3 * i);  // the clear code of k = 2
    std::string block(1, static_cast<char>(255));
    for (int i = 0; i < 85; ++i)
      for (int b = 0; b < 3; ++b) block += static_cast<char>(codes >> (8 * b));
    for (int i = 0; i < (64 << 20) / 256; ++i) out << block;
    out << '\0' << ';';
  }
  const std::string input = folder.Path("input.txt");
  std::ofstream(input) << "wait 60000\nkey a\n";
  const pid_t zepa =
      StartZepa({"--headless", "--input", input, "view", folder.Path("long.gif")});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  kill(zepa, SIGTERM);
  const auto signalled = std::chrono::steady_clock::now();
  int status = 0;
  ASSERT_EQ(waitpid(zepa, &status, 0), zepa);
  // Generous for a loaded machine; before, the end came only after the whole file.
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(2));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
}

}  // namespace
}  // namespace zepa_test
