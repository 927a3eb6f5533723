// The toolkit's one place that binds system entry points at run time (the
// theme library, the wide or narrow default procedure, the DPI calls that
// older systems lack). The base library is getting a typed helper for this;
// when it lands, this header forwards to it.
#ifndef GUI_SRC_PROC_BINDING_H_
#define GUI_SRC_PROC_BINDING_H_

#include <windows.h>

namespace intui_gui {

// The export `name` of `module` as a function pointer of type F; null when
// the module or the export is missing.
template <class F>
F BindProc(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The same from a module that is loaded already (User32).
template <class F>
F BindLoadedProc(const char* module, const char* name) {
  return BindProc<F>(GetModuleHandleA(module), name);
}

}  // namespace intui_gui

#endif  // GUI_SRC_PROC_BINDING_H_
