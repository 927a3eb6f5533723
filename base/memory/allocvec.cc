#include <windows.h>

#include "base/mempool.h"

namespace {
DWORD HeapFlags(uint32_t flags) { return (flags & kMemClear) ? HEAP_ZERO_MEMORY : 0; }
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
