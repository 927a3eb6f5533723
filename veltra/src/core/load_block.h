// Load blocks: while a stream is loaded, the objects the block pool would
// hand out (the child entries and nodes of the loaded tree, mostly) are cut
// one after another from a few large blocks instead, with no per-object
// bookkeeping and no back pointer in front of each one.
//
// A block counts the objects cut from it that are still alive, in all and
// on each of its pages. An object is never given back on its own: ending it
// only lowers its block's counts, and the block goes back to the system
// when the count reaches zero and no load is cutting from it any more. A
// block that keeps only a few objects alive (a node moved out of a loaded
// document and kept) gives back the pages that hold none of them, so that
// it holds the pages of its survivors, not the whole block: the objects stay
// where they are, and every position, watcher and index that points at
// them stays good. Blocks grow from 8 KB to 64 KB within a
// load, so a small document does not hold a large block. Blocks of 64 KB
// that came free are kept for the next load, up to the most bytes the blocks
// held at once (the library's memory does not grow beyond that high-water
// mark, and everything goes back at cleanup): the next load would otherwise
// fault fresh pages in one by one. Blocks are regions of their own, not
// blocks of the process heap, which they would leave full of holes.
//
// The library is called from one thread at a time (as the block pool), so
// the blocks take no lock.
#ifndef VELTRA_SRC_CORE_LOAD_BLOCK_H_
#define VELTRA_SRC_CORE_LOAD_BLOCK_H_

#include <cstddef>
#include <cstdint>

namespace database {

constexpr size_t kLoadPageSize = 4096;
constexpr size_t kLargestLoadBlockSize = 64 * 1024;
constexpr size_t kLoadBlockPages = kLargestLoadBlockSize / kLoadPageSize;

// The record of a block, apart from its memory, so that the block's first
// page can go like any other.
struct T_LoadBlock {
  char* base;     // the block's memory
  size_t size;    // of the block
  size_t used;    // bytes cut
  uint32_t live;  // objects cut and not yet ended
  uint32_t cut;   // objects cut
  bool cutting;   // a scope still cuts from it
  bool deferred;  // on the list of blocks whose empty pages wait
  T_LoadBlock* previous_deferred;
  T_LoadBlock* next_deferred;
  uint16_t committed;  // a bit for each page still committed
  // Objects alive on each page; an object counts on every page it touches.
  uint16_t page_live[kLoadBlockPages];
};

// Larger objects are left to the block pool.
constexpr size_t kLargestCutObject = 512;

// While one lives, objects of the block pool's object sizes come from load
// blocks. Scopes nest (a load inside a load); each cuts from its own block.
class LoadBlockScope {
 public:
  LoadBlockScope();
  ~LoadBlockScope();
  LoadBlockScope(const LoadBlockScope&) = delete;
  LoadBlockScope& operator=(const LoadBlockScope&) = delete;

 private:
  LoadBlockScope* outer_;
  T_LoadBlock* block_ = nullptr;  // the block being cut, or null
  size_t next_size_;              // of the next block this scope makes
  friend void* LoadBlockTake(size_t size);
  friend void* LoadBlockTakeSlowly(size_t size);
  friend void* LoadBlockTakeTable(size_t size) noexcept;
};

// The innermost scope, or null.
extern LoadBlockScope* g_load_block_scope;
// Blocks alive (cut by a scope or holding live objects).
extern size_t g_load_block_count;
// Release scopes alive (below).
extern int g_load_block_release_depth;

// Room for an object of `size` bytes (8-byte aligned) from the innermost
// scope's block; null when there is no scope or the size is too large for
// a block (the caller asks the block pool). Throws std::bad_alloc when
// memory cannot be had.
inline void* LoadBlockTake(size_t size);
// The same when the scope's block has no room left: a new block.
void* LoadBlockTakeSlowly(size_t size);
// A zeroed table of `size` bytes (up to a quarter of the largest block) cut
// from the innermost scope's block, for the name index a loaded container
// makes once; null when there is no scope, the table is larger or memory
// could not be had (the caller asks the process heap).
void* LoadBlockTakeTable(size_t size) noexcept;
// When the object (of `size` bytes, as it was asked for) was cut from a
// load block: lowers the block's counts (gives back the pages left empty in
// a block that keeps few objects, and the block at zero) and answers true.
// False for any other memory.
bool LoadBlockGive(void* object, size_t size);

// The next `size` bytes of a block with room for them, counted as alive.
inline void* CutFrom(T_LoadBlock* block, size_t size) {
  void* object = block->base + block->used;
  const size_t first = block->used / kLoadPageSize;
  block->used += size;
  const size_t last = (block->used - 1) / kLoadPageSize;
  for (size_t page = first; page <= last; ++page) ++block->page_live[page];
  ++block->live;
  ++block->cut;
  return object;
}

inline void* LoadBlockTake(size_t size) {
  LoadBlockScope* scope = g_load_block_scope;
  size = (size + 7) & ~size_t{7};
  if (scope == nullptr || size > kLargestCutObject) return nullptr;
  T_LoadBlock* block = scope->block_;
  if (block == nullptr || block->size - block->used < size) return LoadBlockTakeSlowly(size);
  return CutFrom(block, size);
}

// While one lives, the pages that ending objects leave empty are given back
// when the outermost one ends, not one at a time: a tree removed object by
// object mostly ends its blocks whole, and a block whose pages went one by
// one before it was kept for the next load faulted every page in again
// there. Nothing it does throws.
class LoadBlockReleaseScope {
 public:
  LoadBlockReleaseScope() noexcept { ++g_load_block_release_depth; }
  ~LoadBlockReleaseScope();
  LoadBlockReleaseScope(const LoadBlockReleaseScope&) = delete;
  LoadBlockReleaseScope& operator=(const LoadBlockReleaseScope&) = delete;
};

// Gives back every block still alive and every spare one (with the block
// pool at cleanup).
void DeleteLoadBlocks();
// Gives back the spare blocks; the next load starts from a high-water mark
// of what is alive now.
void DeleteSpareLoadBlocks();

// The figures of the blocks alive, for tests and benchmarks.
struct LoadBlockFigures {
  size_t blocks = 0;
  size_t bytes = 0;         // the blocks' sizes
  size_t live_objects = 0;  // counted in them
  size_t committed_bytes = 0;  // of their pages still committed
  size_t spare_bytes = 0;   // kept for the next load
  size_t spare_committed_bytes = 0;  // of their pages still committed
};
LoadBlockFigures CurrentLoadBlockFigures();

}  // namespace database

#endif  // VELTRA_SRC_CORE_LOAD_BLOCK_H_
