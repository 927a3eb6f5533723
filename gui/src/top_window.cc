/*
 * Joins a native window with a box-layout group, so that one object is both the window and the
 * container of its children. Layout calls go to the Group methods, while Show, Enable, Open and
 * Close act on the children as well as on the window and keep the group's state flags in step. The
 * top-level window adds a timer queue and lays its group out again whenever its client area is
 * resized and no layout hold is in force.
 */
#include "base/export_boundary.h"
#include "gui/child_call.h"
#include "gui/window.h"
#include "window_record.h"

// Windows that are also box-layout groups, and the top-level window that
// lays its group out to fill the client area.

namespace intui_gui {

IDC_NativeGroupWindow::~IDC_NativeGroupWindow() {
  if (opened_) {
    Close();
    // Cleared even when Close was refused by a child: the base destructor would otherwise close
    // once more, after the group is gone.
    opened_ = false;
  }
  DestroyChildren();
}

// Hiding takes the window away before its children, and showing prepares the children before the
// window appears. The children's answers are not looked at here, unlike in Enable.
bool IDC_NativeGroupWindow::Show(bool show) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    state_.shown = show;
    if (!show) {
      Activate(false);
      if (hwnd_ != nullptr) ShowWindow(hwnd_, SW_HIDE);
      shown_ = false;
      EveryChild([](IDC_GuiInterface* child) { return ChildCall([&] { return child->Show(false); }), true; });
      return true;
    }
    EveryChild([](IDC_GuiInterface* child) { return ChildCall([&] { return child->Show(true); }), true; });
    shown_ = true;
    if (hwnd_ != nullptr) {
      ShowWindow(hwnd_, record_->kind == kWindowDialogNoActivate ? SW_SHOWNOACTIVATE : SW_SHOW);
    }
    Activate(true);
    return true;
  });
}

bool IDC_NativeGroupWindow::Enable(bool enable) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    state_.enabled = enable;
    enabled_ = enable;
    if (!EveryChild([enable](IDC_GuiInterface* child) { return ChildCall([&] { return child->Enable(enable); }); }))
      return false;
    // Without the permission the native window stays disabled, although the flags and the children
    // follow the request.
    if (hwnd_ != nullptr) EnableWindow(hwnd_, enable && enable_permitted_);
    return true;
  });
}

bool IDC_NativeGroupWindow::GetBox(IDC_Box* box) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // The current client size comes from the native window.
    if (hwnd_ != nullptr) return IDC_NativeWindow::GetBox(box);
    *box = state_.box;
    return true;
  });
}

bool IDC_NativeGroupWindow::SetBox(const IDC_Box* box) {
  return seh_ns::CalledOperation(false, [&]() -> bool { return GroupSetBox(box); });
}
bool IDC_NativeGroupWindow::GetMinSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool { return GroupGetMinSize(size); });
}
bool IDC_NativeGroupWindow::GetPrefSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool { return GroupGetPrefSize(size); });
}
bool IDC_NativeGroupWindow::GetMaxSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool { return GroupGetMaxSize(size); });
}
void IDC_NativeGroupWindow::ResetSizes() {
  seh_ns::CalledOperation([&] { GroupResetSizes(); });
}
bool IDC_NativeGroupWindow::UpdateSizes() {
  return seh_ns::CalledOperation(false, [&]() -> bool { return GroupUpdateSizes(); });
}
IDC_LayoutNode* IDC_NativeGroupWindow::NextChild(IDC_LayoutNode* node) {
  return seh_ns::CalledOperation<IDC_LayoutNode*>(nullptr, [&]() -> IDC_LayoutNode* { return GroupNextChild(node); });
}
IDC_GuiInterface* IDC_NativeGroupWindow::ChildOfNode(IDC_LayoutNode* node) {
  return node != nullptr ? node->child : nullptr;
}
IDC_LayoutNode* IDC_NativeGroupWindow::FindChildNode(IDC_GuiInterface* element) {
  return seh_ns::CalledOperation<IDC_LayoutNode*>(nullptr,
                                                  [&]() -> IDC_LayoutNode* { return GroupFindChildNode(element); });
}
bool IDC_NativeGroupWindow::AddChild(IDC_GuiInterface* element) {
  return seh_ns::CalledOperation(false, [&]() -> bool { return GroupAddChild(element); });
}
bool IDC_NativeGroupWindow::RemoveChild(IDC_GuiInterface* element) {
  return seh_ns::CalledOperation(false, [&]() -> bool { return GroupRemoveChild(element); });
}

bool IDC_NativeGroupWindow::Open() {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // An existing native window is kept. The children open after it, since they need its handle as
    // their parent. If one of them refuses, OpenWindow cleans up through Close.
    if (hwnd_ == nullptr && !IDC_NativeGadget::Open()) return false;
    if (!EveryChild([](IDC_GuiInterface* child) { return ChildCall([&] { return child->Open(); }); })) return false;
    state_.open = true;
    return true;
  });
}

bool IDC_NativeGroupWindow::Close() {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // The children close first. If one refuses, the native window and the flags stay as they are.
    if (!EveryChild([](IDC_GuiInterface* child) { return ChildCall([&] { return child->Close(); }); })) return false;
    DestroyNativeWindow();
    shown_ = false;
    state_.shown = false;
    state_.open = false;
    opened_ = false;
    return true;
  });
}

bool IDC_NativeGroupWindow::SetFont([[maybe_unused]] IDC_GuiFontInterface* font) { return true; }

bool IDC_NativeGroupWindow::Redraw(bool flag) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    IDC_GuiInterface::Redraw(flag);
    if (hwnd_ != nullptr) UpdateWindow(hwnd_);
    return true;
  });
}

bool IDC_NativeGroupWindow::IsVertical() { return method_.vertical; }

// There is no native window yet, so SetTimer only records the interval; CreateNativeWindow starts
// the timer later.
IDC_NativeTopWindow::IDC_NativeTopWindow(int32_t interval_us) {
  EnsureTimerQueue();
  SetTimer(interval_us);
}

bool IDC_NativeTopWindow::OnResize(const IDC_SizePair* client) {
  // RequestLayout sets the box itself and resizes the window under a hold, so a resize reported
  // then must not start a second layout. Boxes include their last pixel: a client area of 640 by
  // 480 gives 0, 0, 639, 479.
  if (layout_hold_ == 0) {
    const IDC_Box box{0, 0, client->width - 1, client->height - 1};
    SetBox(&box);
  }
  return true;
}

}  // namespace intui_gui
