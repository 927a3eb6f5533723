// The application base's dialog window as the component libraries use it: a
// window that holds one gadget (its content) under a second text, takes a
// title, options and a parent window, and runs modally until the user
// confirms or cancels. The base also names the window that parents dialogs.
#ifndef RZLIBBASE_DIALOG_WINDOW_H_
#define RZLIBBASE_DIALOG_WINDOW_H_

#include <windows.h>

#include <cstdint>

#include "gui/gadget.h"
#include "ms_name.h"
#include "rzlibbase/rzlibbase.h"

namespace main_ns {

class T_Base;

// Options of a dialog window (SetOption, one call each).
constexpr int32_t kDialogSizable = 1;         // the user may size the window
constexpr int32_t kDialogConfirmButton = 2;   // a button that ends it confirmed
constexpr int32_t kDialogCancelButton = 3;    // a button that ends it cancelled

// Beside the T_Gui operations it answers (Dispose, Show, AddChild takes the
// content, GetChild(0) answers it, SetOption, SetTitle, SetTextEx with index
// 1 for the second text), a dialog runs modally and takes its parent.
class T_DialogWindow : public T_Gui {
 public:
  // Shows the window with its content and runs it until the user ends it;
  // non-zero when confirmed.
  virtual int32_t RunModal() = 0;
  virtual void SetParentWindow(HWND parent) = 0;
};

// A new dialog window; an empty holder without a base.
RZLIBBASE_API T_ObjectHolder<T_DialogWindow> NewDialogWindow(T_Base* base)
    MS_NAME("?NewDialogWindow@main_ns@@YA?AV?$T_ObjectHolder@VT_DialogWindow@main_ns@@@@PEAVT_Base@1@@Z");
// The window that parents the base's dialogs (null: the desktop).
RZLIBBASE_API HWND DialogParentWindow(T_Base* base)
    MS_NAME("?DialogParentWindow@main_ns@@YAPEAUHWND__@@PEAVT_Base@1@@Z");

}  // namespace main_ns

#endif  // RZLIBBASE_DIALOG_WINDOW_H_
