#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "machine/machine.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

struct ScratchFolder {
  fs::path path;
};

ScratchFolder scratch;

void RemoveScratchFolder() {
  std::error_code ignored;
  fs::current_path(fs::temp_directory_path(ignored), ignored);
  fs::remove_all(scratch.path, ignored);
}

}  // namespace

void EnterScratchFolder() {
  if (!scratch.path.empty()) return;
  std::string pattern = (fs::temp_directory_path() / "zepa-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("zepa fuzz: scratch folder");
    std::abort();
  }
  scratch.path = pattern;
  fs::current_path(scratch.path);
  std::atexit(RemoveScratchFolder);
}

void WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Require(descriptor >= 0, "the scratch file can be written");
  size_t written = 0;
  while (written < size) {
    const ssize_t count = write(descriptor, data + written, size - written);
    Require(count > 0, "the scratch file can be written");
    written += static_cast<size_t>(count);
  }
  close(descriptor);
}

void ArmKey() {
  while (machine::KeyWaiting()) machine::ReadKey();
  machine::PushKey(0x1C0D);  // Enter
}

int EndStatus(const std::function<void()>& call) {
  try {
    call();
  } catch (const machine::Halt& halt) {
    return halt.status;
  }
  return -1;
}

void Require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "zepa fuzz: broken rule: %s\n", rule);
  std::abort();
}

}  // namespace fuzz
