// The owner of one GDI object (region, font, brush, pen, bitmap): deleted
// with DeleteObject when the owner lets it go.
#ifndef CANVAS_GDI_OBJECT_H_
#define CANVAS_GDI_OBJECT_H_

#include <windows.h>

namespace canvas_ns {

template <class H>
class T_GdiObject {
 public:
  T_GdiObject() = default;
  explicit T_GdiObject(H object) : object_(object) {}
  T_GdiObject(T_GdiObject&& other) noexcept : object_(other.Take()) {}
  T_GdiObject& operator=(T_GdiObject&& other) noexcept {
    Reset(other.Take());
    return *this;
  }
  T_GdiObject(const T_GdiObject&) = delete;
  T_GdiObject& operator=(const T_GdiObject&) = delete;
  ~T_GdiObject() { Reset(); }

  H Get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void Reset(H object = nullptr) {
    if (object_ != nullptr) DeleteObject(object_);
    object_ = object;
  }
  H Take() {
    H object = object_;
    object_ = nullptr;
    return object;
  }

 private:
  H object_ = nullptr;
};

// Selects a GDI object into a context for the owner's lifetime.
class T_Selected {
 public:
  T_Selected(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~T_Selected() {
    if (previous_ != nullptr && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
  }
  T_Selected(const T_Selected&) = delete;
  T_Selected& operator=(const T_Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace canvas_ns

#endif  // CANVAS_GDI_OBJECT_H_
