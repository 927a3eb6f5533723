/*
 * Hosts toolkit gadgets inside a plain child window and routes the messages of their controls back
 * to them. Windows sends a control's notifications to its parent, so the window procedure works
 * out which control a message is about and hands it to that control's gadget; what no gadget
 * handles gets the default treatment. The group variant also carries showing, enabling, placing,
 * opening and closing over to its children. The container window must exist before the children
 * open, and the children close before it is destroyed.
 */
#include "canvas/child_window.h"

#include <cstdio>

#include "canvas/window_settings.h"
#include "gui/child_call.h"
#include "gui/module.h"
#include "base/export_boundary.h"

namespace canvas_ns {

using intui_gui::IDC_Box;
using intui_gui::IDC_NativeGadget;
using intui_gui::ToolkitElementOf;

namespace {

intui_gui::IDC_ClassName g_container_class{};
// Windows keeps a library's classes past its unload: the class goes with the
// module's static objects, or the library loaded again could not register it.
struct ContainerClassRelease {
  ~ContainerClassRelease() { intui_gui::UnregisterClassName(&g_container_class); }
} g_container_class_release;

bool RegisterContainerClass() {
  if (g_container_class.registered) return true;
  // The buffer's own address goes into the name, so two modules in one process that both hold this
  // code register different classes.
  snprintf(g_container_class.name, sizeof g_container_class.name, kContainerClassPattern,
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(&g_container_class)));
  WNDCLASSA description{};
  description.lpfnWndProc = &IDC_NativeChildWindow::WindowProcedure;
  description.hInstance = intui_gui::ModuleInstance();
  description.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // Windows takes a system colour index plus one in place of a brush here; the added one keeps
  // index 0 apart from a null brush.
  description.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  description.lpszClassName = g_container_class.name;
  // On failure the flag stays 0, so the next window creation tries again.
  if (RegisterClassA(&description) == 0) return false;
  g_container_class.registered = 1;
  return true;
}

// A message for the gadget of `control`: its message result starts at 0, and
// the answer is that result when the gadget handled the message.
bool PassToGadget(HWND control, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                  LRESULT* result) {
  IDC_NativeGadget* gadget = ToolkitElementOf(control);
  if (gadget == nullptr) return false;
  gadget->SetMessageResult(0);
  // The gadget's owner may end it while it handles the message.
  const intui_gui::T_LiveToken alive(gadget);
  const bool handled = message == WM_NOTIFY
                           ? gadget->HandleNotify(window, message, wparam, reinterpret_cast<NMHDR*>(lparam))
                           : gadget->HandleMessage(control, message, wparam, lparam);
  // A gadget that ended itself can no longer be asked for its result, so the answer is 0, but its
  // handled verdict still counts.
  if (!alive) {
    *result = 0;
    return handled;
  }
  if (!handled) return false;
  // With WM_COMMAND, a gadget that sets 42 makes SendMessage return 42; a handled scroll, draw or
  // measure message answers 0 whatever the gadget set.
  const bool answers_result = message == WM_NOTIFY || message == WM_CONTEXTMENU || message == WM_COMMAND;
  *result = answers_result ? static_cast<LRESULT>(gadget->GetMessageResult()) : 0;
  return true;
}

}  // namespace

IDC_NativeChildWindow::~IDC_NativeChildWindow() { DestroyNativeWindow(); }

HWND IDC_NativeChildWindow::CreateNativeWindow(HWND parent) {
  if (!RegisterContainerClass()) return nullptr;
  // The window starts hidden and with no size; SetBox and Show give it both later. For a child
  // window the menu argument carries the control id.
  HWND window = CreateWindowExA(0, g_container_class.name, nullptr, WS_CHILD, 0, 0, 0, 0, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCanvasWindowId)),
                                intui_gui::ModuleInstance(), nullptr);
  if (window != nullptr) AdoptWindow(window);
  return window;
}

LRESULT CALLBACK IDC_NativeChildWindow::WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                                        LPARAM lparam) {
  return seh_ns::WindowProcedure([&]() -> LRESULT {
    HWND control = nullptr;
    switch (message) {
      case WM_DRAWITEM:
        control = reinterpret_cast<DRAWITEMSTRUCT*>(lparam)->hwndItem;
        break;
      case WM_MEASUREITEM: {
        const auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
        // WM_MEASUREITEM brings no window handle, so the control is looked up by its id. Menu
        // items belong to no control and keep the null that leads to default handling.
        if (item->CtlType == ODT_LISTBOX || item->CtlType == ODT_COMBOBOX || item->CtlType == ODT_BUTTON) {
          control = GetDlgItem(window, static_cast<int>(item->CtlID));
        }
        break;
      }
      case WM_NOTIFY:
        control = reinterpret_cast<NMHDR*>(lparam)->hwndFrom;
        break;
      case WM_CONTEXTMENU:
        control = reinterpret_cast<HWND>(wparam);
        break;
      case WM_COMMAND:
      case WM_HSCROLL:
      case WM_VSCROLL:
        // The handle is null when the message comes from a menu, an accelerator or the window's
        // own scroll bar.
        control = reinterpret_cast<HWND>(lparam);
        break;
      default:
        break;
    }
    LRESULT result = 0;
    // A context menu message may name the container itself, which is not one of its controls.
    if (control != nullptr && control != window &&
        PassToGadget(control, window, message, wparam, lparam, &result)) {
      return result;
    }
    return DefWindowProcA(window, message, wparam, lparam);
  });
}

IDC_NativeChildGroupWindow::IDC_NativeChildGroupWindow() {
  state_.open = false;
  state_.shown = false;
  state_.enabled = true;
}

IDC_NativeChildGroupWindow::~IDC_NativeChildGroupWindow() {
  // Children go first, because destroying the container window would take their windows with it.
  DestroyChildren();
  DestroyNativeWindow();
}

bool IDC_NativeChildGroupWindow::Show(bool show) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    state_.shown = show;
    EveryChild([show](intui_gui::IDC_GuiInterface* child) {
      // The comma drops the child's answer and reports true, so one child that fails to show does
      // not count against the others.
      return intui_gui::ChildCall([&] { return child->Show(show); }), true;
    });
    return IDC_NativeGadget::Show(show);
  });
}

bool IDC_NativeChildGroupWindow::Enable(bool enable) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    state_.enabled = enable;
    EveryChild([enable](intui_gui::IDC_GuiInterface* child) {
      return intui_gui::ChildCall([&] { return child->Enable(enable); }), true;
    });
    return IDC_NativeGadget::Enable(enable);
  });
}

bool IDC_NativeChildGroupWindow::GetBox(IDC_Box* box) {
  *box = state_.box;
  return true;
}

bool IDC_NativeChildGroupWindow::SetBox(const IDC_Box* box) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    IDC_NativeGadget::SetBox(box);
    // Children are placed in client coordinates. Box edges are inclusive: 50,40,249,89 gives
    // 0,0,199,49, which is 200 by 50 pixels.
    const IDC_Box client{0, 0, box->right - box->left, box->bottom - box->top};
    if (!method_.PlaceChildren(&children_, client)) return false;
    // Recorded after the placing succeeded, so GetBox keeps answering the former box if it failed.
    state_.box = *box;
    return true;
  });
}

bool IDC_NativeChildGroupWindow::Open() {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (hwnd_ == nullptr && !IDC_NativeGadget::Open()) return false;
    return OpenIn(nullptr);
  });
}

bool IDC_NativeChildGroupWindow::OpenIn(HWND parent) {
  // Without a window a parent handle is required. Open passes null because the base class has made
  // the window by then; a caller with a plain Win32 parent calls OpenIn directly.
  if (hwnd_ == nullptr && (parent == nullptr || CreateNativeWindow(parent) == nullptr)) return false;
  const bool all = EveryChild(
      [](intui_gui::IDC_GuiInterface* child) { return intui_gui::ChildCall([&] { return child->Open(); }); });
  if (!all) return false;
  state_.open = true;
  return true;
}

bool IDC_NativeChildGroupWindow::Close() {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    const bool all = EveryChild(
        [](intui_gui::IDC_GuiInterface* child) { return intui_gui::ChildCall([&] { return child->Close(); }); });
    // A child that refuses to close keeps the container window and its open state in place.
    if (!all) return false;
    DestroyNativeWindow();
    shown_ = false;
    state_.shown = false;
    state_.open = false;
    return true;
  });
}

}  // namespace canvas_ns
