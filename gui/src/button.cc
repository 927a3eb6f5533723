/*
 * Runs native Win32 BUTTON windows as toolkit gadgets, painted by Windows when the normal look has
 * no label and by Draw when it has one. Input takes two paths: SubclassProc sees the window's own
 * mouse messages and keeps hover, press and focus state, while HandleMessage turns WM_COMMAND and
 * WM_DRAWITEM into Click and Draw. State, value id, listener and tooltip sit in a record made by
 * the constructor, and without it no window is created. The window procedure is swapped right
 * after creation and put back before the window or the object goes. A listener may end the button
 * during a call, so liveness is tested before members are used again.
 */
#include "gui/button.h"

#include <shellapi.h>

#include "gui/font.h"
#include "gui/menu.h"
#include "gui/module.h"
#include "gui/window.h"
#include "base/export_boundary.h"

namespace intui_gui {

namespace {

// A mouse button is down on some button; the window that had the focus
// before.
bool g_pressed = false;
// Written at each left button press and read at the release, where a flat button hands the focus
// back.
HWND g_remembered_focus = nullptr;

}  // namespace

struct IDC_NativeButton::SubclassRecord : IDC_DefaultPoolObject {
  IDC_NativeButton* owner = nullptr;
  T_String tooltip;
  IDC_SubclassHook hook;
  // -1 means no id: SetValue then reaches this button only through its broadcast or group form.
  int64_t value_id = -1;
  IDC_ButtonListener* listener = nullptr;
  bool state = false;
  bool hover = false;
  // The pointer is inside, but WantsHover declined. hover stays true beside it, so further mouse
  // moves do not ask again.
  bool hover_unshown = false;
  bool tooltip_registered = false;
  // Storage behind the pointer that GetValue returns. It is refilled on each call, so a caller has
  // to copy what it wants to keep.
  IDC_ValueRecord value{-1, 0, 0, 0, 0};
};

IDC_NativeButton::IDC_NativeButton() {
  record_ = new SubclassRecord;
  if (record_ != nullptr) record_->owner = this;
}

IDC_NativeButton::~IDC_NativeButton() {
  // Must precede the delete, since the record holds the previous window procedure.
  Unsubclass();
  delete record_;
  record_ = nullptr;
}

void IDC_NativeButton::Unsubclass() {
  if (record_ != nullptr) record_->hook.Restore(hwnd_);
}

void IDC_NativeButton::SetValueId(int64_t id) {
  if (record_ != nullptr) record_->value_id = id;
}

int64_t IDC_NativeButton::ValueId() const { return record_ != nullptr ? record_->value_id : -1; }

void IDC_NativeButton::SetListener(IDC_ButtonListener* listener) {
  if (record_ != nullptr) record_->listener = listener;
}

bool IDC_NativeButton::State() const { return record_ != nullptr && record_->state; }

const char* IDC_NativeButton::Text() const {
  const char* text = string_text(normal_.text);
  return text != nullptr ? text : "";
}

void IDC_NativeButton::SetButtonText(const char* text, int32_t code_page) {
  string_store_codepage(normal_.text, code_page);
  normal_.text.Set(text != nullptr ? text : "");
}

bool IDC_NativeButton::Enable(bool enable) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    IDC_NativeGadget::Enable(enable);
    // The disabled look is worked out while drawing, so an owner-drawn button needs a repaint to
    // show the change.
    if (IsOwnerDrawn() && hwnd_ != nullptr) InvalidateRect(hwnd_, nullptr, TRUE);
    return true;
  });
}

// Measures the normal look only, without the frame: a larger text or image in the pressed look
// does not widen the button. The layout is a local one, so measuring leaves the object that Draw
// uses untouched.
IDC_SizePair IDC_NativeButton::GetContentSize() {
  IDC_SizePair size{0, 0};
  if (normal_.label != nullptr) {
    IDC_LabelLayout label;
    label.window = hwnd_;
    label.font = normal_.font;
    label.text = Text();
    label.code_page = string_codepage(normal_.text);
    label.image = normal_.image;
    label.second_image = normal_.second_image;
    label.gap = normal_.gap;
    label.indent = normal_.indent;
    label.placement = LabelPlacement(button_flags_);
    label.wrap_chars = wrap_chars_;
    size = label.GetSize();
  } else {
    IDC_TextMeasure measure;
    measure.window = hwnd_;
    measure.font = normal_.font;
    measure.text = Text();
    measure.code_page = string_codepage(normal_.text);
    measure.wrap_chars = wrap_chars_;
    measure.mode = kMeasurePref;
    measure.Measure();
    size = {measure.width, measure.height};
  }
  return {size.width + extra_width_, size.height + extra_height_};
}

// Pixels to add for both sides together. Owner-drawn buttons use fixed numbers, system-drawn ones
// follow the system metrics: with a check mark 15 wide and an edge of 2, a check button adds 15 +
// 2 + 4 = 21 to its width.
IDC_SizePair IDC_NativeButton::GetFrameSize() {
  const bool drawn = normal_.label != nullptr;
  switch (kind_) {
    case kButtonPush:
    case kButtonPressRelease:
    case kButtonGroupFrame:
      if (drawn) return {4, 4};
      return {2 * GetSystemMetrics(SM_CXEDGE), 2 * GetSystemMetrics(SM_CYEDGE)};
    case kButtonCheck:
    case kButtonRadio:
      if (drawn) return {4, 3};
      return {GetSystemMetrics(SM_CXMENUCHECK) + GetSystemMetrics(SM_CXEDGE) + 4,
              2 * GetSystemMetrics(SM_CYEDGE)};
    default:
      return {0, 0};
  }
}

bool IDC_NativeButton::GetMinSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (hwnd_ == nullptr) {
      *size = {0, 0};
      return true;
    }
    const IDC_SizePair content = GetContentSize();
    const IDC_SizePair frame = GetFrameSize();
    // Owner-drawn push button with 50 x 13 of content: 50 + 4 + 4 = 58 by 13 + 4 + 4 = 21, or 54
    // by 17 when flat.
    const int32_t extra = (button_flags_ & kButtonFlat) ? 0 : 4;
    *size = {content.width + frame.width + extra, content.height + frame.height + extra};
    return true;
  });
}

bool IDC_NativeButton::GetPrefSize(IDC_SizePair* size) {
  // Preferred and maximum size both equal the minimum, so a button never asks for spare room.
  return seh_ns::CalledOperation(false, [&]() -> bool { return GetMinSize(size); });
}
bool IDC_NativeButton::GetMaxSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool { return GetMinSize(size); });
}

bool IDC_NativeButton::SetFont(IDC_GuiFontInterface* font) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (font != nullptr) {
      // Only stored. A system-drawn button is sent its font when the window is created, so set it
      // before that.
      pressed_.font = font->GetFont();
      normal_.font = pressed_.font;
    }
    return true;
  });
}

bool IDC_NativeButton::Redraw([[maybe_unused]] bool flag) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (hwnd_ != nullptr) InvalidateRect(hwnd_, nullptr, TRUE);
    return true;
  });
}

DWORD IDC_NativeButton::ButtonStyle() const {
  DWORD style = WS_CHILD;
  // The BS_ button types are values of one field, not separate bits, so BS_OWNERDRAW cannot be
  // joined with a check, radio or group type. That is why the kind is looked at only when there is
  // no label.
  if (normal_.label != nullptr) style |= BS_OWNERDRAW;
  if ((button_flags_ & kButtonMultiLine) || wrap_chars_ > 0) style |= BS_MULTILINE;
  if (normal_.label == nullptr) {
    switch (kind_) {
      case kButtonCheck:
        // BS_CHECKBOX, unlike BS_AUTOCHECKBOX, does not flip itself on a click; Click does that
        // when kButtonToggles is set.
        style |= (button_flags_ & kButtonLeftText) ? (BS_LEFTTEXT | BS_CHECKBOX) : BS_CHECKBOX;
        break;
      case kButtonRadio:
        style |= (button_flags_ & kButtonLeftText) ? (BS_LEFTTEXT | BS_RADIOBUTTON)
                                                   : BS_RADIOBUTTON;
        break;
      case kButtonGroupFrame:
        style |= (button_flags_ & kButtonBottom) ? (BS_GROUPBOX | BS_BOTTOM) : BS_GROUPBOX;
        break;
      default:
        break;
    }
  }
  // Right wins over centre, and left is the default. Add just one of them: BS_LEFT and BS_RIGHT
  // together make BS_CENTER.
  if (button_flags_ & kButtonRight) {
    style |= BS_RIGHT;
  } else if (button_flags_ & kButtonCentre) {
    style |= BS_CENTER;
  } else {
    style |= BS_LEFT;
  }
  return style;
}

IDC_NativeButton* IDC_NativeButton::UpdateWindowText() {
  SetWindowTextInCodePage(hwnd_, Text(), string_codepage(normal_.text));
  return this;
}

IDC_NativeButton* IDC_NativeButton::SetTooltip(const char* text, CodePageSelector code_page) {
  if (record_ == nullptr) return this;
  // An empty text is stored as null, because null is what SyncTooltip and GetTooltipText take for
  // "no tooltip".
  record_->tooltip.Set(text != nullptr && text[0] != '\0' ? text : nullptr);
  string_store_codepage(record_->tooltip, code_page);
  SyncTooltip(this, record_->tooltip, &record_->tooltip_registered);
  return this;
}

const T_String& IDC_NativeButton::GetTooltipText() {
  if (record_ == nullptr || string_text(record_->tooltip) == nullptr) {
    return IDC_NativeGadget::GetTooltipText();
  }
  return record_->tooltip;
}

HWND IDC_NativeButton::CreateNativeWindow(HWND parent) {
  // The state, the values and the tooltip live in the record: without one
  // there is no window.
  if (record_ == nullptr) return nullptr;
  const int id = NextControlId();
  // Created hidden and with zero size; it is shown at the very end, once font, check mark and
  // enabled state are in place.
  HWND window = CreateWindowExA(WS_EX_TRANSPARENT, "BUTTON", nullptr, ButtonStyle(), 0, 0, 0, 0,
                                parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                ModuleInstance(), nullptr);
  if (window == nullptr) return nullptr;
  // Has to come before the hook: SubclassProc looks the element up from the window and answers 0
  // to any message for which it finds none.
  AdoptWindow(window);
  record_->hook.Install(window, &SubclassProc);
  UpdateWindowText();
  if (normal_.font != nullptr) {
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(normal_.font), FALSE);
  }
  // The state may have been set through SetValue before there was a window, so the check mark
  // catches up here.
  if ((kind_ == kButtonCheck || kind_ == kButtonRadio) && record_->state) {
    SendMessageA(window, BM_SETCHECK, BST_CHECKED, 0);
  }
  if (!WindowShouldEnable()) EnableWindow(window, FALSE);
  if (button_flags_ & kButtonAcceptFiles) DragAcceptFiles(window, TRUE);
  // Registered even when the button has no tooltip of its own, since GetTooltipText can still
  // answer with the base gadget's.
  if (!record_->tooltip_registered) {
    IDC_WindowServices* services = GetWindowServices();
    if (services != nullptr) {
      services->AddTooltip(this);
      record_->tooltip_registered = true;
    }
  }
  if (WindowShouldShow()) ShowWindow(window, SW_SHOW);
  return window;
}

bool IDC_NativeButton::DestroyNativeWindow() {
  if (hwnd_ != nullptr) {
    // Everything tied to the window is undone while hwnd_ is still valid. The hook goes last, so
    // the messages of the destruction itself no longer pass through SubclassProc.
    if (button_flags_ & kButtonAcceptFiles) DragAcceptFiles(hwnd_, FALSE);
    if (record_ != nullptr) DropTooltip(this, &record_->tooltip_registered);
    Unsubclass();
  }
  return IDC_NativeGadget::DestroyNativeWindow();
}

void IDC_NativeButton::ChangeState(bool state) {
  if (record_ == nullptr) return;
  // Stored before the listener is called, so a listener that asks State() gets the new value.
  record_->state = state;
  if (record_->listener != nullptr) {
    const T_LiveToken alive(this);
    record_->listener->Changed(this, state);
    if (!alive) return;
  }
  if (IsOwnerDrawn() && hwnd_ != nullptr) InvalidateRect(hwnd_, nullptr, TRUE);
}

void IDC_NativeButton::SetPressState(bool state) {
  // Returns when nothing changes, so the listener hears one call for the press and one for the
  // release.
  if (record_ == nullptr || record_->state == state) return;
  ChangeState(state);
}

bool IDC_NativeButton::Click() {
  if (record_ == nullptr) return true;
  // The listener may end this button (or its window) with it.
  const T_LiveToken alive(this);
  switch (kind_) {
    case kButtonCheck:
    case kButtonRadio: {
      bool state;
      if (button_flags_ & kButtonToggles) {
        // With the toggle flag the record leads and the check mark follows: a recorded false
        // becomes true, BST_CHECKED is sent, and ChangeState(true) tells the listener.
        state = !record_->state;
        if (hwnd_ != nullptr) SendMessageA(hwnd_, BM_SETCHECK, state ? BST_CHECKED : 0, 0);
      } else {
        // Without the flag the window leads, and the state becomes whatever check mark it carries
        // now.
        state = hwnd_ != nullptr && SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
      }
      if (state != record_->state) ChangeState(state);
      break;
    }
    // SubclassProc has already reported the press and the release, so the click adds nothing.
    case kButtonPressRelease:
      break;
    default:
      // A push button is on only while its listener runs. The listener hears true once; the return
      // to false is silent.
      record_->state = true;
      if (record_->listener != nullptr) record_->listener->Changed(this, true);
      if (!alive) break;
      if (IsOwnerDrawn() && hwnd_ != nullptr) InvalidateRect(hwnd_, nullptr, TRUE);
      if (record_ != nullptr) record_->state = false;
      break;
  }
  return true;
}

bool IDC_NativeButton::SetValue(const IDC_ValueRecord* value) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (record_ == nullptr || value == nullptr) return false;
    // The listener's address doubles as the group key. Id -1 with key 0 addresses each button, id
    // -1 with a listener's address the buttons of that listener, and any other id the buttons
    // carrying it. False means the value was not for this button.
    const int64_t group = reinterpret_cast<int64_t>(record_->listener);
    const bool applies = (value->id == -1 && value->group_key == 0) ||
                         (value->id == -1 && value->group_key == group && group != 0) ||
                         (value->id == record_->value_id && value->id != -1);
    if (!applies) return false;
    const bool state = value->state != 0;
    // Sent even when the recorded state already agrees, which keeps the check mark in step; the
    // listener is called on a real change only.
    if (hwnd_ != nullptr) SendMessageA(hwnd_, BM_SETCHECK, state ? BST_CHECKED : 0, 0);
    if (state != record_->state) ChangeState(state);
    return true;
  });
}

const IDC_ValueRecord* IDC_NativeButton::GetValue() {
  if (record_ == nullptr) return nullptr;
  record_->value.id = record_->value_id;
  record_->value.group_key = reinterpret_cast<int64_t>(record_->listener);
  record_->value.state = record_->state ? 1 : 0;
  return &record_->value;
}

bool IDC_NativeButton::HandleMessage([[maybe_unused]] HWND window, UINT message,
                                     [[maybe_unused]] WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DRAWITEM:
      Draw(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return true;
    case WM_COMMAND:
      // The notification code in wparam is not looked at, so a style that sends more
      // notifications, such as BS_NOTIFY, would add clicks.
      return Click();
    case WM_DROPFILES:
      return (button_flags_ & kButtonAcceptFiles) != 0;
    default:
      return false;
  }
}

bool IDC_NativeButton::HandleNotify([[maybe_unused]] HWND window, [[maybe_unused]] UINT message,
                                    [[maybe_unused]] WPARAM wparam,
                                    [[maybe_unused]] NMHDR* header) {
  return false;
}

bool IDC_NativeButton::WantsHover() { return true; }
void IDC_NativeButton::HoverEnded() {}

// The caller must have checked record_. A hover that was never shown is just forgotten, while a
// shown one also calls HoverEnded and repaints. Pass false for release_capture during a button
// release, as the native button still needs the capture to complete its click.
void IDC_NativeButton::EndHover(bool release_capture) {
  if (record_->hover_unshown) {
    record_->hover = false;
    record_->hover_unshown = false;
  } else if (record_->hover) {
    HoverEnded();
    if (hwnd_ != nullptr) InvalidateRect(hwnd_, nullptr, TRUE);
    record_->hover = false;
    record_->hover_unshown = false;
  }
  if (release_capture && GetCapture() == hwnd_) ReleaseCapture();
}

void IDC_NativeButton::Draw(const DRAWITEMSTRUCT* item) {
  // A check button wears the pressed look for as long as it is on; other kinds do so only while
  // held down.
  const bool pressed = kind_ == kButtonCheck ? State() : (item->itemState & ODS_SELECTED) != 0;
  IDC_ButtonLook& look = pressed ? pressed_ : normal_;
  if (look.label == nullptr) return;
  IDC_LabelLayout& label = *look.label;
  // The layout object outlives a single draw, so its fields are put back to known values before
  // the look is copied in.
  label.gap = 4;
  label.text_color = nullptr;
  label.background_color = nullptr;
  label.image = {};
  label.second_image = {};
  label.selected = 0;
  label.transparent = 0;
  label.window = hwnd_;
  label.dc = item->hDC;
  label.margin_width = extra_width_;
  label.margin_height = extra_height_;
  label.font = look.font;
  label.image = look.image;
  label.second_image = look.second_image;
  const char* text = string_text(look.text);
  // A look without text of its own borrows the normal one. Text and code page must come from the
  // same string.
  const bool own_text = text != nullptr && text[0] != '\0';
  label.text = own_text ? text : Text();
  label.code_page = string_codepage(own_text ? look.text : normal_.text);
  label.gap = look.gap;
  label.indent = look.indent;
  label.text_color = look.text_color;
  label.background_color = look.background_color;
  label.placement = LabelPlacement(button_flags_);
  label.wrap_chars = wrap_chars_;
  label.disabled = WindowShouldEnable() ? 0 : 1;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  if (label.background_color == nullptr) {
    label.background_color =
        selected ? &button_colors::kSelectedBackground : &button_colors::kBackground;
  }
  if (label.text_color == nullptr) label.text_color = &button_colors::kText;
  // IDC_Box includes its right and bottom edge, RECT does not: an item of 0, 0, 80, 24 becomes the
  // box 0, 0, 79, 23.
  IDC_Box box{item->rcItem.left, item->rcItem.top, item->rcItem.right - 1,
              item->rcItem.bottom - 1};
  auto inset = [&box] {
    ++box.left;
    ++box.top;
    --box.right;
    --box.bottom;
  };
  if (selected) {
    inset();
  } else if (record_ != nullptr && record_->hover && !record_->hover_unshown) {
    // Replaces even a background colour set by the look.
    label.background_color = &button_colors::kHoverBackground;
    RECT client;
    GetClientRect(hwnd_, &client);
    {
      IDC_PenScope dark(item->hDC, button_colors::kHoverFrameDark);
      MoveToEx(item->hDC, client.left, client.bottom - 1, nullptr);
      LineTo(item->hDC, client.left, client.top);
      LineTo(item->hDC, client.right - 1, client.top);
    }
    {
      // LineTo leaves out its end point. This line therefore starts on the corner that the dark
      // one skipped, and ends one pixel past the left edge so that the last corner is filled.
      IDC_PenScope light(item->hDC, button_colors::kHoverFrameLight);
      MoveToEx(item->hDC, client.right - 1, client.top, nullptr);
      LineTo(item->hDC, client.right - 1, client.bottom - 1);
      LineTo(item->hDC, client.left - 1, client.bottom - 1);
    }
    inset();
  }
  label.Draw(box);
  // The device context belongs to this one WM_DRAWITEM and must not stay behind in the layout.
  label.dc = nullptr;
  if ((item->itemState & ODS_FOCUS) && !(button_flags_ & kButtonFlat)) {
    // Back to exclusive edges, one pixel outside the box: an inset box of 1, 1, 78, 22 gives 0, 0,
    // 80, 24, the whole item again.
    RECT focus{box.left - 1, box.top - 1, box.right + 2, box.bottom + 2};
    DrawFocusRect(item->hDC, &focus);
  }
}

LRESULT CALLBACK IDC_NativeButton::SubclassProc(HWND window, UINT message, WPARAM wparam,
                                                LPARAM lparam) {
  return seh_ns::WindowProcedure([&]() -> LRESULT {
    auto* self = dynamic_cast<IDC_NativeButton*>(ToolkitElementOf(window));
    if (self == nullptr || self->record_ == nullptr) return 0;
    SubclassRecord* r = self->record_;
    // A copy, because the listener may free the record while a message is being handled and the
    // previous procedure is still needed afterwards.
    const IDC_SubclassHook hook = r->hook;
    auto call_previous = [&] { return hook.CallPrevious(window, message, wparam, lparam); };
    switch (message) {
      case WM_MOUSEMOVE: {
        // Hover tracking rests while a mouse button is held, which leaves the capture to the
        // press.
        if (g_pressed) break;
        // Under capture the coordinates can be negative, so the words are read as signed: 0xFFFB
        // is -5, not 65531.
        POINT point{static_cast<int16_t>(LOWORD(lparam)), static_cast<int16_t>(HIWORD(lparam))};
        RECT client;
        GetClientRect(window, &client);
        POINT screen = point;
        ClientToScreen(window, &screen);
        const bool inside = PtInRect(&client, point) && WindowFromPoint(screen) == window;
        if (inside) {
          if (!r->hover && !r->hover_unshown) {
            r->hover = true;
            if (self->WindowShouldEnable()) {
              if (self->WantsHover()) {
                InvalidateRect(window, nullptr, TRUE);
                // With the capture held, moves outside the window still arrive here, and that is
                // how the end of the hover is noticed.
                SetCapture(window);
              } else {
                r->hover_unshown = true;
              }
            }
          }
        } else {
          self->EndHover(true);
        }
        break;
      }
      case WM_LBUTTONDOWN:
        g_pressed = true;
        g_remembered_focus = GetFocus();
        if (self->kind_ == kButtonPressRelease) {
          SendMessageA(window, BM_SETCHECK, BST_CHECKED, 0);
          self->SetPressState(true);
          // The listener may have ended the button or just its window. In both cases the lookup no
          // longer gives self, and neither self nor r may be touched.
          if (ToolkitElementOf(window) != self) return 0;
        }
        break;
      case WM_LBUTTONUP: {
        if (self->kind_ == kButtonPressRelease) {
          SendMessageA(window, BM_SETCHECK, 0, 0);
          self->SetPressState(false);
          if (ToolkitElementOf(window) != self) return 0;
        }
        g_pressed = false;
        self->EndHover(false);
        const bool flat = (self->button_flags_ & kButtonFlat) != 0;
        // The native procedure sends the click's WM_COMMAND from inside this call, so press and
        // hover are settled before it.
        const LRESULT result = call_previous();
        if (ToolkitElementOf(window) != self) return 0;
        // A flat button works like a toolbar button: after the click the focus returns to where it
        // was, if that window still exists.
        if (flat && g_remembered_focus != nullptr && GetFocus() != g_remembered_focus &&
            IsWindow(g_remembered_focus)) {
          SetFocus(g_remembered_focus);
        }
        return result;
      }
      case WM_KILLFOCUS:
        InvalidateRect(window, nullptr, TRUE);
        break;
      default:
        break;
    }
    return call_previous();
  });
}

// ---------------------------------------------------------------------------
// Owner-drawn buttons

IDC_NativeDrawButton::IDC_NativeDrawButton() {
  kind_ = kButtonPush;
  button_flags_ = kButtonCentre;
  // A label in the normal look is what selects owner drawing, so it has to be set before the
  // window is created. The pressed look gets its own layout.
  normal_.label = &normal_label_;
  pressed_.label = &pressed_label_;
}

bool IDC_NativeDrawButton::SetText(const char* text, int32_t code_page) {
  if (text != nullptr) {
    SetButtonText(text, code_page);
  } else {
    // A null text clears the caption but leaves the stored code page alone.
    normal_.text.Set("");
  }
  UpdateWindowText();
  RequestLayout(false);
  return true;
}

int32_t IDC_NativeDrawButton::Notify(IDC_ControlNotify* record) {
  notify_.Call(record);
  return 1;
}

bool IDC_NativeDrawButton::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DRAWITEM:
      return IDC_NativeButton::HandleMessage(window, message, wparam, lparam);
    case WM_COMMAND: {
      // The listener is called first, inside the base class, and may delete this button; the
      // notification goes out only if it survived.
      const T_LiveToken alive(this);
      if (!IDC_NativeButton::HandleMessage(window, message, wparam, lparam)) return false;
      if (!alive) return true;
      IDC_ControlNotify record{ValueId(), this,
                               kind_ == kButtonCheck ? static_cast<int32_t>(State()) : 0};
      Notify(&record);
      return true;
    }
    case WM_DROPFILES: {
      if (!(button_flags_ & kButtonAcceptFiles)) return false;
      IDC_ControlNotify record{ValueId(), this, kNotifyFilesDropped};
      // The owner fetches the handle through CurrentDrop during Notify, and only then.
      SetCurrentDrop(reinterpret_cast<HDROP>(wparam));
      Notify(&record);
      SetCurrentDrop(nullptr);
      return true;
    }
    default:
      return false;
  }
}

IDC_NativeMenuButton::IDC_NativeMenuButton() = default;

int32_t IDC_NativeMenuButton::Notify(IDC_ControlNotify* record) {
  if (popup_mode_ != 0) {
    // In popup mode a click opens the menu and the user callback is not called, even when no menu
    // is set.
    if (menu_root_ != nullptr) ShowPopupMenu(this, this, menu_root_);
  } else {
    user_.Call(record);
  }
  return 1;
}

IDC_NativePushButton::IDC_NativePushButton(IDC_GuiInterface* parent) {
  normal_.font = FontPlain()->GetFont();
  pressed_.font = normal_.font;
  for (IDC_ButtonLook* look : {&normal_, &pressed_}) {
    // The looks point at the button's own colour members, so a later colour change needs no new
    // wiring.
    look->text_color = &text_color_;
    look->background_color = &background_color_;
  }
  if (parent != nullptr) parent->AddChild(this);
}

}  // namespace intui_gui
