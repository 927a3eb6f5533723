// The library's shared state: its module, the selector that maps the types
// the companion hands in to the class numbers, and the component table.
#ifndef SPFGUI_SRC_LIBRARY_H_
#define SPFGUI_SRC_LIBRARY_H_

#include <windows.h>

#include <cstdint>

#include "kcom/kcom.h"
#include "veltra/veltra.h"

namespace spfgui_ns {

// One row per component class: the order gives the protocol entry index,
// the number the selector answers.
struct ComponentEntry {
  const interface_kcom_ns::IDC_NamedGUID* record;
  int32_t number;
  interface_kcom_ns::IDC_Unknown* (*create)(interface_kcom_ns::IDC_Unknown* context);
};
constexpr int32_t kComponentCount = 3;
extern const ComponentEntry kComponents[kComponentCount];

void SetModuleHandle(HINSTANCE instance);
HINSTANCE ModuleHandle();

// Sets the controls' wide switch and registers the classes in a new
// selector; false (with nothing kept) when that fails.
bool AttachLibrary();
void DetachLibrary();

Veltra_Selector Selector();

}  // namespace spfgui_ns

#endif  // SPFGUI_SRC_LIBRARY_H_
