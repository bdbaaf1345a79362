/*
 * Starts the zepa program for the tests by fork and exec. A captured run sends both output streams
 * to files in a folder private to the test process, waits for the child, then reads the files
 * back. A plain start returns at once, leaving the child for the caller to wait for.
 */
#include "app/run_zepa.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/files.h"

namespace zepa_test {

// ctest runs tests side by side: each test process keeps its files in a folder of its own,
// removed when the process ends. The name is kept apart from the static objects, which are
// gone by the time the removal runs.
const std::string& ProcessFolder() {
  static const std::string* folder = [] {
    auto* name = new std::string(test_support::MakeTempFolder("app") + "/");
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*folder, ignored);
    });
    return name;
  }();
  return *folder;
}

// The stream is a temporary, so the file is flushed and closed before the path is returned. A name
// used twice overwrites the earlier file.
std::string WriteTempFile(const std::string& name, const std::string& content) {
  std::string path = ProcessFolder() + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

ZepaRun RunZepa(const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment) {
  return RunZepaProgram(ZEPA_BINARY, arguments, environment);
}

ZepaRun RunZepaIn(const std::string& folder, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment) {
  return RunZepaProgram(ZEPA_BINARY, arguments, environment, folder);
}

ZepaRun RunZepaProgram(const std::string& path, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment, const std::string& folder) {
  // Asking for the folder here creates it before the fork, so parent and child share one. Each run
  // truncates the same two files, so captured runs in one process must not overlap.
  std::string outPath = ProcessFolder() + "stdout", errPath = ProcessFolder() + "stderr";
  std::vector<char*> argv;
  std::string program = path;
  argv.push_back(program.data());
  std::vector<std::string> words = arguments;
  // argv points into these strings, so words must not change from here to execv.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ZepaRun run;
  pid_t child = fork();
  if (child == 0) {
    // Set before the caller's entries, so that one of them can replace it.
    setenv("XDG_DATA_HOME", (ProcessFolder() + "data").c_str(), 1);
    for (const std::string& entry : environment) {
      // Splits at the first equals sign: A=b=c gives the name A and the value b=c.
      const size_t equals = entry.find('=');
      const std::string name = entry.substr(0, equals), value = entry.substr(equals + 1);
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int none = open("/dev/null", O_RDONLY);
    dup2(out, 1);
    dup2(err, 2);
    dup2(none, 0);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    execv(argv[0], argv.data());
    // _exit skips the atexit handler inherited from the parent, which would remove the folder
    // still in use.
    _exit(127);
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  run.out = test_support::ReadWholeFile(outPath);
  run.err = test_support::ReadWholeFile(errPath);
  return run;
}

int StartZepa(const std::vector<std::string>& arguments) {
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

}  // namespace zepa_test
