// The canvas window: the scroll window a canvas draws into, and its window
// object, which owns the canvas's gadget host, lends it drawing contexts and
// the cursor, and turns the window's mouse, keyboard, focus, scroll and size
// messages into input events for the host's listeners.
#ifndef CANVAS_CANVAS_WINDOW_H_
#define CANVAS_CANVAS_WINDOW_H_

#include <windows.h>

#include <cstdint>

#include "canvas/dispatch.h"
#include "canvas/gadget_host.h"
#include "canvas/scroll_window.h"
#include "gui/menu.h"
#include "gui/timer_queue.h"

namespace canvas_ns {

// Event codes of the window object.
constexpr int32_t kEventCharacter = 66000;
constexpr int32_t kEventFunctionKey = 67000;  // + 0..11 for F1..F12
constexpr int32_t kEventPageUp = 68000;
constexpr int32_t kEventPageDown = 68001;
constexpr int32_t kEventHome = 68002;
constexpr int32_t kEventEnd = 68003;
constexpr int32_t kEventLeft = 68004;
constexpr int32_t kEventRight = 68005;
constexpr int32_t kEventUp = 68006;
constexpr int32_t kEventDown = 68007;
constexpr int32_t kEventDelete = 127;
constexpr int32_t kEventBackspace = 8;
constexpr int32_t kEventTab = 9;
constexpr int32_t kEventLeftButton = 70000;  // pressed, released or cancelled
constexpr int32_t kEventDoubleClick = 70001;
constexpr int32_t kEventPointerMove = 70004;
constexpr int32_t kEventVisibleSize = 71000;
constexpr int32_t kEventFocusGained = 71001;
constexpr int32_t kEventFocusLost = 71002;
constexpr int32_t kEventContextMenu = 71003;
constexpr int32_t kEventHThumb = 71004;
constexpr int32_t kEventHScrollEnd = 71005;
constexpr int32_t kEventVThumb = 71006;
constexpr int32_t kEventVScrollEnd = 71007;
constexpr int32_t kEventPointerLeft = 71008;

// Press modes: what a press does to the hover set.
constexpr int32_t kPressEmptiesHoverFirst = 1;
constexpr int32_t kPressEmptiesHoverAfter = 2;
constexpr int32_t kPressKeepsHover = 3;

// The background colour of the canvas window, when someone gives one.
class IDC_BackgroundColour {
 public:
  virtual COLORREF BackgroundColour() = 0;

 protected:
  ~IDC_BackgroundColour() = default;
};

class IDC_CanvasWindow;
class T_WindowObject;

// One timer of the window object: the listener the timer queue calls.
class T_WindowTimer : public intui_msg::IDC_GuiSignature {
 public:
  using T_Callback = void (T_WindowObject::*)();
  T_WindowTimer(T_WindowObject* owner, T_Callback callback) : owner_(owner), callback_(callback) {}
  uint8_t Sync(uint8_t* flag) override;
  // Replaces a running timer; an interval at or below the minimum only
  // stops it.
  void Start(intui_gui::IDC_TimerQueue* queue, double interval);
  void Stop() { handle_.Reset(); }
  bool Running() const { return static_cast<bool>(handle_); }

 private:
  T_WindowObject* owner_;
  T_Callback callback_;
  intui_gui::IDC_TimerRef handle_;
};

class T_WindowObject : public IDC_CanvasWindowObject {
 public:
  explicit T_WindowObject(IDC_CanvasWindow* window);
  ~T_WindowObject();
  T_WindowObject(const T_WindowObject&) = delete;
  T_WindowObject& operator=(const T_WindowObject&) = delete;

  // --- services to the host and its painter
  HWND WindowHandle() override;
  HDC AcquireDC() override;
  void ReleaseDC(HDC dc) override;
  bool SetWindowCursor(HCURSOR cursor) override;
  T_Own<T_GadPoint> Origin() override;
  const T_GadRect* VisibleArea() override { return visible_.Get(); }
  void HostUpdate(const T_GadRect& area) override;

  // --- for the canvas window state and the controller
  T_GadgetHost* Host() const { return host_.Get(); }
  // Stores the content extent and lays the window out again.
  void SetExtent(int32_t width, int32_t height);
  // Scrolls `rect` (canvas coordinates) into view; `second` (or, when null,
  // a third of the view as margin) says how far.
  void ScrollIntoView(const T_GadRect& rect, const T_GadRect* second);
  // Seconds between the host updates that bring the scene's changes to the
  // screen without input; at or below the minimum, none.
  void SetRefreshInterval(double seconds);
  // Shows the menu of `root` at the last pointer position; true when a
  // command was chosen.
  bool ShowContextMenu(intui_gui::IDC_MenuEntry* root);
  // The last pointer position in client coordinates.
  POINT LastPointerInClient() const;
  void SetPressMode(int32_t mode) { press_mode_ = mode; }
  // Characters reach the listeners as UTF-16, not in the system code page.
  void SetCharsAsChars(bool on) { chars_as_chars_ = on; }
  void SetBackgroundColour(IDC_BackgroundColour* provider) { background_ = provider; }
  void SetDragData(IDC_DragData* data) { drag_data_ = data; }
  void SetFont(HFONT font) { font_ = font; }

  // --- for the canvas window
  // Input messages handled before the scroll window; true when handled.
  bool HandleInput(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // The visible area from the scroll model; true when its size changed.
  bool RefreshVisibleArea();
  // Offers the visible size (71000) and asks the host to update.
  void ReportVisibleSize();
  void StartTimers();
  void Close();
  void UpdateHost();
  bool Shown() const { return shown_; }
  void SetShown(bool shown) { shown_ = shown; }
  bool InSizeChange() const { return size_change_; }

  // --- timer ticks (also what tests drive directly)
  void RefreshTick();
  void RepeatTick();
  void LeaveTick();

  // --- what a test may look at
  bool HasPressSet() const { return static_cast<bool>(press_); }
  bool HasDragSet() const { return static_cast<bool>(drag_); }
  bool HasHoverSet() const { return static_cast<bool>(hover_); }
  bool RepeatRunning() const { return repeat_timer_.Running(); }
  bool RefreshRunning() const { return refresh_timer_.Running(); }
  bool LeaveRunning() const { return leave_timer_.Running(); }
  int32_t RepeatCount() const { return repeat_count_; }
  bool HasKeyFocusHandler() const { return static_cast<bool>(key_handler_); }

 private:
  static int32_t KeyCallback(intui_msg::IDC_EventMessage* message);
  bool HandleKey(intui_msg::IDC_InputEvent& key);
  T_Own<T_InputEvent> MakeEvent(int32_t code, bool with_position, int32_t x, int32_t y);
  T_Own<T_InputEvent> MakePointerEvent(int32_t code) {
    return MakeEvent(code, true, last_x_, last_y_);
  }
  bool OfferTo(T_ListenerList list, T_OfferQuery query, T_InputEvent& event);
  POINT CanvasPoint(LPARAM lparam);
  POINT CanvasPointOf(POINT client) const;
  void StorePosition(POINT p);

  bool Press(POINT p);
  void PointerMove(POINT p, bool repeated);
  void Release(POINT p);
  void Cancel();
  bool DoubleClick(POINT p);
  bool ContextRequest(POINT p);
  void EmptyHoverSet(T_InputEvent& event);
  void EmptyDragSet(T_InputEvent& event);
  void UpdateHoverAt(T_InputEvent& event);
  void RegisterKeyHandler();
  void UnregisterKeyHandler();
  intui_gui::IDC_TimerQueue* TimerQueue();

  IDC_CanvasWindow* window_;
  T_Own<T_GadgetHost> host_;
  HFONT font_ = nullptr;
  HFONT replaced_fonts_[2] = {};
  HDC lent_dcs_[2] = {};
  HDC paint_dc_ = nullptr;
  HCURSOR cursor_;
  IDC_DragData* drag_data_ = nullptr;
  T_Own<T_GadPoint> origin_;
  T_Own<T_GadRect> visible_;
  T_Own<T_GadRect> visible_copy_;
  T_Own<T_HandlerSet> press_;
  T_Own<T_HandlerSet> drag_;
  T_Own<T_HandlerSet> hover_;
  IDC_BackgroundColour* background_ = nullptr;
  double refresh_interval_ = 0.0;
  double leave_interval_ = 0.0;  // set when the leave timer was first started
  T_WindowTimer refresh_timer_;
  T_WindowTimer repeat_timer_;
  T_WindowTimer leave_timer_;
  int32_t press_mode_ = kPressEmptiesHoverFirst;
  intui_msg::IDC_Ref<intui_msg::IDC_FilterHandler> key_handler_;
  intui_gui::IDC_WindowServices* key_services_ = nullptr;
  int16_t last_x_ = 0, last_y_ = 0;
  // The client point of the last pointer message: a repeat offers it again
  // in canvas coordinates of the current scroll position.
  POINT last_client_{0, 0};
  int16_t repeat_x_ = INT16_MIN, repeat_y_ = INT16_MIN;
  uint8_t repeat_count_ = 0;
  bool suppress_context_menu_ = false;
  bool chars_as_chars_ = false;
  bool shown_ = true;
  bool pointer_inside_ = false;
  bool size_change_ = false;
};

class IDC_CanvasWindow : public IDC_NativeScrollWindow {
 public:
  // Turns the own-services switch on: a canvas may live in a window that
  // the toolkit did not make.
  IDC_CanvasWindow();
  ~IDC_CanvasWindow() override;

  bool SetBox(const intui_gui::IDC_Box* box) override;
  bool Show(bool show) override;
  bool SetFont(intui_gui::IDC_GuiFontInterface* font) override;
  HWND CreateNativeWindow(HWND parent) override;
  bool Open() override;
  bool Close() override;
  void Scrolled() override;
  bool HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;

  // Opens the window under a parent the toolkit did not make.
  bool OpenIn(HWND parent);
  T_WindowObject& Object() { return object_; }
  bool Visible() const { return WindowShouldShow(); }

 private:
  friend class T_WindowObject;
  T_WindowObject object_;
};

}  // namespace canvas_ns

#endif  // CANVAS_CANVAS_WINDOW_H_
