// Sorted registry listing, and the pool-owned head that the three listings
// (registry, directory, drive) share.
//
// A listing lives in a private pool of its own: the listing record, every
// entry and every text come from it, and freeing the listing destroys the
// pool, so entries and texts stay valid exactly until then.
#ifndef BASE_REGLIST_H
#define BASE_REGLIST_H

#include "base/avltree.h"
#include "base/files.h"
#include "base/mempool.h"

#include <cstdint>
#include <memory>

// The first field of every listing: the pool that owns it.
struct T_Listing {
  IDC_MemPool *pool;

  // Frees any of the three listings (null allowed) with everything in it.
  static void Delete(T_Listing *listing);
};

// Owner for a listing of any kind: `ListingPtr<T_RegList> list(...)`.
struct ListingDeleter {
  void operator()(T_Listing *listing) const { T_Listing::Delete(listing); }
};
template <class T> using ListingPtr = std::unique_ptr<T, ListingDeleter>;

// A fill or search request.
struct T_RegListRequest {
  int32_t root;        // root selector (registry.h)
  const char *key;     // the key (fill) or the base key of a search
  int32_t flags;       // 1 sub-keys; value type flags 2, 4, 8, 16
  const char *pattern; // fill: a pattern list for the names, or null;
                       // search: key path of pattern lists below the base
};

// One key or value. Entries order by parent key path, then name, both
// without regard to case; the kind does not take part, so a key and a value
// of one name under one parent are one entry (the first added stays).
struct T_RegEntry {
  T_AvlNode node;
  const char *name;
  const char *parent; // the key path holding the entry (shared text)
  int32_t kind;       // 1 key, else the value's type flag
};

struct T_RegList : T_Listing {
  T_AvlTree tree;
  int32_t root;          // root selector of the key last filled
  const char *baseKey;   // key path of the last fill
  uint32_t subKeyCount;  // sub-keys of that key (0 when not asked for)
  uint32_t valueCount;   // values added (the key's total when not asked for)
  uint32_t nameSize;     // longest sub-key or value name + 2
  uint32_t longestData;  // the key's longest value data in bytes

  // A new empty listing, or null (error kind 2).
  static T_RegList *Create();

  // Adds the entries of one key: with flag 1 its sub-keys, with 2, 4 or 8
  // (16 only together with one of them) its values of those types, each
  // whose name matches the pattern list (all without a pattern). Replaces
  // the base key path and the counts. True when the key could be listed.
  int32_t Fill(const T_RegListRequest *request);

  // Adds an entry whose parent is `parent` (not copied: it must live in this
  // listing's pool or outlast it). True also when an equal entry was present;
  // false (kind 2) when memory runs out.
  int32_t AddEntry(const char *parent, const char *name, int32_t kind);

  // Adds copies of all entries of `other`, texts included.
  int32_t Merge(const T_RegList *other);

  // The entry after `entry` (the first for null), null at the end. With an
  // info record, its name (at most 255 characters) and kind are written;
  // nothing else of the record is touched.
  T_RegEntry *Next(T_RegEntry *entry, T_EntryInfo *info);

  // The entry's full key path (for null: the base key path) into the buffer;
  // the root selector to *root when asked. True when it fitted (and always
  // with a null buffer).
  int32_t EntryPath(const T_RegEntry *entry, int32_t *root, char *buffer,
                    uint64_t size);
  int32_t EntryPath(const T_RegEntry *entry, char *buffer, uint64_t size) {
    return EntryPath(entry, nullptr, buffer, size);
  }

  // Reads the entry's value when its kind is `wanted`, like
  // IDL_RegisteryReadTyped (not terminated).
  int32_t ReadValue(const T_RegEntry *entry, void *buffer, uint64_t size,
                    int32_t wanted, uint64_t *length);
  // The value of a string entry, terminated; false and an empty buffer
  // otherwise (an expandable-string entry reads false).
  int32_t ReadString(const T_RegEntry *entry, char *buffer, uint64_t size);
};

// Searches below request->key: request->pattern is a key path whose
// components are pattern lists. Every component but the last selects
// sub-keys (and, with value flags in `middleFlags`, values) by name; the
// last selects the entries that request->flags ask for. A listing of all
// entries reached, or null when nothing matched or the search failed. The
// callers pass `middleFlags` 1; 1 is always added.
T_RegList *IDL_RegisteryListMatch(const T_RegListRequest *request,
                                  int32_t middleFlags);

#endif
