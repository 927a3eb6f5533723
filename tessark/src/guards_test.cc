/*
 * Tests the scratch buffer, both lock guards and the two heaps. The lock tests use real threads,
 * because a critical section never shuts out the thread that owns it. The buffer test walks one
 * object through inline, heap, refused and freed states, so its steps depend on their order.
 */
#include "tessark/guards.h"

#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "tessark/heap.h"

namespace Korval::Tessark {
namespace {

TEST(StackBuffer, InlineUpTo1024Bytes) {
  TStackBuffer buffer;
  EXPECT_EQ(nullptr, buffer.Data());
  ASSERT_EQ(S_OK, buffer.Alloc(1024));
  EXPECT_TRUE(buffer.IsInline());
  EXPECT_EQ(1024, buffer.Size());
  void* inlineArea = buffer.Data();

  // One byte over the inline limit moves the buffer to the heap.
  ASSERT_EQ(S_OK, buffer.Alloc(1025));
  EXPECT_FALSE(buffer.IsInline());
  EXPECT_EQ(1025, buffer.Size());
  void* block = buffer.Data();
  static_cast<char*>(block)[1024] = 'x';  // the whole size is usable

  // The same size again changes nothing.
  ASSERT_EQ(S_OK, buffer.Alloc(1025));
  EXPECT_EQ(block, buffer.Data());

  // A negative size is refused before the old block is freed, so the pointer stays valid.
  EXPECT_EQ(E_INVALIDARG, buffer.Alloc(-1));
  EXPECT_EQ(block, buffer.Data());

  ASSERT_EQ(S_OK, buffer.Alloc(0));
  EXPECT_EQ(inlineArea, buffer.Data());
  buffer.Free();
  EXPECT_EQ(nullptr, buffer.Data());
  EXPECT_EQ(0, buffer.Size());

  // The size passes the check for negative values, and malloc is what fails.
  EXPECT_EQ(E_OUTOFMEMORY, buffer.Alloc(INT64_MAX));
  EXPECT_EQ(nullptr, buffer.Data());
}

TEST(Guards, SpinLockExcludesOtherThreads) {
  volatile LONG word = 0;
  int64_t total = 0;  // plain on purpose: only the lock keeps it right
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&word, &total] {
      for (int i = 0; i < 20000; ++i) {
        TSpinLockGuard lock(&word);
        total = total + 1;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(6 * 20000, total);
  EXPECT_EQ(0, word);

  // After Unlock() the word is 0, and the destructor must not release a second time.
  TSpinLockGuard early(&word);
  EXPECT_EQ(1, word);
  early.Unlock();
  EXPECT_EQ(0, word);
}

TEST(Guards, CriticalSectionGuardLeavesOnce) {
  CRITICAL_SECTION* section = FrameworkCriticalSection();
  {
    TCriticalSectionGuard lock(section);
    lock.Unlock();
    // Held again by another thread: the guard must have left it.
    std::thread other([section] {
      EXPECT_TRUE(TryEnterCriticalSection(section));
      LeaveCriticalSection(section);
    });
    other.join();
  }
  // Runs after the guard's destructor. Had that left the section again after Unlock(), its count
  // would be upset and this attempt could fail.
  std::thread after([section] {
    EXPECT_TRUE(TryEnterCriticalSection(section));
    LeaveCriticalSection(section);
  });
  after.join();
}

TEST(Heaps, AllocateAndRefuse) {
  void* object = TWinHeap::AllocMem(64);
  void* value = TValueHeap::AllocMem(64);
  ASSERT_NE(nullptr, object);
  ASSERT_NE(nullptr, value);
  memset(object, 1, 64);
  memset(value, 2, 64);
  TWinHeap::FreeMem(object);
  TValueHeap::FreeMem(value);
  TWinHeap::FreeMem(nullptr);
  EXPECT_EQ(nullptr, TWinHeap::AllocMem(SIZE_MAX / 2));
}

}  // namespace
}  // namespace Korval::Tessark
