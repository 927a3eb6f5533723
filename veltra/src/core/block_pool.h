// The library's own memory: one simple block pool (32768-byte chunks) for
// nodes, positions, child entries, iterator handles, name atoms and paths,
// and small free lists that recycle handle and atom records before the block
// pool is asked.
//
// The block pool lives from the first Veltra_Init to the last Veltra_Cleanup.
// The library is called from one thread at a time, so the pool takes no lock.
#ifndef VELTRA_SRC_CORE_BLOCK_POOL_H_
#define VELTRA_SRC_CORE_BLOCK_POOL_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/mempool.h"
#include "core/load_block.h"

namespace database {

constexpr uint64_t kBlockPoolChunkSize = 32768;
// Chunks are regions of their own: a tree that comes and goes among the
// process heap's blocks would leave the heap holding its pages.
constexpr uint32_t kBlockPoolFlags = 0x8000 | kSimplePoolSerialised | kSimplePoolChunkRegions;

// Makes the block pool; false when memory cannot be had. Called once by the
// library's initialisation.
bool CreateBlockPool();
// Deletes the block pool and every block still in it.
void DeleteBlockPool();
// Gives back every chunk of the block pool that holds no block in use.
void TrimBlockPool();

// A block of at least `size` bytes, 8-byte aligned (zeroed when flags has
// bit 0); throws std::bad_alloc when memory cannot be had.
void* BlockAlloc(size_t size, uint32_t flags = 0);
// A block of BlockAlloc back to the pool; null is accepted.
void BlockFree(void* block);

// An object of `size` bytes: cut from a load block while a stream is loaded
// (core/load_block.h), else taken from the free list of its size when it is
// a small one (positions, nodes and child entries come and go by the
// thousand in one operation), else from the block pool.
inline void* ObjectAlloc(size_t size);
// The object back to its load block, to the free list of its size, or to
// the block pool.
inline void ObjectFree(void* block, size_t size);

// Class-specific allocation for objects that live in the block pool. The
// sized delete gives back the size of the object's own class (every class
// that is deleted through a base has a virtual destructor).
struct BlockPoolObject {
  static void* operator new(size_t size) { return ObjectAlloc(size); }
  static void operator delete(void* block, size_t size) { ObjectFree(block, size); }
};

// A cache of equally sized records in front of the block pool: a given-back
// record is kept for the next take; when the cache reaches its limit, half of
// it goes back to the pool at once. The records are held in an array, not
// linked through themselves: a take then reads no record, so taking many in
// a row (a tree built again after a removal) does not wait for each one's
// memory in turn.
class FreeList {
 public:
  FreeList(size_t record_size, uint32_t limit) : record_size_(record_size), limit_(limit) {}
  FreeList(const FreeList&) = delete;
  FreeList& operator=(const FreeList&) = delete;
  ~FreeList();

  // A cached record (zeroed when flags has bit 0) or a new block.
  void* Take(uint32_t flags = 0) {
    if (count_ == 0 || (flags & 1)) return TakeSlowly(flags);
    return records_[--count_];
  }
  void Give(void* record) {
    if (record == nullptr) return;
    if (count_ == capacity_ && !Grow()) {
      BlockFree(record);
      return;
    }
    records_[count_] = record;
    if (++count_ >= limit_) Spill();
  }
  // Gives every cached record back to the block pool.
  void Empty();
  // The same, and the array that held them goes too.
  void Release();

  uint32_t CachedCount() const { return count_; }
  uint32_t Limit() const { return limit_; }

 private:
  void* TakeSlowly(uint32_t flags);
  // Room for more records; false when memory ran out.
  bool Grow();
  // Gives half of the cached records back to the block pool.
  void Spill();

  size_t record_size_;
  uint32_t limit_;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
  void** records_ = nullptr;  // process heap
};

constexpr uint32_t kHandleFreeListLimit = 64;
constexpr uint32_t kAtomFreeListLimit = 64;

// The free lists of iterator handles and of name atoms; valid while the
// library is initialised.
FreeList& HandleFreeList();
FreeList& AtomFreeList();

// Made and deleted with the block pool.
void CreateFreeLists();
void DeleteFreeLists();
// Every free list gives back what it keeps (the lists stay).
void EmptyFreeLists();

// Object free lists for the sizes up to kLargestCachedObject, one per 8
// bytes; each pool call costs more than a free list's take or give, and a
// library used from one thread at a time churns these sizes the most.
// They keep every object given back, so each size holds at most as many
// as were ever in use at once: a tree removed is mostly followed by one
// of the same shape (a project closed and opened, a value list rebuilt),
// which then takes its nodes and entries without a pool call, as a load
// takes its kept blocks. Everything goes back at the library's cleanup.
constexpr size_t kLargestCachedObject = 256;
constexpr uint32_t kObjectFreeListLimit = UINT32_MAX;
extern FreeList* g_object_free_lists[kLargestCachedObject / 8 + 1];

inline FreeList* ObjectFreeList(size_t size) {
  return size <= kLargestCachedObject ? g_object_free_lists[(size + 7) / 8] : nullptr;
}

inline void* ObjectAlloc(size_t size) {
  if (g_load_block_scope != nullptr) {
    if (void* block = LoadBlockTake(size)) return block;
  }
  FreeList* list = ObjectFreeList(size);
  return list != nullptr ? list->Take() : BlockAlloc(size);
}

inline void ObjectFree(void* block, size_t size) {
  if (block == nullptr) return;
  if (g_load_block_count != 0 && LoadBlockGive(block, size)) return;
  FreeList* list = ObjectFreeList(size);
  if (list != nullptr) {
    list->Give(block);
  } else {
    BlockFree(block);
  }
}

}  // namespace database

#endif  // VELTRA_SRC_CORE_BLOCK_POOL_H_
