/*
 * Reads whole files into strings and ties temporary files and folders to the lifetime of objects,
 * whose destructors clean up.
 */
#include "support/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace test_support {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::string MakeTempFolder(const std::string& tag) {
  std::string pattern = ::testing::TempDir() + "zepa_" + tag + "_XXXXXX";
  // mkdtemp fills in the six X's in place, so the pattern itself becomes the path returned.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror(pattern.c_str());
    std::abort();
  }
  return pattern;
}

TempFolder::~TempFolder() {
  if (::testing::Test::HasFailure()) return;
  // With an error code, remove_all reports a filesystem error instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

TempPath::TempPath(const std::string& name)
    : path(::testing::TempDir() + "zepa_" + std::to_string(getpid()) + "_" + name) {}

TempPath::~TempPath() { std::remove(path.c_str()); }

}  // namespace test_support
