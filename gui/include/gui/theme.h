// The theme library's entries, looked up by name when the module starts.
// Without all thirteen the toolkit draws unthemed and every entry is null.
#ifndef GUI_THEME_H_
#define GUI_THEME_H_

#include <windows.h>
#include <uxtheme.h>

#include "gui/module.h"

// The entries in the order they are looked up; each takes its type from the
// system header's own declaration.
#define GUI_THEME_ENTRIES(X)           \
  X(DrawThemeBackground)               \
  X(GetWindowTheme)                    \
  X(OpenThemeData)                     \
  X(CloseThemeData)                    \
  X(GetThemeRect)                      \
  X(GetThemeFilename)                  \
  X(GetThemeSysColor)                  \
  X(GetThemeSysSize)                   \
  X(IsAppThemed)                       \
  X(GetThemeBackgroundContentRect)     \
  X(GetThemeBackgroundExtent)          \
  X(IsThemeBackgroundPartiallyTransparent) \
  X(DrawThemeParentBackground)

namespace intui_gui {

struct IDC_ThemeEntries {
#define GUI_THEME_FIELD(name) decltype(&::name) name = nullptr;
  GUI_THEME_ENTRIES(GUI_THEME_FIELD)
#undef GUI_THEME_FIELD
};

// Loads `library` (normally "UxTheme.dll") and looks the entries up; a
// library that lacks any of them is unloaded again and nothing is bound.
// Already loaded: nothing happens. True when the entries are bound.
bool LoadThemeLibraryFrom(const char* library);

}  // namespace intui_gui

#endif  // GUI_THEME_H_
