// Code of the other side: built by clang in Microsoft's mode, without a C
// runtime, from the declarations under interfaces/ (the names decorated by
// clang itself). It stands for the outside libraries and the applications
// that meet the product's binaries.
//
// Its holders end as an outside library's may: going, they release or
// dispose what they hold and leave the word as it was. A caller that ends a
// holder again after the callee did ends the object twice.
#ifndef INTERFACES_CHECK_RUN_TIME_MS_SIDE_H_
#define INTERFACES_CHECK_RUN_TIME_MS_SIDE_H_

#define RZLIBBASE_AUTOSPTR_H_
#define BASE_OBJECTHOLDER_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>

// This side's holders end directly: no module of this side sets a route.
namespace rzlibbase_border {
using ReleaseRoute = void (*)(void (*release)(void* object), void* object);
inline ReleaseRoute g_release_route = nullptr;
}  // namespace rzlibbase_border

template <class T>
struct pointer_attributs {
  static void End(T* object) { object->Release(); }
};

template <class T>
class IDC_AutoSPtr {
 public:
  IDC_AutoSPtr() = default;
  explicit IDC_AutoSPtr(T* object) : object_(object) {}
  IDC_AutoSPtr(IDC_AutoSPtr&& other) noexcept : object_(other.Detach()) {}
  IDC_AutoSPtr& operator=(IDC_AutoSPtr&& other) noexcept {
    T* old = object_;
    object_ = other.Detach();
    if (old != nullptr) pointer_attributs<T>::End(old);
    return *this;
  }
  IDC_AutoSPtr(const IDC_AutoSPtr&) = delete;
  ~IDC_AutoSPtr() {
    if (object_ != nullptr) pointer_attributs<T>::End(object_);
  }
  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  T* Detach() {
    T* object = object_;
    object_ = nullptr;
    return object;
  }

 private:
  T* object_ = nullptr;
};

template <class T>
class T_ObjectHolder {
 public:
  T_ObjectHolder() = default;
  explicit T_ObjectHolder(T* object) : object_(object) {}
  T_ObjectHolder(T_ObjectHolder&& other) noexcept : object_(other.Take()) {}
  template <class U>
  T_ObjectHolder(T_ObjectHolder<U>&& other) noexcept : object_(other.Take()) {}
  T_ObjectHolder(const T_ObjectHolder&) = delete;
  ~T_ObjectHolder() {
    if (object_ != nullptr) object_->Dispose();
  }
  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  T* Take() {
    T* object = object_;
    object_ = nullptr;
    return object;
  }
  void Release() {
    if (T* object = Take()) object->Dispose();
  }

 private:
  T* object_ = nullptr;
};

namespace ms_side {

// Text helpers (no C runtime here).
inline size_t Length(const char* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}
inline bool Same(const char* a, const char* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}
// Appends `text` and then the number (when `with_number`) to `line`.
inline void Put(char* line, size_t size, const char* text) {
  size_t at = Length(line);
  while (*text != 0 && at + 1 < size) line[at++] = *text++;
  line[at] = 0;
}
inline void PutNumber(char* line, size_t size, int64_t value) {
  char digits[24];
  int n = 0;
  const bool negative = value < 0;
  uint64_t rest = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  char text[26];
  int at = 0;
  if (negative) text[at++] = '-';
  while (n > 0) text[at++] = digits[--n];
  text[at] = 0;
  Put(line, size, text);
}

// One line appended to the file named by BORDER_TRACE (nothing without it):
// how the replacements, which export nothing else, tell the probe what
// reached them, also from the launcher's process.
inline void Trace(const char* text, int64_t number = INT64_MIN) {
  char path[MAX_PATH];
  if (GetEnvironmentVariableA("BORDER_TRACE", path, sizeof(path)) == 0) return;
  char line[256] = {};
  Put(line, sizeof(line), text);
  if (number != INT64_MIN) {
    Put(line, sizeof(line), " ");
    PutNumber(line, sizeof(line), number);
  }
  Put(line, sizeof(line), "\n");
  HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(Length(line)), &written, nullptr);
  CloseHandle(file);
}

// Whether the probe asked for a throw at `at`: BORDER_THROW names the one
// call of the replacements that raises this side's C++ exception.
inline bool Scripted(const char* at) {
  char wanted[64];
  const DWORD length = GetEnvironmentVariableA("BORDER_THROW", wanted, sizeof(wanted));
  return length != 0 && length < sizeof(wanted) && Same(wanted, at);
}
// Whether the probe set the environment variable `name`.
inline bool Named(const char* name) { return GetEnvironmentVariableA(name, nullptr, 0) != 0; }
// Raises this side's C++ exception (thrower.cc, built with exceptions on):
// an error object whose end is traced as "thrown.Ended".
[[noreturn]] void ThrowScripted(const char* at);

// Class and interface identifiers compare by their bytes.
template <class Guid>
bool SameGuid(const void* a, const Guid& b) {
  return memcmp(a, &b, sizeof(b)) == 0;
}

// The data-tree type name under which the companion registers a class
// identifier: "kcom." and the 16 bytes in hex.
inline void ClassTypeName(const void* guid, char (&out)[40]) {
  static const char kHex[] = "0123456789abcdef";
  const auto* bytes = static_cast<const unsigned char*>(guid);
  out[0] = 'k', out[1] = 'c', out[2] = 'o', out[3] = 'm', out[4] = '.';
  for (int i = 0; i < 16; ++i) {
    out[5 + 2 * i] = kHex[bytes[i] >> 4];
    out[6 + 2 * i] = kHex[bytes[i] & 15];
  }
  out[37] = 0;
}

}  // namespace ms_side

#endif  // INTERFACES_CHECK_RUN_TIME_MS_SIDE_H_
