// Large blocks of memory straight from the system: zero when they come, costing nothing until
// touched, and asked for as 2 MB pages. A 4 KB page costs a fault of several microseconds when
// first touched and again when given back; a 2 MB page costs about as much as 30 of them, so a
// screen or a screenshot's buffers touched at start cost one fault rather than hundreds.
#pragma once

#include <cstddef>
#include <new>

namespace machine {

// A block of at least bytes bytes, zero; nullptr when the system has no memory for it.
void* TakeFreshMemory(size_t bytes);
// Gives back a block TakeFreshMemory returned for the same bytes.
void GiveBackFreshMemory(void* memory, size_t bytes);

// An allocator for containers that may grow large (pictures): blocks from 256 KB on are fresh
// memory, smaller ones the ordinary heap's.
template <typename T>
struct LargeBlockAllocator {
  using value_type = T;
  static constexpr size_t kFreshFromBytes = 256 << 10;
  LargeBlockAllocator() = default;
  template <typename U>
  explicit LargeBlockAllocator(const LargeBlockAllocator<U>&) {}
  T* allocate(size_t count) {
    if (count * sizeof(T) < kFreshFromBytes)
      return static_cast<T*>(::operator new(count * sizeof(T)));
    void* memory = TakeFreshMemory(count * sizeof(T));
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, size_t count) {
    if (count * sizeof(T) < kFreshFromBytes) {
      ::operator delete(memory);
    } else {
      GiveBackFreshMemory(memory, count * sizeof(T));
    }
  }
  bool operator==(const LargeBlockAllocator&) const = default;
};

}  // namespace machine
