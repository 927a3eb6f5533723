// What the compiler expects of a C runtime, for modules of the other side
// built without one: the memory functions it emits calls to, new and delete
// on the process heap, the end of a pure call and the table type
// descriptors point at.
#include <windows.h>

#include <cstddef>

#include "gui/gui_interface.h"

extern "C" {

void* memset(void* target, int value, size_t size) {
  auto* bytes = static_cast<volatile unsigned char*>(target);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(value);
  return target;
}
void* memcpy(void* target, const void* source, size_t size) {
  auto* to = static_cast<volatile unsigned char*>(target);
  const auto* from = static_cast<const unsigned char*>(source);
  for (size_t i = 0; i < size; ++i) to[i] = from[i];
  return target;
}
void* memmove(void* target, const void* source, size_t size) {
  auto* to = static_cast<volatile unsigned char*>(target);
  const auto* from = static_cast<const unsigned char*>(source);
  if (to < from) {
    for (size_t i = 0; i < size; ++i) to[i] = from[i];
  } else {
    for (size_t i = size; i > 0; --i) to[i - 1] = from[i - 1];
  }
  return target;
}
int memcmp(const void* a, const void* b, size_t size) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < size; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}
int _fltused = 0;
// A pure operation called: the table of an object under construction.
int _purecall() {
  ExitProcess(3);
}
// An exception that leaves a function that may not throw (a destructor).
void __std_terminate() { ExitProcess(3); }

// Type descriptors point at type_info's table; a catch compares names.
extern const void* const kTypeInfoTable[2] __asm__("??_7type_info@@6B@");
const void* const kTypeInfoTable[2] = {nullptr, nullptr};


}  // extern "C"

void* operator new(size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }
void operator delete(void* block) noexcept { HeapFree(GetProcessHeap(), 0, block); }
void operator delete(void* block, size_t) noexcept { HeapFree(GetProcessHeap(), 0, block); }

void* intui_gui::IDC_DefaultPoolObject::operator new(size_t size) noexcept {
  return HeapAlloc(GetProcessHeap(), 0, size);
}
void intui_gui::IDC_DefaultPoolObject::operator delete(void* block) { HeapFree(GetProcessHeap(), 0, block); }
