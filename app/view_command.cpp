#include "app/view_command.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "graphics/primitives.h"
#include "host/keyboard.h"
#include "host/text_case.h"
#include "import/import.h"
#include "machine/clock.h"
#include "machine/front_end.h"
#include "machine/keyboard.h"
#include "svga/svga.h"

namespace app {
namespace {

constexpr int kBadCommandLine = 2;
constexpr int kUnreadable = 1;
constexpr uint64_t kMicrosPerHundredth = 10000;
constexpr int16_t kShortestDelay = 10;  // hundredths; what 0 and 1 stand for

struct ViewRequest {
  bool animate = false;
  std::string file;
  int16_t x = 0, y = 0;
};

bool ParseCoordinate(const std::string& text, int16_t& value) {
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && status == std::errc() && end == text.data() + text.size();
}

bool ParseView(const std::vector<std::string>& arguments, ViewRequest& request) {
  size_t at = 0;
  if (at < arguments.size() && arguments[at] == "--animate") {
    request.animate = true;
    ++at;
  }
  const size_t count = arguments.size() - at;
  if (count != 1 && count != 3) return false;
  request.file = arguments[at];
  return count == 1 || (ParseCoordinate(arguments[at + 1], request.x) &&
                        ParseCoordinate(arguments[at + 2], request.y));
}

// ".gif" of "photo.GIF"; "" for a name without a dot.
std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : host::AsciiLower(name.substr(dot));
}

// The file as the system's file services find it: where the name does not exist, an entry of
// its folder that differs from it only in letter case.
std::string FindIgnoringCase(const std::string& name) {
  if (access(name.c_str(), F_OK) == 0) return name;
  const size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  const std::string wanted =
      host::AsciiLower(name.substr(slash == std::string::npos ? 0 : slash + 1));
  std::string found = name;
  if (DIR* listing = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(listing)) {
      if (host::AsciiLower(entry->d_name) == wanted) {
        found = (slash == std::string::npos ? "" : folder) + entry->d_name;
        break;
      }
    }
    closedir(listing);
  }
  return found;
}

// Why the file cannot be read, or "" when it can.
std::string ReadProblem(const std::string& name) {
  const int descriptor = open(FindIgnoringCase(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return std::strerror(errno);
  char byte;
  const bool readable = read(descriptor, &byte, 1) >= 0;
  const int error = errno;
  close(descriptor);
  return readable ? "" : std::strerror(error);
}

// The name the loader of the request opens.
std::string OpenedName(const ViewRequest& request) {
  std::string name = request.file;
  if (request.animate || name.find('.') != std::string::npos) return name;
  name.erase(name.find_last_not_of(' ') + 1);
  return name + ".bmp";
}

void DrawImage(ViewRequest& request) {
  const std::string extension = ExtensionOf(request.file);
  if (extension == ".gif") {
    import::LoadGif(request.file, request.x, request.y);
  } else if (extension == ".pcx") {
    import::LoadPcx(request.file, request.x, request.y);
  } else {
    import::LoadImage(request.file, request.x, request.y);
  }
}

// Waits the image's delay in machine time; true when a key pressed during it ended it.
bool WaitDelay(int16_t hundredths) {
  const uint32_t presses = machine::KeyPresses();
  machine::WaitRequest wait;
  wait.endOnKey = true;
  wait.untilMicros =
      machine::NowMicros() +
      kMicrosPerHundredth * static_cast<uint16_t>(hundredths <= 1 ? kShortestDelay : hundredths);
  machine::Wait(wait);
  return machine::KeyPresses() != presses;
}

// The images one after another with their delays; the trailer starts the file again. A file
// without any image shows what the first call drew. True when a key ended the images.
bool PlayImages(ViewRequest& request) {
  import::GifDecoder record;
  import::OpenGif(request.file, record);
  record.repeat = 1;
  bool drewAny = false;
  bool keyEnded = false;
  for (;;) {
    const int16_t delay = import::NextGifDelay(record);
    import::DecodeGif(request.x, request.y, record);
    if (record.endReached == 1) {
      if (!drewAny) break;
      continue;
    }
    drewAny = true;
    keyEnded = WaitDelay(delay);
    if (keyEnded) break;
  }
  import::CloseGif(record);
  return keyEnded;
}

}  // namespace

int CheckView(const std::vector<std::string>& arguments) {
  ViewRequest request;
  if (!ParseView(arguments, request)) {
    std::fprintf(stderr,
                 "zepa: view needs [--animate] FILE, or [--animate] FILE X Y with X and Y from "
                 "-32768 to 32767\nTry 'zepa --help'.\n");
    return kBadCommandLine;
  }
  const std::string name = OpenedName(request);
  const std::string problem = ReadProblem(name);
  if (problem.empty()) return 0;
  std::fprintf(stderr, "zepa: %s: %s\n", name.c_str(), problem.c_str());
  return kUnreadable;
}

int RunView(const Options& options, const std::vector<std::string>& arguments) {
  ViewRequest request;
  ParseView(arguments, request);
  int16_t bits = options.bitsPerPixel;
  svga::FindAndSetMode(640, 480, bits);
  graphics::ClearScreen(0);
  // The key that ended the images ends the view; a still picture waits for one.
  bool keyEnded = false;
  if (request.animate) {
    keyEnded = PlayImages(request);
  } else {
    DrawImage(request);
  }
  if (!keyEnded) host::WaitOrKey(0);
  host::PollKey();
  svga::LeaveGraphics();
  return 0;
}

}  // namespace app
