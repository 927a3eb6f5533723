/*
 * Owns the block pool and the free lists in front of it. ObjectAlloc and ObjectFree go through the
 * list of their size, and a list that is empty or spills turns to BlockAlloc and BlockFree. The
 * lists must give up their records before DeleteBlockPool runs: a record kept past that point
 * would be handed out by Take although its memory is gone.
 */
#include "core/block_pool.h"

#include <cstring>

#include "base/mempool.h"
#include "core/name_atom.h"

namespace database {
namespace {

SimplePoolRef* g_block_pool = nullptr;
FreeList* g_handle_free_list = nullptr;
FreeList* g_atom_free_list = nullptr;

// The simple pool serves blocks 4 bytes apart; sizes rounded up to 8 keep
// every block of a class on an 8-byte boundary, since chunks start on one.
size_t RoundedSize(size_t size) { return (size + 7) & ~size_t{7}; }

}  // namespace

// Indexed by size in 8-byte steps: 20 bytes gives (20 + 7) / 8 = 3, the list of 24-byte records.
// Slot 0 stays null, so size 0 goes to the pool.
FreeList* g_object_free_lists[kLargestCachedObject / 8 + 1] = {};

bool CreateBlockPool() {
  if (g_block_pool == nullptr) g_block_pool = new SimplePoolRef{nullptr};
  return g_block_pool->Init(nullptr, kBlockPoolChunkSize, kBlockPoolFlags);
}

void DeleteBlockPool() {
  DeleteLoadBlocks();
  if (g_block_pool == nullptr) return;
  g_block_pool->Destroy();
  delete g_block_pool;
  g_block_pool = nullptr;
}

void TrimBlockPool() {
  if (g_block_pool != nullptr) SimplePoolTrim(g_block_pool->pool);
}

void* BlockAlloc(size_t size, uint32_t flags) {
  void* block = g_block_pool ? SimplePoolRefAlloc(g_block_pool, RoundedSize(size), flags) : nullptr;
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void BlockFree(void* block) {
  if (block != nullptr && g_block_pool != nullptr) SimplePoolRefFree(g_block_pool, block);
}

FreeList::~FreeList() {
  Empty();
  IDL_FreeVec(records_);
}

// A cached record still holds its old contents, so it is cleared here when asked; a new block gets
// the flags passed on instead.
void* FreeList::TakeSlowly(uint32_t flags) {
  if (count_ == 0) return BlockAlloc(record_size_, flags);
  void* record = records_[--count_];
  if (flags & 1) std::memset(record, 0, record_size_);
  return record;
}

// Capacity runs 64, 128, 256 and so on, computed in 64 bits so that doubling 2^31 is caught and
// not wrapped to 0. On failure the fields stay as they were, and Give sends the record to the
// pool.
bool FreeList::Grow() {
  const uint64_t capacity = capacity_ == 0 ? 64 : uint64_t{capacity_} * 2;
  if (capacity > UINT32_MAX) return false;
  void* grown = IDL_ReAllocVec(records_, static_cast<size_t>(capacity) * sizeof(void*), 0);
  if (grown == nullptr) return false;
  records_ = static_cast<void**>(grown);
  capacity_ = static_cast<uint32_t>(capacity);
  return true;
}

// With a limit of 64, records 0 to 31 are freed, 32 to 63 move down, and 32 remain.
void FreeList::Spill() {
  // The oldest records go; the ones given back last are taken first.
  const uint32_t n = count_ / 2;
  for (uint32_t i = 0; i < n; ++i) BlockFree(records_[i]);
  std::memmove(records_, records_ + n, sizeof(void*) * (count_ - n));
  count_ -= n;
}

void FreeList::Empty() {
  while (count_ > 0) BlockFree(records_[--count_]);
}

// The null array and zero capacity leave the list usable: the next Give grows it from 64 again.
void FreeList::Release() {
  Empty();
  IDL_FreeVec(records_);
  records_ = nullptr;
  capacity_ = 0;
}

FreeList& HandleFreeList() { return *g_handle_free_list; }
FreeList& AtomFreeList() { return *g_atom_free_list; }

void CreateFreeLists() {
  if (g_handle_free_list == nullptr) {
    g_handle_free_list = new FreeList(sizeof(void*), kHandleFreeListLimit);
  }
  if (g_atom_free_list == nullptr) {
    g_atom_free_list = new FreeList(sizeof(T_NameAtom), kAtomFreeListLimit);
  }
  for (size_t i = 1; i <= kLargestCachedObject / 8; ++i) {
    if (g_object_free_lists[i] == nullptr) g_object_free_lists[i] = new FreeList(i * 8, kObjectFreeListLimit);
  }
}

void EmptyFreeLists() {
  for (FreeList* list : g_object_free_lists) {
    if (list != nullptr) list->Release();
  }
  if (g_atom_free_list != nullptr) g_atom_free_list->Release();
  if (g_handle_free_list != nullptr) g_handle_free_list->Release();
}

void DeleteFreeLists() {
  for (FreeList*& list : g_object_free_lists) {
    delete list;
    list = nullptr;
  }
  delete g_atom_free_list;
  g_atom_free_list = nullptr;
  delete g_handle_free_list;
  g_handle_free_list = nullptr;
}

}  // namespace database
