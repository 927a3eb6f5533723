// Load blocks: while a stream is loaded, the objects the block pool would
// hand out (the child entries and nodes of the loaded tree, mostly) are cut
// one after another from a few large blocks instead, with no per-object
// bookkeeping and no back pointer in front of each one.
//
// A block counts the objects cut from it that are still alive. An object is
// never given back on its own: ending it only lowers its block's count, and
// the block goes back to the system when the count reaches zero and no
// load is cutting from it any more. Blocks grow from 8 KB to 64 KB within a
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

// The head of a block; the objects follow it.
struct T_LoadBlock {
  size_t size;    // of the whole block, this head included
  size_t used;    // bytes cut, this head included
  uint32_t live;  // objects cut and not yet ended
  bool cutting;   // a scope still cuts from it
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
// When the object was cut from a load block: lowers the block's count (and
// gives the block back at zero) and answers true. False for any other
// memory.
bool LoadBlockGive(void* object);

// The next `size` bytes of a block with room for them, counted as alive.
inline void* CutFrom(T_LoadBlock* block, size_t size) {
  void* object = reinterpret_cast<char*>(block) + block->used;
  block->used += size;
  ++block->live;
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

// Gives back every block still alive and every spare one (with the block
// pool at cleanup).
void DeleteLoadBlocks();

// The figures of the blocks alive, for tests and benchmarks.
struct LoadBlockFigures {
  size_t blocks = 0;
  size_t bytes = 0;         // the blocks' sizes
  size_t live_objects = 0;  // counted in them
  size_t spare_bytes = 0;   // kept for the next load
};
LoadBlockFigures CurrentLoadBlockFigures();

}  // namespace database

#endif  // VELTRA_SRC_CORE_LOAD_BLOCK_H_
