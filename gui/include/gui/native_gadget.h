// The base of every element that wraps one native window. The window
// exists between Open and Close; the element keeps its own state (flags,
// box, size limits) on either side, so it can be closed and opened again.
#ifndef GUI_NATIVE_GADGET_H_
#define GUI_NATIVE_GADGET_H_

#include <windows.h>

#include <cstdint>

#include "base/export_boundary.h"
#include "base/string.h"
#include "gui/drawing.h"
#include "gui/element_lifetime.h"
#include "gui/gui_interface.h"
#include "gui/live_token.h"

namespace intui_gui {

// Limit flags of a native gadget.
constexpr int32_t kLimitMinWidthZero = 0x1;
constexpr int32_t kLimitMaxWidthUnbounded = 0x2;
constexpr int32_t kLimitMinHeightZero = 0x4;
constexpr int32_t kLimitMaxHeightUnbounded = 0x8;

class IDC_NativeGadget : public IDC_GuiInterface {
 public:
  IDC_NativeGadget() = default;

  // Detaches from the parent, then forgets and destroys the window.
  virtual ~IDC_NativeGadget();
  void* DeletingDestructor(uint32_t flags) override {
    return seh_ns::CalledOperation<void*>(nullptr, [&]() -> void* { return DeleteElement(this, flags); });
  }
  bool Show(bool show) override;
  bool Enable(bool enable) override;
  bool GetBox(IDC_Box* box) override;
  bool SetBox(const IDC_Box* box) override;
  bool GetMinSize(IDC_SizePair* size) override;
  bool GetPrefSize(IDC_SizePair* size) override;
  bool GetMaxSize(IDC_SizePair* size) override;
  bool Open() override;
  bool Close() override;
  bool SetFont(IDC_GuiFontInterface* font) override;
  bool Redraw(bool flag) override;

  // The native window under `parent`; null here (kinds override).
  virtual HWND CreateNativeWindow(HWND parent);
  // Forgets the handle, clears its user data, destroys it, zeroes the box.
  virtual bool DestroyNativeWindow();
  virtual void Reserved36();
  // Messages of this element's window that the top-level window routes
  // here; true when handled (the answer is then GetMessageResult).
  virtual bool HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  virtual void Reserved38();
  virtual bool HandleNotify(HWND window, UINT message, WPARAM wparam, NMHDR* header);
  // The handle of the host window (the parent's host, or this element's).
  virtual HWND GetParentHwnd();
  virtual HWND GetHwnd();
  // The tooltip text with its code page.
  virtual const T_String& GetTooltipText();
  // True sends the characters typed into this element to its top-level
  // window instead.
  virtual bool PassCharsToWindow();
  virtual void SetMessageResult(int64_t result);
  virtual int64_t GetMessageResult();

  // The other libraries' name of DestroyNativeWindow.
  bool Destroy() { return DestroyNativeWindow(); }

  IDC_SizeLimits& Limits() { return limits_; }
  void SetLimitFlags(int32_t flags) { limit_flags_ = flags; }
  int32_t LimitFlags() const { return limit_flags_; }
  void SetExtraSize(int32_t width, int32_t height) {
    extra_width_ = width;
    extra_height_ = height;
  }
  bool IsShown() const { return shown_; }
  bool IsEnabled() const { return enabled_; }
  void SetShowPermitted(bool permitted) { show_permitted_ = permitted; }
  void SetEnablePermitted(bool permitted) { enable_permitted_ = permitted; }

 protected:
  // Stores the handle and names this element in the window's user data.
  void AdoptWindow(HWND window);
  bool WindowShouldShow() const { return shown_ && show_permitted_; }
  bool WindowShouldEnable() const { return enabled_ && enable_permitted_; }

  IDC_Box box_{};
  HWND hwnd_ = nullptr;
  uint8_t reserved_ = 0;
  bool shown_ = false;
  bool show_permitted_ = true;
  bool enabled_ = true;
  bool enable_permitted_ = true;
  int64_t message_result_ = 0;
  IDC_SizeLimits limits_{};
  int32_t limit_flags_ = 0;
  int32_t extra_width_ = 0;
  int32_t extra_height_ = 0;
};

// The element that a window's user data names, or null when the data does
// not name a live toolkit element of that very window (foreign windows,
// elements that are gone).
IDC_NativeGadget* ToolkitElementOf(HWND window);

}  // namespace intui_gui

#endif  // GUI_NATIVE_GADGET_H_
