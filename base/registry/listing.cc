// The pool-owned head shared by the listings.
#include "listpool.h"

#include <cstring>
#include <new>

T_Listing *NewListing(size_t size, size_t sizeHint) {
  IDC_MemPool *pool = nullptr;
  try {
    pool = NewMemPool(nullptr, sizeHint, 0);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  void *record = PoolAllocMem(pool, size, kMemClear);
  if (record == nullptr) {
    DeleteMemPool(pool);
    return nullptr;
  }
  T_Listing *listing = static_cast<T_Listing *>(record);
  listing->pool = pool;
  return listing;
}

char *PoolCopyText(IDC_MemPool *pool, const char *text, size_t spare) {
  const size_t length = strlen(text);
  char *copy = static_cast<char *>(PoolAllocMem(pool, length + 1 + spare, 0));
  if (copy != nullptr)
    memcpy(copy, text, length + 1);
  return copy;
}

void FillEntryInfo(T_EntryInfo *info, const char *name, int32_t kind) {
  const size_t length = strnlen(name, sizeof(info->name) - 1);
  memcpy(info->name, name, length);
  info->name[length] = '\0';
  info->kind = kind;
}

void T_Listing::Delete(T_Listing *listing) {
  if (listing == nullptr)
    return;
  // The record itself lives in the pool: destroying the pool frees it with
  // every entry and text.
  DeleteMemPool(listing->pool);
}
