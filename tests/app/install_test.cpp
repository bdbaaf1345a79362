// ZEPA as an installed desktop program: what `cmake --install` puts under a prefix (the
// program, its desktop folder, the menu entry, the icons, the manual page), the version, and
// the user's own desktop folder made at the first start.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/run_zepa.h"
#include "support/files.h"
#include "support/picture.h"

namespace zepa_test {
namespace {

namespace fs = std::filesystem;
using test_support::ReadWholeFile;

bool HasTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The exit status of a shell command, its output in the file output.
int Shell(const std::string& command, const std::string& output) {
  int status = std::system((command + " >'" + output + "' 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Width and height from a PNG file's IHDR chunk; 0 when the file is no PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
  std::string bytes = ReadWholeFile(path);
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      bytes.compare(12, 4, "IHDR") != 0) {
    return {0, 0};
  }
  auto big = [&bytes](size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
  };
  return {big(16), big(20)};
}

TEST(Install, PutsTheDesktopProgramUnderThePrefix) {
  const test_support::TempFolder folder("install");
  const std::string prefix = folder.Path("prefix"), log = folder.Path("log");
  ASSERT_EQ(Shell(std::string("'") + ZEPA_CMAKE + "' --install '" + ZEPA_BUILD_DIR +
                      "' --prefix '" + prefix + "'",
                  log),
            0)
      << ReadWholeFile(log);
  for (const char* file :
       {"bin/zepa", "libexec/zepa/zepa-window", "share/zepa/desktop/bkrnd.ini", "share/zepa/desktop/zepawall.bmp",
        "share/applications/zepa.desktop", "share/man/man1/zepa.1"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;
  }
  for (uint32_t size : {32u, 48u, 256u}) {
    std::string icon = prefix + "/share/icons/hicolor/" + std::to_string(size) + "x" +
                       std::to_string(size) + "/apps/zepa.png";
    EXPECT_EQ(PngSize(icon), std::make_pair(size, size)) << icon;
  }

  // The entry names the program and the icon as installed, and the validator accepts it.
  const std::string entry = ReadWholeFile(prefix + "/share/applications/zepa.desktop");
  EXPECT_NE(entry.find("\nExec=zepa\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=zepa\n"), std::string::npos) << entry;
  if (HasTool("desktop-file-validate")) {
    EXPECT_EQ(Shell("desktop-file-validate '" + prefix + "/share/applications/zepa.desktop'", log),
              0);
    EXPECT_EQ(ReadWholeFile(log), "");
  } else {
    ADD_FAILURE() << "desktop-file-validate is missing (tools/install-deps installs it)";
  }
  // The manual page names the bundled folder where the program looks for it, and formats
  // without a warning.
  EXPECT_NE(ReadWholeFile(prefix + "/share/man/man1/zepa.1")
                .find(ZEPA_INSTALL_PREFIX "/share/zepa/desktop"),
            std::string::npos);
  if (HasTool("groff")) {
    EXPECT_EQ(Shell("groff -man -Tutf8 -ww -z '" + prefix + "/share/man/man1/zepa.1'", log), 0);
    EXPECT_EQ(ReadWholeFile(log), "");
  }

  // The installed program finds its desktop folder and copies it for the user.
  const std::string installed = prefix + "/bin/zepa";
  EXPECT_EQ(RunZepaProgram(installed, {"--version"}).out, "zepa 0.1\n");
  // A window is zepa-window's to open: the installed zepa finds it, which then finds no display.
  ZepaRun windowless = RunZepaProgram(installed, {}, {"DISPLAY=", "WAYLAND_DISPLAY="});
  EXPECT_EQ(windowless.status, 1);
  EXPECT_NE(windowless.err.find("(neither DISPLAY nor WAYLAND_DISPLAY is set)"), std::string::npos)
      << windowless.err;
  const std::string script = WriteTempFile("install_script.txt", "wait 100\nkey esc\n");
  const std::string data = folder.Path("data");
  ZepaRun run =
      RunZepaProgram(installed, {"--headless", "--input", script}, {"XDG_DATA_HOME=" + data});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadWholeFile(data + "/zepa/desktop/zepawall.bmp"),
            ReadWholeFile(std::string(ZEPA_SOURCE_DIR) + "/assets/desktop/zepawall.bmp"));
}

// cpack -G DEB makes zepa_VERSION_ARCH.deb: the installed files under the build's prefix, the
// AppStream file valid, and the dependencies found from the libraries the program links.
TEST(Package, DebHoldsTheProgramAndNamesTheLibrariesItNeeds) {
  for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "appstreamcli"}) {
    if (!HasTool(tool)) {
      ADD_FAILURE() << tool << " is missing (tools/install-deps installs it)";
      return;
    }
  }
  const test_support::TempFolder folder("package");
  const std::string log = folder.Path("log");
  ASSERT_EQ(Shell("dpkg --print-architecture", log), 0);
  std::string architecture = ReadWholeFile(log);
  architecture.erase(architecture.find_last_not_of('\n') + 1);
  ASSERT_EQ(Shell(std::string("cd '") + folder.path() + "' && '" + ZEPA_CPACK + "' -G DEB --config '" +
                      ZEPA_BUILD_DIR + "/CPackConfig.cmake'",
                  log),
            0)
      << ReadWholeFile(log);
  const std::string deb = folder.Path("zepa_0.1_" + architecture + ".deb");
  ASSERT_TRUE(fs::is_regular_file(deb)) << ReadWholeFile(log);

  ASSERT_EQ(Shell("dpkg-deb --info '" + deb + "'", log), 0);
  const std::string info = ReadWholeFile(log);
  const std::vector<std::string> fields = {" Package: zepa\n", " Version: 0.1\n",
                                           " Architecture: " + architecture + "\n"};
  for (const std::string& field : fields) {
    EXPECT_NE(info.find(field), std::string::npos) << field << info;
  }
  const size_t depends = info.find(" Depends: ");
  ASSERT_NE(depends, std::string::npos) << info;
  const std::string needs = info.substr(depends, info.find('\n', depends) - depends);
  for (const char* library : {"libc6", "libsdl2-2.0-0", "libvterm0"}) {
    EXPECT_NE(needs.find(library), std::string::npos) << library << ": " << needs;
  }

  ASSERT_EQ(Shell("dpkg-deb --contents '" + deb + "'", log), 0);
  const std::string contents = ReadWholeFile(log);
  const std::string prefix = std::string(".") + ZEPA_INSTALL_PREFIX + "/";
  for (const char* file :
       {"bin/zepa", "share/zepa/desktop/bkrnd.ini", "share/applications/zepa.desktop",
        "share/metainfo/zepa.metainfo.xml", "share/man/man1/zepa.1",
        "share/icons/hicolor/48x48/apps/zepa.png"}) {
    EXPECT_NE(contents.find(prefix + file), std::string::npos) << file;
  }
  const std::string root = folder.Path("root");
  ASSERT_EQ(Shell("dpkg-deb --extract '" + deb + "' '" + root + "'", log), 0);
  EXPECT_EQ(Shell("appstreamcli validate --no-net '" + root + ZEPA_INSTALL_PREFIX +
                      "/share/metainfo/zepa.metainfo.xml'",
                  log),
            0)
      << ReadWholeFile(log);
}

// Without --dir the desktop runs in ~/.local/share/zepa/desktop (XDG_DATA_HOME unset), made
// from the bundled folder at the first start and the user's to change from then on.
TEST(Install, TheUserDesktopFolderIsMadeOnceAndThenTheUsers) {
  const test_support::TempFolder folder("user_desktop");
  const std::string home = folder.Path("home");
  fs::create_directory(home);
  const std::string user = home + "/.local/share/zepa/desktop";
  const std::vector<std::string> environment = {"HOME=" + home, "XDG_DATA_HOME="};
  auto shot = [&](const std::string& name) {
    const std::string path = folder.Path(name);
    const std::string script =
        WriteTempFile("user_script.txt", "wait 200\nshot " + path + "\nkey esc\n");
    ZepaRun run = RunZepa({"--headless", "--input", script}, environment);
    EXPECT_EQ(run.status, 0) << run.err;
    frontend::Picture picture;
    EXPECT_TRUE(test_support::ReadPng(path, picture)) << path;
    return picture;
  };
  const frontend::Picture first = shot("first.png");
  const std::string bundled = std::string(ZEPA_SOURCE_DIR) + "/assets/desktop";
  for (const auto& file : fs::directory_iterator(bundled)) {
    const std::string name = file.path().filename().string();
    EXPECT_EQ(ReadWholeFile(user + "/" + name), ReadWholeFile(file.path().string())) << name;
  }
  // No wallpaper in the user's folder: the next start shows the desktop without it.
  std::ofstream(user + "/bkrnd.ini") << "\n";
  const frontend::Picture second = shot("second.png");
  EXPECT_NE(first.rgb, second.rgb);
  EXPECT_EQ(ReadWholeFile(user + "/bkrnd.ini"), "\n");

  // A folder that cannot be made: the bundled one serves, and zepa says why.
  const std::string script = WriteTempFile("user_script.txt", "wait 100\nkey esc\n");
  ZepaRun unwritable = RunZepa({"--headless", "--input", script}, {"XDG_DATA_HOME=/proc/zepa"});
  EXPECT_EQ(unwritable.status, 0) << unwritable.err;
  EXPECT_NE(unwritable.err.find("cannot make the desktop folder \"/proc/zepa/zepa/desktop\""),
            std::string::npos)
      << unwritable.err;
  // --dir names the folder: no user folder is made.
  const std::string other = folder.Path("other");
  RunZepa({"--headless", "--input", script, "--dir", bundled}, {"HOME=" + other, "XDG_DATA_HOME="});
  EXPECT_FALSE(fs::exists(other));
}

}  // namespace
}  // namespace zepa_test
