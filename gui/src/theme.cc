/*
 * Binds the theme functions listed in GUI_THEME_ENTRIES at run time and wraps two of them. The
 * module handle and the table of pointers share one function-local static. Loading fills both or
 * neither and unloading clears both, so the wrappers only have to test a pointer before they call
 * through it.
 */
#include "gui/theme.h"

#include "base/entry_point.h"
#include "base/handles.h"

namespace intui_gui {
namespace {

struct ThemeState {
  T_ModuleHandle library;
  IDC_ThemeEntries entries;
};

ThemeState& State() {
  static ThemeState state;
  return state;
}

}  // namespace

const IDC_ThemeEntries& Theme() { return State().entries; }
bool ThemeLoaded() { return static_cast<bool>(State().library); }

bool LoadThemeLibraryFrom(const char* library) {
  ThemeState& state = State();
  if (state.library) return true;
  HMODULE module = LoadLibraryA(library);
  if (reinterpret_cast<uintptr_t>(module) < 32) return false;
  state.library.reset(module);
  // Bound into a local first: when one entry point is missing, the shared table stays as it was
  // and the module is given back.
  IDC_ThemeEntries bound;
  bool all = true;
#define GUI_THEME_BIND(name)                              \
  bound.name = BIND_ENTRY_POINT(state.library.get(), name); \
  all = all && bound.name != nullptr;
  GUI_THEME_ENTRIES(GUI_THEME_BIND)
#undef GUI_THEME_BIND
  if (!all) {
    state.library.reset(nullptr);
    return false;
  }
  state.entries = bound;
  return true;
}

bool LoadThemeLibrary() { return LoadThemeLibraryFrom("UxTheme.dll"); }

void UnloadThemeLibrary() {
  ThemeState& state = State();
  // The pointers go before the module, so that none is left pointing into unloaded code.
  state.entries = IDC_ThemeEntries{};
  state.library.reset(nullptr);
}

bool ThemeIsAppThemed() {
  const IDC_ThemeEntries& theme = Theme();
  return theme.IsAppThemed != nullptr && theme.IsAppThemed();
}

HRESULT ThemeDrawParentBackground(HWND window, HDC dc, const RECT* rect) {
  const IDC_ThemeEntries& theme = Theme();
  if (theme.DrawThemeParentBackground == nullptr) return E_FAIL;
  return theme.DrawThemeParentBackground(window, dc, const_cast<RECT*>(rect));
}

}  // namespace intui_gui
