// The scroll window: the native child window a canvas draws into. It keeps
// a scroll model (content, view and position), shows and feeds its own
// scroll bars, moves the content under the window, and, when no toolkit
// window lies above it, runs its own timer queue (Win32 timer 991) and its
// own window services so that keys and timers work inside any host window.
#ifndef CANVAS_SCROLL_WINDOW_H_
#define CANVAS_SCROLL_WINDOW_H_

#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "gui/events.h"
#include "gui/native_gadget.h"
#include "gui/timer_queue.h"
#include "gui/window.h"

namespace canvas_ns {

// Style flags of a scroll window.
constexpr int32_t kScrollHorizontal = 0x1;
constexpr int32_t kScrollVertical = 0x2;
constexpr int32_t kScrollHBarShown = 0x4;  // kept by the layer
constexpr int32_t kScrollVBarShown = 0x8;  // kept by the layer
constexpr int32_t kScrollEraseOnMove = 0x10;
constexpr int32_t kScrollStretchWidth = 0x20;
constexpr int32_t kScrollStretchHeight = 0x40;
constexpr int32_t kScrollContentFromExtent = 0x80;
constexpr int32_t kScrollDoubleClicks = 0x100;
constexpr int32_t kScrollAlwaysHBar = 0x200;
constexpr int32_t kScrollAlwaysVBar = 0x400;
constexpr int32_t kScrollThirdClass = 0x800;
constexpr int32_t kScrollMinWidth = 0x1000;
constexpr int32_t kScrollMinHeight = 0x2000;
constexpr int32_t kScrollSecondClass = 0x4000;
constexpr int32_t kScrollAcceptFiles = 0x8000;
constexpr int32_t kScrollNarrowLeft = 0x1000000;
constexpr int32_t kScrollNarrowRight = 0x2000000;
constexpr int32_t kScrollLowTop = 0x4000000;
constexpr int32_t kScrollLowBottom = 0x8000000;

// Kinds of Notify.
constexpr int32_t kNotifyFilesDropped = 1;
constexpr int32_t kNotifyDoubleClick = 2;

// The process-wide switch that lets a scroll window without a toolkit window
// above it make its own timer queue and window services (off by default).
void SetOwnServicesEnabled(bool enabled);
bool OwnServicesEnabled();
// The drop handle of the WM_DROPFILES being reported through Notify; null
// outside it.
HDROP CurrentDropHandle();

// Seconds from the system's 32-bit millisecond counter, re-based onto the
// seconds clock whenever the counter reads below the smallest value seen
// (the first reading and after a wrap-around).
class T_MillisecondClock {
 public:
  double Now();
  // `reading` as the counter's value instead of asking the system.
  double NowAt(uint32_t reading);

 private:
  bool started_ = false;
  uint32_t smallest_ = 0;
  double base_ = 0.0;
};

// The toolkit's timer queue on the millisecond clock.
class T_ScrollTimerQueue : public intui_gui::IDC_TimerQueue {
 public:
  double Now() override { return clock_.Now(); }

 private:
  T_MillisecondClock clock_;
};

// Window services of a scroll window that has no toolkit window above it:
// the key handler list and the record keys travel in; the rest of the
// services have no window to act on and do nothing.
class T_ScrollWindowServices : public intui_gui::IDC_WindowServices {
 public:
  T_ScrollWindowServices();
  void ModalDisable(bool) override {}
  void HoldCapture(bool) override {}
  void HoldLayout(bool) override {}
  void HoldBusy(bool) override {}
  void AddTooltip(intui_gui::IDC_NativeGadget*) override {}
  void RemoveTooltip(intui_gui::IDC_NativeGadget*) override {}
  void PushKeyHandler(intui_msg::IDC_EventHandler* handler) override;
  void PopKeyHandler(intui_msg::IDC_EventHandler* handler) override;
  void PushFocusFilter(intui_msg::IDC_EventHandler*) override {}
  void PopFocusFilter(intui_msg::IDC_EventHandler*) override {}

  // WM_KEYDOWN / WM_KEYUP: the answer of the handler list (above 0 taken).
  int32_t SendKey(WPARAM virtual_key, LPARAM lparam, bool down);
  // WM_CHAR as a UTF-16 or an ANSI character.
  int32_t SendChar(int32_t character, bool wide);
  int32_t HandlerCount() const;

 private:
  int32_t Dispatch();
  intui_msg::IDC_Ref<intui_msg::IDC_HandlerList> handlers_;
  intui_msg::IDC_Ref<intui_msg::IDC_InputEvent> event_;
  intui_msg::IDC_Ref<intui_msg::IDC_EventMessage> message_;
  int32_t qualifiers_ = 0;
};

// The scroll model, in pixels.
struct T_ScrollModel {
  int32_t origin_x = 0, origin_y = 0;  // the smallest scroll positions
  int32_t content_width = 0, content_height = 0;
  int32_t view_width = 0, view_height = 0;  // the box without the border
  int32_t x = 0, y = 0;                      // current position
  int32_t applied_x = 0, applied_y = 0;      // where the content was moved last
  int32_t extent_width = 0, extent_height = 0;
  int32_t line_x = 1, line_y = 1;
};

class IDC_NativeScrollWindow : public intui_gui::IDC_NativeGadget {
 public:
  IDC_NativeScrollWindow() = default;
  // Destroys the window (its timer goes with it) and the own services.
  ~IDC_NativeScrollWindow() override;

  bool SetBox(const intui_gui::IDC_Box* box) override;
  bool GetMinSize(intui_gui::IDC_SizePair* size) override;
  bool GetPrefSize(intui_gui::IDC_SizePair* size) override;
  bool GetMaxSize(intui_gui::IDC_SizePair* size) override;
  bool SetFont(intui_gui::IDC_GuiFontInterface* font) override;
  intui_gui::IDC_TimerQueue* GetTimerQueue() override;
  intui_gui::IDC_WindowServices* GetWindowServices() override;
  HWND CreateNativeWindow(HWND parent) override;
  bool DestroyNativeWindow() override;
  bool HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;

  // The content's size when flag 0x80 is set: the extent the window object
  // stored.
  virtual void GetContentSize(intui_gui::IDC_SizePair* size);
  // After the content moved under the window.
  virtual void Scrolled() {}
  // kNotifyFilesDropped or kNotifyDoubleClick with the message's words.
  virtual void Notify(int32_t kind, WPARAM wparam, LPARAM lparam);

  // Scrolls to (x, y), kept inside the content; the bars follow.
  void ScrollTo(int32_t x, int32_t y);

  void SetStyle(int32_t style) { style_ = style; }
  int32_t Style() const { return style_; }
  void SetFrameKind(int32_t kind) { frame_kind_ = kind; }
  void SetLineSteps(int32_t x, int32_t y) { model_.line_x = x, model_.line_y = y; }
  void SetOrigin(int32_t x, int32_t y) { model_.origin_x = x, model_.origin_y = y; }
  const T_ScrollModel& Model() const { return model_; }
  HFONT Font() const { return font_; }
  bool HasOwnTimerQueue() const { return timer_queue_ != nullptr; }

  // The layer's procedure (for all three classes).
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 protected:
  // Stores the extent that GetContentSize answers.
  void SetContentExtent(int32_t width, int32_t height) {
    model_.extent_width = width, model_.extent_height = height;
  }
  // Works out content size, bars and position for the current box and
  // moves the content.
  void Relayout();
  int32_t Border() const;
  int32_t VBarWidth() const;
  int32_t HBarHeight() const;
  bool WindowExists() const { return hwnd_ != nullptr; }

 private:
  void MeasureEmpty(int32_t mode, intui_gui::IDC_SizePair* size);
  void ComputeContentSize();
  void UpdateScrollBars();
  void ClampPosition();
  void MoveContent();
  // The own scroll bars' messages.
  void ScrollByBar(bool vertical, WPARAM wparam);
  bool OwnServicesApply();
  LRESULT Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  int32_t style_ = 0;
  int32_t frame_kind_ = 0;
  HFONT font_ = nullptr;
  T_ScrollModel model_;
  bool sizing_content_ = false;
  T_ScrollTimerQueue* timer_queue_ = nullptr;
  T_ScrollWindowServices* services_ = nullptr;
};

}  // namespace canvas_ns

#endif  // CANVAS_SCROLL_WINDOW_H_
