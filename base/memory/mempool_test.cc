#include "base/mempool.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace
