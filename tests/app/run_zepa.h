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

// The program runs with the test's environment, except that its user desktop folder is made
// in the test process's own temporary folder, and with the NAME=VALUE entries of environment
// (NAME= alone takes NAME out).
ZepaRun RunZepa(const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {});

// The same started in folder, as a user in that current directory starts it.
ZepaRun RunZepaIn(const std::string& folder, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment = {});

// The same with another zepa program, such as an installed one; folder "": the test's own
// current directory.
ZepaRun RunZepaProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment = {},
                       const std::string& folder = "");

// Starts zepa with these arguments and the test's environment, as it is, and returns its process
// id without waiting.
int StartZepa(const std::vector<std::string>& arguments);

// A file in the test's temporary folder with this content; returns its path.
std::string WriteTempFile(const std::string& name, const std::string& content);

}  // namespace zepa_test
