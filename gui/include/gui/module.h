// What the toolkit keeps per module (the program or a library that carries
// a copy of it): the wide/narrow switches, the window-class names, and the
// start and exit work. Every module registers window classes of its own:
// their names carry the address of the module's own name buffer, and the
// module unregisters them when it is unloaded.
#ifndef GUI_MODULE_H_
#define GUI_MODULE_H_

#include <windows.h>

#include <cstdint>

namespace intui_gui {

// The module's instance handle (the program or the library).
HINSTANCE ModuleInstance();

// The common controls, initialised once per module (the first edit field or
// tooltip control).
void InitCommonControlsOnce();

// A class name buffer and whether the class is registered.
struct IDC_ClassName {
  char name[48];
  uint8_t registered;
};

// "korvalMainWindow.%x.class" and "korvalPaltWindow.%x.class", both with
// the address of the main name buffer; filled at module start.
IDC_ClassName* MainWindowClass();
IDC_ClassName* PaletteWindowClass();
// The classes of the bar, the popup-menu owner and the progress window.
// The module only unregisters them at exit when they were registered.
IDC_ClassName* BarWindowClass();
IDC_ClassName* MenuOwnerClass();
IDC_ClassName* ProgressWindowClass();

// Set by the program before it makes windows: window classes may be
// registered with the wide call.
void SetWideWindowsPermitted(bool permitted);
bool WideWindowsPermitted();
// Set when the classes were registered wide: top-level windows, dispatch
// and the default procedure then use the wide calls.
bool WideWindow();
void SetWideWindow(bool wide);
// Set by the program at start: texts that carry a code page go to windows
// as UTF-16.
void SetWideText(bool wide);
bool WideText();
// Raised around every text the program sets into an edit field; while above
// 0 edit fields report no change.
uint8_t& NotifySuppression();

// DefWindowProcW or DefWindowProcA by the wide-window switch; 0 when the
// entry cannot be found.
LRESULT DefWindowProcAW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Registers the narrow description wide when wide windows are permitted on
// an NT platform (and sets the wide-window switch), narrow otherwise (and
// clears it). The class atom, 0 on failure.
ATOM RegisterClassAW(const WNDCLASSA* description);
// UnregisterClass of a registered name buffer; clears its byte.
void UnregisterClassName(IDC_ClassName* name);

// The theme library (UxTheme), loaded at module start; every entry is null
// while it is not loaded, and callers check them.
struct IDC_ThemeEntries;
const IDC_ThemeEntries& Theme();
bool LoadThemeLibrary();
void UnloadThemeLibrary();
bool ThemeLoaded();
// IsAppThemed through the theme library; false without one.
bool ThemeIsAppThemed();
// DrawThemeParentBackground through the theme library; E_FAIL without one.
HRESULT ThemeDrawParentBackground(HWND window, HDC dc, const RECT* rect);

}  // namespace intui_gui

#endif  // GUI_MODULE_H_
