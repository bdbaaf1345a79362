// For compilers without libFuzzer: a fuzz target built with this main runs it once on each file
// named on the command line, to replay a corpus or a crash found elsewhere. The files are read
// first, as a target may change the working folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  std::vector<std::vector<uint8_t>> inputs;
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    inputs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  for (const std::vector<uint8_t>& input : inputs)
    LLVMFuzzerTestOneInput(input.data(), input.size());
  return 0;
}
