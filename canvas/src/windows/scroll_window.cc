/*
 * Implements a window that shows a movable part of a larger content, and supplies timers and key
 * dispatch when no toolkit parent does. A new box runs through Relayout, which derives view,
 * content size, bars and position in that order and then moves the child windows. The model holds
 * two positions: the wanted one and the applied one, where the children really stand; MoveContent
 * brings them together. Messages pass from the static procedure to Procedure, which forwards or
 * answers some itself, and then to HandleMessage. Key messages become input events for a handler
 * list, while a window timer drives the timer queue.
 */
#include "canvas/scroll_window.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>

#include "base/entry_point.h"
#include "base/timeutil.h"
#include "canvas/input_scope.h"
#include "canvas/window_settings.h"
#include "gui/font.h"
#include "gui/module.h"
#include "base/export_boundary.h"

namespace canvas_ns {

using intui_gui::IDC_Box;
using intui_gui::IDC_SizePair;

namespace {

// Read at each request for services, so switching it affects existing windows too. A queue or
// services object already made stays with its window until the destructor.
bool g_own_services = false;
// Set just while Notify runs for dropped files, and null otherwise.
HDROP g_drop_handle = nullptr;

// The module's class names; their addresses make the names unique per
// module (the %x of the patterns is the first buffer's address). Windows
// keeps a library's classes past its unload: they go with the module's
// static objects, or the library loaded again could not register its names.
struct ScrollClasses {
  intui_gui::IDC_ClassName classes[3];
  ~ScrollClasses() {
    for (intui_gui::IDC_ClassName& name : classes) intui_gui::UnregisterClassName(&name);
  }
};
ScrollClasses g_classes{};

int ClassIndexOf(int32_t style) {
  // The third class wins when both style bits are set.
  if (style & kScrollThirdClass) return 2;
  if (style & kScrollSecondClass) return 1;
  return 0;
}

bool RegisterScrollClasses() {
  static const char* const kPatterns[3] = {kScrollClassPattern, kScrollRedrawClassPattern,
                                           kScrollPlainClassPattern};
  static const UINT kClassStyles[3] = {0, CS_HREDRAW | CS_VREDRAW, 0};
  for (int i = 0; i < 3; ++i) {
    intui_gui::IDC_ClassName& name = g_classes.classes[i];
    // After a failure part way, the classes already registered are kept and a later call takes up
    // the rest.
    if (name.registered) continue;
    snprintf(name.name, sizeof name.name, kPatterns[i],
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(&g_classes)));
    WNDCLASSA description{};
    description.style = kClassStyles[i];
    description.lpfnWndProc = &IDC_NativeScrollWindow::WindowProcedure;
    description.hInstance = intui_gui::ModuleInstance();
    description.hCursor = LoadCursor(nullptr, IDC_ARROW);
    description.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    description.lpszClassName = name.name;
    if (intui_gui::RegisterClassAW(&description) == 0) return false;
    name.registered = 1;
  }
  return true;
}

// Clears the drop word again however Notify leaves.
class DropScope {
 public:
  explicit DropScope(HDROP drop) { g_drop_handle = drop; }
  ~DropScope() { g_drop_handle = nullptr; }
  DropScope(const DropScope&) = delete;
  DropScope& operator=(const DropScope&) = delete;
};

int32_t Qualifiers() {
  int32_t q = 0;
  // The high bit means the key is down. The low bit is the toggle state and has to be masked out.
  if (GetKeyState(VK_SHIFT) & 0x8000) q |= intui_msg::kQualShift;
  if (GetKeyState(VK_CONTROL) & 0x8000) q |= intui_msg::kQualCtrl;
  return q;
}

}  // namespace

void SetOwnServicesEnabled(bool enabled) { g_own_services = enabled; }
bool OwnServicesEnabled() { return g_own_services; }
HDROP CurrentDropHandle() { return g_drop_handle; }

// ---------------------------------------------------------------------------
// Clock and own services

double T_MillisecondClock::Now() {
  using TickFunction = DWORD(WINAPI*)();
  // Looked up once in the already loaded kernel module.
  static const TickFunction tick = ::EntryPoint<TickFunction>(GetModuleHandleA("kernel32.dll"), "GetTickCount");
  // Both ways give times on the same scale, since NowAt ties the tick count to IDL_ClockSeconds.
  if (tick == nullptr) return IDL_ClockSeconds();
  return NowAt(tick());
}

double T_MillisecondClock::NowAt(uint32_t reading) {
  const double seconds = reading / 1000.0;
  // The tick count is 32 bits of milliseconds and starts over after about 49.7 days. A reading
  // below the one the base was taken at shows this, and the base is taken anew. Example: the first
  // reading is 5000 while the clock says 100.0, so the base is 95.0 and a reading of 7000 gives
  // 102.0.
  if (!started_ || reading < smallest_) {
    base_ = IDL_ClockSeconds() - seconds;
    smallest_ = reading;
    started_ = true;
  }
  return base_ + seconds;
}

T_ScrollWindowServices::T_ScrollWindowServices()
    : IDC_WindowServices(nullptr),
      handlers_(intui_msg::IDC_HandlerList::Create()),
      event_(intui_msg::IDC_InputEvent::Create()),
      message_(intui_msg::IDC_EventMessage::Create()) {
  // Message and event are tied together once and reused for each dispatch. A create call may yield
  // null, which is why the methods below check before use.
  if (message_ && event_) {
    intui_msg::IDC_Ref<intui_msg::IDC_InputEvent> event = event_;
    message_->SetEvent(&event);
  }
}

void T_ScrollWindowServices::PushKeyHandler(intui_msg::IDC_EventHandler* handler) {
  if (handlers_) handlers_->Add(handler);
}

void T_ScrollWindowServices::PopKeyHandler(intui_msg::IDC_EventHandler* handler) {
  if (handlers_) handlers_->Remove(handler);
}

int32_t T_ScrollWindowServices::HandlerCount() const {
  return handlers_ ? handlers_->MemberCount() : 0;
}

int32_t T_ScrollWindowServices::Dispatch() {
  // Sends the event as it stands, so the callers fill in qualifiers and code or character first. A
  // result above 0 counts as handled in HandleMessage.
  if (!handlers_ || !message_ || !event_) return 0;
  return handlers_->HandleEvent(message_.Get());
}

int32_t T_ScrollWindowServices::SendKey(WPARAM virtual_key, LPARAM lparam, bool down) {
  if (!event_) return 0;
  // As the toolkit's top-level window, but the qualifiers are the state at
  // the message's time (GetKeyState), not at the time it is handled.
  int32_t q = (qualifiers_ & ~(intui_msg::kQualShift | intui_msg::kQualCtrl)) | Qualifiers();
  // Bit 30 tells that the key was already down before this message, which marks an automatic
  // repeat.
  if (down && (lparam & (1 << 30))) {
    q |= intui_msg::kQualRepeat;
  } else {
    q &= ~intui_msg::kQualRepeat;
  }
  q = down ? (q & ~intui_msg::kQualKeyUp) : (q | intui_msg::kQualKeyUp);
  const int32_t modifiers = intui_msg::kQualShift | intui_msg::kQualCtrl;
  int32_t result = 0;
  // The old state has to be handed over before qualifiers_ is overwritten below; the comparison
  // for a modifier change needs it as well.
  event_->SetPreviousQualifiers(qualifiers_);
  event_->SetQualifiers(q);
  // A change of Shift or Ctrl is announced by an event of its own with code 0, ahead of the key.
  // If Shift went down since the last key message and A is now pressed, handlers get the change
  // first and then A.
  if ((q & modifiers) != (qualifiers_ & modifiers)) {
    event_->SetCode(0);
    result = Dispatch();
  }
  qualifiers_ = q;
  const int32_t code = intui_gui::KeyCodeOfVirtualKey(virtual_key);
  // A key without a toolkit code sends no key event, so the answer is that of the modifier event,
  // or 0 if there was none.
  if (code == intui_msg::kKeyNone) return result;
  event_->SetCode(code);
  return Dispatch();
}

int32_t T_ScrollWindowServices::SendChar(int32_t character, bool wide) {
  if (!event_) return 0;
  // Windows queues WM_CHAR behind the key press that caused it, so the state SendKey stored last
  // belongs to this character.
  event_->SetQualifiers(qualifiers_);
  if (wide) {
    event_->SetWideChar(character);
  } else {
    event_->SetChar(character);
  }
  return Dispatch();
}

// ---------------------------------------------------------------------------
// The gadget

IDC_NativeScrollWindow::~IDC_NativeScrollWindow() {
  // The window goes first, while the object is still a scroll window: messages sent during the
  // destruction reach Procedure, which stops the timer and may still use the queue and the
  // services.
  DestroyNativeWindow();
  delete timer_queue_;
  delete services_;
}

bool IDC_NativeScrollWindow::OwnServicesApply() {
  // A window inside a toolkit parent uses that parent's timers and key handlers, even with the
  // switch on.
  return g_own_services && HasToolkitParent() == nullptr;
}

intui_gui::IDC_TimerQueue* IDC_NativeScrollWindow::GetTimerQueue() {
  return seh_ns::CalledOperation<intui_gui::IDC_TimerQueue*>(nullptr, [&]() -> intui_gui::IDC_TimerQueue* {
    if (!OwnServicesApply()) return Parent() != nullptr ? Parent()->GetTimerQueue() : nullptr;
    if (timer_queue_ == nullptr) {
      timer_queue_ = new T_ScrollTimerQueue;
      // The timer needs both the queue and the window, and either may come first. If the window is
      // still missing, CreateNativeWindow starts the timer.
      if (timer_queue_ != nullptr && hwnd_ != nullptr) {
        SetTimer(hwnd_, kScrollTimerId, kScrollTimerPeriodMs, nullptr);
      }
    }
    return timer_queue_;
  });
}

intui_gui::IDC_WindowServices* IDC_NativeScrollWindow::GetWindowServices() {
  return seh_ns::CalledOperation<intui_gui::IDC_WindowServices*>(nullptr, [&]() -> intui_gui::IDC_WindowServices* {
    if (!OwnServicesApply()) return Parent() != nullptr ? Parent()->GetWindowServices() : nullptr;
    // Made on the first request. Until then HandleMessage reports key messages as not handled.
    if (services_ == nullptr) services_ = new T_ScrollWindowServices;
    return services_;
  });
}

int32_t IDC_NativeScrollWindow::Border() const {
  // The sum of both sides, to be taken off a whole width or height.
  return (frame_kind_ == 1 || frame_kind_ == 2) ? 2 * kFrameBorder : 0;
}

int32_t IDC_NativeScrollWindow::VBarWidth() const {
  // Follows the style bit that UpdateScrollBars last wrote, so until that runs again it describes
  // the bars of the previous layout.
  return (style_ & kScrollVBarShown) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
}

int32_t IDC_NativeScrollWindow::HBarHeight() const {
  return (style_ & kScrollHBarShown) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
}

HWND IDC_NativeScrollWindow::CreateNativeWindow(HWND parent) {
  if (!RegisterScrollClasses()) return nullptr;
  // The class is chosen from the style at this moment; later changes of the class bits do not
  // affect an existing window.
  HWND window = CreateWindowExA(0, g_classes.classes[ClassIndexOf(style_)].name, nullptr,
                                WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCanvasWindowId)),
                                intui_gui::ModuleInstance(), nullptr);
  if (window == nullptr) return nullptr;
  AdoptWindow(window);
  if (font_ != nullptr) SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  if (timer_queue_ != nullptr) SetTimer(window, kScrollTimerId, kScrollTimerPeriodMs, nullptr);
  if (style_ & kScrollDoubleClicks) {
    // The double click style belongs to the class, so it holds for all windows of that class, not
    // just this one.
    SetClassLongPtrA(window, GCL_STYLE, GetClassLongPtrA(window, GCL_STYLE) | CS_DBLCLKS);
  }
  if (style_ & kScrollAcceptFiles) DragAcceptFiles(window, TRUE);
  return window;
}

bool IDC_NativeScrollWindow::DestroyNativeWindow() {
  // Has to precede the base call, which takes the window handle away. It undoes the registration
  // made in CreateNativeWindow.
  if (hwnd_ != nullptr && (style_ & kScrollAcceptFiles)) DragAcceptFiles(hwnd_, FALSE);
  return IDC_NativeGadget::DestroyNativeWindow();
}

bool IDC_NativeScrollWindow::SetFont(intui_gui::IDC_GuiFontInterface* font) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // Keeps the bare font handle and does not own it. Measuring uses it from now on, while the
    // window receives it in CreateNativeWindow.
    font_ = font != nullptr ? font->GetFont() : nullptr;
    return true;
  });
}

void IDC_NativeScrollWindow::MeasureEmpty(int32_t mode, IDC_SizePair* size) {
  // The toolkit's text measure of an empty text: only the limits count.
  intui_gui::IDC_TextMeasure measure;
  measure.window = hwnd_;
  measure.font = font_;
  measure.text = "";
  measure.limits = limits_;
  measure.size_flags = limit_flags_;
  measure.mode = mode;
  measure.Measure();
  *size = {measure.width + extra_width_, measure.height + extra_height_};
}

bool IDC_NativeScrollWindow::GetMinSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // The style bit separates two ways of sizing: with it the gadget's own limits count, without
    // it the base class answers. SetBox and ComputeContentSize split on the same bit.
    if (!(style_ & kScrollContentFromExtent)) return IDC_NativeGadget::GetMinSize(size);
    MeasureEmpty(intui_gui::kMeasureMin, size);
    return true;
  });
}

bool IDC_NativeScrollWindow::GetPrefSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (!(style_ & kScrollContentFromExtent)) return IDC_NativeGadget::GetPrefSize(size);
    MeasureEmpty(intui_gui::kMeasurePref, size);
    return true;
  });
}

bool IDC_NativeScrollWindow::GetMaxSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (!(style_ & kScrollContentFromExtent)) return IDC_NativeGadget::GetMaxSize(size);
    MeasureEmpty(intui_gui::kMeasureMax, size);
    return true;
  });
}

void IDC_NativeScrollWindow::GetContentSize(IDC_SizePair* size) {
  *size = {model_.extent_width, model_.extent_height};
}

// Does nothing by default. Derived windows learn of double clicks and dropped files here; during a
// drop CurrentDropHandle gives the handle.
void IDC_NativeScrollWindow::Notify([[maybe_unused]] int32_t kind, [[maybe_unused]] WPARAM wparam,
                                    [[maybe_unused]] LPARAM lparam) {}

void IDC_NativeScrollWindow::ComputeContentSize() {
  sizing_content_ = true;
  IDC_SizePair size{0, 0};
  if (style_ & kScrollContentFromExtent) {
    GetContentSize(&size);
  } else {
    IDC_SizePair min{0, 0}, pref{0, 0};
    GetMinSize(&min);
    GetPrefSize(&pref);
    // Each direction chooses on its own between the minimum and the preferred size.
    size.width = (style_ & kScrollMinWidth) ? min.width : pref.width;
    size.height = (style_ & kScrollMinHeight) ? min.height : pref.height;
  }
  IDC_SizePair max{intui_gui::kUnbounded, intui_gui::kUnbounded};
  GetMaxSize(&max);
  const int32_t border = Border();
  // Stretches the content to fill what the vertical bar leaves free. With a view of 300, a border
  // of 4 and a bar of 17 the width becomes 287, and 283 once the border is taken off below, which
  // is exactly 300 less the bar.
  if ((style_ & kScrollStretchWidth) && size.width < model_.view_width + border - VBarWidth()) {
    size.width = model_.view_width + border - VBarWidth();
  }
  if ((style_ & kScrollStretchHeight) && size.height < model_.view_height + border - HBarHeight()) {
    size.height = model_.view_height + border - HBarHeight();
  }
  // The maximum is applied after the stretching and therefore wins over it. Sizes include the
  // border up to this point; the model keeps them without it.
  model_.content_width = std::min(size.width, max.width) - border;
  model_.content_height = std::min(size.height, max.height) - border;
  sizing_content_ = false;
}

void IDC_NativeScrollWindow::UpdateScrollBars() {
  const int32_t bar_w = GetSystemMetrics(SM_CXVSCROLL);
  const int32_t bar_h = GetSystemMetrics(SM_CYHSCROLL);
  bool show_h = false;
  bool show_v = false;
  // Twice: a bar shown in one direction narrows the view in the other.
  for (int round = 0; round < 2; ++round) {
    // Each round uses the bars found in the one before. Example with bars of 17: content 290 by
    // 250 in a view of 300 by 200 needs just the vertical bar at first; that leaves a width of
    // 283, so the second round adds the horizontal one.
    const int32_t view_w = model_.view_width - (show_v ? bar_w : 0);
    const int32_t view_h = model_.view_height - (show_h ? bar_h : 0);
    const bool h = (style_ & kScrollHorizontal) &&
                   ((style_ & kScrollAlwaysHBar) || model_.content_width > view_w);
    const bool v = (style_ & kScrollVertical) &&
                   ((style_ & kScrollAlwaysVBar) || model_.content_height > view_h);
    show_h = h;
    show_v = v;
  }
  style_ = (style_ & ~(kScrollHBarShown | kScrollVBarShown)) | (show_h ? kScrollHBarShown : 0) |
           (show_v ? kScrollVBarShown : 0);
  // The style bits are settled even without a window, so VBarWidth and HBarHeight answer for a
  // layout made before the window exists.
  if (hwnd_ == nullptr) return;
  ShowScrollBar(hwnd_, SB_HORZ, show_h);
  ShowScrollBar(hwnd_, SB_VERT, show_v);
  struct Bar {
    bool shown;
    int kind;
    int32_t content, view, position;
  };
  const Bar bars[2] = {
      {show_h, SB_HORZ, model_.content_width, model_.view_width - (show_v ? bar_w : 0),
       model_.x - model_.origin_x},
      {show_v, SB_VERT, model_.content_height, model_.view_height - (show_h ? bar_h : 0),
       model_.y - model_.origin_y},
  };
  for (const Bar& bar : bars) {
    if (!bar.shown) continue;
    // A bar that is shown permanently although the content fits is greyed out and keeps its old
    // range.
    if (bar.content <= bar.view) {
      EnableScrollBar(hwnd_, bar.kind, ESB_DISABLE_BOTH);
      continue;
    }
    EnableScrollBar(hwnd_, bar.kind, ESB_ENABLE_BOTH);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // Bars count from 0 while the model counts from its origin: with origin 10 and position 35 the
    // bar is set to 25. ScrollByBar adds the origin back.
    info.nMin = 0;
    info.nMax = bar.content;
    info.nPage = static_cast<UINT>(bar.view);
    info.nPos = bar.position;
    SetScrollInfo(hwnd_, bar.kind, &info, TRUE);
  }
}

namespace {

// One axis of the position clamping.
int32_t ClampAxis(int32_t applied, int32_t origin, int32_t max, bool bar_shown, bool leading,
                  bool trailing) {
  // The limit is content less visible view, so below the origin there is room to spare. Content of
  // 100 in a view of 300 gives -200, and half of it, -100, leaves 100 pixels on both sides.
  // Pinning to the trailing edge returns the full -200 and takes precedence over the leading edge.
  if (max < origin) {
    // The content fits: centred (a negative position) unless pinned.
    if (trailing) return max;
    if (leading || bar_shown) return origin;
    return max / 2;
  }
  // std::clamp needs its lower bound not above the upper one, which the branch above has ensured.
  return std::clamp(applied, origin, max);
}

}  // namespace

void IDC_NativeScrollWindow::ClampPosition() {
  // The last position that still fills the view: content 500, bar 17 and view 300 give 217.
  const int32_t max_x = model_.content_width + VBarWidth() - model_.view_width;
  const int32_t max_y = model_.content_height + HBarHeight() - model_.view_height;
  // Starts from the applied position, where the children stand, not from an earlier wanted one.
  model_.x = ClampAxis(model_.applied_x, model_.origin_x, max_x, (style_ & kScrollHBarShown) != 0,
                       (style_ & kScrollNarrowLeft) != 0, (style_ & kScrollNarrowRight) != 0);
  model_.y = ClampAxis(model_.applied_y, model_.origin_y, max_y, (style_ & kScrollVBarShown) != 0,
                       (style_ & kScrollLowTop) != 0, (style_ & kScrollLowBottom) != 0);
}

void IDC_NativeScrollWindow::MoveContent() {
  // Without a window nothing is moved and the applied position stays as it was.
  if (hwnd_ == nullptr) return;
  if (model_.x == model_.applied_x && model_.y == model_.applied_y) return;
  RECT client;
  GetClientRect(hwnd_, &client);
  UINT flags = SW_SCROLLCHILDREN | SW_INVALIDATE;
  if (style_ & kScrollEraseOnMove) flags |= SW_ERASE;
  // The shift is old minus new: going from 10 to 30 moves the picture and the child windows by
  // -20, to the left.
  ScrollWindowEx(hwnd_, model_.applied_x - model_.x, model_.applied_y - model_.y, nullptr, &client,
                 nullptr, nullptr, flags);
  // Both positions agree before Scrolled is called, so code run from there sees a finished move
  // and a further MoveContent does nothing.
  model_.applied_x = model_.x;
  model_.applied_y = model_.y;
  Scrolled();
}

void IDC_NativeScrollWindow::Relayout() {
  // The view is the box without its frame but still with the bars, whose space the later steps
  // take off. The order matters: bars depend on the content size, the position limits on the bars,
  // and the move on the position.
  model_.view_width = box_.Width() - Border();
  model_.view_height = box_.Height() - Border();
  ComputeContentSize();
  UpdateScrollBars();
  ClampPosition();
  MoveContent();
}

bool IDC_NativeScrollWindow::SetBox(const IDC_Box* box) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (!(style_ & kScrollContentFromExtent)) return IDC_NativeGadget::SetBox(box);
    // An unchanged box skips the move, but the layout below still runs, as the content may have
    // changed size.
    if (hwnd_ != nullptr && !(*box == box_)) {
      InvalidateRect(hwnd_, nullptr, FALSE);
      MoveWindow(hwnd_, box->left, box->top, box->Width(), box->Height(), TRUE);
      InvalidateRect(hwnd_, nullptr, TRUE);
    }
    // Must be stored before Relayout, which reads the view size from it.
    box_ = *box;
    Relayout();
    return true;
  });
}

void IDC_NativeScrollWindow::ScrollTo(int32_t x, int32_t y) {
  // Content smaller than the view has a limit below the origin; raising it to the origin puts such
  // content there instead of centring it as ClampPosition does.
  const int32_t max_x = std::max(model_.origin_x, model_.content_width + VBarWidth() - model_.view_width);
  const int32_t max_y =
      std::max(model_.origin_y, model_.content_height + HBarHeight() - model_.view_height);
  const int32_t nx = x <= model_.origin_x ? model_.origin_x : std::min(x, max_x);
  const int32_t ny = y <= model_.origin_y ? model_.origin_y : std::min(y, max_y);
  if (nx == model_.x && ny == model_.y) return;
  model_.x = nx;
  model_.y = ny;
  MoveContent();
  UpdateScrollBars();
}

void IDC_NativeScrollWindow::ScrollByBar(bool vertical, WPARAM wparam) {
  // A reference into the model, so the assignment further down sets the wanted position that
  // MoveContent then applies.
  int32_t& position = vertical ? model_.y : model_.x;
  const int32_t origin = vertical ? model_.origin_y : model_.origin_x;
  const int32_t other_bar = vertical ? HBarHeight() : VBarWidth();
  const int32_t view = vertical ? model_.view_height : model_.view_width;
  const int32_t content = vertical ? model_.content_height : model_.content_width;
  const int32_t line = vertical ? model_.line_y : model_.line_x;
  // Centred content has a negative position; steps are counted from the origin in that case.
  const int32_t c = std::max(position, origin);
  // A page is the part of the view not covered by the other bar: 200 high with a bar of 17 scrolls
  // by 183.
  const int32_t page = view - other_bar;
  int32_t n = c;
  switch (LOWORD(wparam)) {
    case SB_LINELEFT: n = c - line; break;    // SB_LINEUP
    case SB_LINERIGHT: n = c + line; break;   // SB_LINEDOWN
    case SB_PAGELEFT: n = c - page; break;    // SB_PAGEUP
    case SB_PAGERIGHT: n = c + page; break;   // SB_PAGEDOWN
    case SB_THUMBTRACK: n = origin + HIWORD(wparam); break;
    // Other codes, such as the end of a drag, ask for no new position; tracking has already moved
    // the content.
    default: break;
  }
  n = std::max(n, origin);
  n = std::min(n, content + other_bar - view);
  if (n == position) return;
  position = n;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  // Updates the thumb alone and leaves the range and page set by UpdateScrollBars.
  info.fMask = SIF_POS;
  info.nPos = n - origin;
  SetScrollInfo(hwnd_, vertical ? SB_VERT : SB_HORZ, &info, TRUE);
  MoveContent();
}

bool IDC_NativeScrollWindow::HandleMessage(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wparam), &client, GetSysColorBrush(COLOR_BTNFACE));
      // A nonzero answer tells Windows that the background is already erased.
      SetMessageResult(1);
      return true;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (services_ == nullptr) return false;
      return services_->SendKey(wparam, lparam, message == WM_KEYDOWN) > 0;
    case WM_CHAR:
      if (services_ == nullptr) return false;
      // Counts as handled without reaching any key handler.
      if (wparam == 0xFFFF) return true;
      // Backspace travels as a key.
      if (wparam == VK_BACK) return false;
      return services_->SendChar(static_cast<int32_t>(wparam), IsWindowUnicode(window) != FALSE) > 0;
    case WM_TIMER:
      if (timer_queue_ != nullptr) {
        // A listener may end the window, and its queue with it.
        intui_gui::IDC_TimerQueue* queue = timer_queue_;
        const intui_gui::T_LiveToken alive(queue);
        for (int32_t list : {intui_gui::kTimerListTick2, intui_gui::kTimerListTick1, intui_gui::kTimerListIdle}) {
          if (alive) queue->FireTimers(list);
        }
      }
      return false;
    case WM_LBUTTONDBLCLK:
      Notify(kNotifyDoubleClick, wparam, lparam);
      // Reported but not consumed, so the default handling still follows.
      return false;
    case WM_DROPFILES: {
      DropScope scope(reinterpret_cast<HDROP>(wparam));
      Notify(kNotifyFilesDropped, wparam, lparam);
      return true;
    }
    default:
      return false;
  }
}

LRESULT IDC_NativeScrollWindow::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Taken at the start, since it is needed for forwarding messages of controls that lie in the
  // content.
  HWND parent = GetParent(window);
  switch (message) {
    case WM_DESTROY:
      KillTimer(window, kScrollTimerId);
      return intui_gui::DefWindowProcAW(window, message, wparam, lparam);
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_COMMAND:
      // Passed on unchanged, including the sender's handle or id, and the parent's answer goes
      // straight back to the control.
      return SendMessageA(parent, message, wparam, lparam);
    case WM_CONTEXTMENU:
      if (HasToolkitParent() != nullptr) return SendMessageA(parent, message, wparam, lparam);
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // A nonzero handle means a scroll bar control among the children; zero means one of this
      // window's own bars.
      if (lparam != 0) return SendMessageA(parent, message, wparam, lparam);
      ScrollByBar(message == WM_VSCROLL, wparam);
      break;
    // The control paints with these colours and with the returned brush. System colour brushes
    // belong to Windows and must not be deleted.
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      SetBkMode(dc, OPAQUE);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      SetBkMode(dc, OPAQUE);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    default:
      break;
  }
  // Clears what an earlier message left, so a handler that sets no result answers 0.
  SetMessageResult(0);
  // The handler may have ended the gadget or its tie to the window. Its result is used just when
  // the window still belongs to this object.
  if (HandleMessage(window, message, wparam, lparam) &&
      intui_gui::ToolkitElementOf(window) == this) {
    return static_cast<LRESULT>(GetMessageResult());
  }
  return intui_gui::DefWindowProcAW(window, message, wparam, lparam);
}

LRESULT CALLBACK IDC_NativeScrollWindow::WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                                         LPARAM lparam) {
  return seh_ns::WindowProcedure([&]() -> LRESULT {
    auto* self = dynamic_cast<IDC_NativeScrollWindow*>(intui_gui::ToolkitElementOf(window));
    // Messages sent while CreateWindowExA is still running arrive before AdoptWindow has tied the
    // window to its gadget, so they get the default handling.
    if (self == nullptr || self->GetHwnd() != window) {
      return intui_gui::DefWindowProcAW(window, message, wparam, lparam);
    }
    // A caller's code run for this message may end the window's gadget: the
    // end waits until the procedure no longer uses the window.
    T_InputScope scope;
    return self->Procedure(window, message, wparam, lparam);
  });
}

}  // namespace canvas_ns
