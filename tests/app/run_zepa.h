// Runs the zepa program as a user would, capturing what it prints and its exit status.
#pragma once

#include <string>
#include <vector>

namespace zepa_test {

struct ZepaRun {
  int status = -1;  // exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

ZepaRun RunZepa(const std::vector<std::string>& arguments);

// A file in the test's temporary folder with this content; returns its path.
std::string WriteTempFile(const std::string& name, const std::string& content);

}  // namespace zepa_test
