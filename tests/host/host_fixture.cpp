/*
 * Gives each host test a machine just powered on and a working folder of its own, and reads
 * results back from the machine's text cells. FatalMessage builds on ScreenRow to find the error
 * report left on the screen after a call has ended.
 */
#include "host/host_fixture.h"

#include <fstream>

#include "host/files.h"
#include "host/sound.h"
#include "machine/keyboard.h"
#include "machine/power.h"
#include "machine/text_screen.h"
#include "support/end_status.h"
#include "support/key_answer.h"

namespace host_test {

void HostTest::SetUp() {
  machine::PowerOn(machine::MachineConfig());
  host::StopSound();
  host::CloseAllFiles();
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
}

void HostTest::TearDown() {
  host::CloseAllFiles();
  std::filesystem::current_path(previous_);
}

void HostTest::WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

bool HostTest::FileExists(const std::string& name) { return std::filesystem::exists(name); }

std::string ScreenRow(int row) {
  const machine::TextScreen& text = machine::Text();
  std::string line;
  for (int column = 0; column < text.columns; ++column) {
    // The low byte of a cell is its character; the mask drops the attribute above it.
    line += static_cast<char>(text.cells[row * text.columns + column] & 0xFF);
  }
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole line is erased.
  line.erase(line.find_last_not_of(" ") + 1);
  return line;
}

std::string FatalMessage(const std::function<void()>& call) {
  const test_support::KeyAnswer person;
  EXPECT_EQ(test_support::EndStatus(call), 1);
  // The key is still waiting after the error's prompt; taking it here keeps it from the next read.
  machine::ReadKey();
  // Searched from the bottom up, because earlier reports may still stand higher on the screen.
  for (int row = machine::Text().rows - 1; row >= 0; --row) {
    const std::string line = ScreenRow(row);
    const size_t end = line.find(" in module ");
    if (end != std::string::npos) return line.substr(0, end);
  }
  return "";
}

}  // namespace host_test
