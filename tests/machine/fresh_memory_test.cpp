// Fresh blocks: zero and usable to their last byte whatever their size.
#include "machine/fresh_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace machine {
namespace {

TEST(FreshMemory, IsZeroAndWritableToItsLastByte) {
  // A page, just under and just over one large page, and a block of several with a remainder.
  for (size_t bytes :
       {size_t{4096}, (size_t{2} << 20) - 1, (size_t{2} << 20) + 1, (size_t{8} << 20) + 65536}) {
    auto* block = static_cast<uint8_t*>(TakeFreshMemory(bytes));
    ASSERT_NE(block, nullptr) << bytes;
    EXPECT_TRUE(std::all_of(block, block + bytes, [](uint8_t b) { return b == 0; })) << bytes;
    std::memset(block, 0xA5, bytes);
    EXPECT_EQ(block[bytes - 1], 0xA5) << bytes;
    GiveBackFreshMemory(block, bytes);
  }
}

}  // namespace
}  // namespace machine
