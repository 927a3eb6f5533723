// IDC_AutoSPtr: the one-word owning pointer that the outside libraries'
// interfaces pass and return by value. Going (or reset), it ends the held
// object as pointer_attributs says (its Release operation, unless the type
// names another); moving hands the object on.
#ifndef RZLIBBASE_AUTOSPTR_H_
#define RZLIBBASE_AUTOSPTR_H_

namespace rzlibbase_border {

// How the holders of one module make their end call (Release, or what a
// type's pointer_attributs names): directly, unless
// the module set a route. Modules built with the border's guard
// (base/outside_call.h) route it through the guard, since the object
// released may be outside code's; the route is set before the module runs.
using ReleaseRoute = void (*)(void (*release)(void* object), void* object);
inline ReleaseRoute g_release_route = nullptr;

}  // namespace rzlibbase_border

// How a held object of type T ends; a type that ends otherwise specializes
// it.
template <class T>
struct pointer_attributs {
  static void End(T* object) {
    if (rzlibbase_border::ReleaseRoute route = rzlibbase_border::g_release_route) {
      route([](void* held) { static_cast<T*>(held)->Release(); }, object);
    } else {
      object->Release();
    }
  }
};

template <class T>
class IDC_AutoSPtr {
 public:
  IDC_AutoSPtr() = default;
  explicit IDC_AutoSPtr(T* object) : object_(object) {}
  IDC_AutoSPtr(IDC_AutoSPtr&& other) noexcept : object_(other.Detach()) {}
  IDC_AutoSPtr& operator=(IDC_AutoSPtr&& other) noexcept {
    if (this != &other) Reset(other.Detach());
    return *this;
  }
  IDC_AutoSPtr(const IDC_AutoSPtr&) = delete;
  IDC_AutoSPtr& operator=(const IDC_AutoSPtr&) = delete;
  ~IDC_AutoSPtr() { Reset(); }

  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // Takes the new object, then releases the one held so far.
  void Reset(T* object = nullptr) {
    T* old = object_;
    object_ = object;
    if (old != nullptr) pointer_attributs<T>::End(old);
  }
  // Gives the object up without releasing it.
  T* Detach() {
    T* object = object_;
    object_ = nullptr;
    return object;
  }

 private:
  T* object_ = nullptr;
};

static_assert(sizeof(IDC_AutoSPtr<int>) == sizeof(void*), "IDC_AutoSPtr crosses libraries as one word");

#endif  // RZLIBBASE_AUTOSPTR_H_
