// T_ComRef: the one holder of a counted reference (an object with AddRef and
// Release, ours or a host's).
//
// Birth rule: a counted object is born with one reference, and that
// reference belongs to whoever made it; a function that hands an object out
// (a creator's or a query's out parameter, a factory's result) hands out a
// reference of the receiver's own. So a holder adopts what it is given or
// what an out parameter receives (`out()`), and takes a reference of its own
// only for a pointer that is merely lent to it (`Retain`).
#ifndef BASE_COMREF_H
#define BASE_COMREF_H

#include <utility>

namespace comref_border {

// How the holders of one module make their Release call: directly, unless
// the module set a route. Modules built with the border's guard
// (base/outside_call.h) route it through the guard, since the object
// released may be outside code's; the route is set before the module runs.
using ReleaseRoute = void (*)(void (*release)(void* object), void* object);
inline void ReleaseDirectly(void (*release)(void* object), void* object) { release(object); }
inline ReleaseRoute g_release_route = &ReleaseDirectly;

}  // namespace comref_border

template <class T>
class T_ComRef {
 public:
  T_ComRef() = default;
  // Adopts the reference `object` carries.
  explicit T_ComRef(T* object) : object_(object) {}
  // A reference of its own to a lent object (null: an empty holder).
  static T_ComRef Retain(T* object) {
    if (object) object->AddRef();
    return T_ComRef(object);
  }
  ~T_ComRef() { reset(); }
  T_ComRef(T_ComRef&& other) noexcept : object_(other.Take()) {}
  T_ComRef& operator=(T_ComRef&& other) noexcept {
    if (this != &other) reset(other.Take());
    return *this;
  }
  T_ComRef(const T_ComRef&) = delete;
  T_ComRef& operator=(const T_ComRef&) = delete;

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // For an out parameter that hands a reference over: what was held is
  // released first.
  T** out() {
    reset();
    return &object_;
  }
  void** outVoid() { return reinterpret_cast<void**>(out()); }

  // Releases what is held and adopts `object`.
  void reset(T* object = nullptr) {
    T* old = object_;
    object_ = object;
    if (old != nullptr) comref_border::g_release_route([](void* held) { static_cast<T*>(held)->Release(); }, old);
  }
  // Gives the reference up to the caller.
  T* Take() { return std::exchange(object_, nullptr); }

 private:
  T* object_ = nullptr;
};

#endif  // BASE_COMREF_H
