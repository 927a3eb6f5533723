// The sorted registry listing.
#include "base/reglist.h"

#include "base/pattern.h"
#include "base/registry.h"
#include "base/string.h"
#include "listpool.h"
#include "regtext.h"

#include <cstring>

// Walks both texts in step and stops at the first pair of bytes that differ once lower-cased. A
// text that ends early meets the other's byte with its 0 and so sorts first: "b" against "bin"
// gives 0 - 105.
int CompareNoCase(const char *a, const char *b) {
  // Read as unsigned, bytes above 127 sort after the ASCII ones; a signed char would put them in
  // front.
  const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *y = reinterpret_cast<const unsigned char *>(b);
  for (;; ++x, ++y) {
    const int cx = LowerCaseByte(*x);
    const int cy = LowerCaseByte(*y);
    if (cx != cy)
      return cx - cy;
    if (cx == 0)
      return 0;
  }
}

namespace {

// The cast holds only while node is the first member of T_RegEntry: InsertEntry gives the tree the
// address of node, and here it is taken back as the address of the entry.
T_RegEntry *AsEntry(T_AvlNode *node) {
  return reinterpret_cast<T_RegEntry *>(node);
}

// Parent key path first, then name; the kind takes no part.
int64_t CompareRegEntries(T_AvlTree *, const void *nodeKey,
                          const void *newKey) {
  const T_RegEntry *a = static_cast<const T_RegEntry *>(nodeKey);
  const T_RegEntry *b = static_cast<const T_RegEntry *>(newKey);
  const int byParent = CompareNoCase(a->parent, b->parent);
  return byParent != 0 ? byParent : CompareNoCase(a->name, b->name);
}

// Adds an entry without touching the error state except to record kind 2.
bool InsertEntry(T_RegList *list, const char *parent, const char *name,
                 int32_t kind) {
  T_RegEntry *entry = static_cast<T_RegEntry *>(
      PoolAllocMem(list->pool, sizeof(T_RegEntry), kMemClear));
  char *nameCopy = entry ? PoolCopyText(list->pool, name) : nullptr;
  // One test covers both allocations, since a missing entry leaves nameCopy null as well.
  if (nameCopy == nullptr) {
    PoolFreeMem(list->pool, entry);
    IDL_RegisterySetError(REGERR_NO_MEM, 0);
    return false;
  }
  entry->name = nameCopy;
  // Unlike the name, the parent is kept as a bare pointer: its text must live as long as the
  // listing. Fill and Merge therefore pass copies from the listing's own pool.
  entry->parent = parent;
  entry->kind = kind;
  // The key is the entry itself, which is what lets CompareRegEntries cast its keys to T_RegEntry.
  entry->node.key = entry;
  // A non-null answer means an equal entry is there already. The new one goes back to the pool,
  // the old one keeps its kind, and the caller still gets true: a duplicate is no failure.
  if (AVL_Insert(&list->tree, &entry->node) != nullptr) {
    PoolFreeMem(list->pool, nameCopy);
    PoolFreeMem(list->pool, entry);
  }
  return true;
}

bool Wanted(const char *pattern, const char *name) {
  return pattern == nullptr || IDL_MatchPatternList(pattern, name, 0);
}

} // namespace

T_RegList *T_RegList::Create() {
  IDL_RegisteryClearError();
  T_RegList *list =
      static_cast<T_RegList *>(NewListing(sizeof(T_RegList), 8192));
  if (list == nullptr) {
    IDL_RegisterySetError(REGERR_NO_MEM, 0);
    return nullptr;
  }
  // The order must be set before the first insert, which already compares through it.
  list->tree.Init(CompareRegEntries);
  return list;
}

// Answers 1 for a duplicate too. The parent text is not copied, so the caller keeps it alive for
// as long as the listing.
int32_t T_RegList::AddEntry(const char *parent, const char *name,
                            int32_t kind) {
  IDL_RegisteryClearError();
  return InsertEntry(this, parent, name, kind);
}

// Adds to whatever the listing already holds, while the root, base key and counts are replaced by
// those of this key. When an enumeration fails midway, the entries added so far stay.
int32_t T_RegList::Fill(const T_RegListRequest *request) {
  IDL_RegisteryClearError();
  RegistryKey key(IDL_RegisteryOpenRead(request->root, request->key));
  if (!key)
    return 0;
  DWORD subKeys = 0, longestSubKey = 0, values = 0, longestValueName = 0,
        longestValue = 0;
  const LONG rc = RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr,
                                   &subKeys, &longestSubKey, nullptr, &values,
                                   &longestValueName, &longestValue, nullptr,
                                   nullptr);
  if (rc != ERROR_SUCCESS) {
    IDL_RegisterySetError(REGERR_QUERY_INFO, rc);
    return 0;
  }
  subKeyCount = subKeys;
  valueCount = values;
  // Room for the longest sub-key or value name, its terminator and one spare: a longest name of 3
  // characters gives 5.
  nameSize = (longestSubKey > longestValueName ? longestSubKey
                                               : longestValueName) + 2;
  longestData = longestValue;
  // EntryPath and ReadValue use this one root for every entry, so the keys filled into one listing
  // must share it.
  root = request->root;
  // The entries point at this copy, so the caller may reuse its key buffer afterwards, as the
  // pattern search does with its path.
  char *base = PoolCopyText(pool, request->key ? request->key : "");
  char *name = base ? static_cast<char *>(PoolAllocMem(pool, nameSize, kMemClear))
                    : nullptr;
  if (name == nullptr) {
    IDL_RegisterySetError(REGERR_NO_MEM, 0);
    return 0;
  }
  baseKey = base;

  int32_t ok = 1;
  // Sub-keys go in before values, so a value named like a sub-key is the duplicate and the sub-key
  // stays.
  if (request->flags & REGTYPE_KEY) {
    for (DWORD index = 0; index < subKeys; ++index) {
      // The call takes the buffer size here and writes back the length of the name, so it must be
      // set anew on each round.
      DWORD length = nameSize - 1;
      const LONG enumRc = RegEnumKeyExA(key.get(), index, name, &length,
                                        nullptr, nullptr, nullptr, nullptr);
      if (enumRc != ERROR_SUCCESS) {
        IDL_RegisterySetError(REGERR_ENUM_KEY, enumRc);
        ok = 0;
        break;
      }
      if (Wanted(request->pattern, name))
        InsertEntry(this, base, name, REGTYPE_KEY);
    }
  } else {
    subKeyCount = 0;
  }

  // REGTYPE_EXPAND is not in this mask: alone it does not start the value pass, it only widens one
  // that another flag started.
  const int32_t valueFlags = REGTYPE_STRING | REGTYPE_NUMBER | REGTYPE_BINARY;
  if (ok && (request->flags & valueFlags)) {
    uint32_t added = 0;
    for (DWORD index = 0; index < values; ++index) {
      DWORD length = nameSize - 1;
      DWORD win32Type = REG_NONE;
      const LONG enumRc = RegEnumValueA(key.get(), index, name, &length,
                                        nullptr, &win32Type, nullptr, nullptr);
      if (enumRc != ERROR_SUCCESS) {
        IDL_RegisterySetError(REGERR_ENUM_VALUE, enumRc);
        ok = 0;
        break;
      }
      const int32_t type = IDL_RegisteryTypeFlag(win32Type);
      if ((type & request->flags) && Wanted(request->pattern, name) &&
          InsertEntry(this, base, name, type))
        ++added;
    }
    // Narrowed from the key's total to the values that passed the flags and the pattern.
    valueCount = added;
  }
  PoolFreeMem(pool, name);
  return ok;
}

// Copies names and parents into this listing's pool, so the other may be freed afterwards. The
// root, base key and counts here stay as they were, and a failure leaves the entries merged so
// far.
int32_t T_RegList::Merge(const T_RegList *other) {
  IDL_RegisteryClearError();
  T_AvlTree *otherTree = const_cast<T_AvlTree *>(&other->tree);
  // Entries of one key share one parent text, and sorted entries of one key
  // follow each other: one copy per run of equal parents.
  const char *lastSource = nullptr;
  const char *lastCopy = nullptr;
  for (T_AvlNode *node = AVL_First(otherTree); node != nullptr;
       node = AVL_Next(otherTree, node)) {
    const T_RegEntry *entry = AsEntry(node);
    // Compares pointers, not texts: equal parents held at two addresses merely cost a further
    // copy, as the tree orders by text.
    if (entry->parent != lastSource) {
      lastCopy = PoolCopyText(pool, entry->parent);
      if (lastCopy == nullptr) {
        IDL_RegisterySetError(REGERR_NO_MEM, 0);
        return 0;
      }
      lastSource = entry->parent;
    }
    if (!InsertEntry(this, lastCopy, entry->name, entry->kind))
      return 0;
  }
  return 1;
}

// A null entry starts the walk and a null answer ends it. Each step clears the error state, so an
// earlier error must be read before walking.
T_RegEntry *T_RegList::Next(T_RegEntry *entry, T_EntryInfo *info) {
  IDL_RegisteryClearError();
  T_AvlNode *node = entry ? AVL_Next(&tree, &entry->node) : AVL_First(&tree);
  if (node == nullptr)
    return nullptr;
  T_RegEntry *next = AsEntry(node);
  if (info != nullptr)
    FillEntryInfo(info, next->name, next->kind);
  return next;
}

// A null entry asks for the base key's path, and a null buffer for the root alone. The root is
// written even when the path does not fit; the buffer is then left empty if it has any size.
int32_t T_RegList::EntryPath(const T_RegEntry *entry, int32_t *rootOut,
                             char *buffer, uint64_t size) {
  IDL_RegisteryClearError();
  if (rootOut != nullptr)
    *rootOut = root;
  if (buffer == nullptr)
    return 1;
  if (size == 0)
    return 0;
  buffer[0] = '\0';
  const char *head = entry ? entry->parent : baseKey;
  if (head == nullptr)
    head = "";
  const size_t headLength = strlen(head);
  if (headLength + 1 > size)
    return 0;
  if (entry == nullptr) {
    memcpy(buffer, head, headLength + 1);
    return 1;
  }
  // Key names may hold ":" and "/": join with "\\" only, never by the
  // rules of file paths, where a ":" in the name would replace the parent.
  const bool separator = headLength > 0 && head[headLength - 1] != '\\';
  const size_t nameLength = strlen(entry->name);
  // Parent "k1" and name "Z" make 2 + 1 + 1 = 4, so the buffer needs 5 bytes with the terminator.
  const size_t total = headLength + (separator ? 1 : 0) + nameLength;
  if (total + 1 > size)
    return 0;
  memcpy(buffer, head, headLength);
  size_t at = headLength;
  if (separator)
    buffer[at++] = '\\';
  memcpy(buffer + at, entry->name, nameLength + 1);
  return 1;
}

// The listing holds no data: the value is read from the registry at this moment. The kind must
// equal the wanted one exactly; otherwise the answer is 0 with no error recorded.
int32_t T_RegList::ReadValue(const T_RegEntry *entry, void *buffer,
                             uint64_t size, int32_t wanted, uint64_t *length) {
  IDL_RegisteryClearError();
  *length = 0;
  if (entry->kind != wanted)
    return 0;
  return IDL_RegisteryReadTyped(root, entry->parent, entry->name, buffer, size,
                                wanted, length);
}

int32_t T_RegList::ReadString(const T_RegEntry *entry, char *buffer,
                              uint64_t size) {
  IDL_RegisteryClearError();
  if (buffer == nullptr || size == 0)
    return 0;
  uint64_t length = 0;
  // A failed read leaves an empty text, never the buffer's earlier content.
  if (!ReadValue(entry, buffer, size, REGTYPE_STRING, &length)) {
    buffer[0] = '\0';
    return 0;
  }
  return TerminateRegistryText(buffer, size, length);
}
