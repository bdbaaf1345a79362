#include "machine/fresh_memory.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstdint>

namespace machine {

namespace {

constexpr size_t kLargePage = size_t{2} << 20;

size_t RoundedUp(size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }

}  // namespace

// A large page must lie at a multiple of its size: the mapping is taken one page longer and
// trimmed to an aligned block. Where the system keeps no large pages the block still comes, in
// small ones.
void* TakeFreshMemory(size_t bytes) {
  const size_t length = RoundedUp(bytes);
  void* mapped = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  if (const size_t tail = start + kLargePage - aligned; tail > 0)
    munmap(reinterpret_cast<void*>(aligned + length), tail);
  madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  // Under AddressSanitizer (elsewhere this does nothing) the room after the block is poisoned,
  // so that a read or write past its end is reported as one past a heap block's would be.
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(aligned + bytes), length - bytes);
  return reinterpret_cast<void*>(aligned);
}

void GiveBackFreshMemory(void* memory, size_t bytes) {
  if (memory == nullptr) return;
  ASAN_UNPOISON_MEMORY_REGION(static_cast<uint8_t*>(memory) + bytes, RoundedUp(bytes) - bytes);
  munmap(memory, RoundedUp(bytes));
}

}  // namespace machine
