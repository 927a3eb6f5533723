// The child container window: the root of a canvas gadget when the canvas
// lives in a window the toolkit did not make. It lays its child gadgets out
// in its own client area and hands the messages of their native controls to
// the gadgets that own them.
#ifndef CANVAS_CHILD_WINDOW_H_
#define CANVAS_CHILD_WINDOW_H_

#include <windows.h>

#include "base/export_boundary.h"
#include "canvas/scroll_window.h"
#include "gui/layout.h"
#include "gui/native_gadget.h"

namespace canvas_ns {

// A native child window with a timer queue and window services of its own
// (nothing drives the queue: its window starts no Win32 timer).
class IDC_NativeChildWindow : public intui_gui::IDC_NativeGadget {
 public:
  IDC_NativeChildWindow() = default;
  ~IDC_NativeChildWindow() override;

  intui_gui::IDC_TimerQueue* GetTimerQueue() override { return &timer_queue_; }
  intui_gui::IDC_WindowServices* GetWindowServices() override { return &services_; }
  // The children's windows are children of this one.
  intui_gui::IDC_GuiInterface* GetHostWindow() override { return this; }
  HWND CreateNativeWindow(HWND parent) override;

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  T_ScrollTimerQueue timer_queue_;
  T_ScrollWindowServices services_;
};

class IDC_NativeChildGroupWindow
    : public intui_gui::IDC_LayoutInterface<intui_gui::IDC_LayoutMethod_HV, IDC_NativeChildWindow,
                                            ::IDC_MemPoolReference> {
 public:
  IDC_NativeChildGroupWindow();
  // Destroys the child gadgets, then the window.
  ~IDC_NativeChildGroupWindow() override;

  bool Show(bool show) override;
  bool Enable(bool enable) override;
  bool GetBox(intui_gui::IDC_Box* box) override;
  // Moves the window to the box and lays the children out in its client
  // area; false (box not stored) when the layout fails.
  bool SetBox(const intui_gui::IDC_Box* box) override;
  bool GetMinSize(intui_gui::IDC_SizePair* size) override {
    return seh_ns::CalledOperation(false, [&]() -> bool { return GroupGetMinSize(size); });
  }
  bool GetPrefSize(intui_gui::IDC_SizePair* size) override {
    return seh_ns::CalledOperation(false, [&]() -> bool { return GroupGetPrefSize(size); });
  }
  bool GetMaxSize(intui_gui::IDC_SizePair* size) override {
    return seh_ns::CalledOperation(false, [&]() -> bool { return GroupGetMaxSize(size); });
  }
  void ResetSizes() override {
    seh_ns::CalledOperation([&] { GroupResetSizes(); });
  }
  bool UpdateSizes() override {
    return seh_ns::CalledOperation(false, [&]() -> bool { return GroupUpdateSizes(); });
  }
  intui_gui::IDC_LayoutNode* NextChild(intui_gui::IDC_LayoutNode* node) override {
    return seh_ns::CalledOperation<intui_gui::IDC_LayoutNode*>(
        nullptr, [&]() -> intui_gui::IDC_LayoutNode* { return GroupNextChild(node); });
  }
  intui_gui::IDC_GuiInterface* ChildOfNode(intui_gui::IDC_LayoutNode* node) override {
    return node != nullptr ? node->child : nullptr;
  }
  intui_gui::IDC_LayoutNode* FindChildNode(intui_gui::IDC_GuiInterface* element) override {
    return seh_ns::CalledOperation<intui_gui::IDC_LayoutNode*>(
        nullptr, [&]() -> intui_gui::IDC_LayoutNode* { return GroupFindChildNode(element); });
  }
  bool AddChild(intui_gui::IDC_GuiInterface* element) override {
    return seh_ns::CalledOperation(false, [&]() -> bool { return GroupAddChild(element); });
  }
  bool RemoveChild(intui_gui::IDC_GuiInterface* element) override {
    return seh_ns::CalledOperation(false, [&]() -> bool { return GroupRemoveChild(element); });
  }
  bool Open() override;
  // Opens the window under a parent the toolkit did not make.
  bool OpenIn(HWND parent);
  bool Close() override;
  bool IsVertical() override { return method_.vertical; }
};

}  // namespace canvas_ns

#endif  // CANVAS_CHILD_WINDOW_H_
