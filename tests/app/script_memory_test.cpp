// The memory an input script takes, measured on the program itself: a long script of clicks adds
// at most four times its own size to the program's peak (it once took some forty times).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/run_zepa.h"

namespace zepa_test {
namespace {

// The peak resident size of one zepa run, in bytes; the sanitizer's quarantine of freed memory
// is turned off so that only what the program holds counts.
long PeakBytesOfRun(const std::vector<std::string>& arguments) {
  const char* given = std::getenv("ASAN_OPTIONS");
  const std::string options = given ? given : "";
  // Read by the child only, as it starts.
  setenv("ASAN_OPTIONS", (options + ":quarantine_size_mb=0").c_str(), 1);
  const pid_t child = StartZepa(arguments);
  if (given) {
    setenv("ASAN_OPTIONS", options.c_str(), 1);
  } else {
    unsetenv("ASAN_OPTIONS");
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return -1;
  }
  return usage.ru_maxrss * 1024L;
}

TEST(ScriptMemory, AScriptOfClicksTakesAtMostFourTimesItsSize) {
  const std::string desktop = ZEPA_SOURCE_DIR "/assets/desktop";
  std::string clicks = "key esc\n";  // the desktop ends at once, after the whole script was read
  while (clicks.size() < (2u << 20)) clicks += "click 1 1\n";
  const std::string big = WriteTempFile("memory_clicks.txt", clicks);
  const std::string small = WriteTempFile("memory_esc.txt", "key esc\n");
  const long baseline = PeakBytesOfRun({"--headless", "--input", small, "--dir", desktop});
  const long peak = PeakBytesOfRun({"--headless", "--input", big, "--dir", desktop});
  ASSERT_GT(baseline, 0);
  ASSERT_GT(peak, 0);
  EXPECT_LE(peak - baseline, 4 * static_cast<long>(clicks.size()))
      << "peak " << peak << " bytes, " << baseline << " without the clicks";
}

}  // namespace
}  // namespace zepa_test
