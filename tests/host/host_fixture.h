// What the host tests share: a machine just switched on, an empty working folder of the
// test's own, and a way to catch the program's end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "support/files.h"

namespace host_test {

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void WriteFile(const std::string& name, std::string_view bytes);
  static std::string ReadFile(const std::string& name) { return test_support::ReadWholeFile(name); }
  static bool FileExists(const std::string& name);

 private:
  test_support::TempFolder folder_{"host"};
  std::filesystem::path previous_;
};

// One row of the text screen, trailing blanks dropped.
std::string ScreenRow(int row);

// Runs a call that must end in a fatal error, with a key waiting to end the error's wait, and
// returns the message of the last report on the screen ("" when there is none).
std::string FatalMessage(const std::function<void()>& call);

}  // namespace host_test
