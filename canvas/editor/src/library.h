// The canvas editor library's process-wide state: the module, the use count
// that process attach and Library_Open_y raise and detach and
// Library_Close_y lower, and the set-up and tear-down that hang on it (the
// image pools and the registry of node driver, types and selector).
#ifndef CANVAS_EDITOR_SRC_LIBRARY_H_
#define CANVAS_EDITOR_SRC_LIBRARY_H_

#include <windows.h>

#include <cstdint>

namespace canvas_editor_ns {

void SetModuleHandle(HINSTANCE instance);
HINSTANCE ModuleHandle();

// One more user; the set-up runs when the count was zero or below.
void AddLibraryUse();
// One user less; the tear-down runs when the count lands on zero.
void DropLibraryUse();
int32_t LibraryUseCount();

// The function table that Library_Base_y answers; also the second argument
// of every listener callback.
const void* LibraryFunctionTable();

}  // namespace canvas_editor_ns

#endif  // CANVAS_EDITOR_SRC_LIBRARY_H_
