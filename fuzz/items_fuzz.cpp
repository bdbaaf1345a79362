// The host's item input on a hostile file. The first byte is a pattern of reads (bit clear: a
// text item, bit set: a number item, from bit 0 on, repeating); the rest is the file.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "host/files.h"
#include "machine/power.h"

namespace {

struct Setup {
  bool done = false;
};

Setup setup;

void ReadItem(uint8_t pattern, size_t index) {
  if (pattern >> (index % 8) & 1) {
    host::ReadNumberItem();
  } else {
    host::ReadTextItem();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (!setup.done) {
    machine::PowerOn(machine::MachineConfig());
    setup.done = true;
  }
  const uint8_t pattern = data[0];
  const std::string name = fuzz::WriteScratchFile("items.txt", data + 1, size - 1);

  // Every read that does not find the end takes at least the byte that ends its item, so a
  // file of n bytes is spent after n reads.
  size_t reads = 0;
  fuzz::ArmKey();
  const int status = fuzz::EndStatus([&] {
    host::OpenItemFile(name);
    while (!host::AtEndOfFile()) {
      fuzz::Require(reads < size - 1, "every item read moves on in the file");
      ReadItem(pattern, reads++);
    }
  });
  if (status != -1) {
    // "Overflow" ends the program before the end of the file is reached.
    fuzz::Require(status == 1, "a failed read is a fatal error");
    return 0;
  }
  fuzz::ArmKey();
  fuzz::Require(fuzz::EndStatus([&] { ReadItem(pattern, reads); }) == 1,
                "a read past the end is a fatal error");
  host::CloseAllFiles();
  return 0;
}
