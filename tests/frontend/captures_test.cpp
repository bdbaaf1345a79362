// Where the window's screenshots and recordings go: the pictures folder as the desktop names it
// (the rules of xdg-user-dir PICTURES), else ~/Pictures when it exists, else home.
#include "frontend/sdl/captures.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/files.h"

namespace frontend {
namespace {

// The environment a case sets: NAME=VALUE, or NAME alone to take it out.
void SetVariable(const std::string& name, const std::string* value) {
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

TEST(CaptureFolder, FollowsTheDesktopsPicturesFolder) {
  const char* savedHome = std::getenv("HOME");
  const std::string userHome = savedHome ? savedHome : "";
  const test_support::TempFolder folder("captures");
  const std::string home = folder.Path("home");
  const std::string config = folder.Path("config");
  std::filesystem::create_directories(home + "/.config");
  std::filesystem::create_directories(config);
  const struct {
    const char* what;
    const char* pictures;     // XDG_PICTURES_DIR; nullptr: unset
    const char* configHome;   // XDG_CONFIG_HOME below the folder; nullptr: unset
    const char* userDirs;     // the user-dirs.dirs there; nullptr: none
    bool picturesExists;      // ~/Pictures is a folder
    std::string expected;
  } cases[] = {
      {"the environment", "/somewhere/pics", "config", "XDG_PICTURES_DIR=\"/other\"\n", true,
       "/somewhere/pics"},
      {"user-dirs.dirs, $HOME", nullptr, "config",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       true, home + "/Bilder"},
      {"user-dirs.dirs, a full path", nullptr, "config", "XDG_PICTURES_DIR=\"/srv/photos\"\n",
       false, "/srv/photos"},
      {"user-dirs.dirs in ~/.config", nullptr, nullptr, "XDG_PICTURES_DIR=\"$HOME/Images\"\n",
       false, home + "/Images"},
      {"user-dirs.dirs without pictures", nullptr, "config", "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
       true, home + "/Pictures"},
      {"a relative line is no folder", nullptr, "config", "XDG_PICTURES_DIR=\"Pictures\"\n",
       false, home},
      {"no user-dirs.dirs, ~/Pictures", nullptr, "config", nullptr, true, home + "/Pictures"},
      {"nothing: home", nullptr, "config", nullptr, false, home},
  };
  for (const auto& c : cases) {
    const std::string configHome = c.configHome ? folder.Path(c.configHome) : home + "/.config";
    std::filesystem::remove(configHome + "/user-dirs.dirs");
    if (c.userDirs) std::ofstream(configHome + "/user-dirs.dirs") << c.userDirs;
    std::filesystem::remove(home + "/Pictures");
    if (c.picturesExists) std::filesystem::create_directory(home + "/Pictures");
    const std::string pictures = c.pictures ? c.pictures : "";
    SetVariable("XDG_PICTURES_DIR", c.pictures ? &pictures : nullptr);
    const std::string configValue = folder.Path(c.configHome ? c.configHome : "");
    SetVariable("XDG_CONFIG_HOME", c.configHome ? &configValue : nullptr);
    SetVariable("HOME", &home);
    EXPECT_EQ(CaptureFolder(), c.expected) << c.what;
  }
  unsetenv("XDG_PICTURES_DIR");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  EXPECT_EQ(CaptureFolder(), ".");
  if (savedHome) setenv("HOME", userHome.c_str(), 1);
}

}  // namespace
}  // namespace frontend
