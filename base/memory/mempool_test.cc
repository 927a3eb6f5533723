#include "base/mempool.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

// This test program's own global allocation functions, so that a test can
// make the run time's memory run out: while `gOutOfMemory` is set, the
// throwing forms throw std::bad_alloc and the others answer null.
namespace {
std::atomic<bool> gOutOfMemory{false};
}  // namespace

void* operator new(std::size_t size) {
  if (gOutOfMemory) throw std::bad_alloc();
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return gOutOfMemory ? nullptr : std::malloc(size ? size : 1);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

bool AllBytesAre(const void* block, size_t size, unsigned char value) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != value) return false;
  }
  return true;
}

TEST(MemPoolTest, ByteCountFollowsAllocAndFree) {
  IDC_MemPool* pool = NewMemPool("test", 4096, 0);
  ASSERT_NE(pool->Heap(), nullptr);
  EXPECT_EQ(pool->BytesInUse(), 0u);

  void* a = PoolAllocMem(pool, 100, 0);
  void* b = PoolAllocMem(pool, 28, kMemClear);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(pool->BytesInUse(), 128u);
  EXPECT_TRUE(PoolFreeMem(pool, a));
  EXPECT_EQ(pool->BytesInUse(), 28u);
  EXPECT_TRUE(PoolFree(pool, b, 0));
  EXPECT_EQ(pool->BytesInUse(), 0u);

  EXPECT_TRUE(PoolFreeMem(pool, nullptr));
  EXPECT_EQ(pool->BytesInUse(), 0u);
  DeleteMemPool(pool);
  DeleteMemPool(nullptr);
}

TEST(MemPoolTest, NewPoolAnswersNullWhenMemoryIsExhausted) {
  gOutOfMemory = true;
  IDC_MemPool* pool = reinterpret_cast<IDC_MemPool*>(1);
  bool threw = false;
  try {
    pool = NewMemPool("oom", 4096, 0);
  } catch (...) {
    threw = true;
  }
  gOutOfMemory = false;
  EXPECT_FALSE(threw);
  EXPECT_EQ(nullptr, pool);

  // With memory back the next pool is made as usual.
  pool = NewMemPool("after", 4096, 0);
  ASSERT_NE(nullptr, pool);
  EXPECT_NE(nullptr, PoolAllocMem(pool, 16, 0));
  DeleteMemPool(pool);
}

TEST(MemPoolTest, ClearFlagZeroesReusedBlock) {
  IDC_MemPool* pool = NewMemPool();
  // A freed, dirtied block is normally handed out again for the same size, so
  // zeros here come from the flag, not from a fresh page.
  for (int round = 0; round < 4; ++round) {
    auto* dirty = static_cast<unsigned char*>(PoolAllocMem(pool, 256, 0));
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xAB, 256);
    PoolFreeMem(pool, dirty);
    void* clean = PoolAllocMem(pool, 256, kMemClear | 0x8000);
    ASSERT_NE(clean, nullptr);
    EXPECT_TRUE(AllBytesAre(clean, 256, 0));
    PoolFreeMem(pool, clean);
  }
  DeleteMemPool(pool);
}

TEST(MemPoolTest, PoolCreateOnPoolWithHeapFails) {
  IDC_MemPool pool;
  void* heap = pool.Heap();
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(pool.PoolCreate(0, 0, 0), static_cast<long>(E_FAIL));
  EXPECT_EQ(pool.Heap(), heap);
  EXPECT_NE(PoolAllocMem(&pool, 8, 0), nullptr);  // the heap still serves
}

TEST(MemPoolTest, ReferencesAllocateFromTheirPool) {
  IDC_MemPool* pool = NewMemPool();
  IDC_MemPoolReference ref(pool);
  IDC_MemPoolReference copy = ref;  // copies name the same pool and own nothing
  EXPECT_EQ(copy.Pool(), pool);

  void* a = ref.Alloc(40, kMemClear);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(AllBytesAre(a, 40, 0));
  void* b = PoolAllocVia(&copy, 10, 0);
  void* c = PoolAllocMem(&ref, 5, 0);
  EXPECT_EQ(pool->BytesInUse(), 55u);
  ref.Free(a);
  pool_free_via(&copy, b);
  EXPECT_TRUE(PoolFreeMem(&ref, c));
  EXPECT_EQ(pool->BytesInUse(), 0u);

  IDC_MemPoolReference unset;
  EXPECT_FALSE(unset.IsSet());
  EXPECT_EQ(unset.Alloc(8, 0), nullptr);
  DeleteMemPool(pool);
}

TEST(MemPoolTest, DefaultPoolIsOnePoolForTheDeliverable) {
  stdmempass_type* first = DefaultPool();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->IsSet());
  EXPECT_EQ(DefaultPool(), first);
  EXPECT_EQ(DefaultPool()->Pool(), first->Pool());

  IDC_MemPool* pool = first->Pool();
  const uint64_t before = pool->BytesInUse();
  void* a = PoolAllocMem(DefaultPool(), 64, kMemClear);
  void* b = PoolAllocDefault(36, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(pool->BytesInUse(), before + 100);
  PoolFreeDefault(b);
  EXPECT_TRUE(PoolFreeMem(DefaultPool(), a));
  EXPECT_EQ(pool->BytesInUse(), before);
}

TEST(AllocVecTest, ProcessHeapBlocks) {
  auto* block = static_cast<unsigned char*>(IDL_AllocVec(64, kMemClear));
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(AllBytesAre(block, 64, 0));
  EXPECT_EQ(HeapSize(GetProcessHeap(), 0, block), 64u);
  std::memset(block, 0x5A, 64);

  block = static_cast<unsigned char*>(IDL_ReAllocVec(block, 4096, kMemClear));
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(AllBytesAre(block, 64, 0x5A));         // kept
  EXPECT_TRUE(AllBytesAre(block + 64, 4096 - 64, 0));  // grown part zeroed
  IDL_FreeVec(block);
  IDL_FreeVec(nullptr);

  void* fresh = IDL_ReAllocVec(nullptr, 16, kMemClear);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(AllBytesAre(fresh, 16, 0));
  IDL_FreeVec(fresh);

  void* sized = IDL_AllocVecSized(24, kMemClear);
  ASSERT_NE(sized, nullptr);
  EXPECT_TRUE(AllBytesAre(sized, 24, 0));
  IDL_FreeVecSized(sized, 24);
  IDL_FreeVecSized(nullptr, 0);
}

TEST(AllocVecTest, ReAllocZeroFillsOnlyTheGrownPart) {
  // Each block is filled with 0x5A at its first size, resized without the
  // flag to its middle size, then resized to its final size with or without
  // the flag. Shrinking first leaves dirty bytes in place behind the block, so
  // zeros there can only come from the flag.
  struct Case {
    size_t first, middle, last;
    uint32_t flags;
    size_t kept;    // leading bytes that must still be 0x5A
    size_t zeroed;  // bytes behind them that must be 0
  };
  const Case cases[] = {
      {64, 64, 4096, kMemClear, 64, 4096 - 64},  // moves to a bigger block
      {200, 16, 200, kMemClear, 16, 184},        // grows back in place
      {30, 30, 31, kMemClear, 30, 1},            // one byte more
      {100, 100, 40, kMemClear, 40, 0},          // shrinking clears nothing
      {100, 100, 100, kMemClear, 100, 0},        // same size: content kept
      {64, 16, 64, 0, 16, 0},                    // no flag: only kept bytes count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " -> " << c.middle << " -> " << c.last
                                    << " flags " << c.flags);
    auto* block = static_cast<unsigned char*>(IDL_AllocVec(c.first, 0));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, c.first);
    block = static_cast<unsigned char*>(IDL_ReAllocVec(block, c.middle, 0));
    ASSERT_NE(block, nullptr);
    block = static_cast<unsigned char*>(IDL_ReAllocVec(block, c.last, c.flags));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(HeapSize(GetProcessHeap(), 0, block), c.last);
    EXPECT_TRUE(AllBytesAre(block, c.kept, 0x5A));
    EXPECT_TRUE(AllBytesAre(block + c.kept, c.zeroed, 0));
    IDL_FreeVec(block);
  }
}

TEST(AllocVecTest, FailedReAllocKeepsTheBlock) {
  auto* block = static_cast<unsigned char*>(IDL_AllocVec(32, 0));
  ASSERT_NE(block, nullptr);
  std::memset(block, 0x33, 32);
  EXPECT_EQ(IDL_ReAllocVec(block, static_cast<size_t>(1) << 62, kMemClear), nullptr);
  EXPECT_TRUE(AllBytesAre(block, 32, 0x33));
  IDL_FreeVec(block);
}

// The spares: what is given back is what the next reader of a size it fits
// gets; two holders at once never share a block; a size beyond the spares is
// a fresh block, and a larger block given back takes a smaller spare's place.
TEST(KeptBlockTest, GivenBackBlocksServeTheNextReaders) {
  // Spares that earlier tests left (of any size) may serve the first two;
  // every figure below follows the blocks this test saw.
  const size_t size = 256 << 10;
  void* first = nullptr;
  void* second = nullptr;
  size_t first_size = 0;
  size_t second_size = 0;
  {
    const T_KeptBlock a(size);
    const T_KeptBlock b(size);
    ASSERT_NE(a.get(), nullptr);
    ASSERT_NE(b.get(), nullptr);
    EXPECT_NE(a.get(), b.get());
    EXPECT_GE(a.size(), size);
    EXPECT_GE(HeapSize(GetProcessHeap(), 0, a.get()), a.size());
    first = a.get();
    second = b.get();
    first_size = a.size();
    second_size = b.size();
  }
  size_t largest = std::max(first_size, second_size);
  {
    const T_KeptBlock a(size);
    const T_KeptBlock b(16);  // a smaller size takes a kept block too
    EXPECT_TRUE((a.get() == first && b.get() == second) || (a.get() == second && b.get() == first));
    EXPECT_EQ(b.size(), b.get() == first ? first_size : second_size);
    const T_KeptBlock c(size);  // no spare left: a fresh block
    ASSERT_NE(c.get(), nullptr);
    EXPECT_NE(c.get(), first);
    EXPECT_NE(c.get(), second);
    largest = std::max(largest, c.size());
  }
  void* large = nullptr;
  {
    // Larger than every spare: a fresh block of the size asked for (the
    // heap may place it where a spare that went was).
    const T_KeptBlock big(largest * 2);
    ASSERT_NE(big.get(), nullptr);
    EXPECT_EQ(big.size(), largest * 2);
    large = big.get();
  }
  const T_KeptBlock again(largest * 2);
  EXPECT_EQ(again.get(), large);
}

// Holders taken and given back in random order and sizes, on two threads:
// each fills its block with a byte of its own, and no other holder's work
// may change it (a block handed to two holders at once would).
TEST(KeptBlockTest, NoBlockServesTwoHoldersAtOnce) {
  const auto run = [](unsigned seed, unsigned char first_mark, std::atomic<int>* faults) {
    struct Held {
      std::unique_ptr<T_KeptBlock> block;
      size_t size;
      unsigned char mark;
    };
    std::vector<Held> held;
    unsigned state = seed;
    const auto next = [&state] {
      state = state * 1103515245u + 12345u;
      return (state >> 16) & 0x7FFF;
    };
    unsigned char mark = first_mark;
    for (int step = 0; step < 3000; ++step) {
      if (held.size() < 4 && (held.empty() || next() % 2 == 0)) {
        const size_t size = 1 + next() % 3 * (64 << 10) + next() % 4096;
        Held item{std::make_unique<T_KeptBlock>(size), size, mark};
        mark = static_cast<unsigned char>(mark + 2);
        if (item.block->get() == nullptr || item.block->size() < size) {
          ++*faults;
          continue;
        }
        std::memset(item.block->get(), item.mark, size);
        held.push_back(std::move(item));
      } else {
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(next() % held.size()));
      }
      for (const Held& item : held) {
        if (!AllBytesAre(item.block->get(), item.size, item.mark)) ++*faults;
      }
    }
  };
  std::atomic<int> faults{0};
  std::thread other(run, 7u, static_cast<unsigned char>(1), &faults);
  run(11u, 2, &faults);
  other.join();
  EXPECT_EQ(faults.load(), 0);
}

}  // namespace
