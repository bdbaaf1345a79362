#include "app/view_command.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/blit.h"
#include "graphics/display.h"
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

// Why the file cannot be read, or "" when it can: it must be a regular file that can be
// opened. Nothing is read from it, so a FIFO or a device loses nothing.
std::string ReadProblem(const std::string& name) {
  const std::string path = FindIgnoringCase(name);
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return std::strerror(errno);
  if (!S_ISREG(status.st_mode)) return "not a regular file";
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return std::strerror(errno);
  close(descriptor);
  return "";
}

// The name the loader of the request opens, by that loader's own name rule; "" with the
// reason in refusal when no loader takes the name.
std::string OpenedName(const ViewRequest& request, std::string& refusal) {
  const std::string extension = ExtensionOf(request.file);
  if (request.animate) {
    if (!extension.empty() && extension != ".gif") {
      refusal = "--animate plays GIF files only";
      return "";
    }
    return import::GifFileName(request.file);
  }
  if (extension == ".gif") return import::GifFileName(request.file);
  if (extension == ".pcx") return import::PcxFileName(request.file);
  const std::string name = import::ImageFileName(request.file);
  if (name.empty()) refusal = "not a picture ZEPA reads (BMP, ICO, CUR, PCX, GIF)";
  return name;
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

// What was on the screen under an image whose disposal restores it: the part of its
// rectangle that lies on the screen.
struct SavedArea {
  int16_t x = 0, y = 0;
  std::vector<uint8_t> pixels;  // an image buffer; empty: nothing saved
};

SavedArea SaveArea(const ViewRequest& request, const import::GifFrame& frame) {
  SavedArea area;
  const int32_t x1 = std::max<int32_t>(0, request.x + frame.left);
  const int32_t y1 = std::max<int32_t>(0, request.y + frame.top);
  const int32_t x2 =
      std::min<int32_t>(graphics::GetScreenWidth() - 1, request.x + frame.left + frame.width - 1);
  const int32_t y2 = std::min<int32_t>(graphics::GetScreenHeight() - 1,
                                       request.y + frame.top + frame.height - 1);
  if (x1 > x2 || y1 > y2) return area;
  area.x = static_cast<int16_t>(x1);
  area.y = static_cast<int16_t>(y1);
  area.pixels.resize(graphics::ImageBufferSize(static_cast<uint16_t>(x2 - x1 + 1),
                                               static_cast<uint16_t>(y2 - y1 + 1)));
  graphics::GetImage(area.x, area.y, static_cast<int16_t>(x2), static_cast<int16_t>(y2),
                     area.pixels.data());
  return area;
}

// What the image drawn last asks for once its delay is over: its rectangle in the background
// colour (2) or as it was before (3); 0 and 1 leave it.
struct Disposal {
  import::GifFrame frame;
  SavedArea saved;
};

void Dispose(const ViewRequest& request, const import::GifDecoder& record, Disposal& pending) {
  if (pending.frame.disposal == 2) {
    const import::GifFrame& f = pending.frame;
    import::FillGifBackground(request.x, request.y, record, f.left, f.top, f.width, f.height);
  } else if (pending.frame.disposal == 3 && !pending.saved.pixels.empty()) {
    graphics::PutImage(pending.saved.x, pending.saved.y, pending.saved.pixels.data());
  }
  pending = Disposal{};
}

// The images one after another with their delays, as browsers play them: each image's
// disposal is carried out before the next is drawn, and every pass starts from the background.
// A NETSCAPE2.0 loop count n plays the file n + 1 times (0: for ever), a file without one
// once; then the last image stays. A file without any image shows what the first call drew.
// True when a key ended the images.
bool PlayImages(ViewRequest& request) {
  import::GifDecoder record;
  import::OpenGif(request.file, record);
  record.repeat = 1;
  int32_t loops = -1;  // none read yet
  int32_t passes = 0;  // finished
  bool drewAny = false;
  bool keyEnded = false;
  Disposal pending;
  for (;;) {
    const import::GifFrame frame = import::NextGifFrame(record);
    if (loops < 0 && frame.loops >= 0) loops = frame.loops;
    if (!frame.image) {
      import::DecodeGif(request.x, request.y, record);  // the trailer, or the file's fault
      ++passes;
      if (!drewAny || (loops != 0 && passes > std::max(loops, 0))) break;
      pending = Disposal{};
      import::FillGifBackground(request.x, request.y, record, 0, 0, record.screenWidth,
                                record.screenHeight);
      continue;
    }
    Dispose(request, record, pending);
    pending.frame = frame;
    if (frame.disposal == 3) pending.saved = SaveArea(request, frame);
    import::DecodeGif(request.x, request.y, record);
    drewAny = true;
    keyEnded = WaitDelay(frame.delay);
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
  std::string refusal;
  const std::string name = OpenedName(request, refusal);
  if (!refusal.empty()) {
    std::fprintf(stderr, "zepa: %s: %s\n", request.file.c_str(), refusal.c_str());
    return kUnreadable;
  }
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
