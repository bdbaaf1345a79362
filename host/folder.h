// The working folder as a whole: the files it lists, what is known of one file, and saving a
// file whole, so that a failed save leaves the old file as it was. Names are matched as DOS
// does (host/files.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The regular files of the working folder, sorted by name ignoring letter case; the names in
// code page 437 (Utf8ToCp437).
std::vector<std::string> ListFiles();

struct FileFacts {
  bool exists = false;   // something of that name is there
  bool regular = false;  // and it is a regular file that can be read
  int64_t size = 0;      // bytes, for a regular file
};

FileFacts LookUpFile(std::string_view name);

// Writes the bytes as the file's whole new content: first into a temporary file beside it,
// which is then renamed over the name. "" when it worked, else the reason ("Disk full",
// "Permission denied", "Path not found", ...); the temporary file is then removed and the old
// file, if any, is untouched.
std::string SaveFile(std::string_view name, std::span<const uint8_t> bytes);

}  // namespace host
