/*
 * Shows a canvas view in a native scrolling window and keeps timers, drop target and input
 * listeners in step with that window's life. The gadget holds a window state, a window and a
 * controller that point to one another; opening the native window starts the timers and registers
 * a drop handler, closing it undoes both. Timer ticks pass from the window state through the
 * gadget to the view, if there still is one. Drop calls reach the controller inside an input
 * scope, so a gadget disposed of by a listener ends after that input. Drop handlers may outlive
 * the gadget, so a global list lets it clear their pointers.
 */
#include "canvas/canvas_gadget.h"

#include <algorithm>

#include "base/export_boundary.h"
#include "base/outside_call.h"
#include "canvas/input_scope.h"
#include "canvas/scene_constants.h"
#include "core/canvas_log.h"
#include "gui/module.h"
#include "kcom/component.h"
#include "veltratandem/tandem_components.h"

namespace canvas_ns {

using namespace canvas_ids_ns;

// ---------------------------------------------------------------------------
// The window state

T_CanvasWindowState::T_CanvasWindowState(IDC_CanvasWindow* window)
    : window_(window),
      easing_timer_(this, &T_CanvasWindowState::EasingTick),
      acceleration_timer_(this, &T_CanvasWindowState::AccelerationTick),
      animation_timer_(this, &T_CanvasWindowState::AnimationTick) {}

T_CanvasWindowState::~T_CanvasWindowState() { WindowClosing(); }

intui_gui::IDC_TimerQueue* T_CanvasWindowState::TimerQueue() {
  return window_ != nullptr ? window_->GetTimerQueue() : nullptr;
}

// Resets the easing state, so a window opened again after closing starts afresh, with easing
// enabled even if it was switched off before. The controller must be set by now, or no drop target
// is registered.
void T_CanvasWindowState::WindowOpened(HWND window) {
  hwnd_ = window;
  state_ = kEasingIdle;
  enabled_ = 1;
  deadline_ = 0.0;
  steps_ = 0;
  easing_timer_.Start(TimerQueue(), kEasingTickInterval, false);
  animation_timer_.Start(TimerQueue(), kAnimationTickInterval, false);
  RegisterDropTarget();
}

// Safe to repeat: both the window's destruction and the destructor come here. The drop target goes
// while the native window still exists, and the cleared handle turns later calls such as Refresh
// or TrackMenu into no-ops.
void T_CanvasWindowState::WindowClosing() {
  drop_target_.Reset();
  easing_timer_.Stop();
  animation_timer_.Stop();
  acceleration_timer_.Stop();
  state_ = kEasingIdle;
  hwnd_ = nullptr;
}

void T_CanvasWindowState::RegisterDropTarget() {
  if (hwnd_ == nullptr || controller_ == nullptr) return;
  IDC_Unknown* made = nullptr;
  // A call that raised yields no value and counts as -1, so it takes the same path as a refusal.
  if (seh_ns::TryOutside([&] { return Veltra_QKCom_aaa(&kDropTargetClass.guid, &made, nullptr); }).value_or(-1) != 0 ||
      made == nullptr) {
    CANVAS_LOG("\aCanvasGadget: no drop target, the window takes no dropped data");
    return;
  }
  T_Ref<IDC_Unknown> component(made);
  T_Ref<T_DropHandler> handler = MakeDropHandler(controller_, this);
  IDC_AutoSPtr<IDC_DropRegistration> registration = kcom::QueryAs<IDC_DropRegistration>(made);
  if (!handler || !registration) return;
  // The new component replaces any earlier registration.
  drop_target_.Reset();
  // The companion's registration, through the border's guard: one that
  // raised is a refusal.
  IDC_DropRegistration* const registering = registration.Get();
  T_DropHandler* const taking = handler.Get();
  HWND const window = hwnd_;
  if (seh_ns::TryOutside([&] { return registering->Register(window, taking); }).value_or(-1) != 0) {
    CANVAS_LOG("\aCanvasGadget: the drop target refused window %p", static_cast<void*>(hwnd_));
    return;
  }
  // Keeping the component keeps the registration; WindowClosing ends it by resetting this
  // reference. The handler's local reference ends with this method, and the registration holds the
  // handler from then on.
  drop_target_ = std::move(component);
}

void T_CanvasWindowState::DropAcceleration() {
  acceleration_timer_.Stop();
}

// Drives the easing from idle through waiting to accelerating. Idle becomes waiting when the view
// reports bounds to ease; once the deadline has passed, the acceleration timer takes over.
// Whatever the state, and also with easing off, the view gets a grow-only update on every tick.
void T_CanvasWindowState::EasingTick() {
  const double now = Now();
  if (enabled_ && state_ == kEasingIdle) {
    if (view_ != nullptr && view_->UpdateScrollBounds(true, 0, false)) {
      view_->UpdateScrollBounds(false, 0, true);
      state_ = kEasingWaiting;
      deadline_ = now + kEasingDelay;
      // The grow-only update was already made above, so the one at the end is skipped.
      return;
    }
    // AccelerationTick goes back to idle without stopping its own timer; this stops it once the
    // view has nothing left to ease.
    DropAcceleration();
  } else if (enabled_ && state_ == kEasingWaiting && now >= deadline_) {
    // Leaving the waiting state here makes the timer start once, not again on every later tick.
    state_ = kEasingAccelerating;
    steps_ = 0;
    acceleration_timer_.Start(TimerQueue(), kAccelerationTickInterval, false);
  }
  if (view_ != nullptr) view_->UpdateScrollBounds(false, 0, true);
}

void T_CanvasWindowState::AccelerationTick() {
  // The first tick passes acceleration 0, the second 1, and so on up to kAccelerationLimit - 1,
  // where it stays. When the view answers false, the easing is over and the state returns to idle.
  if (steps_ < kAccelerationLimit) ++steps_;
  if (steps_ >= 1 && view_ != nullptr && !view_->UpdateScrollBounds(false, steps_ - 1, false)) state_ = kEasingIdle;
}

void T_CanvasWindowState::AnimationTick() {
  ++ticks_;
  if (countdown_ > 0) --countdown_;
  // While the countdown runs the view gets tick 0. With countdown_ at 2, the first tick lowers it
  // to 1 and passes 0, the second lowers it to 0 and passes the real count. ticks_ goes on
  // counting meanwhile.
  if (view_ != nullptr) view_->Animate(countdown_ != 0 ? 0 : ticks_, focus_);
}

// A running acceleration is given up, and the next EasingTick has to begin again with the full
// delay. Otherwise the deadline moves back; in the idle state that has no effect, since EasingTick
// sets a new deadline when it starts waiting.
void T_CanvasWindowState::PostponeEasing() {
  if (state_ == kEasingAccelerating) {
    DropAcceleration();
    state_ = kEasingIdle;
    return;
  }
  deadline_ = Now() + kEasingDelay;
}

void T_CanvasWindowState::SwitchEasingOff() {
  steps_ = 0;
  enabled_ = 0;
  DropAcceleration();
  state_ = kEasingIdle;
}

void T_CanvasWindowState::SwitchEasingOn() {
  // Already on: returning here keeps a wait or an acceleration under way from being reset.
  if (enabled_) return;
  enabled_ = 1;
  state_ = kEasingIdle;
}

POINT T_CanvasWindowState::LastPointerOnScreen() {
  // Where the window last saw the pointer, not where the cursor is now: a
  // menu asked for by a key or after a delay opens at the canvas's point.
  if (window_ == nullptr || hwnd_ == nullptr) return POINT{0, 0};
  POINT p = window_->Object().LastPointerInClient();
  ClientToScreen(hwnd_, &p);
  return p;
}

void T_CanvasWindowState::FocusNativeWindow() {
  if (hwnd_ != nullptr) SetFocus(hwnd_);
}

void T_CanvasWindowState::Refresh() {
  if (window_ == nullptr || hwnd_ == nullptr) return;
  window_->Object().UpdateHost();
  // UpdateWindow paints at once what is invalid, so the host has to be brought up to date first.
  UpdateWindow(hwnd_);
}

void T_CanvasWindowState::ApplyCursor(T_Own<T_CursorHandle> cursor) {
  IDC_GadgetHost* host = CursorOwner();
  if (host != nullptr) host->SetCursor(std::move(cursor));
}

void T_CanvasWindowState::ScrollIntoView(const T_GadRect& rect) {
  if (window_ != nullptr) window_->Object().ScrollIntoView(rect, nullptr);
}

// Returns the id of the chosen item, because TPM_RETURNCMD hands it back instead of posting a
// command. 0 means that nothing was chosen or that there is no window.
int32_t T_CanvasWindowState::TrackMenu(HMENU menu) {
  if (hwnd_ == nullptr) return 0;
  const POINT p = LastPointerOnScreen();
  return static_cast<int32_t>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, p.x, p.y, 0, hwnd_, nullptr));
}

POINT T_CanvasWindowState::ScreenToView(POINT screen) {
  if (hwnd_ == nullptr || window_ == nullptr) return screen;
  ScreenToClient(hwnd_, &screen);
  T_Own<T_GadPoint> origin = window_->Object().Origin();
  // Client point minus origin: client x 50 with origin x -30 gives 80. Without an origin the
  // result stays in client coordinates.
  if (origin) screen.x -= origin->X(), screen.y -= origin->Y();
  return screen;
}

IDC_GadgetHost* T_CanvasWindowState::CursorOwner() { return window_ != nullptr ? window_->Object().Host() : nullptr; }

// ---------------------------------------------------------------------------
// The drop handler

namespace {
int32_t g_live_drop_handlers = 0;  // under the library lock
// Head of a list linked through next_live_. It holds plain pointers, not references, so a handler
// must unlink itself before it goes.
T_DropHandler* g_first_live_handler = nullptr;

void TellEffect(IDC_Unknown* data, int32_t effect) {
  IDC_AutoSPtr<IDC_DropEffect> sink = kcom::QueryAs<IDC_DropEffect>(data);
  IDC_DropEffect* const told = sink.Get();
  // Data that offers no effect interface is passed over, and a failure in the caller's object is
  // dropped.
  if (told != nullptr) seh_ns::TryOutside([&] { told->SetEffect(effect); });
}
}  // namespace

const IDC_NamedGUID& T_DropHandler::ClassRecord() {
  static const IDC_NamedGUID record = {
      {0x6c1e07c1, 0x51d3, 0x4b0e, {0x9a, 0x47, 0x20, 0x8f, 0x3c, 0x61, 0xd5, 0x21}}, "canvas_ns::T_DropHandler"};
  return record;
}

T_DropHandler::T_DropHandler(T_CanvasController* controller, IDC_CanvasWindowState* window)
    : controller_(controller), window_(window) {
  // Made under the library lock (MakeObject).
  ++g_live_drop_handlers;
  next_live_ = g_first_live_handler;
  g_first_live_handler = this;
}

T_DropHandler::~T_DropHandler() {
  // The final release holds the lock.
  --g_live_drop_handlers;
  // Walks the links rather than the handlers, so removing the first one needs no special case.
  for (T_DropHandler** at = &g_first_live_handler; *at != nullptr; at = &(*at)->next_live_) {
    if (*at != this) continue;
    *at = next_live_;
    break;
  }
}

// Goes through the whole list, as several handlers may share one controller. Both pointers are
// cleared together, so a handler that still has a controller also has a window.
void T_DropHandler::ControllerEnded(T_CanvasController* controller) {
  kcom::T_ClassLockScope scope(CanvasLibraryLock());
  for (T_DropHandler* handler = g_first_live_handler; handler != nullptr; handler = handler->next_live_) {
    if (handler->controller_ != controller) continue;
    handler->controller_ = nullptr;
    handler->window_ = nullptr;
  }
}

int32_t T_DropHandler::LiveHandlers() {
  kcom::T_ClassLockScope scope(CanvasLibraryLock());
  return g_live_drop_handlers;
}

T_Ref<T_DropHandler> MakeDropHandler(T_CanvasController* controller, IDC_CanvasWindowState* window) {
  return T_Ref<T_DropHandler>(T_DropHandler::MakeObject(controller, window));
}

// Data without a position counts as screen point 0, 0. window_ is used unchecked: callers must
// have tested controller_ first.
POINT T_DropHandler::ViewPoint(IDC_Unknown* data) {
  POINT p{0, 0};
  IDC_AutoSPtr<IDC_DropPosition> position = kcom::QueryAs<IDC_DropPosition>(data);
  if (position) {
    int32_t x = 0, y = 0;
    IDC_DropPosition* const at = position.Get();
    seh_ns::TryOutside([&] { at->ReadPosition(&x, &y); });
    p = POINT{x, y};
  }
  return window_->ScreenToView(p);
}

// The system's drag-and-drop calls these from its own loop: each is an
// entry of input, and a failure of ours ends inside it (the drop is then
// simply not taken).
void T_DropHandler::DragEnter(IDC_Unknown* data) {
  seh_ns::CalledOperation([&] {
    // Opened before the controller is used, so that a Dispose called by a listener waits until
    // this operation is done with it.
    T_InputScope scope;
    if (controller_ == nullptr) return;
    controller_->DropEnter(data, ViewPoint(data));
    TellEffect(data, 1);
  });
}

void T_DropHandler::DragOver(IDC_Unknown* data) {
  seh_ns::CalledOperation([&] {
    T_InputScope scope;
    if (controller_ == nullptr) return;
    // Corrects on every move the effect 1 that DragEnter reports whatever the controller answered.
    TellEffect(data, controller_->DropOver(data, ViewPoint(data)) ? 1 : 0);
  });
}

void T_DropHandler::DragLeave() {
  seh_ns::CalledOperation([&] {
    T_InputScope scope;
    if (controller_ != nullptr) controller_->DropLeave();
  });
}

void T_DropHandler::Drop(IDC_Unknown* data) {
  seh_ns::CalledOperation([&] {
    T_InputScope scope;
    if (controller_ == nullptr) return;
    // A drop not taken leaves the data's effect as it was.
    if (controller_->Drop(data, ViewPoint(data))) TellEffect(data, 1);
  });
}

// ---------------------------------------------------------------------------
// The gadget

HWND CanvasGadget::T_Window::CreateNativeWindow(HWND parent) {
  HWND window = IDC_CanvasWindow::CreateNativeWindow(parent);
  if (window != nullptr) state_->WindowOpened(window);
  return window;
}

bool CanvasGadget::T_Window::DestroyNativeWindow() {
  state_->WindowClosing();
  // The state lets go of its drop target and timers first, while the handle is still valid.
  return IDC_CanvasWindow::DestroyNativeWindow();
}

CanvasGadget::CanvasGadget(main_ns::T_Base* base, T_CanvasView* view)
    : base_(base), view_(view), state_(&window_), window_(&state_), controller_(this, &state_) {
  state_.SetView(this);
  state_.SetController(&controller_);
  // Scrollable both ways, double clicks, both bars always shown, content
  // narrower than the view at the left, lower than the view at the top;
  // content size from the extent, uncovered parts erased on scrolling.
  int32_t style = window_.Style();
  style |= 0x5000703;
  // The two masks share no bit (0x05000000 is bits 24 and 26, 0x0A000000 bits 25 and 27), so this
  // undoes nothing set above, and the window's other style bits stay.
  style &= ~0x0A000000;
  style |= kScrollContentFromExtent | kScrollEraseOnMove;
  window_.SetStyle(style);
  // Gives a 4-pixel border on each side, as the gadget test expects: a 400 x 300 box leaves a view
  // of 392 x 292.
  window_.SetFrameKind(2);
  window_.SetExtraSize(20, 12);
  // No upper size bound: the content size comes from the extent and is cut
  // to the maximum size, which an empty measure would otherwise make tiny.
  window_.SetLimitFlags(window_.LimitFlags() | intui_gui::kLimitMaxWidthUnbounded |
                        intui_gui::kLimitMaxHeightUnbounded);
  window_.SetLineSteps(16, 16);
  // Characters outside the system code page reach the elements whole: the
  // window classes are registered wide and characters go on as UTF-16.
  intui_gui::SetWideWindowsPermitted(true);
  window_.Object().SetCharsAsChars(true);
  window_.Object().SetRefreshInterval(kCanvasRefreshInterval);
  window_.Object().SetPressMode(kPressKeepsHover);
  T_GadgetHost* host = window_.Object().Host();
  if (host != nullptr) {
    host->SetSortedInsertion(true);
    const T_ListenerList lists[] = {T_ListenerList::kPointer, T_ListenerList::kKey, T_ListenerList::kNotification};
    for (int i = 0; i < 3; ++i) {
      links_[i] = host->AddListener(lists[i]);
      if (links_[i]) links_[i]->SetHandler(&controller_);
    }
  }
}

CanvasGadget::~CanvasGadget() {
  // Comes first, so that a drop handler still held by a drag finds no controller from here on.
  T_DropHandler::ControllerEnded(&controller_);
  // The view may belong to another gadget by now, which must not be detached.
  if (view_ != nullptr && view_->Gadget() == this) view_->DetachDocument();
  if (owner_slot_ != nullptr && *owner_slot_ == this) *owner_slot_ = nullptr;
  // The links point to controller_ as their handler and must go before it does.
  for (T_Own<T_GadgetLink>& link : links_) link.Release();
  // Closed here, while the state and the controller that closing relies on are still whole.
  window_.Close();
}

// The gadget must have been made with new. Outside input it is gone when this returns, so the
// caller must not use the pointer again.
void CanvasGadget::Dispose() {
  // Asked for from a caller's code during input, the end waits until the
  // input no longer uses the window, the controller or the view.
  EndAfterInput(
      [](void* object) {
        auto* gadget = static_cast<CanvasGadget*>(object);
        if (gadget->view_ != nullptr && gadget->view_->Gadget() == gadget) gadget->view_->DetachDocument();
        gadget->window_.Close();
        delete gadget;
      },
      this);
}

bool CanvasGadget::OpenIn(HWND parent) { return window_.OpenIn(parent); }

void CanvasGadget::Focus(bool asked) {
  if (asked && NativeWindow() != nullptr) SetFocus(NativeWindow());
}

void CanvasGadget::CollectHits(T_HitQuery* query) {
  if (view_ != nullptr) view_->CollectHits(query);
}

void CanvasGadget::SetViewFlag(int32_t code) {
  if (view_ != nullptr) view_->SetViewFlag(code);
}

T_Point3 CanvasGadget::ViewToDocument(const T_Point3& p) { return view_ != nullptr ? view_->ViewToDocument(p) : p; }

int32_t CanvasGadget::KeyEvent(T_CanvasEvent* event) { return view_ != nullptr ? view_->KeyEvent(event) : 0; }

// Without a view the answer is false, which keeps EasingTick from starting a wait and lets
// AccelerationTick fall back to idle.
bool CanvasGadget::UpdateScrollBounds(bool user_scroll, int32_t acceleration, bool grow_only) {
  return view_ != nullptr && view_->UpdateScrollBounds(user_scroll, acceleration, grow_only);
}

void CanvasGadget::Animate(int32_t tick, bool focus) {
  if (view_ != nullptr) view_->Animate(tick, focus);
}

}  // namespace canvas_ns
