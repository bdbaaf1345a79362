#include "app/view_command.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "graphics/primitives.h"
#include "host/keyboard.h"
#include "import/import.h"
#include "svga/svga.h"

namespace app {
namespace {

constexpr int kBadCommandLine = 2;

bool ParseCoordinate(const std::string& text, int16_t& value) {
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && status == std::errc() && end == text.data() + text.size();
}

}  // namespace

int RunView(const Options& options, const std::vector<std::string>& arguments) {
  int16_t x = 0, y = 0;
  if (arguments.size() == 2 || (arguments.size() == 3 && !(ParseCoordinate(arguments[1], x) &&
                                                           ParseCoordinate(arguments[2], y)))) {
    std::fprintf(stderr,
                 "zepa: view needs FILE, or FILE X Y with X and Y from -32768 to 32767\n"
                 "Try 'zepa --help'.\n");
    return kBadCommandLine;
  }
  int16_t bits = options.bitsPerPixel;
  svga::FindAndSetMode(640, 480, bits);
  graphics::ClearScreen(0);
  std::string fileName = arguments[0];
  import::LoadImage(fileName, x, y);
  host::WaitOrKey(0);
  host::PollKey();
  svga::LeaveGraphics();
  return 0;
}

}  // namespace app
