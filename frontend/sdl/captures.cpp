#include "frontend/sdl/captures.h"

#include <cstdlib>
#include <filesystem>

namespace frontend {

std::string CaptureFolder() {
  for (const char* name : {"XDG_PICTURES_DIR", "HOME"}) {
    const char* folder = std::getenv(name);
    if (folder && folder[0] != 0) return folder;
  }
  return ".";
}

std::string NewCaptureName(const std::string& folder, std::time_t when, const char* extension) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "zepa-%Y-%m-%d-%H%M%S", &local);
  std::filesystem::path base = std::filesystem::path(folder) / stamp;
  std::string name = base.string() + "." + extension;
  std::error_code ignored;
  for (int count = 2; std::filesystem::exists(name, ignored); ++count) {
    name = base.string() + "-" + std::to_string(count) + "." + extension;
  }
  return name;
}

}  // namespace frontend
