// CanvasGadget: the GUI object that puts a canvas view on screen. It owns
// the canvas window, the window state (scroll easing, animation ticks, the
// drop target) and the interaction controller, whose three listener links
// sit in the canvas window's gadget host. The view attaches to the gadget
// and detaches when the gadget goes.
#ifndef CANVAS_CANVAS_GADGET_H_
#define CANVAS_CANVAS_GADGET_H_

#include <windows.h>

#include <cstdint>
#include <functional>

#include "canvas/canvas_controller.h"
#include "canvas/canvas_view.h"
#include "canvas/canvas_window.h"
#include "canvas/member_timer.h"
#include "veltratandem/canvas_identifiers.h"

namespace main_ns {
class T_Base;
}

namespace canvas_ns {

// What the window state drives in the view.
class IDC_EasingView {
 public:
  virtual bool UpdateScrollBounds(bool user_scroll, int32_t acceleration, bool grow_only) = 0;
  // Each animation tick: the tick counter (0 while animations rest) and
  // the focus flag.
  virtual void Animate(int32_t tick, bool focus) = 0;

 protected:
  ~IDC_EasingView() = default;
};

enum T_EasingState : int8_t { kEasingWaiting = -1, kEasingIdle = 0, kEasingAccelerating = 1 };

// The canvas window's state: drives scroll easing and the animation ticks,
// and lends the controller the window's services.
class T_CanvasWindowState : public IDC_CanvasWindowState {
 public:
  using T_Clock = std::function<double()>;

  explicit T_CanvasWindowState(IDC_CanvasWindow* window);
  ~T_CanvasWindowState();
  T_CanvasWindowState(const T_CanvasWindowState&) = delete;
  T_CanvasWindowState& operator=(const T_CanvasWindowState&) = delete;

  void SetView(IDC_EasingView* view) { view_ = view; }
  void SetController(T_CanvasController* controller) { controller_ = controller; }
  // Seconds; the millisecond clock by default.
  void SetClock(T_Clock clock) { clock_ = std::move(clock); }

  // --- the window's life
  // After the native window opened: easing reset and on, the easing and
  // animation ticks started, the drop target registered.
  void WindowOpened(HWND window);
  // Before it closes: the drop target and the timers go.
  void WindowClosing();

  // --- timer ticks (what tests drive as the timers firing)
  void EasingTick();
  void AccelerationTick();
  void AnimationTick();

  // --- IDC_CanvasWindowState
  intui_gui::IDC_TimerQueue* TimerQueue() override;
  void PostponeEasing() override;
  void SwitchEasingOff() override;
  void SwitchEasingOn() override;
  void ClearEasingDeadline() override { deadline_ = 0.0; }
  void SetAnimationCountdown(int8_t ticks) override { countdown_ = ticks; }
  bool FocusFlag() override { return focus_; }
  void SetFocusFlag(bool focus) override { focus_ = focus; }
  POINT LastPointerOnScreen() override;
  void FocusNativeWindow() override;
  void Refresh() override;
  void ReleaseDropObjects() override {}
  void ApplyCursor(T_Own<T_CursorHandle> cursor) override;
  void ScrollIntoView(const T_GadRect& rect) override;
  int32_t TrackMenu(HMENU menu) override;
  POINT ScreenToView(POINT screen) override;
  IDC_GadgetHost* CursorOwner() override;

  // --- state, for the gadget and tests
  T_EasingState EasingState() const { return static_cast<T_EasingState>(state_); }
  int32_t StepCount() const { return steps_; }
  bool EasingEnabled() const { return enabled_ != 0; }
  double Deadline() const { return deadline_; }
  int8_t AnimationCountdown() const { return countdown_; }
  int32_t TickCounter() const { return ticks_; }
  bool AccelerationRunning() const { return acceleration_timer_.Running(); }
  bool EasingTimerRunning() const { return easing_timer_.Running(); }
  bool AnimationTimerRunning() const { return animation_timer_.Running(); }
  IDC_Unknown* DropTarget() const { return drop_target_.Get(); }
  HWND NativeWindow() const { return hwnd_; }

 private:
  double Now() { return clock_ ? clock_() : ms_clock_.Now(); }
  void RegisterDropTarget();
  void DropAcceleration();

  IDC_CanvasWindow* window_;
  IDC_EasingView* view_ = nullptr;
  T_CanvasController* controller_ = nullptr;
  T_MemberTimer<T_CanvasWindowState> easing_timer_;
  T_MemberTimer<T_CanvasWindowState> acceleration_timer_;
  T_MemberTimer<T_CanvasWindowState> animation_timer_;
  int16_t steps_ = 0;
  int8_t state_ = kEasingIdle;
  int8_t countdown_ = 0;
  uint8_t enabled_ = 0;
  bool focus_ = false;
  int32_t ticks_ = 0;
  double deadline_ = 0.0;
  T_Ref<IDC_Unknown> drop_target_;
  HWND hwnd_ = nullptr;
  T_MillisecondClock ms_clock_;
  T_Clock clock_;
};

// The drop handler a window's drop target passes the system's drag-and-drop
// to: the controller's drop handling at the data's point.
class T_DropHandler : public kcom::TComponent<T_DropHandler, canvas_ids_ns::IDC_DropHandler> {
 public:
  static const IDC_NamedGUID& ClassRecord();
  static kcom::T_ClassLock& ClassLock() { return CanvasLibraryLock(); }
  static constexpr bool kAnswersClassId = false;

  void DragEnter(IDC_Unknown* data) override;
  void DragLeave() override;
  void DragOver(IDC_Unknown* data) override;
  void Drop(IDC_Unknown* data) override;

  // How many drop handlers are alive (counted under the library's lock).
  static int32_t LiveHandlers();
  // The system's drag-and-drop may keep a handler past its window's end and
  // call it still: the handlers of an ending controller forget it and
  // answer nothing from then on.
  static void ControllerEnded(T_CanvasController* controller);

 private:
  friend class kcom::TComponent<T_DropHandler, canvas_ids_ns::IDC_DropHandler>;
  T_DropHandler(T_CanvasController* controller, IDC_CanvasWindowState* window);
  ~T_DropHandler() override;
  POINT ViewPoint(IDC_Unknown* data);

  T_CanvasController* controller_;
  IDC_CanvasWindowState* window_;
  T_DropHandler* next_live_ = nullptr;  // under the library lock
};

// A new drop handler (count 1) for the controller, or null.
T_Ref<T_DropHandler> MakeDropHandler(T_CanvasController* controller, IDC_CanvasWindowState* window);

class CanvasGadget : public IDC_CanvasViewGadget, private IDC_ControllerView, private IDC_EasingView {
 public:
  // `base` may be null; `view` attaches when the gadget is handed to it.
  CanvasGadget(main_ns::T_Base* base, T_CanvasView* view);
  virtual ~CanvasGadget();
  CanvasGadget(const CanvasGadget&) = delete;
  CanvasGadget& operator=(const CanvasGadget&) = delete;

  // --- IDC_CanvasViewGadget
  IDC_CanvasWindow* CanvasWindow() override { return &window_; }
  void ViewAttaching(T_CanvasView*) override {}
  void SetSwitch(bool on) override { switches_[0] = switches_[1] = on ? 1 : 0; }
  void SetDefaultCursor(int32_t kind) override { controller_.SetDefaultCursorKind(kind); }
  void ViewEnding(T_CanvasView* view) override {
    if (view_ == view) view_ = nullptr;
  }

  // The view detaches, the gadget closes and ends; asked for during input,
  // once the outermost input scope has returned.
  void Dispose();
  // Where the gadget's owner keeps its pointer: cleared when it ends.
  void SetOwnerSlot(CanvasGadget** slot) { owner_slot_ = slot; }
  // Opens the canvas window under a parent window.
  bool OpenIn(HWND parent);
  // Gives the native window the keyboard focus.
  void Focus(bool asked);

  T_CanvasWindowState& WindowState() { return state_; }
  T_CanvasController& Controller() { return controller_; }
  T_CanvasView* View() const { return view_; }
  main_ns::T_Base* Base() const { return base_; }
  HWND NativeWindow() const { return state_.NativeWindow(); }

 private:
  // The canvas window that tells the state when its native window opens
  // and before it closes.
  class T_Window : public IDC_CanvasWindow {
   public:
    explicit T_Window(T_CanvasWindowState* state) : state_(state) {}
    HWND CreateNativeWindow(HWND parent) override;
    bool DestroyNativeWindow() override;

   private:
    T_CanvasWindowState* state_;
  };

  // --- IDC_ControllerView and IDC_EasingView over the view
  void CollectHits(T_HitQuery* query) override;
  void SetViewFlag(int32_t code) override;
  T_Point3 ViewToDocument(const T_Point3& p) override;
  int32_t KeyEvent(T_CanvasEvent* event) override;
  bool UpdateScrollBounds(bool user_scroll, int32_t acceleration, bool grow_only) override;
  void Animate(int32_t tick, bool focus) override;

  main_ns::T_Base* base_;
  T_CanvasView* view_;
  CanvasGadget** owner_slot_ = nullptr;
  T_CanvasWindowState state_;
  T_Window window_;
  T_CanvasController controller_;
  T_Own<T_GadgetLink> links_[3];
  uint8_t switches_[2] = {0, 0};
};

}  // namespace canvas_ns

#endif  // CANVAS_CANVAS_GADGET_H_
