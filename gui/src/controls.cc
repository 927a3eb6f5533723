/*
 * Wraps the Win32 EDIT and STATIC controls as gadgets and supplies helpers that buttons use too:
 * window procedure hooks, text in a code page, tooltip registration, control ids and the current
 * file drop. In an edit, text runs both ways: SetText writes the record and then the window, and
 * the EN_ notifications read the window back into the record. While an edit has the focus its
 * handler list is pushed as a filter, so FilterEvent sees Return and the arrow keys. A suppression
 * counter keeps text set by the program from being reported as typing. Statics are not subclassed
 * and draw through one shared layout that is refilled for each paint.
 */
#include "gui/controls.h"

#include <shellapi.h>
#include <uxtheme.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/mempool.h"
#include "gui/font.h"
#include "gui/module.h"
#include "gui/window.h"
#include "base/export_boundary.h"

namespace intui_gui {

using intui_msg::IDC_EventMessage;
using intui_msg::IDC_HandlerList;
using intui_msg::IDC_InputEvent;

namespace {

uint16_t g_control_counter = 0;
// Set only while a WM_DROPFILES is being handled, and null otherwise.
HDROP g_current_drop = nullptr;

// Raises the notification-suppression counter for a scope.
class SuppressNotify {
 public:
  // A counter and not a flag, so that scopes can nest: a SetText made inside a change notification
  // takes it from 1 to 2 and back to 1, and typing is reported again only at 0.
  SuppressNotify() { ++NotifySuppression(); }
  ~SuppressNotify() { --NotifySuppression(); }
  SuppressNotify(const SuppressNotify&) = delete;
  SuppressNotify& operator=(const SuppressNotify&) = delete;
};

// Keeps the drop handle of one WM_DROPFILES call where CurrentDrop finds it.
class CurrentDropScope {
 public:
  explicit CurrentDropScope(HDROP drop) { g_current_drop = drop; }
  // Goes back to null, not to an earlier handle, so these scopes must not be nested.
  ~CurrentDropScope() { g_current_drop = nullptr; }
  CurrentDropScope(const CurrentDropScope&) = delete;
  CurrentDropScope& operator=(const CurrentDropScope&) = delete;
};

// The text must not be null. The buffer is counted twice, in bytes and in two-byte units: 10
// characters give 4 * 10 + 64 = 104 bytes, which is 2 * 10 + 32 = 52 units. If the allocation
// fails, the window keeps its old text.
void SetWindowTextWide(HWND window, const char* text, int32_t code_page) {
  const size_t length = std::strlen(text);
  const size_t units = 2 * length + 32;
  auto* wide = static_cast<wchar_t*>(IDL_AllocVec(4 * length + 64, 0));
  if (wide == nullptr) return;
  IDL_ToWide(text, length, code_page, wide, units);
  SetWindowTextW(window, wide);
  IDL_FreeVec(wide);
}

}  // namespace

void IDC_SubclassHook::Install(HWND window, WNDPROC procedure) {
  // Remembered for the life of the hook, because Restore and CallPrevious have to use the same
  // wide or narrow calls as the installation.
  wide = WideText();
  const auto proc = reinterpret_cast<LONG_PTR>(procedure);
  previous = reinterpret_cast<WNDPROC>(wide ? SetWindowLongPtrW(window, GWLP_WNDPROC, proc)
                                            : SetWindowLongPtrA(window, GWLP_WNDPROC, proc));
}

void IDC_SubclassHook::Restore(HWND window) {
  // A null previous means not installed or already restored, so the destructor may call this again
  // after DestroyNativeWindow. It puts back what was there at Install, so a subclass laid on top
  // later has to be removed first.
  if (window == nullptr || previous == nullptr) return;
  const auto proc = reinterpret_cast<LONG_PTR>(previous);
  if (wide) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, proc);
  } else {
    SetWindowLongPtrA(window, GWLP_WNDPROC, proc);
  }
  previous = nullptr;
}

LRESULT IDC_SubclassHook::CallPrevious(HWND window, UINT message, WPARAM wparam,
                                       LPARAM lparam) const {
  // Called in the width it was subclassed with, so that characters are not
  // converted twice.
  return wide ? CallWindowProcW(previous, window, message, wparam, lparam)
              : CallWindowProcA(previous, window, message, wparam, lparam);
}

// Brings the registration in line with the text and calls the services only when the two differ,
// so it can be called after each change. Without a window it does nothing; an edit calls it again
// when its window is created.
void SyncTooltip(IDC_NativeGadget* control, const T_String& text, bool* registered) {
  IDC_WindowServices* services =
      control->GetHwnd() != nullptr ? control->GetWindowServices() : nullptr;
  if (services == nullptr) return;
  if (string_text(text) != nullptr && !*registered) {
    services->AddTooltip(control);
    *registered = true;
  } else if (string_text(text) == nullptr && *registered) {
    services->RemoveTooltip(control);
    *registered = false;
  }
}

void DropTooltip(IDC_NativeGadget* control, bool* registered) {
  if (!*registered) return;
  IDC_WindowServices* services = control->GetWindowServices();
  // Tells the services first, if there are any. The flag is cleared either way, so the next window
  // registers afresh.
  if (services != nullptr) services->RemoveTooltip(control);
  *registered = false;
}

int NextControlId() {
  // Ids run from 1001 up to 5095, then 1000, and then repeat. They are therefore unique only among
  // 4096 successive controls, and fit the 16 bits that WM_COMMAND has for an id.
  g_control_counter = static_cast<uint16_t>((g_control_counter + 1) % 4096);
  return 1000 + g_control_counter;
}

void SetWindowTextInCodePage(HWND window, const char* text, int32_t code_page) {
  if (window == nullptr) return;
  if (text == nullptr || text[0] == '\0') {
    SetWindowTextA(window, "");
  } else if (WideText() && code_page != 0) {
    // Only a text with a code page of its own needs converting; code page 0 is the system's, which
    // the narrow call below expects.
    SetWindowTextWide(window, text, code_page);
  } else {
    SetWindowTextA(window, text);
  }
}

bool NotifyAnswersFalse([[maybe_unused]] uint64_t user_value,
                        [[maybe_unused]] IDC_ControlNotify* record) {
  return false;
}

// Builds the style from the flags and the height limits. Right wins over centre, and with neither
// the text is left-aligned.
DWORD EditStyle(int32_t flags, int32_t rows, int32_t max_lines) {
  DWORD style = WS_CHILD;
  if (flags & kEditRight) {
    style |= ES_RIGHT;
  } else if (flags & kEditCentre) {
    style |= ES_CENTER;
  }
  if (flags & kEditAutoHScroll) style |= ES_AUTOHSCROLL;
  if (flags & kEditAutoVScroll) style |= ES_AUTOVSCROLL;
  if (flags & kEditReadOnly) style |= ES_READONLY;
  if (flags & kEditPassword) style |= ES_PASSWORD;
  if (flags & kEditVScroll) style |= WS_VSCROLL;
  // Without ES_AUTOHSCROLL a multi-line edit wraps its lines at the right edge, so the flag is
  // taken out again here.
  if (flags & kEditMultiLine) style = (style | ES_MULTILINE) & ~static_cast<DWORD>(ES_AUTOHSCROLL);
  // More than one row makes the edit multi-line even without the flag. ES_WANTRETURN lets Return
  // start a new line where a dialog would otherwise press its default button. Horizontal scrolling
  // stays if it was asked for.
  if (rows > 1 || max_lines > 1) style |= ES_MULTILINE | ES_WANTRETURN;
  return style;
}

T_String EditWindowText(const char* text) {
  T_String shown("");
  if (text == nullptr) return shown;
  for (const char* c = text; *c != '\0'; ++c) {
    // Edit controls want "\r\n" as line end. Dropping each '\r' and adding one before each '\n'
    // gives the same result for both forms of input: "a\nb" and "a\r\nb" both become "a\r\nb".
    // Bell characters are left out.
    if (*c == '\a' || *c == '\r') continue;
    if (*c == '\n') shown.AppendChar('\r');
    shown.AppendChar(*c);
  }
  return shown;
}

// ---------------------------------------------------------------------------
// Subclassed controls

struct IDC_NativeControl::SubclassRecord : IDC_DefaultPoolObject {
  IDC_NativeControl* owner = nullptr;
  T_String tooltip;
  IDC_SubclassHook hook;
  HFONT font = nullptr;
  // The last known text with its code page. It outlives the window, so a window created later
  // starts with it.
  T_String text{""};
  // Made at first use by HandlerList and kept from then on.
  intui_msg::IDC_Ref<IDC_HandlerList> handlers;
  IDC_NativeControl* control = nullptr;
  // Pairs each PushFocusFilter with one PopFocusFilter, whether the focus is lost or the window is
  // destroyed first.
  bool focus_registered = false;
  bool tooltip_registered = false;
};

IDC_NativeControl::IDC_NativeControl() {
  record_ = new SubclassRecord;
  if (record_ != nullptr) {
    record_->owner = this;
    record_->control = this;
  }
  // Keeps an empty field at least one character wide and one line high.
  limits_.min_width_chars = 1;
  limits_.min_height_lines = 1;
}

IDC_NativeControl::~IDC_NativeControl() {
  Unsubclass();
  delete record_;
  record_ = nullptr;
}

void IDC_NativeControl::Unsubclass() {
  if (record_ != nullptr) record_->hook.Restore(hwnd_);
}

IDC_SizePair IDC_NativeControl::MeasureText(int32_t mode) {
  IDC_TextMeasure measure;
  measure.window = hwnd_;
  measure.font = record_ != nullptr ? record_->font : nullptr;
  measure.text = record_ != nullptr ? string_text(record_->text) : nullptr;
  measure.code_page = record_ != nullptr ? string_codepage(record_->text) : 0;
  measure.limits = limits_;
  measure.mode = mode;
  measure.size_flags = limit_flags_;
  measure.Measure();
  // A fixed 4 and 2 pixels come on top of the extras: a text of 60 x 13 without extras gives 64 x
  // 15.
  return {measure.width + extra_width_ + 4, measure.height + extra_height_ + 2};
}

bool IDC_NativeControl::GetMinSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    *size = MeasureText(kMeasureMin);
    return true;
  });
}

bool IDC_NativeControl::GetPrefSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    *size = MeasureText(kMeasurePref);
    return true;
  });
}

bool IDC_NativeControl::GetMaxSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    *size = MeasureText(kMeasureMax);
    return true;
  });
}

bool IDC_NativeControl::SetFont(IDC_GuiFontInterface* font) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // Takes effect on the next measurement; the window itself is sent the font only when it is
    // created.
    if (record_ != nullptr && font != nullptr) record_->font = font->GetFont();
    return true;
  });
}

// Makes the list on first demand, from the window services when there are any and otherwise on its
// own. It can still answer null, so callers test the result.
IDC_HandlerList* IDC_NativeControl::HandlerList() {
  if (record_ == nullptr) return nullptr;
  if (!record_->handlers) {
    IDC_WindowServices* services = GetWindowServices();
    record_->handlers = services != nullptr ? services->NewHandlerList() : IDC_HandlerList::Create();
    if (record_->handlers) record_->handlers->SetPriority(100.0);
  }
  return record_->handlers.Get();
}

void IDC_NativeControl::AddEventHandler(intui_msg::IDC_EventHandler* handler) {
  seh_ns::CalledOperation([&] {
    IDC_HandlerList* list = HandlerList();
    if (list != nullptr) list->Add(handler);
  });
}

void IDC_NativeControl::RemoveEventHandler(intui_msg::IDC_EventHandler* handler) {
  seh_ns::CalledOperation([&] {
    // Asks the record directly, so that a removal does not create an empty list.
    if (record_ != nullptr && record_->handlers) record_->handlers->Remove(handler);
  });
}

void IDC_NativeControl::SetEditWindowText(const char* text) {
  if (hwnd_ == nullptr) return;
  // The window gets the converted line ends while the record keeps the text as given. The local
  // string has to live until the window has taken its text.
  const T_String shown = EditWindowText(text);
  const char* t = shown.c_str();
  if (WideText()) {
    const int32_t code_page = record_ != nullptr ? string_codepage(record_->text) : 0;
    // A code page of 0 is the system's: converted all the same, since the
    // window was made wide.
    SetWindowTextWide(hwnd_, t, code_page != 0 ? code_page : kCodePageSystem);
  } else {
    SetWindowTextA(hwnd_, t);
  }
}

HWND IDC_NativeControl::CreateEditWindow(HWND parent) {
  // Window creation, text and tooltip all live in the record: without one
  // there is no window.
  if (record_ == nullptr) return nullptr;
  const int id = NextControlId();
  // The limits are read once, here; changing the row count later does not turn an existing window
  // into a multi-line one.
  const DWORD style =
      EditStyle(control_flags_, limits_.pref_height_lines, limits_.max_height_lines);
  InitCommonControlsOnce();
  // The same WideText() test decides how the hook is installed, so window and hook agree in width.
  HWND window =
      WideText()
          ? CreateWindowExW(0, L"EDIT", nullptr, style, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ModuleInstance(),
                            nullptr)
          : CreateWindowExA(0, "EDIT", nullptr, style, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ModuleInstance(),
                            nullptr);
  if (window == nullptr) return nullptr;
  // First the adoption, then the hook: SubclassProc swallows the messages of a window whose
  // element it cannot find.
  AdoptWindow(window);
  record_->hook.Install(window, &SubclassProc);
  if (record_->font != nullptr) {
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(record_->font), FALSE);
  }
  if (!WindowShouldEnable()) EnableWindow(window, FALSE);
  if (control_flags_ & kEditAcceptFiles) DragAcceptFiles(window, TRUE);
  // Text given before there was a window has only reached the record so far.
  if (string_isset(record_->text)) SetEditWindowText(string_text(record_->text));
  SyncTooltip(this, record_->tooltip, &record_->tooltip_registered);
  if (WindowShouldShow()) ShowWindow(window, SW_SHOW);
  return window;
}

HWND IDC_NativeControl::CreateNativeWindow(HWND parent) { return CreateEditWindow(parent); }

bool IDC_NativeControl::DestroyNativeWindow() {
  if (hwnd_ != nullptr) {
    if (control_flags_ & kEditAcceptFiles) DragAcceptFiles(hwnd_, FALSE);
    if (record_ != nullptr) DropTooltip(this, &record_->tooltip_registered);
    // A window destroyed while it has the focus may not deliver its EN_KILLFOCUS here any more, so
    // the filter is taken off now. This needs the handler list, and so comes before the record can
    // go.
    if (record_ != nullptr && record_->focus_registered) {
      IDC_WindowServices* services = GetWindowServices();
      if (services != nullptr) services->PopFocusFilter(record_->handlers.Get());
      record_->focus_registered = false;
    }
    // Last step before the base class destroys the window, so that its final messages go straight
    // to the native procedure.
    Unsubclass();
  }
  return IDC_NativeGadget::DestroyNativeWindow();
}

void IDC_NativeControl::SetTooltip(const char* text, CodePageSelector code_page) {
  if (record_ == nullptr) return;
  if (text != nullptr && text[0] != '\0') {
    record_->tooltip.Set(text);
  } else {
    // Null and not "", since a null text is what lets GetTooltipText fall back to the base gadget.
    record_->tooltip.Set(nullptr);
  }
  string_store_codepage(record_->tooltip, code_page);
  SyncTooltip(this, record_->tooltip, &record_->tooltip_registered);
}

const T_String& IDC_NativeControl::GetTooltipText() {
  if (record_ == nullptr || string_text(record_->tooltip) == nullptr) {
    return IDC_NativeGadget::GetTooltipText();
  }
  return record_->tooltip;
}

const T_String* IDC_NativeControl::CurrentText() const {
  // Points into the record: the content changes with each edit, and the pointer ends with the
  // control.
  return record_ != nullptr ? &record_->text : nullptr;
}

void IDC_NativeControl::ReadWindowText() {
  if (record_ == nullptr || hwnd_ == nullptr) return;
  // Read wide and kept as UTF-8: a typed text may hold characters that the
  // system code page lacks.
  const int length = GetWindowTextLengthW(hwnd_);
  // One unit more than the length, for the terminator that GetWindowTextW writes.
  std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(hwnd_, wide.data(), length + 1);
  // The first call only counts the bytes and the second one converts: a single "é" is 1 unit but 2
  // bytes. For an empty window both counts are 0 and the text becomes "".
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), got, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), got, utf8.data(), bytes, nullptr, nullptr);
  record_->text.Set(utf8.c_str());
  // From here on the text is marked UTF-8, so a SetText with the same bytes but another code page
  // counts as a change.
  string_store_codepage(record_->text, kCodePageUtf8);
}

// Answers true for each WM_COMMAND, also for codes it does nothing with. IDC_NativeEdit depends on
// that, as it goes on only after a true answer.
bool IDC_NativeControl::HandleMessage([[maybe_unused]] HWND window, UINT message, WPARAM wparam,
                                      [[maybe_unused]] LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      switch (HIWORD(wparam)) {
        case EN_SETFOCUS: {
          if (record_ != nullptr && !record_->focus_registered) {
            IDC_HandlerList* list = HandlerList();
            IDC_WindowServices* services = GetWindowServices();
            // Marked as registered only after a real push; if list or services are missing, the
            // next focus gain tries again.
            if (list != nullptr && services != nullptr) {
              services->PushFocusFilter(list);
              record_->focus_registered = true;
            }
          }
          // 0 to -1 is the edit control's way to select the whole text.
          if (control_flags_ & kEditSelectAllOnFocus) SendMessageA(hwnd_, EM_SETSEL, 0, -1);
          return true;
        }
        case EN_KILLFOCUS:
          if (record_ != nullptr && record_->focus_registered) {
            IDC_WindowServices* services = GetWindowServices();
            if (services != nullptr) services->PopFocusFilter(record_->handlers.Get());
            record_->focus_registered = false;
          }
          // Read once more before the owner hears of the lost focus, so that it finds the final
          // text.
          ReadWindowText();
          return true;
        case EN_CHANGE:
          ReadWindowText();
          return true;
        default:
          return true;
      }
    case WM_LBUTTONDBLCLK:
      return (control_flags_ & kEditReportDoubleClick) != 0;
    case WM_DROPFILES:
      return (control_flags_ & kEditAcceptFiles) != 0;
    default:
      return false;
  }
}

LRESULT CALLBACK IDC_NativeControl::SubclassProc(HWND window, UINT message, WPARAM wparam,
                                                 LPARAM lparam) {
  return seh_ns::WindowProcedure([&]() -> LRESULT {
    auto* self = dynamic_cast<IDC_NativeControl*>(ToolkitElementOf(window));
    if (self == nullptr || self->record_ == nullptr) return 0;
    // Copied out of the record, which may be freed while the double click is handled.
    const IDC_SubclassHook hook = self->record_->hook;
    // A single-line edit answers a return character with a beep; swallowing it here prevents that.
    if (message == WM_CHAR && wparam == '\r' && (self->control_flags_ & kEditSwallowReturn)) return 0;
    if (message == WM_LBUTTONDBLCLK) {
      // The double click's owner may end the control: then the answer is 0.
      const T_LiveToken alive(self);
      // A double click that was handled does not reach the native procedure, so the edit does not
      // select the word under the pointer.
      if (self->HandleMessage(self->GetParentHwnd(), message, wparam, lparam) || !alive) return 0;
    }
    return hook.CallPrevious(window, message, wparam, lparam);
  });
}

// ---------------------------------------------------------------------------
// Text controls

IDC_NativeTextControl::IDC_NativeTextControl() = default;

IDC_NativeTextControl::~IDC_NativeTextControl() {
  // The handler carries this object's bare address, so it has to leave the list before the object
  // ends.
  if (hooked_) RemoveEventHandler(hooked_.Get());
  hooked_.Reset();
}

bool IDC_NativeTextControl::Open() {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (!IDC_NativeControl::Open()) return false;
    HookEvents();
    return true;
  });
}

bool IDC_NativeTextControl::Close() {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // Taken off before the window goes, so that no key event reaches a control that is closing. A
    // later Open hooks a new handler.
    if (hooked_) RemoveEventHandler(hooked_.Get());
    hooked_.Reset();
    DestroyNativeWindow();
    shown_ = false;
    return true;
  });
}

void IDC_NativeTextControl::HookEvents() {
  // Opening twice must not put a second handler in the list, which would report each key twice.
  if (hooked_) return;
  IDC_WindowServices* services = GetWindowServices();
  hooked_ = services != nullptr ? services->NewHandler() : intui_msg::IDC_FilterHandler::Create();
  if (!hooked_) return;
  hooked_->SetCallback(&IDC_NativeTextControl::FilterEvent, reinterpret_cast<uint64_t>(this));
  AddEventHandler(hooked_.Get());
}

void IDC_NativeTextControl::Notify(IDC_ControlNotify* record) { notify_.Call(record); }

bool IDC_NativeTextControl::QueryDrop(IDC_ControlNotify* record) { return drop_query_.Call(record); }

void IDC_NativeTextControl::NotifyKind(int32_t kind) {
  IDC_ControlNotify record{notify_id_, this, kind};
  Notify(&record);
}

void IDC_NativeTextControl::GiveUpFocus() {
  if (hwnd_ == nullptr || GetFocus() != hwnd_) return;
  HWND parent = GetParentHwnd();
  if (parent != nullptr) {
    // With a parent at hand the focus simply moves there.
    SetFocus(parent);
  } else {
    // Without a parent, disabling the window makes Windows take the focus away, and enabling it
    // again leaves the control usable.
    EnableWindow(hwnd_, FALSE);
    EnableWindow(hwnd_, TRUE);
  }
}

// Runs for events while the filter is pushed and answers 1 for the keys it takes for itself.
// Return and the arrows are looked at only if their flag is set in text_flags_.
int32_t IDC_NativeTextControl::FilterEvent(IDC_EventMessage* message) {
  auto* self = reinterpret_cast<IDC_NativeTextControl*>(message->GetUserValue());
  IDC_InputEvent* event = message->GetEvent();
  if (self == nullptr || event == nullptr) return 0;
  // A field of several lines needs Return and the arrow keys for its own editing.
  if (self->limits_.pref_height_lines > 1) return 0;
  const int32_t qualifiers = event->GetQualifiers();
  if (self->text_flags_ & kTextReturnEnds) {
    // The character that follows the Return key is taken as well, or the edit would still receive
    // it.
    if (event->IsChar() && event->GetChar() == '\r') return 1;
    if (event->GetCode() == intui_msg::kKeyReturn) {
      if (event->IsPreDispatch()) {
        // Return is where a host commits and closes its dialog, this edit
        // with it.
        const T_LiveToken alive(self);
        self->NotifyKind(kNotifyReturn);
        // The owner may have deleted the control during the notification, so alive is tested
        // before self is used.
        if (alive && !(qualifiers & intui_msg::kQualKeyUp)) self->GiveUpFocus();
      }
      return 1;
    }
  }
  if (self->text_flags_ & kTextUpDownNotify) {
    const int32_t code = event->GetCode();
    if (code == intui_msg::kKeyUp || code == intui_msg::kKeyDown) {
      // The first press alone reports nothing. A short tap is reported once, at its release, and a
      // held key also at each repeat.
      if (event->IsPreDispatch() &&
          (qualifiers & (intui_msg::kQualKeyUp | intui_msg::kQualRepeat))) {
        self->NotifyKind(code == intui_msg::kKeyUp ? kNotifyUp : kNotifyDown);
      }
      return 1;
    }
  }
  return (qualifiers & intui_msg::kQualCtrl) ? -1 : 0;
}

// ---------------------------------------------------------------------------
// Edit fields

HDROP CurrentDrop() { return g_current_drop; }
// For callers without a scope object: they have to set null again themselves once the drop is
// handled.
void SetCurrentDrop(HDROP drop) { g_current_drop = drop; }

HWND IDC_NativeEdit::CreateNativeWindow(HWND parent) {
  // Filling in the first text makes the edit send notifications; the owner must not take them for
  // typing.
  SuppressNotify suppress;
  return CreateEditWindow(parent);
}

bool IDC_NativeEdit::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The base class goes first, so the text in the record is up to date before the owner is told.
  if (!IDC_NativeControl::HandleMessage(window, message, wparam, lparam)) return false;
  switch (message) {
    case WM_COMMAND:
      switch (HIWORD(wparam)) {
        case EN_SETFOCUS:
          NotifyKind(kNotifyFocusGained);
          break;
        case EN_KILLFOCUS:
          NotifyKind(kNotifyFocusLost);
          break;
        case EN_UPDATE:
          // Above zero the change comes from the program itself and is not reported.
          if (NotifySuppression() == 0) {
            // Holds while the owner is told, so an owner that corrects the text in its callback
            // does not set off another notification.
            SuppressNotify suppress;
            changed_ = true;
            // The text the user typed is what the owner reads.
            ReadWindowText();
            NotifyKind(kNotifyChanged);
          }
          break;
        default:
          break;
      }
      break;
    case WM_LBUTTONDBLCLK: {
      SuppressNotify suppress;
      NotifyKind(kNotifyDoubleClick);
      break;
    }
    case WM_DROPFILES: {
      CurrentDropScope drop(reinterpret_cast<HDROP>(wparam));
      // The owner is asked first. If it answers true the drop is its own affair; otherwise the
      // first file's name becomes the text.
      IDC_ControlNotify query{notify_id_, this, kNotifyChanged};
      if (!QueryDrop(&query)) {
        // Keeps SetText from reporting the change as typing, so the owner hears one
        // kNotifyChanged, sent below.
        SuppressNotify suppress;
        char name[2049] = {};
        // Index 0 is the first file, and any others are ignored. The name comes in the system code
        // page, hence the 0 passed to SetText.
        if (DragQueryFileA(reinterpret_cast<HDROP>(wparam), 0, name, 2049) > 0) {
          SetText(name, 0);
          changed_ = true;
          NotifyKind(kNotifyChanged);
        }
      }
      break;
    }
    default:
      break;
  }
  return true;
}

bool IDC_NativeEdit::SetText(const char* text, int32_t code_page) {
  SuppressNotify suppress;
  if (record_ == nullptr) return true;
  if (text == nullptr) text = "";
  const char* current = string_text(record_->text);
  // Writing the same text again would move the caret and drop the selection. Without a window
  // there is nothing to protect, so the text is stored anyway. changed_ is left alone here, so it
  // marks typing and drops, not calls by the program.
  if (hwnd_ != nullptr && current != nullptr && std::strcmp(current, text) == 0 &&
      static_cast<int32_t>(string_codepage(record_->text)) == code_page) {
    return true;
  }
  record_->text.Set(text);
  string_store_codepage(record_->text, code_page);
  SetEditWindowText(text);
  return true;
}

// The pointer belongs to the record and holds only until the text changes next; it is never null.
const char* IDC_NativeEdit::GetText() {
  const char* text = record_ != nullptr ? string_text(record_->text) : nullptr;
  return text != nullptr ? text : "";
}

// ---------------------------------------------------------------------------
// Statics and labels

IDC_LabelLayout* SharedLabelLayout() {
  // One object for all statics and labels. Each paint must fill it completely before use, and two
  // paints must not overlap.
  static IDC_LabelLayout shared;
  return &shared;
}

IDC_NativeStatic::IDC_NativeStatic() : label_(SharedLabelLayout()), text_("") {}

IDC_NativeStatic::~IDC_NativeStatic() { string_free(text_); }

const char* IDC_NativeStatic::Text() const { return text_.c_str(); }

// Takes the flags of buttons and statics alike, so these bits must mean the same in both sets.
// Centre wins over right: 0x6 gives kLabelCentre alone, and 0x24 gives kLabelCentre with
// kLabelTextAbove.
int32_t LabelPlacement(int32_t flags) {
  int32_t placement = 0;
  if (flags & 0x4) {
    placement |= kLabelCentre;
  } else if (flags & 0x2) {
    placement |= kLabelRight;
  }
  if (flags & 0x20) placement |= kLabelTextAbove;
  if (flags & 0x10) placement |= kLabelImageAbove;
  return placement;
}

// Copies the static's own settings only; the device context and the transparent flag are up to the
// paint code.
void IDC_NativeStatic::FillLabel(IDC_LabelLayout* label) {
  label->window = hwnd_;
  label->font = font_;
  label->text = Text();
  label->code_page = string_codepage(text_);
  label->gap = gap_;
  label->indent = indent_;
  label->image = image_;
  label->second_image = second_image_;
  label->text_color = text_color_;
  label->background_color = background_color_;
  label->margin_width = extra_width_;
  label->margin_height = extra_height_;
  label->placement = LabelPlacement(static_flags_);
}

IDC_SizePair IDC_NativeStatic::Measure(int32_t mode) {
  // A local layout, so that measuring does not disturb the shared one.
  IDC_LabelLayout label;
  IDC_TextMeasure measure;
  if (label_ != nullptr) {
    FillLabel(&label);
    // The margins are added below, as for a plain text.
    label.margin_width = 0;
    label.margin_height = 0;
    measure.label = &label;
  }
  measure.window = hwnd_;
  measure.font = font_;
  measure.text = Text();
  measure.code_page = string_codepage(text_);
  measure.limits = limits_;
  measure.mode = mode;
  measure.size_flags = limit_flags_;
  measure.Measure();
  // Content 60 wide with extra_width_ 8 gives 60 + 8 + 2 = 70. Had the label kept its margins, the
  // 8 would be counted again.
  return {measure.width + extra_width_ + 2, measure.height + extra_height_ + 2};
}

bool IDC_NativeStatic::GetMinSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    *size = Measure(kMeasureMin);
    return true;
  });
}

bool IDC_NativeStatic::GetPrefSize(IDC_SizePair* size) {
  // Without a window the preferred size is zero, while the minimum and maximum are measured in any
  // case.
  return seh_ns::CalledOperation(false, [&]() -> bool {
    *size = hwnd_ != nullptr ? Measure(kMeasurePref) : IDC_SizePair{0, 0};
    return true;
  });
}

bool IDC_NativeStatic::GetMaxSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    *size = Measure(kMeasureMax);
    return true;
  });
}

bool IDC_NativeStatic::SetFont(IDC_GuiFontInterface* font) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (font != nullptr) font_ = font->GetFont();
    return true;
  });
}

HWND IDC_NativeStatic::CreateNativeWindow(HWND parent) {
  DWORD style = WS_CHILD;
  if (label_ != nullptr) {
    // SS_OWNERDRAW is a type of its own and cannot be combined with the alignment types, so
    // alignment then comes from LabelPlacement.
    style |= SS_OWNERDRAW;
  } else {
    style |= (static_flags_ & kStaticCentre)  ? SS_CENTER
             : (static_flags_ & kStaticRight) ? SS_RIGHT
                                              : SS_LEFT;
    if (static_flags_ & kStaticEndEllipsis) style |= SS_ENDELLIPSIS;
    // Without SS_NOPREFIX an '&' would vanish and underline the next character.
    if (!(static_flags_ & kStaticPrefix)) style |= SS_NOPREFIX;
  }
  HWND window = CreateWindowExA(0, "STATIC", nullptr, style, 0, 0, 0, 0, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStaticControlId)),
                                ModuleInstance(), nullptr);
  if (window == nullptr) return nullptr;
  AdoptWindow(window);
  UpdateWindowText();
  if (font_ != nullptr) SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  if (!WindowShouldEnable()) EnableWindow(window, FALSE);
  if (WindowShouldShow()) ShowWindow(window, SW_SHOW);
  return window;
}

void IDC_NativeStatic::UpdateWindowText() {
  SetWindowTextInCodePage(hwnd_, Text(), string_codepage(text_));
}

bool IDC_NativeStatic::SetText(const char* text, int32_t code_page) {
  string_store_codepage(text_, code_page);
  text_.Set(text != nullptr ? text : "");
  // Changes the text but asks for no new layout; SetTextLines does that when the number of lines
  // changes.
  UpdateWindowText();
  return true;
}

IDC_NativeStatic* IDC_NativeStatic::SetTextLines(const char* text, int32_t code_page) {
  SetText(text, code_page);
  if (!track_lines_) return this;
  int32_t lines = 1;
  // Counts line ends plus one: "" is 1 line, "a\nb" is 2, and "a\n" is also 2.
  for (const char* c = Text(); *c != '\0'; ++c) lines += *c == '\n';
  int32_t& rows = limits_.pref_height_lines;
  // The row count is left alone when the height is ruled by something else, or when the label may
  // only grow: with 3 rows, a text of 2 lines keeps the 3.
  if ((limit_flags_ & kLimitMaxHeightUnbounded) || limits_.pref_height_pixels != 0 || rows < 0 ||
      (grow_only_ && lines <= rows)) {
    return this;
  }
  if (rows == lines) return this;
  // rows refers into limits_, so this sets the preferred height that the next layout measures
  // with.
  rows = lines;
  if (hwnd_ != nullptr) RequestLayout(true);
  return this;
}

bool IDC_NativeStatic::HandleMessage([[maybe_unused]] HWND window, UINT message, WPARAM wparam,
                                     LPARAM lparam) {
  if (message == WM_CTLCOLORSTATIC) {
    HDC dc = reinterpret_cast<HDC>(wparam);
    // A colour of kind 0 counts as not set, the same as a null pointer.
    const IDC_GuiColor* text = text_color_ != nullptr && text_color_->kind != 0 ? text_color_ : nullptr;
    const IDC_GuiColor* background =
        background_color_ != nullptr && background_color_->kind != 0 ? background_color_ : nullptr;
    if (text != nullptr) SetTextColor(dc, text->ToColorRef());
    // A system colour index plus one stands for that colour's brush. This is the default answer,
    // replaced below when the background names a system colour.
    SetMessageResult(COLOR_WINDOW + 1);
    if (background != nullptr) {
      SetBkColor(dc, background->ToColorRef());
      if (background->kind > 1) SetMessageResult(IDC_GuiColor::SystemIndex(background->kind) + 1);
    } else {
      // Lets the brush show through behind the letters.
      SetBkMode(dc, TRANSPARENT);
    }
    return true;
  }
  if (message == WM_DRAWITEM) {
    if (label_ == nullptr) return true;
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
    const IDC_Box box{item->rcItem.left, item->rcItem.top, item->rcItem.right - 1,
                      item->rcItem.bottom - 1};
    IDC_LabelLayout& label = *label_;
    // The shared layout still holds what the last static or label left in it, so each field starts
    // from a known value.
    label.gap = 4;
    label.text_color = nullptr;
    label.background_color = nullptr;
    label.image = {};
    label.second_image = {};
    label.selected = 0;
    label.transparent = 0;
    FillLabel(&label);
    label.dc = item->hDC;
    // With themes on and no background colour, the parent's background is painted first and the
    // label is told not to cover it.
    if (background_color_ == nullptr && ThemeIsAppThemed()) {
      ThemeDrawParentBackground(hwnd_, item->hDC, &item->rcItem);
      label.transparent = 1;
    }
    label.Draw(box);
    label.dc = nullptr;
    return true;
  }
  return false;
}

IDC_NativeLabel::IDC_NativeLabel() { InitDetached(); }

IDC_NativeLabel::IDC_NativeLabel(IDC_GuiInterface* parent) {
  SetTrackLines(true, true);
  // Works only after tracking is switched on, as SetTextLines otherwise returns before it counts.
  // The empty text gives a preferred height of one row.
  SetTextLines("", 0);
  if (parent != nullptr) parent->AddChild(this);
  InitDetached();
}

void IDC_NativeLabel::InitDetached() {
  SetTrackLines(true, true);
  label_ = SharedLabelLayout();
  // The heading font is fixed here, together with wider margins and gap. The colours point at the
  // label's own members, so they can be changed later without touching the pointers.
  font_ = FontBold150()->GetFont();
  extra_width_ = 8;
  extra_height_ = 8;
  gap_ = 12;
  text_color_ = &label_text_;
  background_color_ = &label_background_;
}

// Reports success but keeps the font chosen in InitDetached, so a font handed down to a whole
// group does not alter the label.
bool IDC_NativeLabel::SetFont([[maybe_unused]] IDC_GuiFontInterface* font) { return true; }

}  // namespace intui_gui
