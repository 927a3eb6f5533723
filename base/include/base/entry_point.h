// Binding entry points of a module at run time, for functions the product
// must not link to directly (they may be missing on a machine, or the module
// is loaded only when needed).
//
// A system function is bound with the type of the system header's own
// declaration, so the pointer can never disagree with the function it names:
//
//   auto status = BIND_ENTRY_POINT(kernel, GlobalMemoryStatusEx);
//   if (status && status(&memory)) ...
//
// Name the function itself, not a macro that picks its A or W form
// (SHGetFolderPathA, not SHGetFolderPath): the name is looked up as written.
// Entry points that no system header declares (our own modules, stand-ins,
// Wine's extensions) are bound with EntryPoint<F> and a type of our own.
#ifndef BASE_ENTRY_POINT_H
#define BASE_ENTRY_POINT_H

#include <windows.h>

#include <type_traits>

// The export `name` of `module` as a function pointer of type F; null when the
// module is null or lacks the export.
template <class F>
F EntryPoint(HMODULE module, const char* name) {
  static_assert(std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>,
                "an entry point is bound as a function pointer");
  if (module == nullptr) return nullptr;
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

#define BIND_ENTRY_POINT(module, function) ::EntryPoint<decltype(&::function)>((module), #function)

#endif  // BASE_ENTRY_POINT_H
