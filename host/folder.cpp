/*
 * Lists the working folder, looks up single names and replaces files whole. Lookups and saves turn
 * the name into a host path with MatchName first, so the path tested is also the one replaced. A
 * save keeps a fixed order: temporary file, data, flush to disk, permissions, close, rename. The
 * errno of the first failing step is kept, and SaveFailure turns it into the reason.
 */
#include "host/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/cp437_text.h"
#include "host/files.h"
#include "host/text_case.h"

namespace host {
namespace {

std::string SaveFailure(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Permission denied";
    case ENOENT:
    case ENOTDIR:
      return "Path not found";
    default:
      return "Path/File access error";
  }
}

bool WriteAll(int descriptor, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // A write of 0 bytes sets no errno, so one is set here for the caller to report.
      if (wrote == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace

std::vector<std::string> ListFiles() {
  std::vector<std::string> names;
  DIR* listing = opendir(".");
  if (listing == nullptr) return names;
  while (const dirent* entry = readdir(listing)) {
    struct stat status;
    if (stat(entry->d_name, &status) == 0 && S_ISREG(status.st_mode)) {
      names.push_back(Utf8ToCp437(entry->d_name));
    }
  }
  closedir(listing);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string upperA = AsciiUpper(a), upperB = AsciiUpper(b);
    // Names equal but for case fall back to byte order: "A.TXT" comes before "a.txt".
    return upperA != upperB ? upperA < upperB : a < b;
  });
  return names;
}

FileFacts LookUpFile(std::string_view name) {
  FileFacts facts;
  // A zero byte would end the path early in c_str() and name another file.
  if (name.empty() || name.find('\0') != std::string_view::npos) return facts;
  struct stat status;
  const std::string path = MatchName(name);
  if (stat(path.c_str(), &status) != 0) return facts;
  facts.exists = true;
  facts.regular = S_ISREG(status.st_mode) && access(path.c_str(), R_OK) == 0;
  facts.size = facts.regular ? status.st_size : 0;
  return facts;
}

std::string SaveFile(std::string_view name, std::span<const uint8_t> bytes) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return "Bad file name";
  const std::string path = MatchName(name);
  struct stat status;
  if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return "Path/File access error";
  const size_t slash = path.rfind('/');
  // "data/a.txt" gives "data/", a bare name "": rename cannot cross file systems, so the temporary
  // file must share the target's folder.
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string temporary = folder + ".zepa-save-XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) return SaveFailure(errno);
  bool written = WriteAll(descriptor, bytes) && fsync(descriptor) == 0;
  int error = errno;
  // The saved file gets the permissions a newly created one would.
  const mode_t mask = umask(0);
  umask(mask);
  // mkstemp makes the file 0600; with a mask of 022 this gives 0644.
  fchmod(descriptor, 0666 & ~mask);
  if (close(descriptor) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && rename(temporary.c_str(), path.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (written) return "";
  unlink(temporary.c_str());
  return SaveFailure(error);
}

}  // namespace host
