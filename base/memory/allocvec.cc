#include <windows.h>

#include "base/mempool.h"

namespace {
DWORD HeapFlags(uint32_t flags) { return (flags & kMemClear) ? HEAP_ZERO_MEMORY : 0; }

// The spare kept blocks, under a lock that needs no start-up: a block may be
// given back from any thread, also during static destruction.
struct KeptSpare {
  void* block;
  size_t size;
};
SRWLOCK g_kept_lock = SRWLOCK_INIT;
KeptSpare g_kept_spares[kKeptBlockSpares] = {};
}  // namespace

void* IDL_AllocVec(size_t size, uint32_t flags) {
  return HeapAlloc(GetProcessHeap(), HeapFlags(flags), size);
}

void* IDL_ReAllocVec(void* block, size_t size, uint32_t flags) {
  if (block == nullptr) return IDL_AllocVec(size, flags);
  return HeapReAlloc(GetProcessHeap(), HeapFlags(flags), block, size);
}

void IDL_FreeVec(void* block) {
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

void* IDL_AllocVecSized(size_t size, uint32_t flags) { return IDL_AllocVec(size, flags); }

void IDL_FreeVecSized(void* block, size_t /*size*/) { IDL_FreeVec(block); }

T_KeptBlock::T_KeptBlock(size_t size) : block_(nullptr), size_(size) {
  AcquireSRWLockExclusive(&g_kept_lock);
  for (KeptSpare& spare : g_kept_spares) {
    if (spare.block == nullptr || spare.size < size) continue;
    block_ = spare.block;
    size_ = spare.size;
    spare = KeptSpare{};
    break;
  }
  ReleaseSRWLockExclusive(&g_kept_lock);
  if (block_ == nullptr) block_ = IDL_AllocVec(size, 0);
}

T_KeptBlock::~T_KeptBlock() {
  if (block_ == nullptr) return;
  AcquireSRWLockExclusive(&g_kept_lock);
  // An empty place takes it; else it replaces a smaller spare, which goes.
  KeptSpare* place = nullptr;
  for (KeptSpare& spare : g_kept_spares) {
    if (spare.block == nullptr) {
      place = &spare;
      break;
    }
    if (spare.size < size_ && (place == nullptr || spare.size < place->size)) place = &spare;
  }
  void* freed = block_;
  if (place != nullptr) {
    freed = place->block;
    *place = KeptSpare{block_, size_};
  }
  ReleaseSRWLockExclusive(&g_kept_lock);
  IDL_FreeVec(freed);
}
