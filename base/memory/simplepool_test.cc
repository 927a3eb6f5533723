#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "base/mempool.h"
#include "simplepool_internal.h"

namespace {

T_SimpleChunk* BackPointer(const void* block) {
  T_SimpleChunk* chunk;
  std::memcpy(&chunk, static_cast<const unsigned char*>(block) - 8, sizeof chunk);
  return chunk;
}

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

class SimplePoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = NewSimplePool(nullptr, 8192, 0x8000);
    ASSERT_NE(pool_, nullptr);
  }
  void TearDown() override { SimplePool::Delete(pool_); }

  T_SimpleSizeClass* ClassOfSize(size_t size) { return pool_->classes[(size + 8 + 3) / 4]; }
  int ChunkCount() {
    int count = 0;
    for (T_ListNode* n = pool_->chunks.Next(nullptr); n; n = pool_->chunks.Next(n)) ++count;
    return count;
  }

  simempool_type* pool_ = nullptr;
  std::vector<unsigned char*> held_;
};

TEST_F(SimplePoolTest, FreshPoolRecord) {
  EXPECT_EQ(pool_->lock, 0);
  EXPECT_TRUE(pool_->chunks.IsEmpty());
  EXPECT_EQ(pool_->class_count, 256u);
  EXPECT_EQ(pool_->chunk_size, 8192u);
  for (uint32_t i = 0; i < pool_->class_count; ++i) EXPECT_EQ(pool_->classes[i], nullptr);
}

TEST_F(SimplePoolTest, OneByteBlocksLieTwelveBytesApartInOneChunk) {
  void* a = SimplePoolAlloc(pool_, 1, 0);
  void* b = SimplePoolAlloc(pool_, 1, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Address(b) - Address(a), 12u);
  T_SimpleChunk* chunk = BackPointer(a);
  EXPECT_EQ(BackPointer(b), chunk);
  EXPECT_EQ(reinterpret_cast<T_ListNode*>(chunk), pool_->chunks.Next(nullptr));
  EXPECT_EQ(Address(a), Address(chunk->Blocks()) + 8);  // first block of the chunk
  EXPECT_EQ(chunk->owner, ClassOfSize(1));
  EXPECT_EQ(chunk->free_count, 682u - 2);
  SimplePoolFree(pool_, a);
  SimplePoolFree(pool_, b);
}

TEST_F(SimplePoolTest, SizeClasses) {
  struct Case {
    size_t size;
    uint32_t index;
    uint64_t block_size;
    uint32_t blocks_per_chunk;
  };
  const Case cases[] = {
      {0, 2, 8, 1024},     // nothing usable beyond the back pointer
      {1, 3, 12, 682},     // 1..4 share the 12-byte class
      {4, 3, 12, 682},
      {5, 4, 16, 512},
      {2040, 512, 2048, 4},
      {3000, 752, 3008, 4},  // 8192 / 3008 = 2, raised to 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    void* block = SimplePoolAlloc(pool_, c.size, 0);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xEE, c.size);  // every asked-for byte is usable
    ASSERT_LT(c.index, pool_->class_count);
    T_SimpleSizeClass* cls = pool_->classes[c.index];
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(BackPointer(block)->owner, cls);
    EXPECT_EQ(cls->block_size, c.block_size);
    EXPECT_EQ(cls->blocks_per_chunk, c.blocks_per_chunk);
    EXPECT_EQ(cls->free_blocks, c.blocks_per_chunk - 1);
    SimplePoolFree(pool_, block);
  }
}

TEST_F(SimplePoolTest, TableGrowsToExactlyIndexPlusOne) {
  void* below = SimplePoolAlloc(pool_, 1012, 0);  // index 255
  EXPECT_EQ(pool_->class_count, 256u);
  void* at = SimplePoolAlloc(pool_, 1013, 0);  // index 256
  EXPECT_EQ(pool_->class_count, 257u);
  EXPECT_NE(pool_->classes[256], nullptr);
  EXPECT_EQ(pool_->classes[256]->block_size, 1024u);
  EXPECT_EQ(pool_->classes[256]->blocks_per_chunk, 8u);
  void* distant = SimplePoolAlloc(pool_, 4000, 0);  // index 1002
  EXPECT_EQ(pool_->class_count, 1003u);
  EXPECT_NE(pool_->classes[255], nullptr);  // earlier classes survive the growth
  for (uint32_t i = 257; i < 1002; ++i) EXPECT_EQ(pool_->classes[i], nullptr);
  SimplePoolFree(pool_, below);
  SimplePoolFree(pool_, at);
  SimplePoolFree(pool_, distant);
}

TEST_F(SimplePoolTest, ChunkSizeIsAParameter) {
  simempool_type* big = NewSimplePool(nullptr, 32768, 0);
  ASSERT_NE(big, nullptr);
  void* a = SimplePoolAlloc(big, 1, 0);
  EXPECT_EQ(BackPointer(a)->owner->blocks_per_chunk, 32768u / 12);
  SimplePool::Delete(big);

  simempool_type* huge = NewSimplePool(nullptr, 1 << 20, 0);
  void* b = SimplePoolAlloc(huge, 0, 0);
  EXPECT_EQ(BackPointer(b)->owner->blocks_per_chunk, 8192u);  // capped
  SimplePool::Delete(huge);
}

TEST_F(SimplePoolTest, ClearFlagZeroesWholeBlockAlsoOnReuse) {
  auto* dirty = static_cast<unsigned char*>(SimplePoolAlloc(pool_, 20, 0));
  std::memset(dirty, 0xCD, 20);
  SimplePoolFree(pool_, dirty);
  auto* clean = static_cast<unsigned char*>(SimplePoolAlloc(pool_, 20, kMemClear));
  EXPECT_EQ(clean, dirty);  // the freed block is the first one handed out again
  for (int i = 0; i < 20; ++i) EXPECT_EQ(clean[i], 0) << i;
  EXPECT_EQ(BackPointer(clean)->owner, ClassOfSize(20));
  SimplePoolFree(pool_, clean);
}

TEST_F(SimplePoolTest, EmptyChunksKeptOrGivenBack) {
  // 2040-byte blocks: 4 per chunk.
  std::vector<void*> a, b;
  for (int i = 0; i < 4; ++i) a.push_back(SimplePoolAlloc(pool_, 2040, 0));
  for (int i = 0; i < 4; ++i) b.push_back(SimplePoolAlloc(pool_, 2040, 0));
  void* c = SimplePoolAlloc(pool_, 2040, 0);
  T_SimpleSizeClass* cls = ClassOfSize(2040);
  ASSERT_EQ(ChunkCount(), 3);
  EXPECT_EQ(cls->current, BackPointer(c));
  EXPECT_EQ(cls->free_blocks, 3u);
  EXPECT_EQ(cls->empty_chunks, 0u);

  for (void* p : a) SimplePoolFree(pool_, p);  // first spare: kept
  EXPECT_EQ(ChunkCount(), 3);
  EXPECT_EQ(cls->empty_chunks, 1u);
  EXPECT_EQ(cls->free_blocks, 7u);

  for (void* p : b) SimplePoolFree(pool_, p);  // second spare: given back at once
  EXPECT_EQ(ChunkCount(), 2);
  EXPECT_EQ(cls->empty_chunks, 1u);
  EXPECT_EQ(cls->free_blocks, 7u);

  SimplePoolFree(pool_, c);  // the current chunk stays, even as a second spare
  EXPECT_EQ(ChunkCount(), 2);
  EXPECT_EQ(cls->empty_chunks, 2u);
  EXPECT_EQ(cls->free_blocks, 8u);
}

// A trim gives back every wholly free chunk, the spare and the current one
// among them, and keeps the chunks with blocks in use as they are; a pool
// made with chunks as regions of their own behaves the same, and its
// chunks' memory is no longer committed afterwards.
TEST_F(SimplePoolTest, TrimGivesBackEveryWhollyFreeChunk) {
  for (const uint32_t flags : {0x8000u, 0x8000u | kSimplePoolChunkRegions}) {
    SCOPED_TRACE(flags);
    simempool_type* pool = NewSimplePool(nullptr, 8192, flags);
    ASSERT_NE(pool, nullptr);
    // 2040-byte blocks: 4 per chunk; three chunks, the last one current.
    std::vector<void*> blocks;
    for (int i = 0; i < 9; ++i) blocks.push_back(SimplePoolAlloc(pool, 2040, 0));
    void* kept = SimplePoolAlloc(pool, 100, 0);
    std::memset(kept, 0x5a, 100);
    T_SimpleSizeClass* cls = pool->classes[(2040 + 8 + 3) / 4];
    T_SimpleChunk* spare = BackPointer(blocks[0]);
    for (int i = 0; i < 4; ++i) SimplePoolFree(pool, blocks[i]);    // the spare
    for (int i = 8; i < 9; ++i) SimplePoolFree(pool, blocks[i]);    // the current one
    SimplePoolFree(pool, blocks[4]);                                  // one in use stays
    ASSERT_EQ(cls->empty_chunks, 2u);

    SimplePoolTrim(pool);
    int chunks = 0;
    for (T_ListNode* n = pool->chunks.Next(nullptr); n; n = pool->chunks.Next(n)) ++chunks;
    EXPECT_EQ(chunks, 2) << "the chunk with three blocks in use and the 100-byte block's";
    EXPECT_EQ(cls->empty_chunks, 0u);
    EXPECT_EQ(cls->free_blocks, 1u);
    EXPECT_EQ(cls->current, nullptr);
    if (flags & kSimplePoolChunkRegions) {
      MEMORY_BASIC_INFORMATION info = {};
      ASSERT_NE(VirtualQuery(spare, &info, sizeof info), 0u);
      EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE));
    }
    EXPECT_EQ(static_cast<unsigned char*>(kept)[99], 0x5a);
    // Allocation goes on after the trim.
    void* again = SimplePoolAlloc(pool, 2040, 0);
    EXPECT_EQ(BackPointer(again), BackPointer(blocks[5])) << "the chunk with room serves first";
    void* fresh = SimplePoolAlloc(pool, 2040, 0);
    EXPECT_NE(fresh, nullptr);
    SimplePool::Delete(pool);
  }
}

TEST_F(SimplePoolTest, RegionPoolServesBlocksPastAChunkAsRegionsOfTheirOwn) {
  simempool_type* pool = NewSimplePool(nullptr, 8192, 0x8000 | kSimplePoolChunkRegions);
  ASSERT_NE(pool, nullptr);
  struct Case {
    size_t size;
    bool lone;
  };
  // A chunk's blocks take 8192 bytes less its header.
  const Case cases[] = {{8192 - sizeof(T_SimpleChunk) - 8, false},
                        {8192 - sizeof(T_SimpleChunk) - 7, true},
                        {512 * 1024, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const uint32_t classes = pool->class_count;
    auto* block = static_cast<unsigned char*>(SimplePoolAlloc(pool, c.size, kMemClear));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0] | block[c.size - 1], 0);
    std::memset(block, 0xEE, c.size);
    T_SimpleChunk* chunk = BackPointer(block);
    EXPECT_EQ(chunk->owner == nullptr, c.lone);
    if (c.lone) EXPECT_EQ(pool->class_count, classes) << "no class table entry far out";
    SimplePoolFree(pool, block);
    if (c.lone) {
      MEMORY_BASIC_INFORMATION info = {};
      ASSERT_NE(VirtualQuery(chunk, &info, sizeof info), 0u);
      EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE)) << "given back with the block";
    }
  }
  // One still in use goes with the pool.
  ASSERT_NE(SimplePoolAlloc(pool, 100000, 0), nullptr);
  SimplePoolTrim(pool);
  SimplePool::Delete(pool);
}

TEST(SimplePoolSerialisedTest, TrimLetsClassesWithoutChunksGoAndShrinksTheTable) {
  for (const uint32_t flags : {0x8000u | kSimplePoolSerialised, 0x8000u}) {
    SCOPED_TRACE(flags);
    simempool_type* pool = NewSimplePool(nullptr, 8192, flags);
    ASSERT_NE(pool, nullptr);
    void* small = SimplePoolAlloc(pool, 100, 0);                  // index 27, in use
    void* middle = SimplePoolAlloc(pool, 1500, 0);                // index 377, in use
    std::vector<void*> gone = {SimplePoolAlloc(pool, 2000, 0),    // index 502
                               SimplePoolAlloc(pool, 4000, 0)};   // index 1002
    ASSERT_EQ(pool->class_count, 1003u);
    for (void* block : gone) SimplePoolFree(pool, block);
    SimplePoolTrim(pool);
    if (flags & kSimplePoolSerialised) {
      EXPECT_EQ(pool->class_count, 378u) << "up to the highest class in use";
      EXPECT_EQ(pool->classes[502], nullptr);
    } else {
      EXPECT_EQ(pool->class_count, 1003u) << "a locked pool keeps its classes";
    }
    EXPECT_NE(pool->classes[27], nullptr);
    EXPECT_EQ(BackPointer(middle)->owner, pool->classes[377]);
    SimplePoolFree(pool, middle);
    SimplePoolTrim(pool);
    if (flags & kSimplePoolSerialised) EXPECT_EQ(pool->class_count, 256u) << "never below the first size";
    // Allocation goes on after the trim, the table growing again as before.
    void* again = SimplePoolAlloc(pool, 4000, kMemClear);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(pool->class_count, 1003u);
    EXPECT_EQ(BackPointer(again)->owner, pool->classes[1002]);
    for (uint32_t i = 257; i < 1002; ++i) {
      if (flags & kSimplePoolSerialised) EXPECT_EQ(pool->classes[i], nullptr) << i;
    }
    EXPECT_EQ(BackPointer(small)->owner, pool->classes[27]);
    SimplePoolFree(pool, again);
    SimplePoolFree(pool, small);
    SimplePool::Delete(pool);
  }
}

TEST_F(SimplePoolTest, FullCurrentChunkFallsBackToAnotherWithRoom) {
  std::vector<void*> first;
  for (int i = 0; i < 4; ++i) first.push_back(SimplePoolAlloc(pool_, 2040, 0));
  std::vector<void*> second;
  second.push_back(SimplePoolAlloc(pool_, 2040, 0));
  SimplePoolFree(pool_, first[1]);
  for (int i = 0; i < 3; ++i) second.push_back(SimplePoolAlloc(pool_, 2040, 0));
  EXPECT_EQ(BackPointer(second[3]), BackPointer(second[0]));  // filled the current one
  void* again = SimplePoolAlloc(pool_, 2040, 0);
  EXPECT_EQ(again, first[1]);
  EXPECT_EQ(ChunkCount(), 2);
}

TEST_F(SimplePoolTest, ReuseTakesNewestChunkWithRoomAndLastFreedBlock) {
  // 2040-byte blocks: 4 per chunk. Chunks A, B and C are filled in turn, so
  // the chunk list runs C, B, A and C is current.
  void* blocks[3][4];
  for (auto& chunk : blocks) {
    for (void*& p : chunk) p = SimplePoolAlloc(pool_, 2040, 0);
  }
  T_SimpleSizeClass* cls = ClassOfSize(2040);
  ASSERT_EQ(ChunkCount(), 3);
  ASSERT_EQ(cls->current, BackPointer(blocks[2][0]));

  SimplePoolFree(pool_, blocks[0][1]);
  SimplePoolFree(pool_, blocks[0][3]);
  SimplePoolFree(pool_, blocks[1][2]);
  EXPECT_EQ(cls->free_blocks, 3u);

  // The full current chunk gives way to the first chunk with room from the
  // head of the list (B, newer than A); within a chunk the block freed last
  // comes first.
  struct Step {
    const char* name;
    void* expected;
  };
  const Step steps[] = {
      {"B, its only free block", blocks[1][2]},
      {"A, freed last", blocks[0][3]},
      {"A, freed first", blocks[0][1]},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    void* p = SimplePoolAlloc(pool_, 2040, 0);
    EXPECT_EQ(p, step.expected);
    EXPECT_EQ(cls->current, BackPointer(p));
  }
  EXPECT_EQ(cls->free_blocks, 0u);
  EXPECT_EQ(ChunkCount(), 3);

  // With nothing free, a new chunk goes to the head of the list and its
  // blocks come out in address order.
  void* d0 = SimplePoolAlloc(pool_, 2040, 0);
  void* d1 = SimplePoolAlloc(pool_, 2040, 0);
  EXPECT_EQ(pool_->chunks.Next(nullptr), reinterpret_cast<T_ListNode*>(BackPointer(d0)));
  EXPECT_EQ(Address(d1) - Address(d0), 2048u);
  EXPECT_EQ(cls->free_blocks, 2u);
}

TEST_F(SimplePoolTest, CurrentChunkCountsAsTheSpareEmptyChunk) {
  std::vector<void*> a;
  for (int i = 0; i < 4; ++i) a.push_back(SimplePoolAlloc(pool_, 2040, 0));
  void* b = SimplePoolAlloc(pool_, 2040, 0);  // second chunk, now current
  T_SimpleSizeClass* cls = ClassOfSize(2040);
  ASSERT_EQ(ChunkCount(), 2);
  ASSERT_EQ(cls->current, BackPointer(b));

  SimplePoolFree(pool_, b);  // the current chunk empties: kept and counted
  EXPECT_EQ(ChunkCount(), 2);
  EXPECT_EQ(cls->empty_chunks, 1u);
  EXPECT_EQ(cls->free_blocks, 4u);

  for (void* p : a) SimplePoolFree(pool_, p);  // a second empty chunk: given back
  EXPECT_EQ(ChunkCount(), 1);
  EXPECT_EQ(cls->empty_chunks, 1u);
  EXPECT_EQ(cls->free_blocks, 4u);

  // Taking a block from the empty current chunk makes it non-empty again.
  void* again = SimplePoolAlloc(pool_, 2040, 0);
  EXPECT_EQ(BackPointer(again), cls->current);
  EXPECT_EQ(cls->empty_chunks, 0u);
  EXPECT_EQ(cls->free_blocks, 3u);
  SimplePoolFree(pool_, again);
}

TEST_F(SimplePoolTest, OversizedRequestsGetNothing) {
  EXPECT_EQ(SimplePoolAlloc(pool_, std::numeric_limits<size_t>::max(), 0), nullptr);
  EXPECT_EQ(SimplePoolAlloc(pool_, std::numeric_limits<size_t>::max() - 8, 0), nullptr);
  EXPECT_EQ(pool_->lock, 0);  // a failed request leaves the lock free
  EXPECT_NE(SimplePoolAlloc(pool_, 1, 0), nullptr);
}

TEST_F(SimplePoolTest, NullArguments) {
  SimplePoolFree(pool_, nullptr);
  SimplePool::Delete(nullptr);
  EXPECT_EQ(SimplePoolAlloc(static_cast<simempool_type*>(nullptr), 4, 0), nullptr);
  SimplePoolRef empty{nullptr};
  EXPECT_EQ(SimplePoolRefAlloc(&empty, 4, 0), nullptr);
}

TEST_F(SimplePoolTest, ThreadsShareThePoolUnderItsLock) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::atomic<int> corrupted{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t, &corrupted] {
      std::vector<uint32_t*> held;
      for (int round = 0; round < kRounds; ++round) {
        const size_t words = 1 + (round + t) % 9;
        auto* block = static_cast<uint32_t*>(SimplePoolAlloc(pool_, words * 4, 0));
        if (block == nullptr) {
          ++corrupted;
          continue;
        }
        for (size_t w = 0; w < words; ++w) block[w] = static_cast<uint32_t>(t << 24 | words);
        held.push_back(block);
        if (round % 3 == 2) {
          for (uint32_t* p : held) {
            const uint32_t tag = p[0];
            const size_t n = tag & 0xFF;
            if ((tag >> 24) != static_cast<uint32_t>(t)) ++corrupted;
            for (size_t w = 0; w < n; ++w) {
              if (p[w] != tag) ++corrupted;
            }
            SimplePoolFree(pool_, p);
          }
          held.clear();
        }
      }
      for (uint32_t* p : held) SimplePoolFree(pool_, p);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(corrupted.load(), 0);
  for (T_ListNode* n = pool_->chunks.Next(nullptr); n; n = pool_->chunks.Next(n)) {
    auto* chunk = reinterpret_cast<T_SimpleChunk*>(n);
    EXPECT_EQ(chunk->free_count, chunk->owner->blocks_per_chunk);
  }
}

// The pool's books against its chunks: per class, the free blocks and wholly
// free chunks it counts, and its list of chunks with room holding exactly the
// chunks that have a free block; per chunk, a free list as long as its count
// less the blocks never handed out.
void ExpectConsistentBooks(simempool_type* pool) {
  for (uint32_t index = 0; index < pool->class_count; ++index) {
    T_SimpleSizeClass* cls = pool->classes[index];
    if (cls == nullptr) continue;
    SCOPED_TRACE(cls->block_size);
    uint32_t free_blocks = 0, empty_chunks = 0, with_room = 0;
    for (T_ListNode* n = pool->chunks.Next(nullptr); n; n = pool->chunks.Next(n)) {
      auto* chunk = reinterpret_cast<T_SimpleChunk*>(n);
      if (chunk->owner != cls) continue;
      ASSERT_LE(chunk->untouched, chunk->free_count);
      uint32_t listed = 0;
      for (void* block = chunk->free_list; block != nullptr; ++listed) {
        ASSERT_LE(listed, chunk->free_count - chunk->untouched);
        std::memcpy(&block, block, sizeof block);
      }
      EXPECT_EQ(listed + chunk->untouched, chunk->free_count);
      free_blocks += chunk->free_count;
      if (chunk->free_count == cls->blocks_per_chunk) ++empty_chunks;
      if (chunk->free_count > 0) ++with_room;
    }
    EXPECT_EQ(cls->free_blocks, free_blocks);
    EXPECT_EQ(cls->empty_chunks, empty_chunks);
    uint32_t in_list = 0;
    for (T_ListNode* n = cls->with_room.Next(nullptr); n; n = cls->with_room.Next(n)) {
      auto* chunk = reinterpret_cast<T_SimpleChunk*>(reinterpret_cast<unsigned char*>(n) -
                                                     offsetof(T_SimpleChunk, room_node));
      EXPECT_EQ(chunk->owner, cls);
      EXPECT_GT(chunk->free_count, 0u);
      ++in_list;
    }
    EXPECT_EQ(in_list, with_room);
  }
}

// Allocate, free a random half, allocate it again: every block keeps what its
// owner wrote, no two blocks overlap, and the books add up, on one thread and
// on several sharing the pool.
// A serialised pool never waits for its lock word: with the word held by
// nobody that would release it, a locked pool would spin here forever.
TEST(SimplePoolSerialisedTest, TakesNoLock) {
  simempool_type* pool = NewSimplePool(nullptr, 8192, 0x8000 | kSimplePoolSerialised);
  ASSERT_NE(pool, nullptr);
  pool->lock = 1;
  std::vector<void*> blocks;
  for (int i = 0; i < 2000; ++i) {  // more than one chunk holds
    void* block = SimplePoolAlloc(pool, 24, kMemClear);
    ASSERT_NE(block, nullptr);
    blocks.push_back(block);
  }
  for (void* block : blocks) SimplePoolFree(pool, block);
  EXPECT_EQ(pool->lock, 1);
  pool->lock = 0;
  SimplePool::Delete(pool);
}

TEST_F(SimplePoolTest, ChurnKeepsEveryBlockAndTheBooks) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    constexpr uint32_t kSlots = 20000;
    std::atomic<int> damaged{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([this, t, &damaged] {
        uint32_t state = 12345u + static_cast<uint32_t>(t);
        const auto random = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
        std::vector<unsigned char*> blocks(kSlots);
        std::vector<uint32_t> sizes(kSlots), generation(kSlots, 0);
        // A block holds its slot number, then a byte that also names the
        // thread and the slot's generation.
        const auto stamp = [&](uint32_t slot) {
          const auto fill = static_cast<unsigned char>(slot * 131 + t * 17 + generation[slot] * 7 + 1);
          std::memcpy(blocks[slot], &slot, 4);
          std::memset(blocks[slot] + 4, fill, sizes[slot] - 4);
        };
        const auto intact = [&](uint32_t slot) {
          const auto fill = static_cast<unsigned char>(slot * 131 + t * 17 + generation[slot] * 7 + 1);
          uint32_t written;
          std::memcpy(&written, blocks[slot], 4);
          if (written != slot) return false;
          for (uint32_t i = 4; i < sizes[slot]; ++i) {
            if (blocks[slot][i] != fill) return false;
          }
          return true;
        };
        const auto allocate = [&](uint32_t slot) {
          sizes[slot] = 4 + random() % 253;
          blocks[slot] = static_cast<unsigned char*>(SimplePoolAlloc(pool_, sizes[slot], 0));
          if (blocks[slot] == nullptr) {
            ++damaged;
            sizes[slot] = 0;
            return;
          }
          stamp(slot);
        };
        for (uint32_t slot = 0; slot < kSlots; ++slot) allocate(slot);
        std::vector<uint32_t> order(kSlots);
        for (uint32_t i = 0; i < kSlots; ++i) order[i] = i;
        for (uint32_t i = kSlots - 1; i > 0; --i) std::swap(order[i], order[random() % (i + 1)]);
        for (uint32_t i = 0; i < kSlots / 2; ++i) {
          const uint32_t slot = order[i];
          if (sizes[slot] && !intact(slot)) ++damaged;
          SimplePoolFree(pool_, blocks[slot]);
          ++generation[slot];
        }
        for (uint32_t i = 0; i < kSlots / 2; ++i) allocate(order[i]);
        for (uint32_t slot = 0; slot < kSlots; ++slot) {
          if (sizes[slot] && !intact(slot)) ++damaged;
        }
        // The blocks of the last thread stay allocated for the books below.
        if (t != 0) {
          for (unsigned char* block : blocks) SimplePoolFree(pool_, block);
        } else {
          held_ = std::move(blocks);
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(damaged.load(), 0);
    ExpectConsistentBooks(pool_);

    for (unsigned char* block : held_) SimplePoolFree(pool_, block);
    held_.clear();
    ExpectConsistentBooks(pool_);
    // Everything is free again: per class the current chunk and at most one
    // spare are left.
    for (uint32_t index = 0; index < pool_->class_count; ++index) {
      if (pool_->classes[index] != nullptr) EXPECT_LE(pool_->classes[index]->empty_chunks, 2u);
    }
    EXPECT_LE(ChunkCount(), 2 * 64);
  }
}

TEST(SimplePoolRefTest, InitClearDestroy) {
  SimplePoolRef ref{nullptr};
  ASSERT_TRUE(ref.Init("tree", 32768, 0));
  simempool_type* made = ref.pool;
  EXPECT_EQ(made->chunk_size, 32768u);
  EXPECT_TRUE(ref.Init("again", 8192, 0));  // an existing pool is kept
  EXPECT_EQ(ref.pool, made);
  void* block = SimplePoolRefAlloc(&ref, 10, kMemClear);
  ASSERT_NE(block, nullptr);
  SimplePoolRefFree(&ref, block);
  ref.Destroy();
  EXPECT_EQ(ref.pool, nullptr);
  ref.Destroy();  // nothing behind it: no-op

  SimplePoolRef other{NewSimplePool(nullptr, 8192, 0)};
  simempool_type* kept = other.pool;
  other.Clear();
  EXPECT_EQ(other.pool, nullptr);
  SimplePool::Delete(kept);
}

TEST(SimplePoolRefTest, DeliverablePool) {
  SimplePoolRef* ref = SimplePool();
  ASSERT_NE(ref, nullptr);
  ASSERT_NE(ref->pool, nullptr);
  EXPECT_EQ(SimplePool(), ref);
  EXPECT_EQ(ref->pool->chunk_size, 8192u);
  void* block = SimplePoolAlloc(SimplePool(), 3, kMemClear);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(BackPointer(block)->owner->block_size, 12u);
  SimplePoolFree(SimplePool(), block);
}

}  // namespace
