/*
 * Picks a folder for captures and builds a free file name in it. CaptureFolder tries its sources
 * in order and returns the first that gives a path, with UserDirsPictures parsing the desktop's
 * settings file as plain text. NewCaptureName checks which names exist but creates nothing, so
 * making the file is left to the caller.
 */
#include "frontend/sdl/captures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace frontend {

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The pictures folder the user's user-dirs.dirs names; "" when it names none.
std::string UserDirsPictures(const std::string& home) {
  std::string config = Variable("XDG_CONFIG_HOME");
  // A relative path counts as unset, and the default under home is used.
  if (config.empty() || config[0] != '/') {
    if (home.empty()) return "";
    config = home + "/.config";
  }
  std::ifstream file(config + "/user-dirs.dirs");
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
  std::string line;
  while (std::getline(file, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, kKey.size(), kKey) != 0) continue;
    std::string value = line.substr(start + kKey.size());
    // With no closing quote find gives npos, and substr then runs to the end of the line.
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.find('"', 1) - 1);
    if (value.starts_with("$HOME")) {
      if (home.empty()) return "";
      // Skips the five characters of "$HOME": with home /home/u, "$HOME/Bilder" becomes
      // /home/u/Bilder.
      value = home + value.substr(5);
    }
    return !value.empty() && value[0] == '/' ? value : "";
  }
  return "";
}

}  // namespace

std::string CaptureFolder() {
  const std::string named = Variable("XDG_PICTURES_DIR");
  if (!named.empty()) return named;
  const std::string home = Variable("HOME");
  const std::string listed = UserDirsPictures(home);
  if (!listed.empty()) return listed;
  if (home.empty()) return ".";
  std::error_code ignored;
  if (std::filesystem::is_directory(home + "/Pictures", ignored)) return home + "/Pictures";
  return home;
}

std::string NewCaptureName(const std::string& folder, std::time_t when, const char* extension) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "zepa-%Y-%m-%d-%H%M%S", &local);
  std::filesystem::path base = std::filesystem::path(folder) / stamp;
  std::string name = base.string() + "." + extension;
  std::error_code ignored;
  // An error from exists reads as "not there", so it ends the loop.
  for (int count = 2; std::filesystem::exists(name, ignored); ++count) {
    name = base.string() + "-" + std::to_string(count) + "." + extension;
  }
  return name;
}

}  // namespace frontend
