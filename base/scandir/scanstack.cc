// The stack of directory iterators with which a caller walks a tree.
#include <new>
#include <utility>

#include "base/scandir.h"

namespace scandir_ns {

// Keeps the iterators of a tree walk in a pool array with the innermost directory at index 0. Push
// and Pop build an array of the new size and move the holders across, so ownership passes along
// without copying. Enter and Advance drive the walk on top of these: Enter goes into a directory,
// Advance moves on and drops exhausted levels.
T_ScanStack::T_ScanStack() : pool_(DefaultPool()->Pool()) {}

T_ScanStack::~T_ScanStack() { FreeArray(array_, count_); }

void T_ScanStack::dispose() {
  this->~T_ScanStack();
  PoolFreeMem(DefaultPool(), this);
}

void T_ScanStack::Clone(ScanStackHolder& out) { out.Release(); }

ScanDirHolder* T_ScanStack::NewArray(int32_t count) {
  auto* array = static_cast<ScanDirHolder*>(pool_.Alloc(count * sizeof(ScanDirHolder), 0));
  if (array == nullptr) return nullptr;
  // Pool memory is raw, so empty holders must be constructed before anything can be move-assigned
  // into them.
  for (int32_t i = 0; i < count; ++i) new (&array[i]) ScanDirHolder();
  return array;
}

void T_ScanStack::FreeArray(ScanDirHolder* array, int32_t count) {
  if (array == nullptr) return;
  for (int32_t i = 0; i < count; ++i) array[i].~ScanDirHolder();
  pool_.Free(array);
}

bool T_ScanStack::Next() {
  if (count_ == 0) throw scandir_error_stack;
  return array_[0]->Next();
}

bool T_ScanStack::IsDirectory() {
  if (count_ == 0) throw scandir_error_stack;
  return array_[0]->IsDirectory();
}

int32_t T_ScanStack::Depth() { return count_; }

bool T_ScanStack::IsEmpty() { return count_ == 0; }

// Counts from the bottom, the reverse of the array: at depth 3, index 0 reads array_[2] and index
// 2 reads array_[0]. A negative index means the top.
IDC_ScanDirInterface* T_ScanStack::IteratorAt(int32_t index) {
  if (count_ == 0 || index >= count_) throw scandir_error_stack;
  if (index < 0) return array_[0].Get();
  return array_[count_ - 1 - index].Get();
}

bool T_ScanStack::Push(ScanDirHolder&& iterator) {
  ScanDirHolder incoming(std::move(iterator));
  // An empty holder (a factory out of memory) would leave a hole on the stack.
  if (!incoming) return false;
  // Allocated before the stack changes, so a failure leaves it as it was.
  ScanDirHolder* array = NewArray(count_ + 1);
  if (array == nullptr) return false;
  array[0] = std::move(incoming);
  for (int32_t i = 0; i < count_; ++i) array[i + 1] = std::move(array_[i]);
  FreeArray(array_, count_);
  array_ = array;
  ++count_;
  // False here means no wanted entry, yet the iterator stays pushed; Enter tells the two kinds of
  // false apart by the depth.
  return array_[0]->First();
}

void T_ScanStack::Pop(ScanDirHolder& out) {
  if (count_ == 0) throw scandir_error_stack;
  ScanDirHolder top(std::move(array_[0]));
  ScanDirHolder* array = NewArray(count_ - 1);
  if (array != nullptr) {
    for (int32_t i = 1; i < count_; ++i) array[i - 1] = std::move(array_[i]);
    FreeArray(array_, count_);
    array_ = array;
  } else {
    // No memory for the smaller array: close the gap in the old one.
    for (int32_t i = 1; i < count_; ++i) array_[i - 1] = std::move(array_[i]);
  }
  --count_;
  out = std::move(top);
}

bool T_ScanStack::Enter(IDC_ScanStackInterface& stack, ScanDirHolder&& iterator) {
  const int32_t depth = stack.Depth();
  if (stack.Push(std::move(iterator))) return true;
  // A greater depth means the push worked but First found nothing, so that level is taken off
  // again.
  if (stack.Depth() > depth) {
    ScanDirHolder exhausted;
    stack.Pop(exhausted);
  }
  return false;
}

bool T_ScanStack::Advance(IDC_ScanStackInterface& stack) {
  for (;;) {
    if (stack.Next()) return true;
    ScanDirHolder exhausted;
    stack.Pop(exhausted);
    // Must come before the next round, as Next throws on an empty stack.
    if (stack.Depth() == 0) return false;
  }
}

void NewScanStack(ScanStackHolder& out) {
  void* memory = PoolAllocMem(DefaultPool(), sizeof(T_ScanStack), 0);
  if (memory == nullptr) {
    out.Release();
    return;
  }
  out = ScanStackHolder(new (memory) T_ScanStack());
}

}  // namespace scandir_ns
