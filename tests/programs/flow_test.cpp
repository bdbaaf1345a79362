// ZEPA's own programs run from the desktop in this process: each return to the desktop leaves
// the stack and the heap as the first return did.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "import/bmp_writer.h"
#include "import/import.h"
#include "machine/keyboard.h"
#include "machine/power.h"
#include "programs/dot.h"
#include "programs/paint.h"
#include "programs/viewer.h"
#include "shell/launch.h"
#include "shell_run.h"
#include "support/files.h"
#include "support/pixels.h"
#include "svga/svga.h"

namespace {

using shell_test::Idle;
using shell_test::StepFrontEnd;

constexpr shell::Companion kCompanions[] = {
    {"paint.exe", programs::RunPaint},
    {"tv.exe", programs::RunTextViewer},
    {"dot.exe", programs::RunFindTheDot},
};

struct Probe {
  uintptr_t stack;
  size_t heap;
};

// Each round starts one program from its icon, lets it run a few passes, ends it with Esc and
// looks at the stack and the heap on the desktop.
TEST(ProgramsFlow, ReturnsFromTheProgramsNestNothing) {
  const struct {
    int16_t x, y;
    const char* title;
  } icons[] = {{45, 345, "Paint Brush"}, {45, 245, "Text Viewer"}, {155, 245, "Find the Dot"}};
  std::vector<std::string> titles;
  constexpr int kCycles = 5;
  const size_t rounds = std::size(icons) * kCycles;
  std::vector<Probe> probes;
  probes.reserve(rounds);
  titles.reserve(rounds);
  std::vector<StepFrontEnd::Step> steps;
  for (size_t round = 0; round < rounds; ++round) {
    shell_test::Click(steps, icons[round % std::size(icons)].x, icons[round % std::size(icons)].y);
    for (int pass = 0; pass < 20; ++pass) steps.push_back(Idle);
    // The program's title, in black on the title bar's gradient.
    steps.push_back([&titles] {
      titles.push_back(shell_test::ReadText(6, 3, 12, 0, [](int, int y) {
        return test_support::Grey565(255 - 5 * y);
      }));
    });
    steps.push_back([] { shell_test::PushKey('\x1b'); });
    for (int pass = 0; pass < 20; ++pass) steps.push_back(Idle);
    steps.push_back([&probes] {
      volatile char marker = 0;
      probes.push_back({reinterpret_cast<uintptr_t>(&marker), shell_test::AllocatedBytes()});
    });
  }
  shell::InstallCompanions(kCompanions);
  const int status = shell_test::RunShellWith(std::move(steps));
  shell::InstallCompanions({});
  ASSERT_EQ(status, 124);
  ASSERT_EQ(probes.size(), rounds);
  for (size_t round = 0; round < rounds; ++round) {
    EXPECT_EQ(titles[round], icons[round % std::size(icons)].title) << "round " << round;
  }
  // The heap from the second cycle on: each program may allocate once.
  for (size_t round = 1; round < rounds; ++round) {
    EXPECT_EQ(probes[round].stack, probes[0].stack) << "round " << round;
    if (round >= std::size(icons)) {
      EXPECT_EQ(probes[round].heap, probes[std::size(icons) - 1].heap) << "round " << round;
    }
  }
}

// The writer's bitmaps of every padding (widths 1 to 4) drawn by ZEPA's own loader: each pixel
// where the picture has it.
TEST(BmpWriter, TheLoaderDrawsWhatWasWritten) {
  test_support::TempFolder folder("bmp_writer");
  const std::filesystem::path started = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  machine::PowerOn(machine::MachineConfig{});
  int16_t bits = 16;
  svga::Mode640x480(bits);
  const auto colour = [](int x, int y) {
    return std::array<uint8_t, 3>{static_cast<uint8_t>(40 * x), static_cast<uint8_t>(60 * y), static_cast<uint8_t>(255 - 8 * x * y)};
  };
  for (uint16_t width = 1; width <= 4; ++width) {
    constexpr uint16_t kHeight = 3;
    std::vector<uint8_t> rgb;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < width; ++x) {
        const auto c = colour(x, y);
        rgb.insert(rgb.end(), c.begin(), c.end());
      }
    const std::vector<uint8_t> file = import::EncodeBmp24(width, kHeight, rgb);
    EXPECT_EQ(file.size(), 54u + (3u * width + 3) / 4 * 4 * kHeight);
    std::ofstream("w.bmp", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    std::string name = "w.bmp";
    import::LoadImage(name, 10, 20);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < width; ++x) {
        const auto c = colour(x, y);
        EXPECT_EQ(test_support::VramPixel(10 + x, 20 + y), test_support::Pack565(c[0], c[1], c[2]))
            << width << " wide, pixel " << x << ", " << y;
      }
    }
  }
  std::filesystem::current_path(started);
}

}  // namespace
