/*
 * Gives elements that stand for a native window their shared behaviour. The link runs both ways:
 * the element keeps the handle, and the window keeps the element's address in its user data, which
 * ToolkitElementOf follows back and checks. Open looks up the parent's handle and leaves the
 * creation to CreateNativeWindow, which makes nothing here, so a derived class has to supply the
 * window. Whoever destroys the window cuts both links first, and the wanted visibility and enabled
 * state are kept even while there is no window.
 */
#include "gui/native_gadget.h"

#include "base/export_boundary.h"
#include "gui/font.h"

namespace intui_gui {

IDC_NativeGadget* ToolkitElementOf(HWND window) {
  if (window == nullptr) return nullptr;
  auto* element = reinterpret_cast<IDC_NativeGadget*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (element == nullptr) return nullptr;
  // The data may name anything (another class's record, an element that is
  // gone): the element is read only when the memory is readable, and only
  // trusted when it names this very window.
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(element, &info, sizeof info) != sizeof info) return nullptr;
  const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                         PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  // Committed memory alone is not enough: a no-access page cannot be read, and touching a guard
  // page raises an exception.
  if (info.State != MEM_COMMIT || (info.Protect & readable) == 0 || (info.Protect & PAGE_GUARD)) {
    return nullptr;
  }
  const auto start = reinterpret_cast<uintptr_t>(element);
  const auto region_end = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
  // The whole object has to fit into the region that was checked. With an element that starts 8
  // bytes before the region's end, reading its later fields would run into memory nobody looked
  // at.
  if (region_end - start < sizeof(IDC_NativeGadget)) return nullptr;
  return element->GetHwnd() == window ? element : nullptr;
}

IDC_NativeGadget::~IDC_NativeGadget() {
  // Live tokens end first, so code that is waiting on one sees the element as gone before any of
  // it is taken apart.
  EndLiveTokens(this);
  if (Parent() != nullptr) Parent()->RemoveChild(this);
  SetParent(nullptr);
  if (hwnd_ != nullptr) {
    HWND window = hwnd_;
    // DestroyWindow sends messages to the window before it returns. With both links already cut,
    // ToolkitElementOf gives null for them and not a half-destroyed element.
    hwnd_ = nullptr;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
}

void IDC_NativeGadget::AdoptWindow(HWND window) {
  hwnd_ = window;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

// The wish is stored even without a window. What the window really does is decided by
// WindowShouldShow, so show being true does not by itself make it visible.
bool IDC_NativeGadget::Show(bool show) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    shown_ = show;
    if (hwnd_ != nullptr) ShowWindow(hwnd_, WindowShouldShow() ? SW_SHOW : SW_HIDE);
    return true;
  });
}

bool IDC_NativeGadget::Enable(bool enable) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    enabled_ = enable;
    if (hwnd_ != nullptr) EnableWindow(hwnd_, WindowShouldEnable());
    return true;
  });
}

bool IDC_NativeGadget::GetBox(IDC_Box* box) {
  // Without a window the caller's box is left untouched.
  if (hwnd_ == nullptr) return false;
  *box = box_;
  return true;
}

bool IDC_NativeGadget::SetBox(const IDC_Box* box) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (hwnd_ == nullptr) return false;
    // An unchanged box causes neither a move nor a repaint.
    if (*box == box_) return true;
    // Stored before MoveWindow, which sends size and move messages while it runs; a handler that
    // asks for the box then gets the new one.
    box_ = *box;
    InvalidateRect(hwnd_, nullptr, FALSE);
    MoveWindow(hwnd_, box->left, box->top, box->Width(), box->Height(), TRUE);
    InvalidateRect(hwnd_, nullptr, TRUE);
    return true;
  });
}

bool IDC_NativeGadget::GetMinSize(IDC_SizePair* size) {
  *size = {0, 0};
  return true;
}

bool IDC_NativeGadget::GetPrefSize(IDC_SizePair* size) {
  *size = {16, 16};
  return true;
}

bool IDC_NativeGadget::GetMaxSize(IDC_SizePair* size) {
  *size = {kUnbounded, kUnbounded};
  return true;
}

// Opening an element that is already open succeeds without a second window. It fails when no
// parent handle can be found or CreateNativeWindow returns null.
bool IDC_NativeGadget::Open() {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (hwnd_ != nullptr) return true;
    HWND parent = GetParentHwnd();
    if (parent == nullptr) return false;
    return CreateNativeWindow(parent) != nullptr;
  });
}

bool IDC_NativeGadget::Close() {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    DestroyNativeWindow();
    shown_ = false;
    hwnd_ = nullptr;
    return true;
  });
}

bool IDC_NativeGadget::SetFont([[maybe_unused]] IDC_GuiFontInterface* font) { return true; }

bool IDC_NativeGadget::Redraw(bool flag) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (flag && hwnd_ != nullptr) InvalidateRect(hwnd_, nullptr, FALSE);
    return true;
  });
}

HWND IDC_NativeGadget::CreateNativeWindow([[maybe_unused]] HWND parent) { return nullptr; }

bool IDC_NativeGadget::DestroyNativeWindow() {
  HWND window = hwnd_;
  hwnd_ = nullptr;
  if (window != nullptr) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
  // Forgetting the box matters for reopening: otherwise SetBox with the same values would count as
  // unchanged and return before placing the new window.
  box_ = {};
  return true;
}

void IDC_NativeGadget::Reserved36() {}

bool IDC_NativeGadget::HandleMessage([[maybe_unused]] HWND window, [[maybe_unused]] UINT message,
                                     [[maybe_unused]] WPARAM wparam,
                                     [[maybe_unused]] LPARAM lparam) {
  return false;
}

void IDC_NativeGadget::Reserved38() {}

bool IDC_NativeGadget::HandleNotify([[maybe_unused]] HWND window, [[maybe_unused]] UINT message,
                                    [[maybe_unused]] WPARAM wparam,
                                    [[maybe_unused]] NMHDR* header) {
  return false;
}

// A child asks its parent for the host window, an element without a parent asks itself. A host
// that is not a native element yields null, which makes Open fail.
HWND IDC_NativeGadget::GetParentHwnd() {
  IDC_GuiInterface* host = Parent() != nullptr ? Parent()->GetHostWindow() : GetHostWindow();
  // Only native elements have a handle to give.
  auto* native = dynamic_cast<IDC_NativeGadget*>(host);
  return native != nullptr ? native->GetHwnd() : nullptr;
}

HWND IDC_NativeGadget::GetHwnd() { return hwnd_; }

const T_String& IDC_NativeGadget::GetTooltipText() {
  // One shared empty string, so the returned reference stays valid after the call.
  static const T_String kEmpty("");
  return kEmpty;
}

bool IDC_NativeGadget::PassCharsToWindow() { return false; }
void IDC_NativeGadget::SetMessageResult(int64_t result) { message_result_ = result; }
int64_t IDC_NativeGadget::GetMessageResult() { return message_result_; }

}  // namespace intui_gui
