// What the loader tests share: a machine in a 640 × 480 mode in a working folder of the
// test's own, a front end that hands out keys and notes what the screen showed when the
// program first waited, and readers of the fatal messages and reports.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "host/files.h"
#include "machine/front_end.h"
#include "machine/keyboard.h"
#include "machine/power.h"
#include "machine/rom_fonts.h"
#include "machine/text_screen.h"
#include "machine/video_card.h"
#include "support/files.h"
#include "support/picture.h"
#include "svga/svga.h"

namespace import_test {

namespace fs = std::filesystem;

// Hands out a key when the program polls: once, or at every poll that finds none waiting.
// At the first poll it notes what the top-left corner of the screen showed.
class KeyFeeder : public machine::FrontEnd {
 public:
  explicit KeyFeeder(bool everyPoll, int cornerWidth = 8 * 13)
      : everyPoll_(everyPoll), cornerWidth_(cornerWidth) {}
  void Pump() override {
    ++polls;
    if (polls == 1) {
      graphicsAtFirstPoll = machine::CurrentDisplay().graphics;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < cornerWidth_; ++x) cornerAtFirstPoll.push_back(ShownPixel(x, y));
    }
    if (polls == 1 || (everyPoll_ && !machine::KeyWaiting())) machine::PushKey(0x1C0D);
  }
  void Wait(const machine::WaitRequest&) override {}

  int polls = 0;
  bool graphicsAtFirstPoll = false;
  std::vector<uint32_t> cornerAtFirstPoll;

 private:
  bool everyPoll_;
  int cornerWidth_;
};

// The text in the 8 × 16 ROM font at the top left, raw colour 15 on 0, as 16-bit pixels:
// colour value 15 is blue 15 of 31.
inline std::vector<uint32_t> MessagePixels(const std::string& text) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < 16; ++y)
    for (size_t x = 0; x < 8 * text.size(); ++x) {
      const uint8_t glyphRow = machine::kRomFont8x16[static_cast<uint8_t>(text[x / 8]) * 16 + y];
      pixels.push_back((glyphRow >> (7 - x % 8) & 1) ? 0x000F : 0x0000);
    }
  return pixels;
}

// The host's report on the text screen, up to the address: "Bad record number in module ...".
inline std::string FatalReport() {
  const machine::TextScreen& text = machine::Text();
  for (int row = 0; row < text.rows; ++row) {
    std::string line;
    for (int column = 0; column < text.columns; ++column)
      line += static_cast<char>(text.cells[row * text.columns + column] & 0xFF);
    const size_t address = line.find(" at address ");
    if (address != std::string::npos) return line.substr(0, address);
  }
  return "";
}

inline std::set<std::string> FolderEntries() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename());
  return names;
}

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    fs::current_path(folder_.path());
    host::CloseAllFiles();
    machine::SetFrontEnd(nullptr);
    machine::PowerOn(machine::MachineConfig{});
  }

  void TearDown() override {
    machine::SetFrontEnd(nullptr);
    host::CloseAllFiles();
    fs::current_path(home_);
  }

  void StartMode(int16_t bits) {
    int16_t requested = bits;
    svga::FindAndSetMode(640, 480, requested);
    format_ = svga::GetPixelFormat();
    FillWithMarker(format_);
    marker_ = ShownPixel(0, 0);
    dacBefore_ = Dac();
  }

  // Whether the loader left no file open: the next open takes file number 1.
  static bool AllFilesClosed() {
    const int16_t probe = host::OpenBinaryFile("probe", true);
    host::CloseFile(probe);
    return probe == 1;
  }

  // The exit status with which the call ends the program (-1 when it returns), with a key
  // fed at every poll.
  static int EndStatus(const std::function<void()>& call) {
    KeyFeeder keys(true);
    machine::SetFrontEnd(&keys);
    int status = -1;
    try {
      call();
    } catch (const machine::Halt& halt) {
      status = halt.status;
    }
    machine::SetFrontEnd(nullptr);
    return status;
  }

  // The call must end the program with the loader's message: shown at the top left when the
  // program first waits for a key (fed once, and consumed), written on standard error, then
  // text mode, status 1 and every file closed.
  static void ExpectMessageEnd(const std::string& text, const std::function<void()>& call) {
    KeyFeeder keys(false, static_cast<int>(8 * text.size()));
    machine::SetFrontEnd(&keys);
    ::testing::internal::CaptureStderr();
    int status = -1;
    try {
      call();
    } catch (const machine::Halt& halt) {
      status = halt.status;
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    machine::SetFrontEnd(nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors, "zepa: " + text + "\n");
    EXPECT_TRUE(keys.graphicsAtFirstPoll);
    EXPECT_EQ(keys.cornerAtFirstPoll, MessagePixels(text));
    EXPECT_FALSE(machine::KeyWaiting()) << "the key is consumed";
    EXPECT_FALSE(machine::CurrentDisplay().graphics);
    EXPECT_TRUE(AllFilesClosed());
  }

  fs::path home_;
  test_support::TempFolder folder_{"import"};
  uint16_t format_ = 0;
  uint32_t marker_ = 0;
  std::array<uint8_t, 768> dacBefore_{};
};

}  // namespace import_test
