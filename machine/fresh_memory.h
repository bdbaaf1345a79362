// Large blocks of memory straight from the system: zero when they come, costing nothing until
// touched, and asked for as 2 MB pages. A 4 KB page costs a fault of several microseconds when
// first touched and again when given back; a 2 MB page costs about as much as 8 of them, so a
// screen or a screenshot's buffers touched at start cost one fault rather than hundreds.
#pragma once

#include <cstddef>

namespace machine {

// A block of at least bytes bytes, zero; nullptr when the system has no memory for it.
void* TakeFreshMemory(size_t bytes);
// Gives back a block TakeFreshMemory returned for the same bytes.
void GiveBackFreshMemory(void* memory, size_t bytes);

}  // namespace machine
