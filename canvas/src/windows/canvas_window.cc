/*
 * Turns the messages of a scrolling Win32 window into canvas events and offers them to the
 * listeners and handlers of a gadget host. The canvas window gives each message to its window
 * object first and passes on what that does not take to the native scroll window it derives from.
 * The object keeps sets of handlers for hover, press and drag, and timers for repainting, for
 * repeating a held drag and for noticing that the pointer has left. Events carry canvas
 * coordinates, the client point plus the scroll position, so the visible area has to be refreshed
 * after a scroll or resize. Closing stops the timers and drops the sets before the native window
 * goes.
 */
#include "canvas/canvas_window.h"

#include <windowsx.h>

#include <algorithm>

#include "base/export_boundary.h"
#include "base/handles.h"
#include "canvas/input_scope.h"
#include "canvas/window_settings.h"
#include "gui/module.h"
#include "gui/window.h"

namespace canvas_ns {

// ---------------------------------------------------------------------------
// Timers

uint8_t T_WindowTimer::Sync(uint8_t* flag) {
  // Read before the callback runs, so the answer is the flag as it stood on entry.
  const uint8_t answer = flag != nullptr ? *flag : 0;
  // The queue may be a toolkit window's: this is then the entry of input.
  T_InputScope scope;
  (owner_->*callback_)();
  return answer;
}

// Dropping the old handle first means a second Start replaces the running request instead of
// adding another. A null queue or an interval at or below the minimum leaves the timer stopped,
// which is how an interval of 0.0 switches refreshing off.
void T_WindowTimer::Start(intui_gui::IDC_TimerQueue* queue, double interval) {
  handle_.Reset();
  if (queue == nullptr || interval <= kMinimumTimerInterval) return;
  intui_gui::IDC_TimerRequest request{interval, this, intui_gui::kTimerListTick1, 0};
  queue->AddTimer(&handle_, &request);
}

// ---------------------------------------------------------------------------
// The window object's services

T_WindowObject::T_WindowObject(IDC_CanvasWindow* window)
    : window_(window),
      host_(T_GadgetHost::Create(this)),
      cursor_(LoadCursor(nullptr, IDC_ARROW)),
      origin_(T_GadPoint::CreatePoint(0, 0)),
      visible_(T_GadRect::CreateEmptyRect()),
      visible_copy_(T_GadRect::CreateEmptyRect()),
      refresh_interval_(kDefaultRefreshInterval),
      refresh_timer_(this, &T_WindowObject::RefreshTick),
      repeat_timer_(this, &T_WindowObject::RepeatTick),
      leave_timer_(this, &T_WindowObject::LeaveTick) {}

T_WindowObject::~T_WindowObject() {
  // The key handler and the handler sets are given up while the host still exists. Close may
  // already have run from the window's destructor; a second run finds nothing left to do.
  Close();
  // The host goes first: its gadgets may still ask for the window's services.
  host_.Release();
}

HWND T_WindowObject::WindowHandle() { return window_->GetHwnd(); }

// Lends the paint context while a paint is in progress, otherwise one from GetDC, and null when
// there is no window. Each successful call has to be matched by ReleaseDC, which puts the old font
// back.
HDC T_WindowObject::AcquireDC() {
  HWND window = window_->GetHwnd();
  HDC dc = paint_dc_ != nullptr ? paint_dc_ : (window != nullptr ? GetDC(window) : nullptr);
  if (dc == nullptr) return nullptr;
  // Remember the font replaced, per lent context, so ReleaseDC restores it.
  const int slot = dc == paint_dc_ ? 0 : 1;
  // Slot 0 belongs to the paint context and slot 1 to one from GetDC, so a lease of each kind can
  // be open without one overwriting the other's font.
  lent_dcs_[slot] = dc;
  replaced_fonts_[slot] =
      font_ != nullptr ? static_cast<HFONT>(SelectObject(dc, font_)) : nullptr;
  return dc;
}

// The font is restored before the context is handed back. The paint context is not released here,
// since it belongs to BeginPaint and EndPaint or to whoever sent WM_PRINTCLIENT.
void T_WindowObject::ReleaseDC(HDC dc) {
  if (dc == nullptr) return;
  for (int slot = 0; slot < 2; ++slot) {
    if (lent_dcs_[slot] != dc) continue;
    if (replaced_fonts_[slot] != nullptr) SelectObject(dc, replaced_fonts_[slot]);
    replaced_fonts_[slot] = nullptr;
    lent_dcs_[slot] = nullptr;
  }
  if (dc != paint_dc_ && window_->GetHwnd() != nullptr) ::ReleaseDC(window_->GetHwnd(), dc);
}

bool T_WindowObject::SetWindowCursor(HCURSOR cursor) {
  // The cursor is kept as well as set, because WM_SETCURSOR applies the stored one again while the
  // pointer is over the client area.
  cursor_ = cursor != nullptr ? cursor : LoadCursor(nullptr, IDC_ARROW);
  ::SetCursor(cursor_);
  return true;
}

// Callers get a clone, so changing it does not shift the window's own origin.
T_Own<T_GadPoint> T_WindowObject::Origin() { return origin_ ? origin_->Clone() : T_Own<T_GadPoint>(); }

void T_WindowObject::HostUpdate(const T_GadRect& area) {
  HWND window = window_->GetHwnd();
  if (window == nullptr) return;
  const int32_t dx = origin_ ? origin_->X() : 0;
  const int32_t dy = origin_ ? origin_->Y() : 0;
  // Canvas rectangles include their right and bottom pixels, while a RECT excludes them, hence the
  // added 1. With the content scrolled by 32 the origin is -32, and a canvas span of 42 to 51
  // becomes 10 to 20 in the client area.
  RECT rect{area.Left() + dx, area.Top() + dy, area.Right() + dx + 1, area.Bottom() + dy + 1};
  InvalidateRect(window, &rect, FALSE);
}

void T_WindowObject::UpdateHost() {
  // Flushing waits until both the object and the window count as shown.
  if (host_ && shown_ && window_->Visible()) host_->FlushInvalidation();
}

// ---------------------------------------------------------------------------
// Extent, visible area and scrolling

bool T_WindowObject::RefreshVisibleArea() {
  // Brings the origin and the visible rectangle into line with the scroll model, and answers
  // whether the size changed; a mere move answers false. At position 32 in a 500-wide view with a
  // 17-pixel bar, the origin is -32 and the visible area runs from 32 to 514, 483 pixels wide.
  const T_ScrollModel& m = window_->Model();
  if (origin_) origin_->SetXY(-m.x, -m.y);
  if (!visible_) return false;
  const int32_t width = m.view_width - window_->VBarWidth();
  const int32_t height = m.view_height - window_->HBarHeight();
  // Compared before the setters below, which overwrite the old size.
  const bool size_changed = visible_->Width() != width || visible_->Height() != height;
  visible_->SetLeft(m.x);
  visible_->SetTop(m.y);
  visible_->SetBottomRight(m.x + width - 1, m.y + height - 1);
  if (visible_copy_) {
    visible_copy_->SetLeft(m.x);
    visible_copy_->SetTop(m.y);
    visible_copy_->SetBottomRight(m.x + width - 1, m.y + height - 1);
  }
  return size_changed;
}

void T_WindowObject::ReportVisibleSize() {
  if (!host_ || !visible_) return;
  // The position of this event carries the visible width and height, not a point on the canvas.
  T_Own<T_InputEvent> event = MakeEvent(kEventVisibleSize, true, visible_->Width(), visible_->Height());
  if (event) OfferTo(T_ListenerList::kNotification, T_OfferQuery::kNotification, *event);
  UpdateHost();
}

void T_WindowObject::SetExtent(int32_t width, int32_t height) {
  window_->SetContentExtent(width, height);
  // While this is set, a SetBox made during the relayout keeps quiet about the size, leaving the
  // report to the end of this method.
  size_change_ = true;
  if (window_->WindowExists()) window_->Relayout();
  const bool changed = RefreshVisibleArea();
  size_change_ = false;
  if (changed) ReportVisibleSize();
}

namespace {

// How far one axis must scroll to bring [low, high] into [v_low, v_high].
int32_t AxisAmount(int32_t low, int32_t high, int32_t v_low, int32_t v_high, int32_t margin) {
  // The amount is subtracted from the scroll position by the caller, so a negative one scrolls
  // forward. For a visible span of 0 to 482, an item at 495 without margin gives -13 and the
  // position grows by 13. The low side is tested first, so an item sticking out at both ends is
  // aligned by its start.
  if (low - margin < v_low) return v_low - (low - margin);
  if (high + margin > v_high) return v_high - (high + margin);
  return 0;
}

// An axis takes part if the item is at least nine pixels shorter than the view, or lies wholly in
// its last or first quarter or beyond. In a view of 0 to 399 an item of 391 pixels qualifies by
// size; one of 392 does so only if it starts after 299 or ends before 100. A large item already
// covering the middle thus stays put.
bool AxisConsidered(int32_t low, int32_t high, int32_t v_low, int32_t v_high) {
  const int32_t size = v_high - v_low + 1;
  return (high - low + 1) + 8 < size || low > v_high - size / 4 || high < v_low + size / 4;
}

}  // namespace

void T_WindowObject::ScrollIntoView(const T_GadRect& r, const T_GadRect* s) {
  if (!visible_) return;
  const T_GadRect& v = *visible_;
  const bool use_x = AxisConsidered(r.Left(), r.Right(), v.Left(), v.Right());
  const bool use_y = AxisConsidered(r.Top(), r.Bottom(), v.Top(), v.Bottom());
  int32_t ax = use_x ? AxisAmount(r.Left(), r.Right(), v.Left(), v.Right(), 0) : 0;
  int32_t ay = use_y ? AxisAmount(r.Top(), r.Bottom(), v.Top(), v.Bottom(), 0) : 0;
  // The first pass, without margin, decides whether anything must move. If so, the amounts are
  // worked out again on both axes: from s when one is given, otherwise from r with a third of the
  // view as margin. Passing r itself as s keeps the smallest scroll that shows it.
  if ((ax != 0 || ay != 0) && s != &r) {
    if (s != nullptr) {
      ax = use_x ? AxisAmount(s->Left(), s->Right(), v.Left(), v.Right(), 0) : 0;
      ay = use_y ? AxisAmount(s->Top(), s->Bottom(), v.Top(), v.Bottom(), 0) : 0;
    } else {
      ax = use_x ? AxisAmount(r.Left(), r.Right(), v.Left(), v.Right(), v.Width() / 3) : 0;
      ay = use_y ? AxisAmount(r.Top(), r.Bottom(), v.Top(), v.Bottom(), v.Height() / 3) : 0;
    }
  }
  // Repeats scroll a quarter of the way at a time. Integer division drops the remainder, so -174
  // becomes -43 and an amount below 4 becomes no scroll.
  if (repeat_timer_.Running()) {
    ax /= 4;
    ay /= 4;
  }
  // Pending updates go out before the scroll, because HostUpdate adds the origin of the moment it
  // runs.
  UpdateHost();
  const T_ScrollModel& m = window_->Model();
  // The model is held by reference and changes under ScrollTo, so the old position has to be
  // copied to tell afterwards whether the window moved.
  const int32_t before_x = m.x, before_y = m.y;
  window_->ScrollTo(m.x - ax, m.y - ay);
  // Only a scroll that moved counts as progress: held still at the end of
  // the content, the repeats run out instead of re-offering for ever.
  if (m.x != before_x || m.y != before_y) repeat_count_ = 0;
  // Only a press in progress arms the repeats; Release, Cancel and Close stop them.
  if (press_) repeat_timer_.Start(TimerQueue(), kRepeatInterval);
}

void T_WindowObject::SetRefreshInterval(double seconds) {
  // Stored even while the window is closed, since StartTimers reads it at the next opening.
  refresh_interval_ = seconds;
  // A closed window runs no timers: opening it starts the refresh then.
  if (window_->WindowExists()) refresh_timer_.Start(TimerQueue(), seconds);
}

bool T_WindowObject::ShowContextMenu(intui_gui::IDC_MenuEntry* root) {
  if (root == nullptr) return false;
  intui_gui::IDC_MenuCommandMap map;
  map.index = 1;
  map.builder = intui_gui::IDC_MenuBuilder::Create(root);
  if (!map.builder) return false;
  map.flags = 0;
  map.builder->menu = CreatePopupMenu();
  const POINT offset = LastPointerInClient();
  const bool chosen = intui_gui::TrackNativePopupMenuAt(&map, window_, &offset);
  // The mask wraps the index into 0 to 31, so an index of 33 would clear slot 1.
  map.builder->positions[map.index & 31] = 0;
  map.builder.Reset();
  return chosen;
}

POINT T_WindowObject::LastPointerInClient() const {
  // The stored position is in canvas coordinates; the client area's corner
  // lies at the origin.
  return POINT{last_x_ + (origin_ ? origin_->X() : 0), last_y_ + (origin_ ? origin_->Y() : 0)};
}

intui_gui::IDC_TimerQueue* T_WindowObject::TimerQueue() { return window_->GetTimerQueue(); }

// Runs each time a native window is created. The repeat timer is left out, as it belongs to a
// press and is started by ScrollIntoView.
void T_WindowObject::StartTimers() {
  refresh_timer_.Start(TimerQueue(), refresh_interval_);
  if (leave_interval_ == 0.0) leave_interval_ = kLeaveInterval;
  leave_timer_.Start(TimerQueue(), leave_interval_);
}

// Handlers in the sets are let go without a leave or cancel call. The host and the refresh
// interval stay, so the window can be opened again.
void T_WindowObject::Close() {
  UnregisterKeyHandler();
  refresh_timer_.Stop();
  repeat_timer_.Stop();
  leave_timer_.Stop();
  drag_.Release();
  press_.Release();
  hover_.Release();
}

// ---------------------------------------------------------------------------
// Events

T_Own<T_InputEvent> T_WindowObject::MakeEvent(int32_t code, bool with_position, int32_t x, int32_t y) {
  // Callers must check the result, which is empty without a host or when the host creates no
  // event.
  if (!host_) return T_Own<T_InputEvent>();
  T_Own<T_InputEvent> event = host_->CreateEvent();
  if (!event) return event;
  event->SetCode(code);
  if (with_position) event->SetPosition(T_GadPoint::CreatePoint(x, y));
  T_Own<T_KeyState> state = T_KeyState::Create();
  if (state) {
    // The high bit of GetKeyState says that the key is down. HandleKey later replaces these two
    // values with the qualifiers that came with the key event.
    state->SetShift((GetKeyState(VK_SHIFT) & 0x8000) != 0);
    state->SetControl((GetKeyState(VK_CONTROL) & 0x8000) != 0);
    event->SetKeyState(std::move(state));
  }
  return event;
}

bool T_WindowObject::OfferTo(T_ListenerList list, T_OfferQuery query, T_InputEvent& event) {
  return host_ && OfferEvent(host_->Listeners(list), event, query);
}

POINT T_WindowObject::CanvasPoint(LPARAM lparam) {
  // The client point is kept as well as converted, because RepeatTick needs it to find the canvas
  // point under a pointer that has not moved. The coordinates are read as signed, since a captured
  // pointer left of or above the client area gives negative ones.
  last_client_ = POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  return CanvasPointOf(last_client_);
}

POINT T_WindowObject::CanvasPointOf(POINT client) const {
  const T_ScrollModel& m = window_->Model();
  // With the content scrolled to 32,48, the client point 10,20 becomes 42,68.
  return POINT{client.x + m.x, client.y + m.y};
}

void T_WindowObject::StorePosition(POINT p) {
  last_x_ = static_cast<int16_t>(p.x);
  last_y_ = static_cast<int16_t>(p.y);
}

void T_WindowObject::EmptyHoverSet(T_InputEvent& event) {
  if (!hover_) return;
  // The handlers are told first and the set is released afterwards, so the set still holds them
  // during the call.
  BroadcastEvent(*hover_, event, T_Notification::kPointerLeft);
  hover_.Release();
}

void T_WindowObject::EmptyDragSet(T_InputEvent& event) {
  if (!drag_) return;
  BroadcastEvent(*drag_, event, T_Notification::kDragLeft);
  drag_.Release();
}

void T_WindowObject::UpdateHoverAt(T_InputEvent& event) {
  if (!host_) return;
  T_Own<T_HandlerSet> collected = CollectHandlers(*host_, event, T_CollectQuery::kHover);
  hover_ = UpdateHoverSet(hover_.Get(), std::move(collected), event);
  // An empty set is dropped, so a set that exists has at least one handler in it. The press and
  // drag sets keep the same rule.
  if (hover_ && hover_->IsEmpty()) hover_.Release();
}

// Collects the handlers that want the press and answers whether any remain after filtering. The
// press mode decides if the hover set is emptied before the collecting, after it, or not at all.
// Elsewhere the mere existence of the press set means that a press is in progress.
bool T_WindowObject::Press(POINT p) {
  StorePosition(p);
  T_Own<T_InputEvent> event = MakePointerEvent(kEventLeftButton);
  if (!event) return false;
  if (press_mode_ == kPressEmptiesHoverFirst) EmptyHoverSet(*event);
  press_ = CollectHandlers(*host_, *event, T_CollectQuery::kPress);
  if (press_) FilterHandlers(*press_, *event);
  if (press_ && press_->IsEmpty()) press_.Release();
  if (press_mode_ == kPressEmptiesHoverAfter) EmptyHoverSet(*event);
  return static_cast<bool>(press_);
}

void T_WindowObject::PointerMove(POINT p, bool repeated) {
  // A repeat re-offers the stored position on purpose: held still at the
  // edge, the pointer must go on scrolling.
  if (!repeated && p.x == last_x_ && p.y == last_y_) return;
  StorePosition(p);
  T_Own<T_InputEvent> event = MakePointerEvent(kEventPointerMove);
  if (!event) return;
  // During a press the press set hears of the move first, then the drag set is worked out again
  // for the new point; hovering is left alone until the press ends.
  if (press_) {
    BroadcastEvent(*press_, *event, T_Notification::kDragMoved);
    if (!press_) return;  // a handler may have ended the press
    T_Own<T_HandlerSet> collected = CollectHandlers(*host_, *event, T_CollectQuery::kDrag);
    drag_ = UpdateDragSet(drag_.Get(), std::move(collected), drag_data_, *event);
    if (drag_ && drag_->IsEmpty()) drag_.Release();
  } else {
    UpdateHoverAt(*event);
  }
}

void T_WindowObject::Release(POINT p) {
  repeat_timer_.Stop();
  // A button release that no handler's press preceded ends here and does not touch the hover set.
  if (!press_) return;
  StorePosition(p);
  T_Own<T_InputEvent> event = MakePointerEvent(kEventLeftButton);
  if (!event) return;
  // The drop comes before the leave call, and both before the release of the press, so the drop
  // target acts while the press set is still there.
  if (drag_) {
    BroadcastEvent(*drag_, *event, T_Notification::kDropped, drag_data_);
    EmptyDragSet(*event);
  }
  // Moved out before the broadcast, so handlers already find no press in progress; a
  // ScrollIntoView called by one of them then does not restart the repeat timer.
  T_Own<T_HandlerSet> press = std::move(press_);
  BroadcastEvent(*press, *event, T_Notification::kPressReleased);
  press.Release();
  UpdateHoverAt(*event);
}

// Ends a press without a drop: the drag set hears only that it was left and the press set that it
// was cancelled. The event uses the stored position, so a caller with a newer point must store it
// first. Without a press it merely refreshes the hover set.
void T_WindowObject::Cancel() {
  repeat_timer_.Stop();
  T_Own<T_InputEvent> event = MakePointerEvent(kEventLeftButton);
  if (!event) return;
  EmptyDragSet(*event);
  if (press_) {
    T_Own<T_HandlerSet> press = std::move(press_);
    BroadcastEvent(*press, *event, T_Notification::kPressCancelled);
  }
  UpdateHoverAt(*event);
}

bool T_WindowObject::DoubleClick(POINT p) {
  StorePosition(p);
  T_Own<T_InputEvent> event = MakePointerEvent(kEventDoubleClick);
  if (!event) return false;
  // The hover set is emptied whether or not a listener takes the double click.
  EmptyHoverSet(*event);
  return OfferTo(T_ListenerList::kPointer, T_OfferQuery::kPointer, *event);
}

bool T_WindowObject::ContextRequest(POINT p) {
  StorePosition(p);
  T_Own<T_InputEvent> event = MakePointerEvent(kEventContextMenu);
  if (!event || !host_) return false;
  // Works in two stages: handlers that answer the context query are gathered first, then offered
  // the event as a pointer event until the offer is settled.
  T_Own<T_HandlerSet> set = CollectHandlers(*host_, *event, T_CollectQuery::kContext);
  if (!set) return false;
  return OfferEvent(set->Iterate(), *event, T_OfferQuery::kPointer);
}

void T_WindowObject::RepeatTick() {
  // The pointer held still is the same client point; after a scroll it lies
  // elsewhere on the canvas, which is what lets the edge scrolling go on.
  if (last_client_.x == repeat_x_ && last_client_.y == repeat_y_) {
    // At the limit the timer still ticks but nothing is offered, until the pointer reaches another
    // client point or a scroll that moved the content resets the count.
    if (repeat_count_ >= kRepeatLimit) return;
    ++repeat_count_;
  } else {
    // The first tick at a new point is offered without being counted, so the full limit of repeats
    // still follows.
    repeat_x_ = static_cast<int16_t>(last_client_.x);
    repeat_y_ = static_cast<int16_t>(last_client_.y);
    repeat_count_ = 0;
  }
  PointerMove(CanvasPointOf(last_client_), true);
}

void T_WindowObject::RefreshTick() { UpdateHost(); }

void T_WindowObject::LeaveTick() {
  // During a press the mouse is captured and moves go on arriving from outside the window, so
  // leaving is not watched.
  if (press_) return;
  HWND window = window_->GetHwnd();
  POINT cursor;
  const bool inside = window != nullptr && GetCursorPos(&cursor) && WindowFromPoint(cursor) == window;
  // Only the change from inside to outside counts, so one departure is reported once. A point
  // covered by another window is outside too, as WindowFromPoint then names that window.
  const bool left = pointer_inside_ && !inside;
  pointer_inside_ = inside;
  if (!left) return;
  // The hovered handlers are told with a pointer move at the last known position, before the
  // listeners get the position-free leave event.
  T_Own<T_InputEvent> move = MakePointerEvent(kEventPointerMove);
  if (move) EmptyHoverSet(*move);
  T_Own<T_InputEvent> event = MakeEvent(kEventPointerLeft, false, 0, 0);
  if (event) OfferTo(T_ListenerList::kNotification, T_OfferQuery::kNotification, *event);
  UpdateHost();
}

// ---------------------------------------------------------------------------
// Keys

int32_t T_WindowObject::KeyCallback(intui_msg::IDC_EventMessage* message) {
  // The user value is the object pointer that RegisterKeyHandler stored; an answer of 0 means the
  // key was not taken.
  auto* self = reinterpret_cast<T_WindowObject*>(message->GetUserValue());
  intui_msg::IDC_InputEvent* key = message->GetEvent();
  if (self == nullptr || key == nullptr) return 0;
  // The key services may be a toolkit window's: this is then the entry of
  // input.
  T_InputScope scope;
  return self->HandleKey(*key) ? 1 : 0;
}

namespace {

// Toolkit key codes 1..26 to event codes; 0 = not offered.
int32_t EventCodeOfKey(int32_t key) {
  // Listed in the order of the toolkit's codes from left to page up. The event codes run in
  // another order, for example 68000 for page up and 68004 for left, so a table is needed rather
  // than an offset.
  static constexpr int32_t kNavigation[] = {kEventLeft,  kEventRight,    kEventUp,    kEventDown,
                                            kEventHome,  kEventEnd,      kEventPageDown, kEventPageUp};
  if (key >= intui_msg::kKeyF1 && key < intui_msg::kKeyF1 + 12) return kEventFunctionKey + key - 1;
  if (key >= intui_msg::kKeyLeft && key <= intui_msg::kKeyPageUp) {
    return kNavigation[key - intui_msg::kKeyLeft];
  }
  switch (key) {
    case intui_msg::kKeyDelete: return kEventDelete;
    case intui_msg::kKeyBackspace: return kEventBackspace;
    case intui_msg::kKeyTab: return kEventTab;
    default: return 0;
  }
}

}  // namespace

bool T_WindowObject::HandleKey(intui_msg::IDC_InputEvent& key) {
  int32_t code = 0;
  if (key.CharKind() != intui_msg::kCharNone) {
    const int32_t character = chars_as_chars_ ? key.GetWideChar() : key.GetChar();
    // Backspace is left to the key code path, which turns it into its own event code; taking the
    // character too would offer it twice.
    if (character == 8) return false;
    // Escape is used up by cancelling a press; with no press in progress it is offered like any
    // other character.
    if (character == 27 && press_) {
      Cancel();
      return true;
    }
    code = character;
  } else if (key.HasCode()) {
    code = EventCodeOfKey(key.GetCode());
    if (code == 0) return false;
  } else {
    // A change of the qualifier keys alone.
    return false;
  }
  T_Own<T_InputEvent> event = MakeEvent(code, false, 0, 0);
  if (!event) return false;
  // The key event's own qualifiers replace the state read in MakeEvent. A key release is not
  // filtered out, so listeners have to look at the key-up mark to tell it from a press.
  if (T_KeyState* state = event->GetKeyState()) {
    const int32_t q = key.GetQualifiers();
    state->SetShift((q & intui_msg::kQualShift) != 0);
    state->SetControl((q & intui_msg::kQualCtrl) != 0);
    state->SetRepeat((q & intui_msg::kQualRepeat) != 0);
    state->SetKeyUp((q & intui_msg::kQualKeyUp) != 0);
  }
  return OfferTo(T_ListenerList::kKey, T_OfferQuery::kKey, *event);
}

void T_WindowObject::RegisterKeyHandler() {
  // Gaining focus again with a handler in place must not push a second one.
  if (key_handler_) return;
  intui_gui::IDC_WindowServices* services = window_->GetWindowServices();
  if (services == nullptr) return;
  key_handler_ = services->NewHandler();
  if (!key_handler_) return;
  key_handler_->SetCallback(&T_WindowObject::KeyCallback, reinterpret_cast<uint64_t>(this));
  services->PushKeyHandler(key_handler_.Get());
  // Remembered so that the handler is popped from the same services it was pushed to, whatever the
  // window would answer later.
  key_services_ = services;
}

void T_WindowObject::UnregisterKeyHandler() {
  if (!key_handler_) return;
  // Popped before the reference is dropped, since the services were given the bare pointer.
  if (key_services_ != nullptr) key_services_->PopKeyHandler(key_handler_.Get());
  key_services_ = nullptr;
  key_handler_.Reset();
}

// ---------------------------------------------------------------------------
// Messages

// Long on purpose: one switch over the window's input messages, each case a
// few lines turning a message into a canvas event.
bool T_WindowObject::HandleInput(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // True means the message is finished with; false lets the native scroll window handle it as
  // well, as the focus and scroll cases need.
  switch (message) {
    case WM_SETFOCUS: {
      RegisterKeyHandler();
      T_Own<T_InputEvent> event = MakeEvent(kEventFocusGained, false, 0, 0);
      if (event) OfferTo(T_ListenerList::kNotification, T_OfferQuery::kNotification, *event);
      return false;
    }
    case WM_KILLFOCUS: {
      T_Own<T_InputEvent> event = MakeEvent(kEventFocusLost, false, 0, 0);
      if (event) OfferTo(T_ListenerList::kNotification, T_OfferQuery::kNotification, *event);
      UnregisterKeyHandler();
      return false;
    }
    case WM_PAINT:
    case WM_PRINTCLIENT: {
      PAINTSTRUCT ps;
      const bool own = message == WM_PAINT;
      // Set only for the duration of the paint, so that AcquireDC lends this context to gadgets.
      // WM_PRINTCLIENT brings its own context in wparam and gets no BeginPaint or EndPaint.
      paint_dc_ = own ? BeginPaint(window, &ps) : reinterpret_cast<HDC>(wparam);
      if (host_ && paint_dc_ != nullptr) {
        // The order sets the stacking: what is painted later lies over what came before, with the
        // overlays on top.
        host_->PaintFreeGadgets();
        host_->PaintGadgets();
        host_->PaintOverlays();
      }
      if (own) EndPaint(window, &ps);
      // Cleared at once, because a later AcquireDC would otherwise lend a context whose paint has
      // ended.
      paint_dc_ = nullptr;
      window_->SetMessageResult(0);
      return true;
    }
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(window, &client);
      HDC dc = reinterpret_cast<HDC>(wparam);
      if (background_ != nullptr) {
        T_GdiObject<HBRUSH> brush(CreateSolidBrush(background_->BackgroundColour()));
        FillRect(dc, &client, brush.Get());
      } else {
        // System colour brushes belong to Windows and must not be deleted, so this one has no
        // owning object.
        FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
      }
      window_->SetMessageResult(1);
      return true;
    }
    case WM_SETCURSOR:
      // Borders and scroll bars are left to the default handling, which picks their cursors.
      if (LOWORD(lparam) != HTCLIENT) return false;
      ::SetCursor(cursor_);
      window_->SetMessageResult(TRUE);
      return true;
    case WM_CONTEXTMENU:
      if (!suppress_context_menu_) {
        POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        ScreenToClient(window, &p);
        SetFocus(window);
        // The point arrives in screen coordinates; once converted it is packed again so that
        // CanvasPoint also records it as the last client point.
        ContextRequest(CanvasPoint(MAKELPARAM(p.x, p.y)));
      }
      // The flag holds for one message: it swallows the menu request that follows a cancelling
      // right click, and the next request works again.
      suppress_context_menu_ = false;
      return true;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      const bool vertical = message == WM_VSCROLL;
      int32_t code = 0;
      if (LOWORD(wparam) == SB_THUMBTRACK) code = vertical ? kEventVThumb : kEventHThumb;
      if (LOWORD(wparam) == SB_ENDSCROLL) code = vertical ? kEventVScrollEnd : kEventHScrollEnd;
      if (code != 0) {
        // Listeners are told before the base class scrolls, so the scroll model still holds the
        // old position at this moment.
        T_Own<T_InputEvent> event = MakeEvent(code, false, 0, 0);
        if (event) OfferTo(T_ListenerList::kNotification, T_OfferQuery::kNotification, *event);
      }
      return false;
    }
    case WM_MOUSEMOVE:
      PointerMove(CanvasPoint(lparam), false);
      // With the refresh timer running, repainting after a move is left to its next tick.
      if (!refresh_timer_.Running()) UpdateHost();
      return true;
    case WM_LBUTTONDBLCLK:
      if (DoubleClick(CanvasPoint(lparam))) {
        UpdateHost();
        return true;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      SetFocus(window);
      if (Press(CanvasPoint(lparam))) {
        ::SetCursor(cursor_);
        // Captured only if a handler took the press, so that the moves and the release still
        // arrive when the pointer leaves the window.
        SetCapture(window);
      }
      UpdateHost();
      return true;
    case WM_LBUTTONUP:
      Release(CanvasPoint(lparam));
      ReleaseCapture();
      UpdateHost();
      return true;
    case WM_RBUTTONDOWN:
      // Stored before Cancel, whose event takes its position from here.
      StorePosition(CanvasPoint(lparam));
      if (press_) {
        Cancel();
        suppress_context_menu_ = true;
      }
      ReleaseCapture();
      UpdateHost();
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// The canvas window

IDC_CanvasWindow::IDC_CanvasWindow() : object_(this) { SetOwnServicesEnabled(true); }

// The object is closed while the native window still exists, so its key handler and timers go
// first.
IDC_CanvasWindow::~IDC_CanvasWindow() {
  object_.Close();
  DestroyNativeWindow();
}

bool IDC_CanvasWindow::SetBox(const intui_gui::IDC_Box* box) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    IDC_NativeScrollWindow::SetBox(box);
    object_.RefreshVisibleArea();
    // Sent after each SetBox outside SetExtent, even when the visible size is the same as before.
    if (!object_.InSizeChange()) object_.ReportVisibleSize();
    return true;
  });
}

bool IDC_CanvasWindow::Show(bool show) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (show != object_.Shown()) {
      // The host hears only of a real change, while the native window is shown or hidden on each
      // call. Before the window exists, the call just records the state.
      object_.SetShown(show);
      if (object_.Host() != nullptr) object_.Host()->PainterShown(show);
    }
    shown_ = show;
    if (hwnd_ != nullptr) ShowWindow(hwnd_, WindowShouldShow() ? SW_SHOW : SW_HIDE);
    return true;
  });
}

bool IDC_CanvasWindow::SetFont(intui_gui::IDC_GuiFontInterface* font) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    IDC_NativeScrollWindow::SetFont(font);
    // The base class has to take the font first, since Font() is read back from it.
    object_.SetFont(Font());
    return true;
  });
}

HWND IDC_CanvasWindow::CreateNativeWindow(HWND parent) {
  HWND window = IDC_NativeScrollWindow::CreateNativeWindow(parent);
  // However the window comes to be (opened here, or placed by a host into a
  // window of its own), its timers run from then on.
  if (window != nullptr) object_.StartTimers();
  return window;
}

bool IDC_CanvasWindow::Open() {
  // An existing window counts as success and is not created again.
  return seh_ns::CalledOperation(false, [&]() -> bool { return hwnd_ != nullptr || IDC_NativeScrollWindow::Open(); });
}

bool IDC_CanvasWindow::OpenIn(HWND parent) { return hwnd_ != nullptr || CreateNativeWindow(parent) != nullptr; }

bool IDC_CanvasWindow::Close() {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    object_.Close();
    DestroyNativeWindow();
    shown_ = false;
    return true;
  });
}

// Keeps the origin and visible area in step with the new position; the answer is not needed, as no
// size report is sent for a scroll.
void IDC_CanvasWindow::Scrolled() { object_.RefreshVisibleArea(); }

bool IDC_CanvasWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Reset for each message, so that a result left by an earlier one is not returned.
  SetMessageResult(0);
  if (object_.HandleInput(window, message, wparam, lparam)) return true;
  return IDC_NativeScrollWindow::HandleMessage(window, message, wparam, lparam);
}

}  // namespace canvas_ns
