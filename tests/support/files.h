// Files of a test's own: whole-file reads, and files and folders in the temporary directory
// that are removed when the test is done with them.
#pragma once

#include <string>

namespace test_support {

// Every byte of the file; "" when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// A fresh folder zepa_<tag>_XXXXXX in the temporary directory; without one the tests cannot
// go on, and the process aborts. The path ends without a slash.
std::string MakeTempFolder(const std::string& tag);

// A fresh temporary folder for the lifetime of the object. A test that has failed keeps it,
// so that what it wrote can be looked at.
class TempFolder {
 public:
  explicit TempFolder(const std::string& tag) : path_(MakeTempFolder(tag)) {}
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A file name of the test's own in the temporary directory, removed when the object goes.
struct TempPath {
  explicit TempPath(const std::string& name);
  ~TempPath();
  TempPath(const TempPath&) = delete;
  TempPath& operator=(const TempPath&) = delete;
  std::string path;
};

}  // namespace test_support
