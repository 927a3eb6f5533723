// Owners of the Win32 handles and run-time streams that the library opens, so
// that no early return leaks one.
#ifndef BASE_HANDLES_H
#define BASE_HANDLES_H

#include <windows.h>

#include <cstdio>

#include "base/entry_point.h"

// A handle of CreateFileA (INVALID_HANDLE_VALUE = none).
class T_FileHandle {
 public:
  explicit T_FileHandle(HANDLE handle) : handle_(handle) {}
  ~T_FileHandle() {
    if (valid()) CloseHandle(handle_);
  }
  T_FileHandle(const T_FileHandle&) = delete;
  T_FileHandle& operator=(const T_FileHandle&) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// A search handle of FindFirstFileA (INVALID_HANDLE_VALUE = none).
class T_FindHandle {
 public:
  T_FindHandle() = default;
  explicit T_FindHandle(HANDLE handle) : handle_(handle) {}
  ~T_FindHandle() { Close(); }
  T_FindHandle(const T_FindHandle&) = delete;
  T_FindHandle& operator=(const T_FindHandle&) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  void reset(HANDLE handle) {
    Close();
    handle_ = handle;
  }
  // False when FindClose failed; the handle is given up either way.
  bool Close() {
    if (!valid()) return true;
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return FindClose(handle) != FALSE;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A run-time stream; the copy needs to see whether closing it failed.
class T_Stream {
 public:
  explicit T_Stream(FILE* file) : file_(file) {}
  ~T_Stream() { Close(); }
  T_Stream(const T_Stream&) = delete;
  T_Stream& operator=(const T_Stream&) = delete;

  FILE* get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }
  void reset(FILE* file) {
    Close();
    file_ = file;
  }
  // False when fclose reported an error (a buffered write that failed).
  bool Close() {
    if (!file_) return true;
    FILE* file = file_;
    file_ = nullptr;
    return fclose(file) == 0;
  }

 private:
  FILE* file_;
};

// A kernel object handle whose failure value is null (OpenThread, events).
class T_Handle {
 public:
  explicit T_Handle(HANDLE handle = nullptr) : handle_(handle) {}
  ~T_Handle() {
    if (handle_) CloseHandle(handle_);
  }
  T_Handle(const T_Handle&) = delete;
  T_Handle& operator=(const T_Handle&) = delete;

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HANDLE handle_;
};

// A library of LoadLibraryA (null = none), freed when the owner goes.
class T_ModuleHandle {
 public:
  T_ModuleHandle() = default;
  explicit T_ModuleHandle(HMODULE module) : module_(module) {}
  ~T_ModuleHandle() { reset(nullptr); }
  T_ModuleHandle(const T_ModuleHandle&) = delete;
  T_ModuleHandle& operator=(const T_ModuleHandle&) = delete;

  HMODULE get() const { return module_; }
  explicit operator bool() const { return module_ != nullptr; }
  void reset(HMODULE module) {
    if (module_) FreeLibrary(module_);
    module_ = module;
  }
  // The export `name` as a function pointer of type F; null when missing
  // (entry_point.h; a system function is bound with BIND_ENTRY_POINT).
  template <class F>
  F Proc(const char* name) const {
    return EntryPoint<F>(module_, name);
  }

 private:
  HMODULE module_ = nullptr;
};

// The owner of one GDI object (region, font, brush, pen, bitmap): deleted
// with DeleteObject when the owner lets it go.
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

#endif  // BASE_HANDLES_H
