// T_ObjectHolder: the one-word owning pointer in which factories hand out
// objects. The held object's interface has `dispose` (or, in the GUI
// toolkit's classes, `Dispose`), which destroys the object and gives its
// memory back to the pool it came from; the holder never calls delete.
// An empty holder means "no object" and, as a factory result, failure.
#ifndef BASE_OBJECTHOLDER_H_
#define BASE_OBJECTHOLDER_H_

#include <type_traits>
#include <utility>

namespace objectholder_border {

// How the holders of one module make their dispose call: directly, unless
// the module set a route. Modules built with the border's guard
// (base/outside_call.h) route it through the guard, since the object
// disposed may be outside code's (a gadget of the GUI-object library, a
// dialog of the application base); the route is set before the module runs.
using DisposeRoute = void (*)(void (*dispose)(void* object), void* object);
inline void DisposeDirectly(void (*dispose)(void* object), void* object) { dispose(object); }
inline DisposeRoute g_dispose_route = &DisposeDirectly;

}  // namespace objectholder_border

namespace objectholder_detail {

template <class T, class = void>
struct HasLowerDispose : std::false_type {};
template <class T>
struct HasLowerDispose<T, std::void_t<decltype(std::declval<T&>().dispose())>>
    : std::true_type {};

}  // namespace objectholder_detail

// Calls the object's dispose operation when the object is not null, through
// the module's route.
template <class T>
inline void dispose_with_args(T* object) {
  if (object == nullptr) return;
  if constexpr (objectholder_detail::HasLowerDispose<T>::value) {
    objectholder_border::g_dispose_route([](void* held) { static_cast<T*>(held)->dispose(); }, object);
  } else {
    objectholder_border::g_dispose_route([](void* held) { static_cast<T*>(held)->Dispose(); }, object);
  }
}

template <class T>
class T_ObjectHolder {
 public:
  T_ObjectHolder() = default;
  // Takes ownership of `object`.
  explicit T_ObjectHolder(T* object) : object_(object) {}
  T_ObjectHolder(T_ObjectHolder&& other) noexcept : object_(other.Take()) {}
  // Takes over a holder of a derived class.
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  T_ObjectHolder(T_ObjectHolder<U>&& other) noexcept : object_(other.Take()) {}
  T_ObjectHolder(const T_ObjectHolder&) = delete;
  T_ObjectHolder& operator=(const T_ObjectHolder&) = delete;
  ~T_ObjectHolder() { Release(); }

  // Takes the other holder's object and empties the other, then disposes the
  // object held before. Holders that hold the same object (or the same
  // holder) are left alone.
  T_ObjectHolder& operator=(T_ObjectHolder&& other) noexcept {
    Assign(other.object_, other);
    return *this;
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  T_ObjectHolder& operator=(T_ObjectHolder<U>&& other) noexcept {
    Assign(other.Get(), other);
    return *this;
  }

  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool IsEmpty() const { return object_ == nullptr; }

  // Stores `object` without disposing what was held before.
  void Set(T* object) { object_ = object; }
  // Moves the object out and empties the holder.
  T* Take() {
    T* object = object_;
    object_ = nullptr;
    return object;
  }
  // Disposes the held object (if any) and empties the holder.
  void Release() {
    T* object = Take();
    dispose_with_args(object);
  }

 private:
  template <class U>
  void Assign(U* incoming, T_ObjectHolder<U>& other) {
    if (static_cast<T*>(incoming) == object_) return;
    T* previous = object_;
    object_ = other.Take();
    dispose_with_args(previous);
  }

  T* object_ = nullptr;
};

template <class T>
inline void holder_init(T_ObjectHolder<T>& holder) { holder.Set(nullptr); }
template <class T>
inline void holder_set(T_ObjectHolder<T>& holder, T* object) { holder.Set(object); }
template <class T>
inline void holder_store(T_ObjectHolder<T>& holder, T* object) { holder.Set(object); }
template <class T>
inline T* holder_get(const T_ObjectHolder<T>& holder) { return holder.Get(); }
template <class T>
inline T* holder_deref(const T_ObjectHolder<T>& holder) { return holder.Get(); }
// `target` must be empty (as in construction); it takes `source`'s object.
template <class T>
inline void holder_move(T_ObjectHolder<T>& target, T_ObjectHolder<T>& source) {
  target.Set(source.Take());
}
template <class T>
inline void holder_assign(T_ObjectHolder<T>& target, T_ObjectHolder<T>& source) {
  target = std::move(source);
}
template <class T>
inline T* holder_take(T_ObjectHolder<T>& holder) { return holder.Take(); }
template <class T>
inline void holder_release(T_ObjectHolder<T>& holder) { holder.Release(); }

#endif  // BASE_OBJECTHOLDER_H_
