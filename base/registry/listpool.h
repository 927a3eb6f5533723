// Pool helpers shared by the three listings.
#ifndef BASE_REGISTRY_LISTPOOL_H
#define BASE_REGISTRY_LISTPOOL_H

#include "base/reglist.h"

#include <cstddef>

// Makes a private pool and takes a zero-filled record of `size` bytes from
// it, with its pool field set; null (and no pool left behind) on failure.
T_Listing *NewListing(size_t size, size_t sizeHint);

// A copy of the text in the pool with `spare` more bytes behind its
// terminator; null when memory runs out.
char *PoolCopyText(IDC_MemPool *pool, const char *text, size_t spare = 0);

// Writes a listing entry's name (at most 255 characters, terminated) and
// kind into the caller's record; nothing else of the record is touched.
void FillEntryInfo(T_EntryInfo *info, const char *name, int32_t kind);

#endif
