// Searching registry keys along a key path of pattern lists.
#include "base/reglist.h"

#include "base/registry.h"
#include "listpool.h"

#include <cstring>

namespace {

constexpr size_t kComponentBuffer = 512;

struct SearchState {
  int32_t root;
  int32_t flags;
  int32_t middleFlags;
  const char *pattern;
  char path[REG_PATH_BUFFER];
  char component[kComponentBuffer];
};

// Copies component `n` of a key path pattern into `out` and answers 2 when
// more components follow it, 1 when it is the last, 0 when there is no
// component `n` or it does not fit. Only "\\" separates: "/" and ":" are
// ordinary characters of key names (text/plain), so the pattern is not taken
// apart the way a file path is.
int TakeComponent(const char *pattern, int n, char *out, size_t size) {
  const char *p = pattern;
  if (*p == '\0')
    return 0;
  for (int skipped = 0; skipped < n; ++p) {
    if (*p == '\0')
      return 0;
    if (*p == '\\')
      ++skipped;
  }
  const char *end = strchr(p, '\\');
  const size_t length = end ? static_cast<size_t>(end - p) : strlen(p);
  if (length + 1 > size)
    return 0;
  memcpy(out, p, length);
  out[length] = '\0';
  return end ? 2 : 1;
}

// Fills `list` from the key in state.path with pattern component `n` and
// descends; answers the listing of everything reached (owned by the caller)
// or null. The path buffer is rewritten for every key visited; the
// component buffer is spent before descending.
T_RegList *Search(SearchState &state, ListingPtr<T_RegList> list, int n) {
  const int taken =
      TakeComponent(state.pattern, n, state.component, kComponentBuffer);
  if (taken == 0)
    return nullptr;
  if (taken == 1) {
    const T_RegListRequest last = {state.root, state.path, state.flags,
                                   state.component};
    if (list->Fill(&last) && list->Next(nullptr, nullptr) != nullptr)
      return list.release();
    return nullptr;
  }
  const T_RegListRequest middle = {state.root, state.path, state.middleFlags,
                                   state.component};
  if (!list->Fill(&middle))
    return nullptr;

  ListingPtr<T_RegList> result;
  const char *valueParent = nullptr;
  for (T_RegEntry *entry = list->Next(nullptr, nullptr); entry != nullptr;
       entry = list->Next(entry, nullptr)) {
    if (entry->kind == REGTYPE_KEY) {
      if (!list->EntryPath(entry, state.path, sizeof(state.path)))
        return nullptr;
      ListingPtr<T_RegList> sub(T_RegList::Create());
      if (!sub)
        return nullptr;
      ListingPtr<T_RegList> found(Search(state, std::move(sub), n + 1));
      if (!found)
        continue;
      if (!result) {
        result = std::move(found);
      } else if (!result->Merge(found.get())) {
        return nullptr;
      }
      continue;
    }
    if (!result) {
      result.reset(T_RegList::Create());
      if (!result)
        return nullptr;
    }
    if (valueParent == nullptr) {
      valueParent = PoolCopyText(result->pool, list->baseKey);
      if (valueParent == nullptr) {
        IDL_RegisterySetError(REGERR_NO_MEM, 0);
        return nullptr;
      }
      if (result->baseKey == nullptr) {
        result->baseKey = valueParent;
        result->root = list->root;
      }
    }
    if (!result->AddEntry(valueParent, entry->name, entry->kind))
      return nullptr;
  }
  return result.release();
}

} // namespace

T_RegList *IDL_RegisteryListMatch(const T_RegListRequest *request,
                                  int32_t middleFlags) {
  IDL_RegisteryClearError();
  ListingPtr<T_RegList> first(T_RegList::Create());
  if (!first)
    return nullptr;
  const char *base = request->key ? request->key : "";
  const size_t baseLength = strlen(base);
  if (baseLength >= REG_PATH_BUFFER || request->pattern == nullptr)
    return nullptr;
  SearchState state;
  state.root = request->root;
  state.flags = request->flags;
  state.middleFlags = middleFlags | REGTYPE_KEY;
  state.pattern = request->pattern;
  memcpy(state.path, base, baseLength + 1);
  state.component[0] = '\0';
  return Search(state, std::move(first), 0);
}
