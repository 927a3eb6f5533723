// The sorted directory listing.
#include "base/dirlist.h"

#include "base/paths.h"
#include "base/pattern.h"
#include "listpool.h"
#include "regtext.h"

#include <cstring>

// An entry's kind reads as the directory bit of the attribute word.
static_assert(IDL_ATTR_DIRECTORY == 1, "a directory entry's kind is the attribute word's directory bit");

namespace {

// The cast holds only while the tree node is the first member of T_DirEntry.
T_DirEntry *AsEntry(T_AvlNode *node) {
  return reinterpret_cast<T_DirEntry *>(node);
}

// Both keys are whole entries because AddEntry makes each entry its own key. Names that differ
// only in case count as equal.
int64_t CompareDirEntries(T_AvlTree *, const void *nodeKey,
                          const void *newKey) {
  return CompareNoCase(static_cast<const T_DirEntry *>(nodeKey)->name,
                       static_cast<const T_DirEntry *>(newKey)->name);
}

// One pool block holds the entry and its name behind it.
bool AddEntry(T_DirList *list, const T_EntryInfo &info, int32_t flags) {
  const bool isDir = info.kind == 1;
  if (!(flags & (isDir ? DIRLIST_DIRS : DIRLIST_FILES)))
    return true;
  const size_t nameLength = strnlen(info.name, sizeof(info.name) - 1);
  void *block =
      PoolAllocMem(list->pool, sizeof(T_DirEntry) + nameLength + 1, kMemClear);
  if (block == nullptr)
    return false;
  T_DirEntry *entry = static_cast<T_DirEntry *>(block);
  char *name = static_cast<char *>(block) + sizeof(T_DirEntry);
  memcpy(name, info.name, nameLength);
  name[nameLength] = '\0';
  entry->name = name;
  entry->dir = list->currentDir;
  entry->kind = isDir ? IDL_ATTR_DIRECTORY : 0;
  entry->node.key = entry;
  // A non-null result means the name is already in the tree: the older entry stays and the new
  // block goes back to the pool.
  if (AVL_Insert(&list->tree, &entry->node) != nullptr)
    PoolFreeMem(list->pool, block);
  // Duplicates are counted too, so the counters can exceed the number of entries that Next walks.
  if (isDir)
    ++list->dirs;
  else
    ++list->files;
  return true;
}

} // namespace

T_DirList *T_DirList::Create() {
  T_DirList *list =
      static_cast<T_DirList *>(NewListing(sizeof(T_DirList), 4096));
  if (list != nullptr)
    list->tree.Init(CompareDirEntries);
  return list;
}

int32_t T_DirList::AddDirPattern(const char *path, int32_t flags,
                                 const char *patterns, int32_t usePattern) {
  // The copy is writable, so a pattern can be cut off it, and it lives in the pool because each
  // entry's dir points at it.
  char *directory = PoolCopyText(pool, path, 9);
  if (directory == nullptr)
    return 0;
  if (patterns == nullptr) {
    char *last = IDL_FilePart(directory);
    if (IDL_HasWildcards(last)) {
      // The pattern must be copied before the cut, since both share one buffer: "C:\data\*.txt"
      // becomes folder "C:\data\" and pattern "*.txt".
      patterns = PoolCopyText(pool, last);
      if (patterns == nullptr)
        return 0;
      usePattern = 1;
      *last = '\0';
    }
  }
  DirWalkPtr walk(DirWalkOpen(directory));
  if (!walk)
    return 0;
  // Set before the walk because AddEntry stores this pointer in each new entry.
  currentDir = directory;
  T_EntryInfo info;
  info.size = sizeof(info);
  while (DirWalkNext(walk.get(), &info)) {
    if (usePattern && patterns != nullptr &&
        !IDL_MatchPatternList(patterns, info.name, 0))
      continue;
    // When memory runs out, the entries added so far stay in the list.
    if (!AddEntry(this, info, flags))
      return 0;
  }
  return 1;
}

// A null entry starts at the first name. At the end the caller's record is left as it was.
T_DirEntry *T_DirList::Next(T_DirEntry *entry, T_EntryInfo *info) {
  T_AvlNode *node = entry ? AVL_Next(&tree, &entry->node) : AVL_First(&tree);
  if (node == nullptr)
    return nullptr;
  T_DirEntry *next = AsEntry(node);
  if (info != nullptr)
    FillEntryInfo(info, next->name, next->kind);
  return next;
}
