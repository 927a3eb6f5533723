// The canvas editor library as a test reaches it: loaded by name, every
// function bound by its exported name with the type of its declaration.
#ifndef CANVAS_EDITOR_TESTS_EDITOR_DLL_H_
#define CANVAS_EDITOR_TESTS_EDITOR_DLL_H_

#include <windows.h>

#include <string>

#include "canvas_editor/canvas_editor.h"
#include "gtest/gtest.h"

namespace canvas_editor_test {

// Binds `name` in the loaded library; fails the test when it is missing.
template <class Fn>
Fn Bind(HMODULE module, const char* name) {
  FARPROC proc = module != nullptr ? GetProcAddress(module, name) : nullptr;
  EXPECT_NE(proc, nullptr) << name;
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

#define CANVAS_BIND(module, name) ::canvas_editor_test::Bind<decltype(&name)>(module, #name)

// The library as loaded in this process (by the companion or by us); null
// when it is not loaded.
inline HMODULE LoadedEditor() { return GetModuleHandleA("CanvasEditorLib.dll"); }


}  // namespace canvas_editor_test

#endif  // CANVAS_EDITOR_TESTS_EDITOR_DLL_H_
