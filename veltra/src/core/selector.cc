/*
 * Keeps counted type handles and a table that maps registry entries of names to integer IDs. New
 * entries go unsorted at the end of one array; lookups scan it until enough of them have come
 * without an append, then the array is sorted once and searched by halves. Appending marks it
 * unsorted again. Each stored key holds one use of its registry entry, which the last Release
 * gives back. Sorting and growing both replace the array, so entry pointers and indexes last only
 * until then.
 */
#include "core/selector.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/mempool.h"
#include "core/live_handles.h"

namespace database {
namespace {

constexpr int32_t kInitialCapacity = 8;
constexpr int8_t kLookupsBeforeSort = 10;

// Any fixed total order over registry entries serves binary search and the
// sort alike: the addresses of their interned texts.
uintptr_t OrderOf(const T_NameRegistryEntry* key) {
  return reinterpret_cast<uintptr_t>(key->text);
}

// Compares rather than subtracts: the difference of two addresses may not fit the int that qsort
// expects.
int CompareEntries(const void* a, const void* b) {
  const uintptr_t x = OrderOf(static_cast<const T_Selector::Entry*>(a)->key);
  const uintptr_t y = OrderOf(static_cast<const T_Selector::Entry*>(b)->key);
  return x < y ? -1 : (x > y ? 1 : 0);
}

T_Selector::Entry* NewEntryArray(int32_t capacity) {
  void* block = PoolAllocMem(DefaultPool(), sizeof(T_Selector::Entry) * static_cast<size_t>(capacity), 0);
  // A null block is an error only when something was asked for; zero entries may come back as
  // null.
  if (block == nullptr && capacity > 0) throw std::bad_alloc();
  return static_cast<T_Selector::Entry*>(block);
}

}  // namespace

T_TypeHandle* T_TypeHandle::New(T_NameAtom* atom) {
  auto* handle = static_cast<T_TypeHandle*>(PoolAllocMem(DefaultPool(), sizeof(T_TypeHandle), 0));
  if (handle == nullptr) return nullptr;
  // The reference is taken only once the cell exists, so the null return above leaves the atom's
  // count alone.
  AddAtomHolder(atom);
  handle->atom = atom;
  AddLiveHandle(handle, HandleKind::kType);
  return handle;
}

void T_TypeHandle::Free(T_TypeHandle* handle) {
  if (handle == nullptr) return;
  RemoveLiveHandle(handle);
  ReleaseAtomHolder(handle->atom);
  PoolFreeMem(DefaultPool(), handle);
}

T_Selector* T_Selector::New() {
  void* block = PoolAllocMem(DefaultPool(), sizeof(T_Selector), 0);
  if (block == nullptr) return nullptr;
  auto* selector = new (block) T_Selector();
  selector->entries_ = static_cast<Entry*>(
      PoolAllocMem(DefaultPool(), sizeof(Entry) * kInitialCapacity, 0));
  if (selector->entries_ == nullptr) {
    PoolFreeMem(DefaultPool(), block);
    return nullptr;
  }
  selector->capacity_ = kInitialCapacity;
  AddLiveHandle(selector, HandleKind::kSelector);
  return selector;
}

void T_Selector::Release(T_Selector* selector) {
  if (selector == nullptr || --selector->references_ > 0) return;
  RemoveLiveHandle(selector);
  // Balances the UseNameEntry that AppendEntry made for each key.
  for (int32_t i = 0; i < selector->count_; ++i) LetGoNameEntry(selector->entries_[i].key);
  PoolFreeMem(DefaultPool(), selector->entries_);
  selector->~T_Selector();
  PoolFreeMem(DefaultPool(), selector);
}

void T_Selector::Sort() {
  // The new array is had before the old one is freed, so a bad_alloc here leaves the selector as
  // it was.
  Entry* exact = NewEntryArray(count_);
  if (count_ > 0) std::memcpy(exact, entries_, sizeof(Entry) * static_cast<size_t>(count_));
  PoolFreeMem(DefaultPool(), entries_);
  entries_ = exact;
  // The array now fits exactly, so the next append has to grow it.
  capacity_ = count_;
  if (count_ > 1) std::qsort(entries_, static_cast<size_t>(count_), sizeof(Entry), CompareEntries);
  unsorted_ = false;
}

T_Selector::Entry* T_Selector::BinarySearch(T_NameRegistryEntry* key) {
  const uintptr_t wanted = OrderOf(key);
  Entry* first = entries_;
  int32_t n = count_;
  while (n != 0) {
    Entry* mid = first + n / 2;
    const uintptr_t order = OrderOf(mid->key);
    if (order == wanted) return mid;
    if (wanted > order) {
      first = mid + 1;
      // The middle entry is left out on the right side: with n = 4 the middle is index 2 and (4 -
      // 1) / 2 = 1 entry remains.
      n = (n - 1) / 2;
    } else {
      n = n / 2;
    }
  }
  return nullptr;
}

T_Selector::Entry* T_Selector::FindForUpdate(T_NameRegistryEntry* key) {
  if (unsorted_) {
    // After an append ten lookups scan the array and the eleventh sorts it, so alternating lookups
    // and appends don't sort each time.
    if (countdown_ > 0) {
      --countdown_;
    } else {
      Sort();
    }
  }
  if (count_ == 0) return nullptr;
  if (!unsorted_) return BinarySearch(key);
  for (int32_t i = 0; i < count_; ++i) {
    if (entries_[i].key == key) return &entries_[i];
  }
  return nullptr;
}

void T_Selector::AppendEntry(T_NameRegistryEntry* key, int32_t id) {
  if (count_ >= capacity_) {
    // A full first array of 8 grows to 8 + 2 + 256 = 266 entries.
    const int32_t grown = count_ + count_ / 4 + 256;
    Entry* array = NewEntryArray(grown);
    if (count_ > 0) std::memcpy(array, entries_, sizeof(Entry) * static_cast<size_t>(count_));
    PoolFreeMem(DefaultPool(), entries_);
    entries_ = array;
    capacity_ = grown;
  }
  entries_[count_++] = Entry{key, id};
  // Taken after the growth, which may throw, so a failed append leaves no use behind.
  UseNameEntry(key);
  unsorted_ = true;
  countdown_ = kLookupsBeforeSort;
  if (id > highest_id_) highest_id_ = id;
}

bool T_Selector::Append(T_NameRegistryEntry* key, int32_t id) {
  if (Entry* found = FindForUpdate(key)) return found->id == id;
  AppendEntry(key, id);
  return true;
}

int32_t T_Selector::Obtain(T_NameRegistryEntry* key) {
  if (Entry* found = FindForUpdate(key)) return found->id;
  // IDs go on from the highest: the first is 0, and after Append with 7 the next is 8. Gaps are
  // not filled.
  const int32_t id = highest_id_ + 1;
  AppendEntry(key, id);
  return id;
}

int32_t T_Selector::IdOf(T_NameRegistryEntry* key) {
  if (count_ == 0 || key == nullptr) return -1;
  if (unsorted_) Sort();
  Entry* found = BinarySearch(key);
  return found ? found->id : -1;
}

int32_t T_Selector::IdAt(int32_t index) const {
  return index >= 0 && index < count_ ? entries_[index].id : -1;
}

T_NameRegistryEntry* T_Selector::KeyOf(int32_t id) const {
  for (int32_t i = 0; i < count_; ++i) {
    if (entries_[i].id == id) return entries_[i].key;
  }
  return nullptr;
}

}  // namespace database
