#include "app/desktop_folder.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

std::string BundledDesktopFolder() {
  std::error_code ignored;
  fs::path exe = fs::read_symlink("/proc/self/exe", ignored);
  fs::path beside = exe.parent_path().parent_path();
  const fs::path candidates[] = {
      beside / "assets" / "desktop",
      beside / "share" / "zepa" / "desktop",
      ZEPA_SOURCE_DESKTOP,
      ZEPA_INSTALLED_DESKTOP,
  };
  for (const fs::path& candidate : candidates) {
    if (fs::is_directory(candidate, ignored)) return candidate.string();
  }
  return "";
}

// As the XDG base directories say: XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share.
std::string UserDesktopFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  fs::path base;
  if (dataHome && dataHome[0] == '/') {
    base = dataHome;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return "";
    base = fs::path(home) / ".local" / "share";
  }
  return (base / "zepa" / "desktop").string();
}

namespace {

// The copy belongs to the user: files that were read-only where they were installed become
// writable for their owner.
void MakeOwnerWritable(const fs::path& folder, std::error_code& error) {
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, error);
  }
}

}  // namespace

bool MakeDesktopFolder(const std::string& bundled, const std::string& folder, std::string& error) {
  std::error_code status;
  if (fs::is_directory(folder, status)) return true;
  fs::path target(folder);
  fs::create_directories(target.parent_path(), status);
  std::string pattern = (target.parent_path() / ".desktop-XXXXXX").string();
  if (!status && !mkdtemp(pattern.data())) status = std::error_code(errno, std::generic_category());
  if (!status) fs::copy(bundled, pattern, fs::copy_options::recursive, status);
  if (!status) MakeOwnerWritable(pattern, status);
  if (!status) {
    fs::rename(pattern, target, status);
    // Another start made it in the meantime: that one is used.
    if (status && fs::is_directory(target)) status.clear();
  }
  std::error_code ignored;
  if (fs::exists(pattern, ignored)) fs::remove_all(pattern, ignored);
  if (status) {
    error = "cannot make the desktop folder \"" + folder + "\": " + status.message();
    return false;
  }
  return true;
}

}  // namespace app
