// Intrusive reference counting of the toolkit's small objects (input events,
// messages, filters, handlers, timer handles): the count starts at 0, every
// holder adds one, and the release that brings it back to 0 disposes the
// object through its own Dispose. IDC_Ref is the holder.
#ifndef GUI_COUNTED_H_
#define GUI_COUNTED_H_

#include <cstddef>
#include <cstdint>

#include "base/check.h"

namespace intui_msg {

// The count of a class whose Dispose destroys it. Derived is the class that
// declares Dispose.
template <class Derived>
class IDC_Counted {
 public:
  void AddRef() { ++count_; }
  void Release() {
    BASE_DCHECK(count_ > 0);
    if (--count_ == 0) static_cast<Derived*>(this)->Dispose();
  }
  int32_t RefCount() const { return count_; }

 private:
  int32_t count_ = 0;
};

// Holds one reference; empty means "none" (a factory's failure).
template <class T>
class IDC_Ref {
 public:
  IDC_Ref() = default;
  // Adds a reference to `object`.
  explicit IDC_Ref(T* object) : object_(object) {
    if (object_ != nullptr) object_->AddRef();
  }
  IDC_Ref(const IDC_Ref& other) : IDC_Ref(other.object_) {}
  IDC_Ref(IDC_Ref&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  template <class U>
  IDC_Ref(IDC_Ref<U>&& other) noexcept : object_(other.Detach()) {}
  ~IDC_Ref() { Reset(); }
  IDC_Ref& operator=(IDC_Ref other) noexcept {
    T* old = object_;
    object_ = other.object_;
    other.object_ = old;
    return *this;
  }

  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // Releases the reference held and holds one to `object` instead.
  void Reset(T* object = nullptr) {
    if (object != nullptr) object->AddRef();
    T* old = object_;
    object_ = object;
    if (old != nullptr) old->Release();
  }
  // Gives the reference up without releasing it.
  T* Detach() {
    T* object = object_;
    object_ = nullptr;
    return object;
  }

 private:
  T* object_ = nullptr;
};

// Allocation from the deliverable's simple block pool, 8-byte aligned (the
// pool itself promises only 4).
class IDC_SimplePoolObject {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);
};

}  // namespace intui_msg

#endif  // GUI_COUNTED_H_
