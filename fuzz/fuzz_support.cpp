#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "machine/keyboard.h"
#include "machine/power.h"
#include "tests/support/key_answer.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

struct ScratchFolder {
  fs::path path;
};

ScratchFolder scratch;

void RemoveScratchFolder() {
  std::error_code ignored;
  fs::remove_all(scratch.path, ignored);
}

void MakeScratchFolder() {
  const fs::path temporary = fs::absolute(fs::temp_directory_path());
  // The image loader tells the kinds of file apart by the extensions anywhere in the name.
  Require(temporary.string().find('.') == std::string::npos,
          "the temporary directory's path holds no dot (set TMPDIR)");
  std::string pattern = (temporary / "zepa-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("zepa fuzz: scratch folder");
    std::abort();
  }
  scratch.path = pattern;
  std::atexit(RemoveScratchFolder);
}

}  // namespace

std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  if (scratch.path.empty()) MakeScratchFolder();
  const std::string path = (scratch.path / name).string();
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Require(descriptor >= 0, "the scratch file can be written");
  size_t written = 0;
  while (written < size) {
    const ssize_t count = write(descriptor, data + written, size - written);
    Require(count > 0, "the scratch file can be written");
    written += static_cast<size_t>(count);
  }
  close(descriptor);
  return path;
}

void ArmKey() {
  static test_support::KeyAnswer person;
  while (machine::KeyWaiting()) machine::ReadKey();
  machine::PushKey(0x1C0D);  // Enter
}

void Require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "zepa fuzz: broken rule: %s\n", rule);
  std::abort();
}

}  // namespace fuzz
