#include "core/live_handles.h"

#include <iterator>
#include <new>
#include <unordered_map>

#include "core/errors.h"

namespace database {
namespace {

// The library is used from one thread at a time. Made on first use; only the
// module's unload destroys it, so that no handle freed during process exit
// finds it gone.
std::unordered_map<const void*, HandleKind>* g_table = nullptr;

std::unordered_map<const void*, HandleKind>& Table() {
  if (g_table == nullptr) g_table = new std::unordered_map<const void*, HandleKind>();
  return *g_table;
}

}  // namespace

void AddLiveHandle(const void* record, HandleKind kind) {
  if (record != nullptr) Table()[record] = kind;
}

void RemoveLiveHandle(const void* record) {
  if (record != nullptr) Table().erase(record);
}

void CheckLiveHandle(const void* record, HandleKind kind) {
  auto found = Table().find(record);
  if (found == Table().end()) ThrowDatabaseError(kErrGeneral);
  if (found->second != kind) ThrowDatabaseError(kErrWrongKind);
}

bool IsLiveHandle(const void* record, HandleKind kind) {
  auto found = Table().find(record);
  return found != Table().end() && found->second == kind;
}

void PrepareLiveHandles() { Table(); }

void ShrinkLiveHandles() {
  try {
    Table().rehash(0);
  } catch (const std::bad_alloc&) {
    // The buckets stay as they were.
  }
}

void ForgetLiveHandles() {
  for (auto entry = Table().begin(); entry != Table().end();) {
    entry = entry->second == HandleKind::kTypeHandler ? std::next(entry) : Table().erase(entry);
  }
}

void DestroyLiveHandles() {
  delete g_table;
  g_table = nullptr;
}

}  // namespace database
