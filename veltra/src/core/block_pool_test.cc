#include "core/block_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "veltra/testing/library_fixture.h"

namespace database {
namespace {

using FreeListTest = LibraryFixture;

// Records given back are taken again last-given first; past the limit half
// go back to the pool (the oldest), and the list's own array grows as it
// fills. Every record stays usable and none is handed out twice.
TEST_F(FreeListTest, TakesTheLastGivenFirstAndSpillsPastItsLimit) {
  constexpr size_t kSize = 48;
  constexpr uint32_t kLimit = 300;
  FreeList list(kSize, kLimit);
  std::vector<void*> records;
  for (int i = 0; i < 1000; ++i) {
    records.push_back(list.Take());
    std::memset(records.back(), i & 0xFF, kSize);
  }
  for (void* record : records) list.Give(record);
  EXPECT_LT(list.CachedCount(), kLimit);
  EXPECT_GT(list.CachedCount(), kLimit / 2 - 1);

  // The last given comes back first; zeroed takes are zero.
  EXPECT_EQ(list.Take(), records.back());
  auto* zeroed = static_cast<unsigned char*>(list.Take(1));
  for (size_t i = 0; i < kSize; ++i) ASSERT_EQ(zeroed[i], 0) << i;
  std::set<void*> taken = {records.back(), zeroed};
  while (list.CachedCount() > 0) EXPECT_TRUE(taken.insert(list.Take()).second);
  for (void* record : taken) list.Give(record);
  list.Empty();
  EXPECT_EQ(list.CachedCount(), 0u);
}

}  // namespace
}  // namespace database
