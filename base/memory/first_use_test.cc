// Runs in a process of its own so that the deliverable's pools are still
// unmade when the threads start.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/mempool.h"

namespace {

TEST(FirstUseTest, ConcurrentFirstCallsMakeOnePoolEach) {
  constexpr int kThreads = 16;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<IDC_MemPool*> default_pools(kThreads);
  std::vector<simempool_type*> simple_pools(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ++ready;
      while (!go.load()) {
      }
      default_pools[t] = DefaultPool()->Pool();
      simple_pools[t] = SimplePool()->pool;
      // Use them at once, as a plug-in's first call would.
      void* block = PoolAllocMem(DefaultPool(), 16, kMemClear);
      PoolFreeMem(DefaultPool(), block);
      SimplePoolFree(SimplePool(), SimplePoolAlloc(SimplePool(), 16, 0));
    });
  }
  while (ready.load() < kThreads) {
  }
  go = true;
  for (std::thread& thread : threads) thread.join();

  ASSERT_NE(default_pools[0], nullptr);
  ASSERT_NE(simple_pools[0], nullptr);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(default_pools[t], default_pools[0]) << t;
    EXPECT_EQ(simple_pools[t], simple_pools[0]) << t;
  }
  EXPECT_EQ(DefaultPool()->Pool()->BytesInUse(), 0u);
}

}  // namespace
