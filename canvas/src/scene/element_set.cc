/*
 * Keeps an ordered array of items, each pairing an element with a hit object and three words of
 * information. Add takes a reference on both objects; RemoveAt and Clear give them back, and the
 * other removals go through RemoveAt. Depths are asked of the hit objects when needed, so Sort
 * orders the set once and later additions simply go to the end. The information words stay zero
 * until Refresh fills them.
 */
#include "canvas/element_set.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/canvas_log.h"
#include "kcom/component.h"

namespace canvas_ns {

kcom::T_ClassLock& CanvasLibraryLock() {
  static kcom::T_ClassLock lock;
  return lock;
}

const IDC_NamedGUID& T_ElementSet::ClassRecord() {
  static const IDC_NamedGUID record = {
      {0x6c1e07b1, 0x51d3, 0x4b0e, {0x9a, 0x47, 0x20, 0x8f, 0x3c, 0x61, 0xd5, 0x11}}, "canvas_ns::T_ElementSet"};
  return record;
}

T_Ref<T_ElementSet> CreateElementSet() { return T_Ref<T_ElementSet>(T_ElementSet::MakeObject()); }

T_ElementSet::~T_ElementSet() { Clear(); }

T_Ref<T_ElementSet> T_ElementSet::Clone() {
  T_Ref<T_ElementSet> copy = CreateElementSet();
  if (copy) AssignElementSet(copy.Get(), this);
  return copy;
}

bool T_ElementSet::IsEmpty() { return items_ == nullptr || count_ == 0; }

int32_t T_ElementSet::Count() { return count_; }

// If the allocation fails, the set is unchanged and no reference has been taken. Null pointers are
// stored as they are, but sorting, depth searches and Refresh need a hit in every item.
void T_ElementSet::Add(IDC_Unknown* element, IDC_HitObject* hit) {
  T_ElementSetItem* grown = new (std::nothrow) T_ElementSetItem[count_ + 1];
  if (grown == nullptr) {
    CANVAS_LOG("\aElementSet %p: no memory for item %d", static_cast<void*>(this), count_ + 1);
    return;
  }
  if (count_ > 0) std::memcpy(grown, items_, sizeof(T_ElementSetItem) * count_);
  if (element != nullptr) element->AddRef();
  if (hit != nullptr) hit->AddRef();
  grown[count_] = {element, hit, {0, 0, 0}};
  delete[] items_;
  items_ = grown;
  ++count_;
}

// The index must be in range. References move with the copied bytes, so only the removed item's
// two are released.
void T_ElementSet::RemoveAt(int32_t index) {
  T_ElementSetItem gone = items_[index];
  const int32_t left = count_ - 1;
  T_ElementSetItem* shrunk = left > 0 ? new (std::nothrow) T_ElementSetItem[left] : nullptr;
  if (left > 0 && shrunk == nullptr) {
    // Keeping the old array is sound: it is only longer than needed.
    std::memmove(items_ + index, items_ + index + 1, sizeof(T_ElementSetItem) * (left - index));
  } else {
    if (index > 0) std::memcpy(shrunk, items_, sizeof(T_ElementSetItem) * index);
    if (left > index) std::memcpy(shrunk + index, items_ + index + 1, sizeof(T_ElementSetItem) * (left - index));
    delete[] items_;
    items_ = shrunk;
  }
  count_ = left;
  // Released last: a release may reach back into the set.
  kcom::ReleaseThrough(gone.element);
  kcom::ReleaseThrough(gone.hit);
}

void T_ElementSet::Remove(IDC_HitObject* hit) {
  const int32_t index = IndexOf(hit);
  if (index < 0) {
    CANVAS_LOG("\aElementSet %p: hit object %p is not in the set", static_cast<void*>(this),
               static_cast<void*>(hit));
    return;
  }
  RemoveAt(index);
}

void T_ElementSet::Clear() {
  T_ElementSetItem* items = items_;
  const int32_t count = count_;
  // The set is emptied before the first release, so code run by a release finds no half-released
  // items.
  items_ = nullptr;
  count_ = 0;
  for (int32_t i = 0; i < count; ++i) {
    kcom::ReleaseThrough(items[i].element);
    kcom::ReleaseThrough(items[i].hit);
  }
  delete[] items;
}

IDC_HitObject* T_ElementSet::GetHit(int32_t index) { return items_[index].hit; }
IDC_Unknown* T_ElementSet::GetElement(int32_t index) { return items_[index].element; }
// Points into the array, so the result holds only until the set next changes.
uint64_t* T_ElementSet::GetItemInfo(int32_t index) { return items_[index].info; }

namespace {

int CompareDepth(const void* a, const void* b) {
  // Compares rather than subtracts: 2.5 - 2.0 cut to an int would call the two depths equal.
  const float da = static_cast<const T_ElementSetItem*>(a)->hit->HitDepth();
  const float db = static_cast<const T_ElementSetItem*>(b)->hit->HitDepth();
  return da == db ? 0 : (da < db ? -1 : 1);
}

int CompareDepthDescending(const void* a, const void* b) { return CompareDepth(b, a); }

}  // namespace

void T_ElementSet::Sort(bool ascending) {
  // std::qsort gives no promise about the order of items with equal depths.
  if (count_ < 2) return;
  std::qsort(items_, static_cast<size_t>(count_), sizeof(T_ElementSetItem),
             ascending ? CompareDepth : CompareDepthDescending);
}

void T_ElementSet::RemoveDepthRange(float low, float high) {
  for (int32_t i = 0; i < count_;) {
    const float depth = items_[i].hit->HitDepth();
    if (low <= depth && depth < high) {
      // The next item slides into place i, so i stays.
      RemoveAt(i);
    } else {
      ++i;
    }
  }
}

void T_ElementSet::RemoveRange(int32_t start, int32_t count) {
  if (start < 0 || start >= count_) return;
  // -1 has all bits set: as an unsigned count it reaches past any end.
  uint32_t left = static_cast<uint32_t>(count);
  while (left > 0 && start < count_) {
    // With five items, start 2 and count -1, this runs three times at index 2 and ends when count_
    // is 2.
    RemoveAt(start);
    --left;
  }
}

void T_ElementSet::Refresh() {
  for (int32_t i = 0; i < count_; ++i) items_[i].hit->ReadHitInfo(items_[i].info);
}

void T_ElementSet::ForEachHit() {
  for (int32_t i = 0; i < count_; ++i) items_[i].hit->ForHitItem(items_[i].info[0]);
}

// Answers the first match, so Remove takes out one item even if the hit was added twice.
int32_t T_ElementSet::IndexOf(IDC_HitObject* hit) {
  for (int32_t i = 0; i < count_; ++i)
    if (items_[i].hit == hit) return i;
  return -1;
}

int32_t T_ElementSet::FindDepth(float low, float high) {
  for (int32_t i = 0; i < count_; ++i) {
    const float depth = items_[i].hit->HitDepth();
    // Both ends count, so low == high finds an exact depth; RemoveDepthRange leaves high out.
    if (low <= depth && depth <= high) return i;
  }
  return -1;
}

void AssignElementSet(T_ElementSet* target, T_ElementSet* source) {
  if (target == nullptr) return;
  target->Clear();
  if (source == nullptr || source == target) return;
  // Only the pointers are carried over; the new items start with zeroed information words.
  for (int32_t i = 0; i < source->Count(); ++i) target->Add(source->GetElement(i), source->GetHit(i));
}

}  // namespace canvas_ns
