// A file of a test's own in the temporary folder, removed when the test is done with it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace frontend_test {

struct TempPath {
  explicit TempPath(const std::string& name)
      : path(::testing::TempDir() + "zepa_" + std::to_string(getpid()) + "_" + name) {}
  ~TempPath() { std::remove(path.c_str()); }
  TempPath(const TempPath&) = delete;
  TempPath& operator=(const TempPath&) = delete;
  std::string path;
};

}  // namespace frontend_test
