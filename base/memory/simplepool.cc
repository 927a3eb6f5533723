#include <windows.h>

#include <cstddef>
#include <cstring>
#include <limits>

#include "base/check.h"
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

// The pool's lock word, 0 free and 1 held. Holders keep it for a few dozen
// instructions, so a waiter spins first; a waiter that keeps finding it held
// gives its processor away, since the holder may itself be waiting for one
// (threads outnumber processors on a busy machine, and spinning then only
// delays the holder). A serialised pool is never locked.
class PoolLock {
 public:
  explicit PoolLock(simempool_type* pool)
      : word_((pool->creation_flags & kSimplePoolSerialised) ? nullptr : &pool->lock) {
    Lock();
  }
  ~PoolLock() {
    if (held_) Unlock();
  }
  PoolLock(const PoolLock&) = delete;
  PoolLock& operator=(const PoolLock&) = delete;

  void Lock() {
    if (word_ == nullptr) return;
    for (unsigned tries = 0; InterlockedCompareExchange(word_, 1, 0) != 0; ++tries) {
      // Wait by reading: a failing exchange would take the line from the holder.
      while (*word_ != 0) {
        if (tries < kSpinsBeforeYield) {
          YieldProcessor();
          ++tries;
        } else {
          SwitchToThread();
        }
      }
    }
    held_ = true;
  }
  void Unlock() {
    held_ = false;
    if (word_ != nullptr) InterlockedExchange(word_, 0);
  }

 private:
  static constexpr unsigned kSpinsBeforeYield = 64;
  volatile long* word_;
  bool held_ = false;
};

T_SimpleChunk* ChunkOf(T_ListNode* node) { return reinterpret_cast<T_SimpleChunk*>(node); }
T_SimpleChunk* ChunkOfRoomNode(T_ListNode* node) {
  return reinterpret_cast<T_SimpleChunk*>(reinterpret_cast<unsigned char*>(node) -
                                          offsetof(T_SimpleChunk, room_node));
}

bool ChunksAreRegions(const simempool_type* pool) { return (pool->creation_flags & kSimplePoolChunkRegions) != 0; }

// The bytes of a region chunk's blocks.
uint64_t RegionArea(const simempool_type* pool) {
  return pool->chunk_size > sizeof(T_SimpleChunk) ? pool->chunk_size - sizeof(T_SimpleChunk) : pool->chunk_size;
}

// A block of n bytes (back pointer included) that a region pool serves as a
// chunk of its own: one larger than a chunk would make a class whose chunks
// hold several such blocks (committed whole for the first one) and a class
// table entry far out, both kept until the pool goes.
bool IsLoneBlock(const simempool_type* pool, uint64_t n) { return ChunksAreRegions(pool) && n > RegionArea(pool); }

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
  const uint64_t area = ChunksAreRegions(pool) ? RegionArea(pool) : pool->chunk_size;
  uint64_t per_chunk = area / block_size;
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
  cls->with_room.Init();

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

void FreeChunk(const simempool_type* pool, T_SimpleChunk* chunk) {
  if (ChunksAreRegions(pool)) {
    VirtualFree(chunk, 0, MEM_RELEASE);
  } else {
    IDL_FreeVec(chunk);
  }
}

// A fresh chunk for `cls`, every block untouched; null when memory runs out.
// It reads only the class's fixed sizes and the pool's creation flags, so it
// runs outside the pool's lock.
T_SimpleChunk* MakeChunk(const simempool_type* pool, T_SimpleSizeClass* cls) {
  const size_t size = sizeof(T_SimpleChunk) + static_cast<size_t>(cls->blocks_per_chunk * cls->block_size);
  auto* chunk = static_cast<T_SimpleChunk*>(ChunksAreRegions(pool)
                                                ? VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)
                                                : IDL_AllocVec(size, 0));
  if (chunk == nullptr) return nullptr;
  chunk->free_count = cls->blocks_per_chunk;
  chunk->untouched = cls->blocks_per_chunk;
  chunk->owner = cls;
  chunk->free_list = nullptr;
  return chunk;
}

// Enters a fresh chunk at the head of the pool's chunk list and of its class's
// chunks with room, and makes it the class's current chunk.
void AddChunk(simempool_type* pool, T_SimpleChunk* chunk) {
  T_SimpleSizeClass* cls = chunk->owner;
  cls->free_blocks += cls->blocks_per_chunk;
  cls->empty_chunks += 1;
  cls->chunk_count += 1;
  pool->chunks.AddHead(&chunk->node);
  cls->with_room.AddHead(&chunk->room_node);
  cls->current = chunk;
}

// A lone block: its chunk has no class (owner null) and is given back with
// the block. Fresh regions are zero-filled, so kMemClear costs nothing.
void* AllocLoneBlock(simempool_type* pool, size_t size, uint32_t /*flags*/) {
  const size_t bytes = sizeof(T_SimpleChunk) + kSimpleBackPointerSize + size;
  auto* chunk = static_cast<T_SimpleChunk*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (chunk == nullptr) return nullptr;
  chunk->free_count = 0;
  chunk->untouched = 0;
  chunk->free_list = nullptr;
  chunk->owner = nullptr;
  unsigned char* block = chunk->Blocks();
  WriteWord(block, chunk);
  PoolLock lock(pool);
  pool->chunks.AddHead(&chunk->node);
  return block + kSimpleBackPointerSize;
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
  if (IsLoneBlock(pool, uint64_t{size} + kSimpleBackPointerSize)) return AllocLoneBlock(pool, size, flags);
  PoolLock lock(pool);

  T_SimpleSizeClass* cls = ClassFor(pool, uint64_t{size} + kSimpleBackPointerSize);
  if (cls == nullptr) return nullptr;

  if (cls->free_blocks == 0) {
    // A class record lives as long as the pool and its block size never
    // changes, so the chunk can be built without the lock. When blocks of
    // the class came free meanwhile (another thread added a chunk, or freed
    // blocks), the fresh chunk goes back: added beside chunks that may be
    // wholly free, it would leave the class more than one spare empty chunk.
    lock.Unlock();
    T_SimpleChunk* fresh = MakeChunk(pool, cls);
    lock.Lock();
    if (fresh == nullptr) return nullptr;
    if (cls->free_blocks == 0) {
      AddChunk(pool, fresh);
    } else {
      FreeChunk(pool, fresh);
    }
  }
  if (cls->current == nullptr || cls->current->free_count == 0) {
    BASE_DCHECK(!cls->with_room.IsEmpty());  // free_blocks > 0: some chunk has room
    cls->current = ChunkOfRoomNode(cls->with_room.Next(nullptr));
  }

  T_SimpleChunk* chunk = cls->current;
  unsigned char* block;
  if (chunk->free_list != nullptr) {
    block = static_cast<unsigned char*>(chunk->free_list);
    chunk->free_list = ReadWord(block);
  } else {
    BASE_DCHECK(chunk->untouched > 0);
    block = chunk->Blocks() + (cls->blocks_per_chunk - chunk->untouched) * cls->block_size;
    chunk->untouched -= 1;
  }
  if (chunk->free_count == cls->blocks_per_chunk) cls->empty_chunks -= 1;
  cls->free_blocks -= 1;
  chunk->free_count -= 1;
  if (chunk->free_count == 0) T_List::Remove(&chunk->room_node);

  if (flags & kMemClear) std::memset(block, 0, static_cast<size_t>(cls->block_size));
  WriteWord(block, chunk);
  return block + kSimpleBackPointerSize;
}

void SimplePoolFree(simempool_type* pool, void* user_block) {
  if (pool == nullptr || user_block == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(user_block) - kSimpleBackPointerSize;
  PoolLock lock(pool);

  auto* chunk = static_cast<T_SimpleChunk*>(ReadWord(block));
  T_SimpleSizeClass* cls = chunk->owner;
  if (cls == nullptr) {
    T_List::Remove(&chunk->node);
    lock.Unlock();
    FreeChunk(pool, chunk);
    return;
  }
  WriteWord(block, chunk->free_list);
  chunk->free_list = block;
  cls->free_blocks += 1;
  if (chunk->free_count++ == 0) cls->with_room.AddHead(&chunk->room_node);

  if (chunk->free_count == cls->blocks_per_chunk) {
    // Each class keeps at most one spare empty chunk besides its current one.
    if (chunk != cls->current && cls->empty_chunks >= 1 && !ChunksAreRegions(pool)) {
      T_List::Remove(&chunk->node);
      T_List::Remove(&chunk->room_node);
      cls->free_blocks -= cls->blocks_per_chunk;
      cls->chunk_count -= 1;
      FreeChunk(pool, chunk);
    } else {
      cls->empty_chunks += 1;
    }
  }
}

void SimplePoolTrim(simempool_type* pool) {
  if (pool == nullptr) return;
  PoolLock lock(pool);
  T_ListNode* node = pool->chunks.Next(nullptr);
  while (node != nullptr) {
    T_SimpleChunk* chunk = ChunkOf(node);
    node = pool->chunks.Next(node);
    T_SimpleSizeClass* cls = chunk->owner;
    if (cls == nullptr || chunk->free_count != cls->blocks_per_chunk) continue;
    T_List::Remove(&chunk->node);
    T_List::Remove(&chunk->room_node);
    cls->free_blocks -= cls->blocks_per_chunk;
    cls->empty_chunks -= 1;
    cls->chunk_count -= 1;
    if (cls->current == chunk) cls->current = nullptr;
    FreeChunk(pool, chunk);
  }
  // A class of a serialised pool with no chunk left goes too, and the table
  // shrinks back to the classes in use: blocks of many sizes, used once,
  // would keep both at their peak. (In a locked pool an allocation may hold
  // a class record while it makes a chunk outside the lock.)
  if (!(pool->creation_flags & kSimplePoolSerialised)) return;
  uint32_t used = kInitialClassCount;
  for (uint32_t i = 0; i < pool->class_count; ++i) {
    T_SimpleSizeClass* cls = pool->classes[i];
    if (cls == nullptr) continue;
    if (cls->chunk_count == 0) {
      IDL_FreeVec(cls);
      pool->classes[i] = nullptr;
    } else if (i >= used) {
      used = i + 1;
    }
  }
  if (used < pool->class_count) {
    void* table = IDL_ReAllocVec(pool->classes, used * sizeof(T_SimpleSizeClass*), 0);
    if (table != nullptr) {
      pool->classes = static_cast<T_SimpleSizeClass**>(table);
      pool->class_count = used;
    }
  }
}

void SimplePool::Delete(simempool_type* pool) {
  if (pool == nullptr) return;
  while (T_ListNode* node = pool->chunks.RemHead()) {
    T_SimpleChunk* chunk = ChunkOf(node);
    if (chunk->owner != nullptr) chunk->owner->free_blocks -= chunk->free_count;
    FreeChunk(pool, chunk);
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
