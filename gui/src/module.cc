// The module's start and exit work. The start runs at static
// initialisation of the module that carries the toolkit; the exit runs in
// reverse order when that module is unloaded (or the program ends), so a
// library that is unloaded leaves no window class of its own behind.
#include "gui/module.h"

#include <commctrl.h>

#include "base/entry_point.h"
#include "base/format.h"
#include "base/handles.h"
#include "gui/drawing.h"
#include "gui/font.h"
#include "gui/theme.h"

// The linker defines this symbol at the start of the module that the code is linked into, so its
// address is that module's handle.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace intui_gui {
namespace {

// wide_windows_permitted is what the program asks for; wide_window records which branch the latest
// class registration took.
struct Switches {
  bool wide_windows_permitted = false;
  bool wide_window = false;
  bool wide_text = false;
  uint8_t notify_suppression = 0;
};

Switches g_switches;

// The records stand before g_module in this file, so they are constructed before its constructor
// fills in their names, and they still exist when its destructor unregisters the classes.
IDC_ClassName g_main_class;
IDC_ClassName g_palette_class;
IDC_ClassName g_bar_class;
IDC_ClassName g_menu_owner_class;
IDC_ClassName g_progress_class;

HBRUSH CreateSolid(const IDC_GuiColor& color) { return CreateSolidBrush(color.ToColorRef()); }

class GuiModule {
 public:
  GuiModule()
      : plain_(false, 0),
        bold_(true, 0),
        bold175_(true, 12),
        bold150_(true, 8),
        bold125_(true, 4),
        small_(false, -2),
        half_(false, -8) {
    label_brush_.Reset(CreateSolid(colors::kLabelBackground));
    second_brush_.Reset(CreateSolid(colors::kSecondBrush));
    // All five names carry the address of this one buffer. A second copy of the toolkit in the
    // same process has its buffer elsewhere, which is what sets the class names of the copies
    // apart.
    const void* address = g_main_class.name;
    FormatStringN(g_main_class.name, sizeof g_main_class.name, "korvalMainWindow.%x.class",
                  address);
    FormatStringN(g_palette_class.name, sizeof g_palette_class.name,
                  "korvalPaltWindow.%x.class", address);
    FormatStringN(g_bar_class.name, sizeof g_bar_class.name, "korvalWin32BarWinGui.%x.class",
                  address);
    FormatStringN(g_menu_owner_class.name, sizeof g_menu_owner_class.name,
                  "korvalNativeMenuBuild.%x.class", address);
    FormatStringN(g_progress_class.name, sizeof g_progress_class.name,
                  "korvalWin32ProcWinGui.%x.class", address);
    LoadThemeLibrary();
  }

  // Classes that were never registered are skipped by UnregisterClassName, so this also works when
  // no window was ever opened.
  ~GuiModule() {
    UnregisterClassName(&g_progress_class);
    UnregisterClassName(&g_menu_owner_class);
    UnloadThemeLibrary();
    UnregisterClassName(&g_bar_class);
    UnregisterClassName(&g_palette_class);
    UnregisterClassName(&g_main_class);
  }

  IDC_NativeFont plain_, bold_, bold175_, bold150_, bold125_, small_, half_;
  // Members go after the destructor's body: the classes are unregistered
  // before the brushes are deleted.
  T_GdiObject<HBRUSH> label_brush_;
  T_GdiObject<HBRUSH> second_brush_;
  // This brush and edit_brush_ stay empty until their accessor is first called, unlike the two
  // above, which the constructor makes.
  T_GdiObject<HBRUSH> window_brush_;
  T_GdiObject<HBRUSH> edit_brush_;
};

// Made at static initialisation: the class names must be filled before
// anything can register a class.
GuiModule g_module;

}  // namespace

void InitCommonControlsOnce() {
  static bool done = false;
  if (done) return;
  INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&init);
  done = true;
}

// In a library this gives the library's handle, where GetModuleHandle(nullptr) would give the
// program's. Classes are unregistered under this same handle.
HINSTANCE ModuleInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

IDC_ClassName* MainWindowClass() { return &g_main_class; }
IDC_ClassName* PaletteWindowClass() { return &g_palette_class; }
IDC_ClassName* BarWindowClass() { return &g_bar_class; }
IDC_ClassName* MenuOwnerClass() { return &g_menu_owner_class; }
IDC_ClassName* ProgressWindowClass() { return &g_progress_class; }

// Takes effect at the next RegisterClassAW; it does not change wide_window, and so not the default
// procedure in use now.
void SetWideWindowsPermitted(bool permitted) { g_switches.wide_windows_permitted = permitted; }
bool WideWindowsPermitted() { return g_switches.wide_windows_permitted; }
bool WideWindow() { return g_switches.wide_window; }
void SetWideWindow(bool wide) { g_switches.wide_window = wide; }
void SetWideText(bool wide) { g_switches.wide_text = wide; }
bool WideText() { return g_switches.wide_text; }
// Hands out the stored byte itself, so callers change the shared value through the reference.
uint8_t& NotifySuppression() { return g_switches.notify_suppression; }

IDC_NativeFont* FontPlain() { return &g_module.plain_; }
IDC_NativeFont* FontBold() { return &g_module.bold_; }
IDC_NativeFont* FontBold175() { return &g_module.bold175_; }
IDC_NativeFont* FontBold150() { return &g_module.bold150_; }
IDC_NativeFont* FontBold125() { return &g_module.bold125_; }
IDC_NativeFont* FontSmall() { return &g_module.small_; }
IDC_NativeFont* FontHalf() { return &g_module.half_; }

HBRUSH LabelBackgroundBrush() { return g_module.label_brush_.Get(); }
HBRUSH SecondSharedBrush() { return g_module.second_brush_.Get(); }

// Made at the first call and kept until the module exits. Callers borrow the handle and must not
// delete it.
HBRUSH WindowBackgroundBrush() {
  if (!g_module.window_brush_) g_module.window_brush_.Reset(CreateSolid(colors::kWindowBackground));
  return g_module.window_brush_.Get();
}

HBRUSH EditBackgroundBrush() {
  if (!g_module.edit_brush_) g_module.edit_brush_.Reset(CreateSolid(colors::kWindowBackground));
  return g_module.edit_brush_.Get();
}

// Both procedures are looked up once, but the choice between them is made at each call from
// WideWindow, so it follows the latest registration. Returns 0 when the chosen one was not found.
LRESULT DefWindowProcAW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  static decltype(&::DefWindowProcW) wide = nullptr;
  static decltype(&::DefWindowProcA) narrow = nullptr;
  static bool looked_up = false;
  if (!looked_up) {
    HMODULE user32 = GetModuleHandleA("User32.dll");
    wide = BIND_ENTRY_POINT(user32, DefWindowProcW);
    narrow = BIND_ENTRY_POINT(user32, DefWindowProcA);
    looked_up = true;
  }
  auto proc = WideWindow() ? wide : narrow;
  return proc != nullptr ? proc(window, message, wparam, lparam) : 0;
}

// Registers the wide form only when the program permits it and the system is of the NT family;
// otherwise the description goes to the narrow call unchanged. The branch taken is left in
// WideWindow for DefWindowProcAW.
ATOM RegisterClassAW(const WNDCLASSA* description) {
  OSVERSIONINFOA version{};
  // GetVersionExA fails unless the structure's size is filled in first.
  version.dwOSVersionInfoSize = sizeof version;
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
  const bool nt = GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
#pragma clang diagnostic pop
  if (WideWindowsPermitted() && nt) {
    WNDCLASSW wide{};
    wide.style = description->style;
    wide.lpfnWndProc = description->lpfnWndProc;
    wide.cbClsExtra = description->cbClsExtra;
    wide.cbWndExtra = description->cbWndExtra;
    wide.hInstance = description->hInstance;
    wide.hIcon = description->hIcon;
    wide.hCursor = description->hCursor;
    wide.hbrBackground = description->hbrBackground;
    // Class names are ASCII: widened character by character.
    wchar_t name[256] = {};
    // Copies at most 255 characters; the array starts out zeroed, so the last element remains as
    // terminator. The cast keeps a negative char from being sign-extended into a wrong wide
    // character.
    for (size_t i = 0; i + 1 < 256 && description->lpszClassName[i] != '\0'; ++i) {
      name[i] = static_cast<unsigned char>(description->lpszClassName[i]);
    }
    wide.lpszClassName = name;
    ATOM atom = RegisterClassW(&wide);
    SetWideWindow(true);
    return atom;
  }
  SetWideWindow(false);
  return RegisterClassA(description);
}

// Clearing the flag makes a second call do nothing. The system refuses to unregister a class that
// still has windows, so those must be destroyed first.
void UnregisterClassName(IDC_ClassName* name) {
  if (!name->registered) return;
  UnregisterClassA(name->name, ModuleInstance());
  name->registered = 0;
}

}  // namespace intui_gui
