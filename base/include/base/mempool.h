// Memory pools of the base library.
//
// Four places serve allocations:
//  - private pools (IDC_MemPool): a growable Win32 heap of their own with a
//    count of the bytes in use; deleting the pool frees every block at once;
//  - the deliverable's default pool, reached through DefaultPool();
//  - the deliverable's simple block pool (SimplePool()): small blocks in size
//    classes 4 bytes apart, carved from chunks under a spin lock;
//  - plain process-heap blocks (IDL_AllocVec and friends).
//
// Allocation flags are the library's own: only the value 1 ("clear") has a
// meaning and asks for a zero-filled block. No allocation throws; exhausted
// memory gives null.
#ifndef BASE_MEMPOOL_H_
#define BASE_MEMPOOL_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/list.h"

// The "clear" allocation flag.
constexpr uint32_t kMemClear = 1;

// ---------------------------------------------------------------------------
// Private pools

class IDC_MemPool {
 public:
  // Creates the heap (growable, no flags); a heap that cannot be had leaves
  // the pool answering every allocation with null.
  IDC_MemPool();
  // Destroys the heap and with it every block still allocated.
  ~IDC_MemPool();
  IDC_MemPool(const IDC_MemPool&) = delete;
  IDC_MemPool& operator=(const IDC_MemPool&) = delete;

  // Creates the heap: HeapCreate(options, initial, maximum). Answers 0,
  // E_OUTOFMEMORY (0x8007000E) when HeapCreate fails, or E_FAIL (0x80004005)
  // without any change when the pool already has a heap.
  long PoolCreate(size_t initial_size, size_t maximum_size, uint32_t options);

  // The Win32 heap handle; null when it could not be created.
  void* Heap() const { return heap_; }
  // Bookkeeping only: grows by the requested size of each allocation and
  // shrinks by the heap's own size of each freed block.
  uint64_t BytesInUse() const { return bytes_in_use_.load(std::memory_order_relaxed); }

 private:
  friend void* PoolAlloc(IDC_MemPool*, size_t, uint32_t);
  friend bool PoolFree(IDC_MemPool*, void*, uint32_t);

  void* heap_ = nullptr;
  std::atomic<uint64_t> bytes_in_use_{0};
};

// Makes a pool; null when memory is exhausted (for the pool record or its
// heap). The name, size hint and flags are accepted and ignored.
IDC_MemPool* NewMemPool(const char* name = nullptr, size_t size_hint = 0,
                        uint32_t flags = 0);
// Destroys the pool's heap with every block in it and deletes the pool; null
// is accepted.
void DeleteMemPool(IDC_MemPool* pool);

// HeapAlloc on the pool's heap with Win32 heap flags; null on failure.
void* PoolAlloc(IDC_MemPool* pool, size_t size, uint32_t heap_flags);
// PoolAlloc with HEAP_ZERO_MEMORY when `flags` has kMemClear.
void* PoolAllocMem(IDC_MemPool* pool, size_t size, uint32_t flags);
// HeapFree of a block of this pool; true when HeapFree succeeded. A null
// block does nothing and answers true.
bool PoolFree(IDC_MemPool* pool, void* block, uint32_t heap_flags);
bool PoolFreeMem(IDC_MemPool* pool, void* block);

// ---------------------------------------------------------------------------
// Pool references

// One word naming a pool (null = none yet). Objects that allocate keep one
// and allocate and free through it. Copying a reference does not copy the
// pool; only the deliverable's default pool reference (stdmempass_type) owns
// its pool.
class IDC_MemPoolReference {
 public:
  constexpr IDC_MemPoolReference() = default;
  constexpr explicit IDC_MemPoolReference(IDC_MemPool* pool) : pool_(pool) {}

  void* Alloc(size_t size, uint32_t flags) const;
  void Free(void* block) const;

  IDC_MemPool* Pool() const { return pool_; }
  void Set(IDC_MemPool* pool) { pool_ = pool; }
  bool IsSet() const { return pool_ != nullptr; }

 protected:
  IDC_MemPool* pool_ = nullptr;
};

void* PoolAllocVia(const IDC_MemPoolReference* ref, size_t size, uint32_t flags);
void pool_free_via(const IDC_MemPoolReference* ref, void* block);
// The same through a reference, so that PoolAllocMem(DefaultPool(), ...) reads
// like a call on the pool itself.
void* PoolAllocMem(const IDC_MemPoolReference* ref, size_t size, uint32_t flags);
bool PoolFreeMem(const IDC_MemPoolReference* ref, void* block);

// The deliverable's default pool reference: it owns its pool and deletes it
// (freeing every block still in it) when it is destroyed at exit.
class stdmempass_type : public IDC_MemPoolReference {
 public:
  constexpr stdmempass_type() = default;
  ~stdmempass_type();
  stdmempass_type(const stdmempass_type&) = delete;
  stdmempass_type& operator=(const stdmempass_type&) = delete;
};

// The deliverable's default pool reference. The pool is made by the first
// call, exactly once even when several threads call at the same time.
stdmempass_type* DefaultPool();

// Allocation operators for classes that live in the default pool.
void* PoolAllocDefault(size_t size, uint32_t flags);
void PoolFreeDefault(void* block);

// ---------------------------------------------------------------------------
// Simple block pool

struct T_SimpleChunk;
struct T_SimpleSizeClass;

// Blocks of size n are served from the class of (n + 8 + 3) / 4, whose blocks
// are n + 8 bytes rounded up to a multiple of 4 (at least 8): an 8-byte back
// pointer to the chunk, then the caller's bytes. Blocks are therefore only
// 4-byte aligned.
struct simempool_type {
  volatile long lock;          // spin lock word: 0 free, 1 held
  void* owner;                 // given at creation; not used
  T_List chunks;               // every chunk of every class, newest first
  uint32_t class_count;        // entries of `classes` (256 at creation)
  T_SimpleSizeClass** classes; // null where a class was never used
  uint32_t state_flags;        // not used
  uint32_t creation_flags;     // kSimplePoolSerialised or not; other bits unused
  uint64_t chunk_size;         // nominal bytes of a chunk's block area
};

// A creation flag for a pool whose owner never calls it from two threads at
// once: its calls take no lock.
constexpr uint32_t kSimplePoolSerialised = 0x10000;
// A creation flag for a pool whose chunks are regions of their own rather
// than process-heap blocks: a chunk given back leaves no hole in the heap,
// and its memory goes back to the system. Each chunk's header and blocks
// fit the chunk size (a region is committed by whole pages), and empty
// chunks stay with their class until SimplePoolTrim: giving a region back
// costs a system call, and a pool that empties chunks by the thousand
// mostly fills them again soon. A block larger than a chunk's blocks may
// take is a region of its own, given back with it, and enters no class.
constexpr uint32_t kSimplePoolChunkRegions = 0x20000;

// Makes a simple pool whose chunks hold about `chunk_size` bytes of blocks;
// null when memory cannot be had.
simempool_type* NewSimplePool(void* owner, uint64_t chunk_size, uint32_t flags);
// A block of at least `size` usable bytes (zeroed with kMemClear), or null.
void* SimplePoolAlloc(simempool_type* pool, size_t size, uint32_t flags);
// Returns a block that SimplePoolAlloc gave; null is accepted.
void SimplePoolFree(simempool_type* pool, void* block);
// Gives back every chunk whose blocks are all free (the spare ones a class
// keeps too); in a serialised pool the classes left without a chunk go as
// well, and the class table shrinks to the classes still in use (never
// below its first size). Null is accepted.
void SimplePoolTrim(simempool_type* pool);

struct SimplePool {
  // Frees every chunk (blocks still in use with them), the size classes and
  // the pool record; null is accepted.
  static void Delete(simempool_type* pool);
};

// One word naming a simple pool (null = none).
struct SimplePoolRef {
  simempool_type* pool;

  // Makes the pool when the reference is empty; an existing pool is kept.
  // True when the reference holds a pool afterwards. The tag is not used.
  bool Init(const char* tag, uint64_t chunk_size, uint32_t flags);
  void Clear() { pool = nullptr; }
  // Deletes the pool behind the reference (when set) and clears it.
  void Destroy();
};

void* SimplePoolRefAlloc(SimplePoolRef* ref, size_t size, uint32_t flags);
void SimplePoolRefFree(SimplePoolRef* ref, void* block);
inline void* SimplePoolAlloc(SimplePoolRef* ref, size_t size, uint32_t flags) {
  return SimplePoolRefAlloc(ref, size, flags);
}
inline void SimplePoolFree(SimplePoolRef* ref, void* block) {
  SimplePoolRefFree(ref, block);
}

// Chunk size of the deliverable's simple pool.
constexpr uint64_t kSimplePoolChunkSize = 8192;

// The deliverable's simple pool reference. The pool (8192-byte chunks) is
// made by the first call, exactly once even when several threads call at the
// same time, and deleted at exit.
SimplePoolRef* SimplePool();

// ---------------------------------------------------------------------------
// Process-heap blocks

// A process-heap block (zeroed with kMemClear), or null.
void* IDL_AllocVec(size_t size, uint32_t flags);
// Resizes a process-heap block (kMemClear zeroes the grown part); a null
// block is a fresh IDL_AllocVec. Null on failure, the old block then stays.
void* IDL_ReAllocVec(void* block, size_t size, uint32_t flags);
// Frees a process-heap block; null is ignored.
void IDL_FreeVec(void* block);

void* IDL_AllocVecSized(size_t size, uint32_t flags);
// The size is accepted and ignored.
void IDL_FreeVecSized(void* block, size_t size);

// ---------------------------------------------------------------------------
// Kept blocks for file reads

// A process-heap block for reading files through, kept for the next reader
// when it is given back. Under Wine a heap block of this size is released to
// the system when freed, and every read into a fresh one first faults in each
// of its pages: a copy of many small files paid that for every file. Up to
// kKeptBlockSpares blocks are kept (a copy and its version scan hold two at
// once); a block is never handed to two holders at once, from any thread.
constexpr size_t kKeptBlockSpares = 2;

class T_KeptBlock {
 public:
  // A kept block of at least `size` bytes when one is spare, else a fresh
  // one; get() is null when memory is exhausted. The contents are undefined.
  explicit T_KeptBlock(size_t size);
  // Back among the spares, or freed when they are full.
  ~T_KeptBlock();
  T_KeptBlock(const T_KeptBlock&) = delete;
  T_KeptBlock& operator=(const T_KeptBlock&) = delete;

  void* get() const { return block_; }
  // At least the size asked for.
  size_t size() const { return size_; }

 private:
  void* block_;
  size_t size_;
};

#endif  // BASE_MEMPOOL_H_
