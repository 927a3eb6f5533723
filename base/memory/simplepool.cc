#include <windows.h>

#include <cstring>
#include <limits>

#include "base/mempool.h"
#include "simplepool_internal.h"

namespace {

constexpr uint32_t kInitialClassCount = 256;
constexpr uint32_t kMinBlocksPerChunk = 4;
constexpr uint32_t kMaxBlocksPerChunk = 8192;

// Blocks sit 4 bytes apart, so the words stored in them may be misaligned.
void* ReadWord(const void* at) {
  void* value;
  std::memcpy(&value, at, sizeof value);
  return value;
}
void WriteWord(void* at, const void* value) { std::memcpy(at, &value, sizeof value); }

class SpinLock {
 public:
  explicit SpinLock(simempool_type* pool) : word_(&pool->lock) {
    while (InterlockedCompareExchange(word_, 1, 0) != 0) {
    }
  }
  ~SpinLock() { InterlockedExchange(word_, 0); }
  SpinLock(const SpinLock&) = delete;
  SpinLock& operator=(const SpinLock&) = delete;

 private:
  volatile long* word_;
};

T_SimpleChunk* ChunkOf(T_ListNode* node) { return reinterpret_cast<T_SimpleChunk*>(node); }

// The class record for blocks of n bytes (back pointer included), made and
// entered into the table on first use; null when memory runs out.
T_SimpleSizeClass* ClassFor(simempool_type* pool, uint64_t n) {
  const uint64_t index = (n + 3) / 4;
  if (index < pool->class_count && pool->classes[index] != nullptr) {
    return pool->classes[index];
  }
  if (index >= std::numeric_limits<uint32_t>::max()) return nullptr;

  uint64_t block_size = (n + 3) & ~uint64_t{3};
  if (block_size < 8) block_size = 8;
  uint64_t per_chunk = pool->chunk_size / block_size;
  if (per_chunk > kMaxBlocksPerChunk) per_chunk = kMaxBlocksPerChunk;
  if (per_chunk < kMinBlocksPerChunk) per_chunk = kMinBlocksPerChunk;
  // A chunk must stay addressable, whatever size was asked for.
  if (block_size > (std::numeric_limits<size_t>::max() - sizeof(T_SimpleChunk)) / per_chunk) {
    return nullptr;
  }

  auto* cls = static_cast<T_SimpleSizeClass*>(IDL_AllocVec(sizeof(T_SimpleSizeClass), kMemClear));
  if (cls == nullptr) return nullptr;
  cls->block_size = block_size;
  cls->blocks_per_chunk = static_cast<uint32_t>(per_chunk);

  if (index >= pool->class_count) {
    const size_t entries = static_cast<size_t>(index) + 1;
    void* table = IDL_ReAllocVec(pool->classes, entries * sizeof(T_SimpleSizeClass*), kMemClear);
    if (table == nullptr) {
      IDL_FreeVec(cls);
      return nullptr;
    }
    pool->classes = static_cast<T_SimpleSizeClass**>(table);
    pool->class_count = static_cast<uint32_t>(entries);
  }
  pool->classes[index] = cls;
  return cls;
}

// A fresh chunk for `cls` with all its blocks threaded in address order, at
// the head of the pool's chunk list; null when memory runs out.
T_SimpleChunk* AddChunk(simempool_type* pool, T_SimpleSizeClass* cls) {
  const size_t area = static_cast<size_t>(cls->blocks_per_chunk * cls->block_size);
  auto* chunk = static_cast<T_SimpleChunk*>(IDL_AllocVec(sizeof(T_SimpleChunk) + area, 0));
  if (chunk == nullptr) return nullptr;
  chunk->free_count = cls->blocks_per_chunk;
  chunk->owner = cls;
  unsigned char* block = chunk->Blocks();
  chunk->free_list = block;
  for (uint32_t i = 1; i < cls->blocks_per_chunk; ++i) {
    unsigned char* next = block + cls->block_size;
    WriteWord(block, next);
    block = next;
  }
  WriteWord(block, nullptr);
  cls->free_blocks += cls->blocks_per_chunk;
  cls->empty_chunks += 1;
  pool->chunks.AddHead(&chunk->node);
  return chunk;
}

T_SimpleChunk* FirstChunkWithFreeBlock(simempool_type* pool, T_SimpleSizeClass* cls) {
  for (T_ListNode* node = pool->chunks.Next(nullptr); node; node = pool->chunks.Next(node)) {
    T_SimpleChunk* chunk = ChunkOf(node);
    if (chunk->owner == cls && chunk->free_count > 0) return chunk;
  }
  return nullptr;
}

}  // namespace

simempool_type* NewSimplePool(void* owner, uint64_t chunk_size, uint32_t flags) {
  auto* pool = static_cast<simempool_type*>(IDL_AllocVec(sizeof(simempool_type), kMemClear));
  if (pool == nullptr) return nullptr;
  pool->classes = static_cast<T_SimpleSizeClass**>(
      IDL_AllocVec(kInitialClassCount * sizeof(T_SimpleSizeClass*), kMemClear));
  if (pool->classes == nullptr) {
    IDL_FreeVec(pool);
    return nullptr;
  }
  pool->class_count = kInitialClassCount;
  pool->chunks.Init();
  pool->owner = owner;
  pool->creation_flags = flags;
  pool->chunk_size = chunk_size;
  return pool;
}

void* SimplePoolAlloc(simempool_type* pool, size_t size, uint32_t flags) {
  if (pool == nullptr) return nullptr;
  // Sizes so large that the block arithmetic would wrap get nothing.
  if (size > std::numeric_limits<size_t>::max() - 16) return nullptr;
  SpinLock lock(pool);

  T_SimpleSizeClass* cls = ClassFor(pool, uint64_t{size} + kSimpleBackPointerSize);
  if (cls == nullptr) return nullptr;

  if (cls->free_blocks == 0) {
    cls->current = AddChunk(pool, cls);
    if (cls->current == nullptr) return nullptr;
  } else if (cls->current == nullptr || cls->current->free_count == 0) {
    cls->current = FirstChunkWithFreeBlock(pool, cls);
  }

  T_SimpleChunk* chunk = cls->current;
  auto* block = static_cast<unsigned char*>(chunk->free_list);
  if (chunk->free_count == cls->blocks_per_chunk) cls->empty_chunks -= 1;
  chunk->free_list = ReadWord(block);
  cls->free_blocks -= 1;
  chunk->free_count -= 1;

  if (flags & kMemClear) std::memset(block, 0, static_cast<size_t>(cls->block_size));
  WriteWord(block, chunk);
  return block + kSimpleBackPointerSize;
}

void SimplePoolFree(simempool_type* pool, void* user_block) {
  if (pool == nullptr || user_block == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(user_block) - kSimpleBackPointerSize;
  SpinLock lock(pool);

  auto* chunk = static_cast<T_SimpleChunk*>(ReadWord(block));
  T_SimpleSizeClass* cls = chunk->owner;
  WriteWord(block, chunk->free_list);
  chunk->free_list = block;
  cls->free_blocks += 1;
  chunk->free_count += 1;

  if (chunk->free_count == cls->blocks_per_chunk) {
    // Each class keeps at most one spare empty chunk besides its current one.
    if (chunk != cls->current && cls->empty_chunks >= 1) {
      T_List::Remove(&chunk->node);
      cls->free_blocks -= cls->blocks_per_chunk;
      IDL_FreeVec(chunk);
    } else {
      cls->empty_chunks += 1;
    }
  }
}

void SimplePool::Delete(simempool_type* pool) {
  if (pool == nullptr) return;
  while (T_ListNode* node = pool->chunks.RemHead()) {
    T_SimpleChunk* chunk = ChunkOf(node);
    chunk->owner->free_blocks -= chunk->free_count;
    IDL_FreeVec(chunk);
  }
  for (uint32_t i = 0; i < pool->class_count; ++i) IDL_FreeVec(pool->classes[i]);
  IDL_FreeVec(pool->classes);
  IDL_FreeVec(pool);
}

bool SimplePoolRef::Init(const char* /*tag*/, uint64_t chunk_size, uint32_t flags) {
  if (pool == nullptr) pool = NewSimplePool(nullptr, chunk_size, flags);
  return pool != nullptr;
}

void SimplePoolRef::Destroy() {
  SimplePool::Delete(pool);
  pool = nullptr;
}

void* SimplePoolRefAlloc(SimplePoolRef* ref, size_t size, uint32_t flags) {
  return ref ? SimplePoolAlloc(ref->pool, size, flags) : nullptr;
}

void SimplePoolRefFree(SimplePoolRef* ref, void* block) {
  if (ref) SimplePoolFree(ref->pool, block);
}

namespace {

// Deletes the deliverable's simple pool at exit. Constant-initialised, so it
// is usable from any static constructor.
struct SimplePoolAtExit {
  SimplePoolRef ref{nullptr};
  ~SimplePoolAtExit() { ref.Destroy(); }
};
SimplePoolAtExit g_simple_pool;
INIT_ONCE g_simple_pool_once = INIT_ONCE_STATIC_INIT;

// Host editors call plug-ins from several threads: the pool is made exactly
// once. A failure leaves the reference empty and a later call tries again.
BOOL CALLBACK MakeSimplePool(PINIT_ONCE, PVOID, PVOID*) {
  return g_simple_pool.ref.Init("autoinit simempool_type ", kSimplePoolChunkSize, 0x8000)
             ? TRUE
             : FALSE;
}

}  // namespace

SimplePoolRef* SimplePool() {
  InitOnceExecuteOnce(&g_simple_pool_once, MakeSimplePool, nullptr, nullptr);
  return &g_simple_pool.ref;
}
