/*
 * Runs a native window for the GUI: it registers the classes, creates and destroys the window,
 * sizes it to its content and hands title, menu, icons, tooltips and timer to the system. Settings
 * are kept in the IDC_WindowRecord, so many can be made before the native window exists and are
 * applied when it is created. OpenWindow leads through Open, the open request, RequestLayout and
 * Show. Layout holds are counted, and a request made under a hold waits for the last release.
 * Callbacks may delete the window, so a T_LiveToken guards the code that follows the open and
 * close requests.
 */
#include "gui/window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "base/entry_point.h"
#include "base/export_boundary.h"
#include "base/handles.h"
#include "gui/controls.h"
#include "gui/menu.h"
#include "gui/module.h"
#include "window_record.h"

namespace intui_gui {

using intui_msg::IDC_EventHandler;
using intui_msg::IDC_HandlerList;
using intui_msg::IDC_Ref;

namespace {

// Process-wide window state; GUI thread only.
int32_t g_record_count = 0;
// Not owned here: the window records hold the list. It is reset when the record count falls to 0,
// so that the next window creates a new list instead of using a dead one.
IDC_HandlerList* g_current_key_handlers = nullptr;

// The text of the tooltip control's class.
constexpr char kTooltipClass[] = "tooltips_class32";

bool RegisterOne(IDC_ClassName* name, UINT style) {
  // Each class is registered once per process; later windows find the flag set.
  if (name->registered) return true;
  WNDCLASSA description{};
  description.style = style;
  description.lpfnWndProc = &IDC_NativeWindow::WindowProc;
  description.hInstance = ModuleInstance();
  description.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
  description.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  // The system deletes a class's brush when the class is unregistered: the
  // class gets a brush of its own, never the shared one that the window
  // procedure keeps painting with.
  T_GdiObject<HBRUSH> background(CreateSolidBrush(colors::kWindowBackground.ToColorRef()));
  description.hbrBackground = background.Get();
  description.lpszClassName = name->name;
  if (RegisterClassAW(&description) == 0) return false;
  background.Take();  // the class's now
  name->registered = 1;
  return true;
}

bool RegisterWindowClasses() {
  // Both registrations are tried before the results are combined, so a failure of the first does
  // not skip the second.
  const bool main = RegisterOne(MainWindowClass(), 0);
  const bool palette = RegisterOne(PaletteWindowClass(), CS_DROPSHADOW | CS_SAVEBITS);
  return main && palette;
}

// The window rectangle around a client area of that size, by the window's
// styles and menu.
RECT WindowRectOfClient(HWND window, int32_t width, int32_t height) {
  // The frame grows outwards from a client area at 0, 0, so left and top come out negative and
  // callers use only the differences. AdjustWindowRectEx counts one row for the menu, even if the
  // bar wraps.
  RECT rect{0, 0, width, height};
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  AdjustWindowRectEx(&rect, style, ::GetMenu(window) != nullptr, ex_style);
  return rect;
}



// SetThreadDpiAwarenessContext and SetThreadDpiHostingBehavior, where the
// system has them: per-monitor awareness for the span of one creation.
class DpiScope {
 public:
  DpiScope() {
    // Declared only for newer systems than the build names: typed here.
    HMODULE user32 = GetModuleHandleA("User32.dll");
    // Either lookup gives null on a system without the function, and the matching calls are then
    // skipped.
    set_context_ = EntryPoint<SetContext>(user32, "SetThreadDpiAwarenessContext");
    set_hosting_ = EntryPoint<SetHosting>(user32, "SetThreadDpiHostingBehavior");
    if (set_hosting_ != nullptr) old_hosting_ = set_hosting_(1);
    if (set_context_ != nullptr) old_context_ = set_context_(reinterpret_cast<HANDLE>(-5));
  }
  // Undone in the reverse order of the constructor, so the thread has its former settings again
  // for whatever it creates next.
  ~DpiScope() {
    if (set_context_ != nullptr) set_context_(old_context_);
    if (set_hosting_ != nullptr) set_hosting_(old_hosting_);
  }
  DpiScope(const DpiScope&) = delete;
  DpiScope& operator=(const DpiScope&) = delete;

 private:
  using SetContext = HANDLE(WINAPI*)(HANDLE);
  using SetHosting = int(WINAPI*)(int);
  SetContext set_context_ = nullptr;
  SetHosting set_hosting_ = nullptr;
  HANDLE old_context_ = nullptr;
  int old_hosting_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// Window services

void IDC_WindowServices::ModalDisable(bool disable) {
  IDC_WindowRecord* r = window_->record_;
  HWND hwnd = window_->GetHwnd();
  if (disable) {
    if (r->modal_count++ == 0 && hwnd != nullptr) EnableWindow(hwnd, FALSE);
  } else if (r->modal_count > 0 && --r->modal_count == 0 && hwnd != nullptr) {
    EnableWindow(hwnd, TRUE);
    SetActiveWindow(hwnd);
  }
}

// Counted like ModalDisable: the mouse is captured on the first hold and let go on the last
// release.
void IDC_WindowServices::HoldCapture(bool hold) {
  IDC_WindowRecord* r = window_->record_;
  if (hold) {
    if (r->capture_count++ == 0) SetCapture(window_->GetHwnd());
  } else if (r->capture_count > 0 && --r->capture_count == 0) {
    ReleaseCapture();
  }
}

void IDC_WindowServices::HoldLayout(bool hold) {
  if (hold) {
    window_->HoldLayout();
  } else {
    window_->ReleaseLayout();
  }
}

// The count is kept even without a status target, and a target hears only of the changes from 0 to
// 1 and from 1 to 0.
void IDC_WindowServices::HoldBusy(bool hold) {
  IDC_StatusTarget* target = window_->status_target_;
  if (hold) {
    if (++window_->busy_hold_ == 1 && target != nullptr) target->ShowBusy(true);
  } else if (window_->busy_hold_ > 0) {
    if (--window_->busy_hold_ == 0 && target != nullptr) target->ShowBusy(false);
  }
}

void IDC_WindowServices::ShowStatus(int64_t a, int64_t b, int64_t c) {
  if (window_->status_target_ != nullptr) window_->status_target_->ShowStatus(a, b, c);
}

void IDC_WindowServices::AddTooltip(IDC_NativeGadget* control) {
  IDC_WindowRecord* r = window_->record_;
  HWND hwnd = window_->GetHwnd();
  // A tool is registered by window handles, so both the control and this window must be open by
  // now.
  if (control == nullptr || control->GetHwnd() == nullptr || hwnd == nullptr) return;
  // One tooltip window serves all controls of this window. It is made on first use, and
  // DestroyNativeWindow clears the pointer, so a reopened window makes a new one.
  if (r->tooltip == nullptr) {
    InitCommonControlsOnce();
    const DWORD style = WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX;
    r->tooltip = WideWindow()
                     ? CreateWindowExW(0, L"tooltips_class32", nullptr, style, CW_USEDEFAULT,
                                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr,
                                       ModuleInstance(), nullptr)
                     : CreateWindowExA(0, kTooltipClass, nullptr, style, CW_USEDEFAULT,
                                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr,
                                       ModuleInstance(), nullptr);
    if (r->tooltip == nullptr) return;
    // With a maximum width set, the control breaks long text into lines instead of showing a
    // single one. The tip then stays for up to 30000 ms, or 30 seconds.
    SendMessageA(r->tooltip, TTM_SETMAXTIPWIDTH, 0, 400);
    SendMessageA(r->tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
  }
  if (WideWindow()) {
    TTTOOLINFOW info{};
    // The structure size without the last member, lpReserved: common controls before version 6
    // refuse the longer one.
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    // With TTF_IDISHWND the id is the control's handle and its whole area is the tool.
    // TTF_SUBCLASS lets the tooltip watch the mouse messages itself, so nobody has to relay them.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = hwnd;
    info.uId = reinterpret_cast<UINT_PTR>(control->GetHwnd());
    // The text is asked for when the tip is about to appear, so a changed text needs no new
    // registration.
    info.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(r->tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  } else {
    TTTOOLINFOA info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = hwnd;
    info.uId = reinterpret_cast<UINT_PTR>(control->GetHwnd());
    info.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(r->tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
  }
}

void IDC_WindowServices::RemoveTooltip(IDC_NativeGadget* control) {
  IDC_WindowRecord* r = window_->record_;
  if (r->tooltip == nullptr || control == nullptr) return;
  TTTOOLINFOA info{};
  info.cbSize = sizeof info;
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  // The pair of hwnd and uId identifies the tool and must equal what AddTooltip passed. The
  // control therefore has to be removed while it still has the same native handle.
  info.hwnd = window_->GetHwnd();
  info.uId = reinterpret_cast<UINT_PTR>(control->GetHwnd());
  SendMessageA(r->tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}

void IDC_WindowServices::PushKeyHandler(IDC_EventHandler* handler) {
  if (window_->record_->key_handlers) window_->record_->key_handlers->Add(handler);
}

void IDC_WindowServices::PopKeyHandler(IDC_EventHandler* handler) {
  if (window_->record_->key_handlers) window_->record_->key_handlers->Remove(handler);
}

void IDC_WindowServices::PushFocusFilter(IDC_EventHandler* list) {
  if (window_->record_->focus_list) window_->record_->focus_list->Add(list);
}

void IDC_WindowServices::PopFocusFilter(IDC_EventHandler* list) {
  if (window_->record_->focus_list) window_->record_->focus_list->Remove(list);
}

IDC_Ref<IDC_HandlerList> IDC_WindowServices::NewHandlerList() { return IDC_HandlerList::Create(); }

IDC_Ref<intui_msg::IDC_FilterHandler> IDC_WindowServices::NewHandler() {
  return intui_msg::IDC_FilterHandler::Create();
}

IDC_Ref<intui_msg::IDC_EventFilter> IDC_WindowServices::NewQualifierFilter(int32_t mask) {
  return intui_msg::IDC_EventFilter::NewQualifierFilter(mask);
}

IDC_Ref<intui_msg::IDC_EventFilter> IDC_WindowServices::NewKeyFilter(const char* keys) {
  return intui_msg::IDC_EventFilter::NewKeyFilter(keys);
}

IDC_Ref<intui_msg::IDC_EventFilter> IDC_WindowServices::NewPatternFilter(const char* pattern) {
  return intui_msg::IDC_EventFilter::NewPatternFilter(pattern);
}

IDC_Ref<intui_msg::IDC_EventFilter> IDC_WindowServices::NewCodeFilter(const int32_t* codes) {
  return intui_msg::IDC_EventFilter::NewCodeFilter(codes);
}

// ---------------------------------------------------------------------------
// IDC_NativeWindow

namespace {
// Defaults for the callbacks, so that none is null when called: requests to open, to close and to
// end the session are granted, and the other three callbacks answer false.
bool AnswerTrue(uint64_t, IDC_WindowMessage*) { return true; }
bool AnswerFalse(uint64_t, IDC_WindowMessage*) { return false; }
}  // namespace

IDC_NativeWindow::IDC_NativeWindow()
    : callbacks_{{AnswerTrue, 0}, {AnswerTrue, 0}, {AnswerTrue, 0},
                 {AnswerFalse, 0}, {AnswerFalse, 0}, {AnswerFalse, 0}} {
  record_ = new IDC_WindowRecord(this);
  if (record_ == nullptr) return;
  // One key handler list serves every window of the thread.
  if (g_current_key_handlers != nullptr) {
    record_->key_handlers.Reset(g_current_key_handlers);
  } else {
    record_->key_handlers = IDC_HandlerList::Create();
    g_current_key_handlers = record_->key_handlers.Get();
  }
  ++g_record_count;
  record_->event = intui_msg::IDC_InputEvent::Create();
  record_->message = intui_msg::IDC_EventMessage::Create();
  if (record_->message) {
    // The message and the record share this one event object, so what is written through
    // InputEvent is also seen through the message.
    IDC_Ref<intui_msg::IDC_InputEvent> event = record_->event;
    record_->message->SetEvent(&event);
  }
  record_->focus_list = IDC_HandlerList::Create();
}

IDC_NativeWindow::~IDC_NativeWindow() {
  // A dispatch on this window learns before the record goes.
  EndLiveTokens(this);
  // Inside a destructor this reaches the Close of this class, not that of a derived one. A derived
  // class with children has to close in its own destructor, as the group window does.
  if (opened_) Close();
  // The element is going: its window must not find it any more.
  DestroyNativeWindow();
  IDC_WindowRecord* r = record_;
  // From here on, methods that test the record, such as GetTimerQueue, answer null instead of
  // reaching into what is being taken down.
  record_ = nullptr;
  if (r == nullptr) return;
  // The key handler list is shared with the other windows and may live on, so this window's focus
  // list must be taken out of it.
  if (r->focus_list_registered && r->key_handlers) r->key_handlers->Remove(r->focus_list.Get());
  delete r->timer_queue;
  for (IDC_WindowRecord::Icon& icon : r->icons) {
    if (icon.in_use != nullptr) DestroyIcon(icon.in_use);
  }
  // The last record takes the shared list along, so the global pointer must not survive it.
  if (--g_record_count == 0) g_current_key_handlers = nullptr;
  HMENU menu = r->menu;
  delete r;
  // DestroyNativeWindow detached the menu, so the system has not destroyed it together with the
  // window and it has to be freed here. It goes after the record, whose menu bar was built on it.
  if (menu != nullptr) DestroyMenu(menu);
}

// Only windows that ask for a queue have one; for others GetTimerQueue returns null.
void IDC_NativeWindow::EnsureTimerQueue() {
  if (record_ != nullptr && record_->timer_queue == nullptr) {
    record_->timer_queue = new IDC_TimerQueue;
  }
}

void IDC_NativeWindow::SetKind(int32_t kind) { record_->kind = kind; }
int32_t IDC_NativeWindow::Kind() const { return record_->kind; }
void IDC_NativeWindow::SetOwner(HWND owner) { record_->owner = owner; }
void IDC_NativeWindow::SetOwnerWindow(IDC_NativeWindow* owner) { record_->owner_window = owner; }
IDC_SizePair IDC_NativeWindow::MinSize() const { return record_->min_size; }
IDC_SizePair IDC_NativeWindow::MaxSize() const { return record_->max_size; }
int32_t IDC_NativeWindow::TimerInterval() const { return record_->timer_interval_us; }
bool IDC_NativeWindow::IsMinimized() const { return record_->minimized; }
IDC_HandlerList* IDC_NativeWindow::KeyHandlers() const { return record_->key_handlers.Get(); }
IDC_HandlerList* IDC_NativeWindow::FocusList() const { return record_->focus_list.Get(); }
intui_msg::IDC_InputEvent* IDC_NativeWindow::InputEvent() const { return record_->event.Get(); }
intui_msg::IDC_EventMessage* IDC_NativeWindow::EventMessage() const {
  return record_->message.Get();
}

// Only the dialog kinds look at fixed_size: they lose the sizing border when it is set. An unknown
// kind gets 0, a plain overlapped window.
DWORD IDC_NativeWindow::GetWindowStyle(int32_t kind, bool fixed_size) {
  switch (kind) {
    case kWindowMain: return WS_OVERLAPPEDWINDOW;
    case kWindowDialog:
    case kWindowDialogNoActivate:
    case kWindowToolDialog:
      return WS_CAPTION | WS_SYSMENU | (fixed_size ? 0 : WS_THICKFRAME);
    case kWindowPalette: return WS_POPUP | WS_BORDER;
    case kWindowSizablePalette: return WS_POPUP | WS_THICKFRAME;
    default: return 0;
  }
}

DWORD IDC_NativeWindow::GetWindowExStyle(int32_t kind) {
  switch (kind) {
    case kWindowMain: return WS_EX_APPWINDOW;
    case kWindowDialog:
    case kWindowDialogNoActivate: return WS_EX_DLGMODALFRAME;
    case kWindowToolDialog:
    case kWindowPalette:
    case kWindowSizablePalette: return WS_EX_TOOLWINDOW;
    default: return 0;
  }
}

namespace {
// Fixed means that minimum and maximum agree in both directions; 300 by 200 against 300 by 400 can
// still be sized in height.
bool FixedSize(const IDC_WindowRecord* r) {
  return r->min_size.width == r->max_size.width && r->min_size.height == r->max_size.height;
}
}  // namespace

void IDC_NativeWindow::MakeDialog() {
  record_->kind = kWindowDialog;
  if (hwnd_ == nullptr) return;
  // Every frame bit that a kind may have set is cleared first. A former main window would
  // otherwise keep its minimize and maximize boxes; bits outside the mask, such as WS_VISIBLE,
  // survive.
  const LONG_PTR frame = WS_OVERLAPPEDWINDOW | WS_POPUP | WS_BORDER | WS_CAPTION | WS_SYSMENU;
  LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE) & ~frame;
  style |= GetWindowStyle(kWindowDialog, FixedSize(record_));
  SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
  // The system caches frame data, so a changed style shows only after a call with
  // SWP_FRAMECHANGED. The other flags keep position, size, order and activation as they are.
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

HWND IDC_NativeWindow::CreateNativeWindow([[maybe_unused]] HWND parent) {
  if (record_ == nullptr || !RegisterWindowClasses()) return nullptr;
  IDC_WindowRecord* r = record_;
  // Must be alive when the window is created, as a window takes its DPI behaviour from the thread
  // at that moment. The destructor restores the thread on each way out.
  DpiScope dpi;
  const int32_t kind = r->kind;
  const DWORD style = GetWindowStyle(kind, FixedSize(r));
  const DWORD ex_style = GetWindowExStyle(kind);
  const char* class_name = IsPaletteKind(kind) ? PaletteWindowClass()->name : MainWindowClass()->name;
  // The stored handle is the default owner. For the two dialog kinds an owner window object takes
  // precedence, provided that it is open.
  HWND parent_window = r->owner;
  if ((kind == kWindowDialog || kind == kWindowDialogNoActivate) && r->owner_window != nullptr &&
      r->owner_window->GetHwnd() != nullptr) {
    parent_window = r->owner_window->GetHwnd();
  }
  HWND window;
  if (WideWindow()) {
    wchar_t wide_class[256];
    IDL_ToWideACP(wide_class, class_name, 256);
    window = CreateWindowExW(ex_style, wide_class, L"", style, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, parent_window, nullptr, ModuleInstance(),
                             static_cast<IDC_NativeGadget*>(this));
  } else {
    window = CreateWindowExA(ex_style, class_name, "", style, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, parent_window, nullptr, ModuleInstance(),
                             static_cast<IDC_NativeGadget*>(this));
  }
  if (window == nullptr) {
    hwnd_ = nullptr;
    return nullptr;
  }
  // From here on hwnd_ is set, which ApplyIcon and StartNativeTimer require. The steps below apply
  // what was stored while there was no window.
  AdoptWindow(window);
  SetWindowTextInCodePage(window, string_text(r->title),
                          static_cast<int32_t>(string_codepage(r->title)));
  if (r->menu != nullptr) ::SetMenu(window, r->menu);
  ApplyIcon(0);
  ApplyIcon(1);
  StartNativeTimer();
  return window;
}

bool IDC_NativeWindow::DestroyNativeWindow() {
  // The window's user data is cleared before it is destroyed, so its
  // WM_DESTROY no longer reaches the element: the popup gives its number
  // back here.
  if (hwnd_ != nullptr && record_ != nullptr && IsPaletteKind(record_->kind)) --g_popup_counter;
  // A destroyed window takes its menu along: the bar is detached first, so
  // that the window can be opened again with it.
  if (hwnd_ != nullptr && record_ != nullptr && record_->menu != nullptr) ::SetMenu(hwnd_, nullptr);
  // The pointer must not outlive the tooltip window, or AddTooltip would register tools with a
  // dead handle after reopening.
  if (record_ != nullptr && record_->tooltip != nullptr) {
    DestroyWindow(record_->tooltip);
    record_->tooltip = nullptr;
  }
  return IDC_NativeGadget::DestroyNativeWindow();
}

HWND IDC_NativeWindow::GetParentHwnd() { return record_->owner; }

IDC_GuiInterface* IDC_NativeWindow::GetHostWindow() { return this; }
IDC_GuiInterface* IDC_NativeWindow::GetTopWindow() { return this; }
IDC_TimerQueue* IDC_NativeWindow::GetTimerQueue() {
  return record_ != nullptr ? record_->timer_queue : nullptr;
}
IDC_WindowServices* IDC_NativeWindow::GetWindowServices() {
  return record_ != nullptr ? &record_->services : nullptr;
}

// A window is deactivated before it is hidden and activated only once it is shown. The
// kWindowDialogNoActivate kind appears without ShowWindow activating it.
bool IDC_NativeWindow::Show(bool show) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    shown_ = show;
    if (!show) Activate(false);
    if (hwnd_ != nullptr) {
      ShowWindow(hwnd_, !show ? SW_HIDE : (record_->kind == kWindowDialogNoActivate ? SW_SHOWNOACTIVATE : SW_SHOW));
    }
    if (show) Activate(true);
    return true;
  });
}

// The origin is the outer corner of the window, but the extent is that of the client area. A
// window at 100, 50 with a client area of 640 by 480 gives 100, 50, 739, 529, the last pixel
// included.
bool IDC_NativeWindow::GetBox(IDC_Box* box) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (hwnd_ == nullptr) return false;
    RECT window_rect;
    RECT client;
    GetWindowRect(hwnd_, &window_rect);
    GetClientRect(hwnd_, &client);
    *box = {window_rect.left, window_rect.top, window_rect.left + client.right - 1,
            window_rect.top + client.bottom - 1};
    return true;
  });
}

bool IDC_NativeWindow::Redraw([[maybe_unused]] bool flag) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (hwnd_ != nullptr) UpdateWindow(hwnd_);
    return true;
  });
}

void IDC_NativeWindow::HoldLayout() { ++layout_hold_; }

void IDC_NativeWindow::ReleaseLayout() {
  // A release without a hold is ignored, so the count cannot fall below 0.
  if (layout_hold_ == 0) return;
  if (--layout_hold_ == 0 && relayout_pending_) {
    // The flags are cleared before the postponed layout runs, which sets them anew if more
    // requests come in.
    relayout_pending_ = false;
    fit_pending_ = false;
    RequestLayout(false);
  }
}

bool IDC_NativeWindow::RequestLayout(bool fit) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // False means postponed, not failed: the request is remembered for the release of the last
    // hold.
    if (layout_hold_ > 0) {
      relayout_pending_ = true;
      if (fit) fit_pending_ = true;
      return false;
    }
    constexpr int kMaxPasses = 5;
    constexpr int kMaxUpdates = 20;
    // Laying out can itself ask for a new layout. The hold taken in each pass turns such a request
    // into a pending flag, and the loop then goes round again, at most five times, so that content
    // that never settles cannot block the thread.
    for (int pass = 0; pass < kMaxPasses; ++pass) {
      HoldLayout();
      relayout_pending_ = false;
      fit_pending_ = false;
      ResetSizes();
      // UpdateSizes returns true as long as sizes still change, and the loop does all its work in
      // the condition. The bound of 20 stops content that keeps changing.
      for (int i = 0; i < kMaxUpdates && UpdateSizes(); ++i) {
      }
      IDC_SizePair min{0, 0};
      IDC_SizePair pref{0, 0};
      IDC_SizePair max{kUnbounded, kUnbounded};
      GetMinSize(&min);
      GetPrefSize(&pref);
      GetMaxSize(&max);
      // Contradicting answers are put in order so that min <= pref <= max, with the minimum the
      // strongest. Widths of min 200, pref 150 and max 180 become 200, 200 and 200.
      pref = {std::max(pref.width, min.width), std::max(pref.height, min.height)};
      max = {std::max(max.width, pref.width), std::max(max.height, pref.height)};
      IDC_SizePair size = pref;
      // Without fit the present size is kept within the limits: a width of 300 with min 400 and
      // max 1000 becomes 400, while a width of 600 stays.
      if (!fit) {
        IDC_Box current{};
        if (GetBox(&current)) {
          // Content that needs more room than the window has makes it grow
          // to what the content needs, not to what it would like: a wrapping
          // text would like each of its paragraphs on one line.
          size = {std::min(std::max(current.Width(), min.width), max.width),
                  std::min(std::max(current.Height(), min.height), max.height)};
        }
      }
      // No content makes the window larger than the work area of its screen.
      const IDC_SizePair room = ClientRoom();
      size = {std::min(size.width, room.width), std::min(size.height, room.height)};
      // The minimum follows the cut size, since it would otherwise demand more than the screen has
      // room for.
      min = {std::min(min.width, size.width), std::min(min.height, size.height)};
      SetMinSize(&min);
      SetMaxSize(&max);
      // The content gets its box before the native window is resized. The hold is still in force
      // then, so the resize does not lay it out a second time.
      const IDC_Box box{0, 0, size.width - 1, size.height - 1};
      SetBox(&box);
      SetClientSize(&size);
      // Not ReleaseLayout, which would start a nested RequestLayout for a pending request; the
      // loop takes care of that request itself.
      --layout_hold_;
      if (!relayout_pending_) break;
      fit = fit_pending_;
    }
    relayout_pending_ = false;
    fit_pending_ = false;
    if (opened_ && (record_->kind == kWindowToolDialog || IsPaletteKind(record_->kind))) {
      CentreWindow(2);
    }
    return true;
  });
}

// The largest client size that fits the screen with the frame around it. A work area of 1920 by
// 1040 and a frame of 16 by 39 leave 1904 by 1001. Without a native window or monitor data there
// is no limit.
IDC_SizePair IDC_NativeWindow::ClientRoom() {
  if (hwnd_ == nullptr) return {kUnbounded, kUnbounded};
  MONITORINFO monitor{sizeof monitor};
  if (!GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor)) {
    return {kUnbounded, kUnbounded};
  }
  // A client area of size 0 leaves just the frame, including the menu bar if there is one.
  const RECT frame = WindowRectOfClient(hwnd_, 0, 0);
  const RECT& work = monitor.rcWork;
  return {(work.right - work.left) - (frame.right - frame.left),
          (work.bottom - work.top) - (frame.bottom - frame.top)};
}

// The hold gathers all layout requests that come up while the children open, so that one fitted
// layout follows. Any step that fails closes the window again and gives the hold back.
bool IDC_NativeWindow::OpenWindow() {
  auto fail = [this]() {
    Close();
    // Lowered directly, since ReleaseLayout would run a pending layout on the window that was just
    // closed.
    if (layout_hold_ > 0) --layout_hold_;
    return false;
  };
  HoldLayout();
  if (!Open()) return fail();
  IDC_WindowMessage message{-1, this, 0};
  const T_LiveToken alive(this);
  const bool opening = OnOpenRequest(&message);
  // The callback deleted the window: even fail() would touch freed members now.
  if (!alive) return false;
  if (!opening) return fail();
  ReleaseLayout();
  if (!RequestLayout(true)) {
    // The hold was already given back above, and fail() gives one back too; taking it again keeps
    // the count balanced.
    HoldLayout();
    return fail();
  }
  // Held again, so that requests raised while centring and showing are merged into one layout at
  // the release. Centring comes after RequestLayout because it needs the final size.
  HoldLayout();
  if (centre_on_open_) CentreWindow(1);
  if (!Show(true)) return fail();
  ReleaseLayout();
  opened_ = true;
  return true;
}

void IDC_NativeWindow::StartNativeTimer() {
  IDC_WindowRecord* r = record_;
  if (hwnd_ == nullptr || r->timer_interval_us == 0) return;
  // Rounded up to whole milliseconds, so that a short interval does not become 0: 1500 us gives 2
  // ms and 1 us gives 1 ms. The sum is made in 64 bits because adding 999 could overflow 32.
  const UINT ms = static_cast<UINT>((static_cast<int64_t>(r->timer_interval_us) + 999) / 1000);
  // On failure the interval is cleared, so TimerInterval reports no timer and KillTimer has
  // nothing to stop.
  if (::SetTimer(hwnd_, kWindowTimerId, ms, nullptr) == 0) r->timer_interval_us = 0;
}

void IDC_NativeWindow::SetIcon(int32_t index, IDC_ImageRef image) {
  if (index < 0 || index > 1) return;
  record_->icons[index].image = image;
  ApplyIcon(index);
}

void IDC_NativeWindow::SetIconResource(int32_t index, uint16_t resource) {
  if (index < 0 || index > 1) return;
  // ApplyIcon prefers an image to a resource, so an earlier image has to go for the resource to
  // count.
  record_->icons[index].image = {};
  record_->icons[index].resource = resource;
  ApplyIcon(index);
}

// Index 0 is the small icon and 1 the big one. Without a native window nothing happens here;
// CreateNativeWindow calls again for both.
void IDC_NativeWindow::ApplyIcon(int32_t index) {
  if (hwnd_ == nullptr) return;
  IDC_WindowRecord::Icon& icon = record_->icons[index];
  const WPARAM which = index == 0 ? ICON_SMALL : ICON_BIG;
  HICON made = nullptr;
  HICON shown = nullptr;
  if (icon.image.holder != nullptr) {
    made = ImageList_GetIcon(icon.image.holder->list, icon.image.index, ILD_TRANSPARENT);
    shown = made;
  } else if (icon.resource == 0) {
    return;
  } else if (icon.resource != 0xFFFF) {
    // A module's resource icon is shared: nobody destroys it.
    shown = LoadIconA(ModuleInstance(), MAKEINTRESOURCEA(icon.resource));
  }
  SendMessageA(hwnd_, WM_SETICON, which, reinterpret_cast<LPARAM>(shown));
  // The window gives back the icon it had; only one this window made from
  // an image list is destroyed, and only once.
  if (icon.in_use != nullptr) DestroyIcon(icon.in_use);
  // Null for a resource icon, which keeps DestroyIcon away from it at the next change and in the
  // destructor.
  icon.in_use = made;
}

void IDC_NativeWindow::SetTimer(int32_t interval_us) {
  record_->timer_interval_us = interval_us;
  // A timer already running under the same id is replaced by the system, so a new interval needs
  // no KillTimer first.
  StartNativeTimer();
}

void IDC_NativeWindow::KillTimer() {
  if (record_->timer_interval_us != 0 && hwnd_ != nullptr) ::KillTimer(hwnd_, kWindowTimerId);
  record_->timer_interval_us = 0;
}

// Widened before the multiplication: 5000000 ms are 5000000000 us, more than 32 bits hold. The
// tick count itself has 32 bits and starts again at 0 after about 49.7 days.
int64_t IDC_NativeWindow::GetTimeUs() { return static_cast<int64_t>(GetTickCount()) * 1000; }

IDC_Box IDC_NativeWindow::GetScreenBox() {
  RECT rect{};
  GetClientRect(GetDesktopWindow(), &rect);
  return {rect.left, rect.top, rect.right - 1, rect.bottom - 1};
}

bool IDC_NativeWindow::OnIdle() { return false; }

bool IDC_NativeWindow::OnResize([[maybe_unused]] const IDC_SizePair* client) { return false; }

bool IDC_NativeWindow::OnOpenRequest(IDC_WindowMessage* message) {
  return callbacks_[0].function(callbacks_[0].user_value, message);
}

bool IDC_NativeWindow::OnCloseRequest(IDC_WindowMessage* message) {
  // The callback may delete the window. The answer is kept in a local, and the members are touched
  // only while the token still holds.
  const T_LiveToken alive(this);
  const bool closing = callbacks_[1].function(callbacks_[1].user_value, message);
  // A window that is about to close takes a hold, so that requests made on the way down start no
  // layout.
  if (closing && alive) HoldLayout();
  return closing;
}

bool IDC_NativeWindow::OnEndSession(IDC_WindowMessage* message) {
  return callbacks_[2].function(callbacks_[2].user_value, message);
}

bool IDC_NativeWindow::OnPair4(IDC_WindowMessage* message) {
  return callbacks_[3].function(callbacks_[3].user_value, message);
}

bool IDC_NativeWindow::OnChar(IDC_WindowMessage* message) {
  return callbacks_[4].function(callbacks_[4].user_value, message);
}

bool IDC_NativeWindow::OnTimer(IDC_WindowMessage* message) {
  return callbacks_[5].function(callbacks_[5].user_value, message);
}

// Only recorded here. Together with the maximum it also decides, through FixedSize, whether a
// dialog is created with a sizing border.
bool IDC_NativeWindow::SetMinSize(const IDC_SizePair* size) {
  record_->min_size = *size;
  return true;
}

bool IDC_NativeWindow::SetMaxSize(const IDC_SizePair* size) {
  record_->max_size = *size;
  return true;
}

// Moves the restored rectangle, so a minimized or maximized window keeps its state and takes the
// new place when it is restored. GetPosition reads the same rectangle and thus the same
// coordinates.
bool IDC_NativeWindow::SetPosition(int32_t x, int32_t y) {
  if (hwnd_ == nullptr) return false;
  WINDOWPLACEMENT placement{sizeof placement};
  if (!GetWindowPlacement(hwnd_, &placement)) return false;
  RECT& r = placement.rcNormalPosition;
  OffsetRect(&r, x - r.left, y - r.top);
  return SetWindowPlacement(hwnd_, &placement) != FALSE;
}

IDC_SizePair IDC_NativeWindow::GetPosition() {
  WINDOWPLACEMENT placement{sizeof placement};
  if (hwnd_ == nullptr || !GetWindowPlacement(hwnd_, &placement)) return {0, 0};
  return {placement.rcNormalPosition.left, placement.rcNormalPosition.top};
}

bool IDC_NativeWindow::SetClientSize(const IDC_SizePair* size) {
  if (hwnd_ == nullptr) return false;
  const RECT rect = WindowRectOfClient(hwnd_, size->width, size->height);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // Under a hold, as in RequestLayout, the window itself is resized at once. Otherwise the
  // restored rectangle changes, which a maximized window takes up only when it is restored.
  if (layout_hold_ > 0) {
    return SetWindowPos(hwnd_, nullptr, 0, 0, width, height,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
  }
  WINDOWPLACEMENT placement{sizeof placement};
  if (!GetWindowPlacement(hwnd_, &placement)) return false;
  placement.rcNormalPosition.right = placement.rcNormalPosition.left + width;
  placement.rcNormalPosition.bottom = placement.rcNormalPosition.top + height;
  return SetWindowPlacement(hwnd_, &placement) != FALSE;
}

// The outer size of the restored window, frame included, so it is larger than the client size
// given to SetClientSize.
IDC_SizePair IDC_NativeWindow::GetSize() {
  WINDOWPLACEMENT placement{sizeof placement};
  if (hwnd_ == nullptr || !GetWindowPlacement(hwnd_, &placement)) return {0, 0};
  const RECT& r = placement.rcNormalPosition;
  return {r.right - r.left, r.bottom - r.top};
}

bool IDC_NativeWindow::SetTitle(const char* text, int32_t code_page) {
  // Kept with its code page even without a window, because CreateNativeWindow sets the title from
  // the record each time the window is opened.
  record_->title.Set(text);
  string_store_codepage(record_->title, static_cast<CodePageSelector>(code_page));
  if (hwnd_ != nullptr) SetWindowTextInCodePage(hwnd_, text, code_page);
  return true;
}

void IDC_NativeWindow::SetShowState(int32_t state) {
  if (hwnd_ == nullptr) return;
  WINDOWPLACEMENT placement{sizeof placement};
  GetWindowPlacement(hwnd_, &placement);
  placement.flags = WPF_RESTORETOMAXIMIZED;
  // 1 is minimized, 2 maximized, and any other value normal. GetShowState answers with the same
  // numbers, and with 0 when there is no native window.
  placement.showCmd = state == 1 ? SW_SHOWMINIMIZED : state == 2 ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  SetWindowPlacement(hwnd_, &placement);
}

int32_t IDC_NativeWindow::GetShowState() {
  WINDOWPLACEMENT placement{sizeof placement};
  if (hwnd_ == nullptr || !GetWindowPlacement(hwnd_, &placement)) return 0;
  if (placement.showCmd == SW_SHOWMINIMIZED || placement.showCmd == SW_MINIMIZE) return 1;
  if (placement.showCmd == SW_SHOWMAXIMIZED) return 2;
  return 0;
}

void IDC_NativeWindow::CentreWindow(int32_t mode) {
  if (mode != 1 || hwnd_ == nullptr) return;
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  IDC_NativeWindow* owner = record_->owner_window;
  if (owner != nullptr && owner->GetHwnd() != nullptr) {
    GetWindowRect(owner->GetHwnd(), &area);
    area.right -= 1;
    area.bottom -= 1;
  }
  RECT rect;
  GetWindowRect(hwnd_, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // With an owner spanning 100 to 899 and a width of 400, left is 100 + (799 - 400) / 2 = 299. A
  // window wider than its owner sticks out on both sides.
  int left = area.left + ((area.right - area.left) - width) / 2;
  int top = area.top + ((area.bottom - area.top) - height) / 2;
  const int virtual_width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int virtual_height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  // A window reaching past the virtual screen is moved back, and one larger than the screen starts
  // at 0. What is still negative after that becomes 0 as well.
  if (left + width > virtual_width) left = std::max(0, virtual_width - width);
  if (top + height > virtual_height) top = std::max(0, virtual_height - height);
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns the former state, so that a caller can put it back later.
int32_t IDC_NativeWindow::SetBusyCursor(int32_t state) {
  const int32_t previous = record_->busy_state;
  if (state != previous) {
    LPCSTR id = state == 1 ? reinterpret_cast<LPCSTR>(IDC_WAIT)
                : state == 2 ? reinterpret_cast<LPCSTR>(IDC_APPSTARTING)
                             : reinterpret_cast<LPCSTR>(IDC_ARROW);
    record_->busy_cursor = LoadCursorA(nullptr, id);
    record_->busy_state = static_cast<uint8_t>(state);
    // Shows the new cursor at once; otherwise it would change only with the next mouse message.
    SetCursor(record_->busy_cursor);
  }
  return previous;
}

int64_t IDC_NativeWindow::SetMenu(void* root) {
  IDC_WindowRecord* r = record_;
  // Read before the record is overwritten: the test at the end compares the situation before and
  // after.
  const bool had_menu = r->menu_root != nullptr;
  const HMENU old = r->menu;
  r->menu = r->menu_bar.SetRoot(static_cast<IDC_MenuEntry*>(root));
  r->menu_root = root;
  int64_t result = 1;
  if (hwnd_ != nullptr) result = ::SetMenu(hwnd_, r->menu);
  // The old bar is destroyed only after the window has let go of it, and not if SetRoot returned
  // the same handle.
  if (old != nullptr && old != r->menu) DestroyMenu(old);
  // A bar that appears or disappears changes the height left for the client area, so the layout
  // has to be redone. Replacing one bar with another skips this.
  if (hwnd_ != nullptr && had_menu != (root != nullptr)) return RequestLayout(false);
  return result;
}

}  // namespace intui_gui
