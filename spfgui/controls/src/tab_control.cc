/*
 * Wraps the Windows tab control and lays out child elements inside its display area. The native
 * class keeps its tabs in an entry list that exists without a window, so tabs can be added early
 * and are inserted when the window is created; list position and native index have to stay equal.
 * A tab chosen by the user arrives as TCN_SELCHANGE, becomes the current entry and is then
 * reported by the group's callback. A choice made by code goes the other way, from the list to
 * TCM_SETCURSEL, and is not reported.
 */
#include "spfgui/controls/tab_control.h"

#include <commctrl.h>
#include <uxtheme.h>

#include "base/entry_point.h"
#include "base/handles.h"
#include "gui/child_call.h"
#include "gui/module.h"
#include "base/export_boundary.h"

namespace intui_gui {

namespace {

// The tab's two brushes, made when the library is loaded and deleted when
// it is unloaded.
struct TabBrushes {
  T_GdiObject<HBRUSH> dialog{CreateSolidBrush(kTabDialogColor.ToColorRef())};
  T_GdiObject<HBRUSH> field{CreateSolidBrush(kTabFieldColor.ToColorRef())};
};
// The colour handlers in TabProc return these handles and the system does not take ownership of
// them, so one pair serves all tab controls.
TabBrushes g_brushes;

void InitCommonControlsForTabs() {
  static bool done = false;
  if (done) return;
  InitCommonControls();
  done = true;
}

// SetWindowTheme of UxTheme, when there is one.
void ThemeOff(HWND window) {
  using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
  HMODULE theme = GetModuleHandleA("uxtheme.dll");
  if (theme == nullptr) theme = LoadLibraryA("uxtheme.dll");
  if (theme == nullptr) return;
  auto set_theme = reinterpret_cast<SetWindowThemeFn>(
      reinterpret_cast<void*>(GetProcAddress(theme, "SetWindowTheme")));
  // Some systems take no empty names (no atom for ""): a name that no theme
  // has turns the styles off just as well.
  if (set_theme != nullptr && FAILED(set_theme(window, L"", L""))) set_theme(window, L" ", L" ");
}

// Null gives 0, which is below the limit of 999 in TabProc, so such a message stays with the
// native procedure.
int ControlId(HWND window) { return window != nullptr ? GetDlgCtrlID(window) : 0; }

}  // namespace

IDC_NativeTabControl::IDC_NativeTabControl() : list_(new IDC_EntryList(this)) {}

IDC_NativeTabControl::~IDC_NativeTabControl() {
  // The window goes first, because its items carry pointers to entries of the list.
  DestroyNativeWindow();
  delete list_;
  list_ = nullptr;
}

DWORD IDC_NativeTabControl::TabStyle(int32_t flags) {
  DWORD style = 0;
  if (flags & kTabBottom) style |= TCS_BOTTOM;
  if (flags & kTabFocusNever) style |= TCS_FOCUSNEVER;
  if (flags & kTabButtons) style |= TCS_BUTTONS;
  if (flags & kTabFixedWidth) style |= TCS_FIXEDWIDTH;
  // TCS_RIGHT is the same bit as TCS_BOTTOM and means the right side only together with
  // TCS_VERTICAL; kTabRight alone therefore puts the tabs at the bottom.
  if (flags & kTabRight) style |= TCS_RIGHT;
  if (flags & kTabVertical) style |= TCS_VERTICAL;
  // The flat look applies only to button tabs, so both bits are set.
  if (flags & kTabFlatButtons) style |= TCS_BUTTONS | TCS_FLATBUTTONS;
  if (flags & kTabHotTrack) style |= TCS_HOTTRACK;
  if (flags & kTabMultiLine) style |= TCS_MULTILINE;
  if (flags & kTabTooltips) style |= TCS_TOOLTIPS;
  return style;
}

// These three leave the caller's size as it is; IDC_TabGroup computes real ones.
bool IDC_NativeTabControl::GetMinSize([[maybe_unused]] IDC_SizePair* size) { return true; }
bool IDC_NativeTabControl::GetPrefSize([[maybe_unused]] IDC_SizePair* size) { return true; }
bool IDC_NativeTabControl::GetMaxSize([[maybe_unused]] IDC_SizePair* size) { return true; }

bool IDC_NativeTabControl::SetFont(IDC_GuiFontInterface* font) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // Only the handle is stored. CreateNativeWindow sends it to the control, so a font has to be
    // set before the window is made; null keeps the former one.
    if (font != nullptr) font_ = font->GetFont();
    return true;
  });
}

int32_t IDC_NativeTabControl::RowCount() {
  if (hwnd_ == nullptr || !(style_flags_ & kTabMultiLine)) return 1;
  return static_cast<int32_t>(SendMessageA(hwnd_, TCM_GETROWCOUNT, 0, 0));
}

void IDC_NativeTabControl::InsertTab(IDC_ListEntry* entry, int32_t index) {
  // Without a window nothing is lost: CreateNativeWindow inserts the whole list later.
  if (hwnd_ == nullptr) return;
  // A tab control has one image list and each insertion with an image sets it again, so the
  // entries' images have to share a list for their indexes to fit.
  if (entry->image != nullptr && entry->image->holder != nullptr) {
    SendMessageA(hwnd_, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(entry->image->holder->list));
  }
  T_WString title = EntryTextWide(entry);
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
  item.pszText = wstring_text(title);
  item.iImage = entry->image != nullptr ? entry->image->index : -1;
  item.lParam = reinterpret_cast<LPARAM>(entry);
  // The wide message keeps titles intact although the window itself is created through the ANSI
  // call.
  SendMessageW(hwnd_, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

void IDC_NativeTabControl::UpdateTab(IDC_ListEntry* entry) {
  if (hwnd_ == nullptr) return;
  T_WString title = EntryTextWide(entry);
  TCITEMW item{};
  // TCIF_PARAM is left out, so the item keeps its pointer to the entry.
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = wstring_text(title);
  item.iImage = entry->image != nullptr ? entry->image->index : -1;
  SendMessageW(hwnd_, TCM_SETITEMW, static_cast<WPARAM>(list_->IndexOf(entry)),
               reinterpret_cast<LPARAM>(&item));
}

// Brings the native selection in line with the list. TCM_SETCURSEL sends no TCN_SELCHANGE, so this
// does not reach the callback. A current entry that is not selected leaves the control as it is.
void IDC_NativeTabControl::EnsureCurrentShown() {
  list_->EnsureCurrent();
  IDC_ListEntry* current = list_->Current();
  if (hwnd_ != nullptr && current != nullptr && current->selected) {
    SendMessageA(hwnd_, TCM_SETCURSEL, static_cast<WPARAM>(list_->IndexOf(current)), 0);
  }
}

HWND IDC_NativeTabControl::CreateNativeWindow(HWND parent) {
  // Makes the first SetBox on the new window select the current tab.
  laid_out_ = false;
  InitCommonControlsForTabs();
  HWND window = CreateWindowExA(0, "SysTabControl32", nullptr,
                                TabStyle(style_flags_) | WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 10, 10,
                                parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTabControlId)),
                                ModuleInstance(), nullptr);
  if (window == nullptr) return nullptr;
  // Has to come before the steps below: TabProc finds its object through the window, and InsertTab
  // does nothing while hwnd_ is null.
  AdoptWindow(window);
  ThemeOff(window);
  previous_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TabProc)));
  if (font_ != nullptr) SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  SendMessageA(window, TCM_SETPADDING, 0, MAKELPARAM(spacing_x_ + 6, spacing_y_ + 2));
  int32_t index = 0;
  // Counting in list order makes the native index of a tab equal to its IndexOf, which the later
  // updates and selections rely on.
  for (IDC_ListEntry* e = list_->First(); e != nullptr; e = list_->Next(e)) InsertTab(e, index++);
  if (!WindowShouldEnable()) EnableWindow(window, FALSE);
  return window;
}

bool IDC_NativeTabControl::DestroyNativeWindow() {
  if (hwnd_ != nullptr && previous_ != nullptr) {
    // The native procedure is put back while the window still exists, so the messages of its
    // destruction bypass TabProc. Clearing previous_ afterwards makes TabProc fall back to the
    // default procedure.
    SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
  }
  previous_ = nullptr;
  return IDC_NativeGadget::DestroyNativeWindow();
}

bool IDC_NativeTabControl::MoveTo(const IDC_Box& box) {
  if (hwnd_ == nullptr) return false;
  box_ = box;
  MoveWindow(hwnd_, box.left, box.top, box.Width(), box.Height(), FALSE);
  return true;
}

bool IDC_NativeTabControl::SetValue(const IDC_ValueRecord* value) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // Id -1 with no group key names no tab. That, an unknown id and state 0 all count as success
    // without effect: a tab is left only by choosing another.
    if (value == nullptr || (value->id == -1 && value->group_key == 0)) return true;
    IDC_ListEntry* entry = list_->FindId(value->id);
    if (entry == nullptr || value->state == 0) return true;
    list_->MakeCurrent(entry);
    if (hwnd_ != nullptr && entry->selected) {
      SendMessageA(hwnd_, TCM_SETCURSEL, static_cast<WPARAM>(list_->IndexOf(entry)), 0);
    }
    return true;
  });
}

const IDC_ValueRecord* IDC_NativeTabControl::GetValue() {
  return seh_ns::CalledOperation<const IDC_ValueRecord*>(
      nullptr, [&]() -> const IDC_ValueRecord* { return list_->CurrentValue(); });
}

bool IDC_NativeTabControl::HandleNotify(HWND window, UINT message, WPARAM wparam, NMHDR* header) {
  SetMessageResult(0);
  if (header->code == static_cast<UINT>(TCN_SELCHANGE)) {
    const LRESULT index = hwnd_ != nullptr ? SendMessageA(hwnd_, TCM_GETCURSEL, 0, 0) : -1;
    // An index of -1 means that no tab is selected, and the current entry stays.
    if (index != -1) list_->MakeCurrent(list_->At(static_cast<int32_t>(index)));
    return true;
  }
  if (header->code == TTN_GETDISPINFOA || header->code == TTN_GETDISPINFOW) return false;
  IDC_NativeGadget* other = ToolkitElementOf(header->hwndFrom);
  // Passes a notification from another element's window to that element; the test against this
  // prevents endless recursion.
  if (other != nullptr && other != this && other->GetHwnd() != nullptr) {
    return other->HandleNotify(window, message, wparam, header);
  }
  return false;
}

LRESULT CALLBACK IDC_NativeTabControl::TabProc(HWND window, UINT message, WPARAM wparam,
                                               LPARAM lparam) {
  return seh_ns::WindowProcedure([&]() -> LRESULT {
    auto* self = dynamic_cast<IDC_NativeTabControl*>(ToolkitElementOf(window));
    // Covers messages that arrive before previous_ is set or after it is cleared, when there is no
    // native procedure to call.
    if (self == nullptr || self->previous_ == nullptr) {
      return DefWindowProcA(window, message, wparam, lparam);
    }
    HWND parent = GetParent(window);
    switch (message) {
      case WM_PAINT:
        // Paints the tabs but not the page area. TCM_ADJUSTRECT shrinks the client rectangle to
        // the display area, which is cut out of the DC before the native procedure draws into it.
        // Calling previous_ directly with the DC avoids coming back to this branch; a paint that
        // already brings a DC goes to the native procedure whole.
        if (wparam == 0) {
          // The native control fills its display area on some systems: the
          // area inside the border keeps the erased background.
          PAINTSTRUCT paint;
          HDC dc = BeginPaint(window, &paint);
          RECT client;
          GetClientRect(window, &client);
          RECT display = client;
          CallWindowProcA(self->previous_, window, TCM_ADJUSTRECT, FALSE,
                          reinterpret_cast<LPARAM>(&display));
          ExcludeClipRect(dc, display.left, display.top, display.right, display.bottom);
          CallWindowProcA(self->previous_, window, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
          EndPaint(window, &paint);
          return 0;
        }
        break;
      case WM_ERASEBKGND: {
        RECT rect;
        GetClientRect(window, &rect);
        // Fills the page area too, which the WM_PAINT branch leaves untouched.
        FillRect(reinterpret_cast<HDC>(wparam), &rect, g_brushes.dialog.Get());
        return 0;
      }
      case WM_NOTIFY:
        // Controls on the pages send their messages to this window. Those with an id of 999 or
        // more are passed on to the parent; lower ids stay with the native procedure.
        if (ControlId(reinterpret_cast<NMHDR*>(lparam)->hwndFrom) >= 999) {
          return SendMessageA(parent, message, wparam, lparam);
        }
        break;
      case WM_DRAWITEM:
      case WM_MEASUREITEM:
      case WM_CONTEXTMENU:
        return SendMessageA(parent, message, wparam, lparam);
      case WM_COMMAND:
      case WM_HSCROLL:
      case WM_VSCROLL:
        if (ControlId(reinterpret_cast<HWND>(lparam)) >= 999) {
          return SendMessageA(parent, message, wparam, lparam);
        }
        break;
      case WM_CTLCOLORMSGBOX:
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORDLG:
      case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetTextColor(dc, RGB(255, 255, 255));
        // The text background has the brush's colour, so opaque text leaves no visible box.
        SetBkColor(dc, kTabDialogColor.ToColorRef());
        SetBkMode(dc, OPAQUE);
        return reinterpret_cast<LRESULT>(g_brushes.dialog.Get());
      }
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORSCROLLBAR: {
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetTextColor(dc, RGB(30, 30, 30));
        SetBkColor(dc, kTabFieldColor.ToColorRef());
        SetBkMode(dc, OPAQUE);
        return reinterpret_cast<LRESULT>(g_brushes.field.Get());
      }
      default:
        break;
    }
    return CallWindowProcA(self->previous_, window, message, wparam, lparam);
  });
}

// ---------------------------------------------------------------------------
// The tab group

IDC_TabGroup::~IDC_TabGroup() {
  // Closes the children while they still exist. If Open failed halfway, open is false and the base
  // destructor removes the window.
  if (state_.open) Close();
  DestroyChildren();
}

bool IDC_TabGroup::Show(bool show) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // When hiding, the tab window goes first, and when showing it comes last, so the children
    // change while it is out of sight. Their results are ignored.
    if (!show && hwnd_ != nullptr) ShowWindow(hwnd_, SW_HIDE);
    EveryChild([show](IDC_GuiInterface* child) { return ChildCall([&] { return child->Show(show); }), true; });
    state_.shown = show;
    shown_ = show;
    if (show && hwnd_ != nullptr) ShowWindow(hwnd_, WindowShouldShow() ? SW_SHOW : SW_HIDE);
    return true;
  });
}

bool IDC_TabGroup::Enable(bool enable) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // A child that refuses makes the call fail before the group's own state changes; children
    // already switched are not switched back.
    if (!EveryChild([enable](IDC_GuiInterface* child) { return ChildCall([&] { return child->Enable(enable); }); })) {
      return false;
    }
    state_.enabled = enable;
    enabled_ = enable;
    if (hwnd_ != nullptr) EnableWindow(hwnd_, WindowShouldEnable());
    return true;
  });
}

bool IDC_TabGroup::GetBox(IDC_Box* box) {
  *box = state_.box;
  return true;
}

bool IDC_TabGroup::SetBox(const IDC_Box* box) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (hwnd_ == nullptr) return false;
    // A new width can wrap multi-line tabs into another number of rows, which changes the space
    // left for the pages, so a new layout is requested.
    const int32_t rows_before = RowCount();
    MoveTo(*box);
    if (RowCount() != rows_before) RequestLayout(false);
    RECT display{0, 0, box->Width(), box->Height()};
    SendMessageA(hwnd_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    // An odd margin gives its extra pixel to the right or bottom. With margin_x_ 5 and a display
    // area from 4 to 104, the pages run from 4 + 2 = 6 to 104 - 1 - 3 = 100. The 1 is taken off
    // because a RECT ends one past its last pixel.
    const IDC_Box pages{display.left + margin_x_ / 2, display.top + margin_y_ / 2,
                        display.right - 1 - (margin_x_ - margin_x_ / 2),
                        display.bottom - 1 - (margin_y_ - margin_y_ / 2)};
    if (!laid_out_) {
      laid_out_ = true;
      EnsureCurrentShown();
    }
    if (!method_.PlaceChildren(&children_, pages)) return false;
    // Stored only after the children were placed, so GetBox keeps the former box when that fails.
    state_.box = *box;
    return true;
  });
}

// Turns the children's size, already in *size, into the outer size. TRUE makes TCM_ADJUSTRECT grow
// a display area to its window, which can move left and top below zero, hence the differences: 200
// by 100 that becomes (-4, -24, 204, 104) gives 208 by 128, plus the margins. Without a window
// only the margins are added.
bool IDC_TabGroup::WindowSize(IDC_SizePair* size, bool ok) {
  if (!ok) return false;
  if (hwnd_ != nullptr) {
    RECT rect{0, 0, size->width, size->height};
    SendMessageA(hwnd_, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
    size->width = rect.right - rect.left;
    size->height = rect.bottom - rect.top;
  }
  size->width += margin_x_;
  size->height += margin_y_;
  return true;
}

bool IDC_TabGroup::GetMinSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (!WindowSize(size, method_.SumSizes(&children_, IDC_LayoutMethod_HV::kMinimum, size))) {
      return false;
    }
    // The flags come last, so that neither tabs nor margins are added to the zero.
    if (state_.size_flags & kSizeMinWidthZero) size->width = 0;
    if (state_.size_flags & kSizeMinHeightZero) size->height = 0;
    return true;
  });
}

bool IDC_TabGroup::GetPrefSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    return WindowSize(size, method_.SumSizes(&children_, IDC_LayoutMethod_HV::kPreferred, size));
  });
}

bool IDC_TabGroup::GetMaxSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (!WindowSize(size, method_.SumSizes(&children_, IDC_LayoutMethod_HV::kMaximum, size))) {
      return false;
    }
    if (state_.size_flags & kSizeMaxWidthUnbounded) size->width = kUnbounded;
    if (state_.size_flags & kSizeMaxHeightUnbounded) size->height = kUnbounded;
    return true;
  });
}

void IDC_TabGroup::ResetSizes() {
  seh_ns::CalledOperation([&] { GroupResetSizes(); });
}
bool IDC_TabGroup::UpdateSizes() {
  return seh_ns::CalledOperation(false, [&]() -> bool { return GroupUpdateSizes(); });
}
IDC_LayoutNode* IDC_TabGroup::NextChild(IDC_LayoutNode* node) {
  return seh_ns::CalledOperation<IDC_LayoutNode*>(nullptr, [&]() -> IDC_LayoutNode* { return GroupNextChild(node); });
}
IDC_GuiInterface* IDC_TabGroup::ChildOfNode(IDC_LayoutNode* node) {
  return node != nullptr ? node->child : nullptr;
}
IDC_LayoutNode* IDC_TabGroup::FindChildNode(IDC_GuiInterface* element) {
  return seh_ns::CalledOperation<IDC_LayoutNode*>(nullptr,
                                                  [&]() -> IDC_LayoutNode* { return GroupFindChildNode(element); });
}
bool IDC_TabGroup::AddChild(IDC_GuiInterface* element) {
  return seh_ns::CalledOperation(false, [&]() -> bool { return GroupAddChild(element); });
}
bool IDC_TabGroup::RemoveChild(IDC_GuiInterface* element) {
  return seh_ns::CalledOperation(false, [&]() -> bool { return GroupRemoveChild(element); });
}

bool IDC_TabGroup::Open() {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // An existing window is kept, so after a child has failed to open, another call goes on with
    // the same window.
    if (hwnd_ == nullptr && !IDC_NativeGadget::Open()) return false;
    if (!EveryChild([](IDC_GuiInterface* child) { return ChildCall([&] { return child->Open(); }); })) return false;
    state_.open = true;
    return true;
  });
}

bool IDC_TabGroup::Close() {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // Children close first, because destroying a window also destroys the windows inside it.
    EveryChild([](IDC_GuiInterface* child) { return ChildCall([&] { return child->Close(); }), true; });
    DestroyNativeWindow();
    state_.open = false;
    state_.shown = false;
    shown_ = false;
    return true;
  });
}

bool IDC_TabGroup::Redraw(bool flag) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    EveryChild([flag](IDC_GuiInterface* child) { return ChildCall([&] { return child->Redraw(flag); }), true; });
    if (flag && hwnd_ != nullptr) InvalidateRect(hwnd_, nullptr, TRUE);
    return true;
  });
}

bool IDC_TabGroup::HandleNotify(HWND window, UINT message, WPARAM wparam, NMHDR* header) {
  // The base has to run first: it makes the chosen tab current, and GetValue below reads the id
  // from there.
  const bool handled = IDC_NativeTabControl::HandleNotify(window, message, wparam, header);
  if (handled && header->code == static_cast<UINT>(TCN_SELCHANGE)) {
    IDC_EntryEvent event{GetValue()->id, this, 0};
    Notify(&event);
  }
  return handled;
}

void IDC_TabGroup::Notify(IDC_EntryEvent* event) { notify_.Call(event); }

bool IDC_TabGroup::InsertEntry(const IDC_EntryPos* position, const IDC_EntryDesc* desc) {
  IDC_EntryDesc tab = *desc;
  // The control draws its tabs in one font, so a font per entry is dropped from the copy.
  tab.font = nullptr;
  IDC_ListEntry* entry = list_->Insert(list_->Find(*position), tab);
  if (entry == nullptr) return false;
  InsertTab(entry, list_->IndexOf(entry));
  EnsureCurrentShown();
  return true;
}

bool IDC_TabGroup::SetEntry(const IDC_EntryPos* position, const IDC_EntryDesc* desc) {
  IDC_ListEntry* entry = list_->Find(*position);
  // A position that matches no tab appends a new one instead of failing. For a tab that is found,
  // the text is always replaced, with null as empty, while a null image keeps the old one.
  if (entry == nullptr) return InsertEntry(&kEntryEnd, desc);
  entry->text.Set(desc->text != nullptr ? desc->text : "");
  string_store_codepage(entry->text, static_cast<CodePageSelector>(desc->code_page));
  if (desc->image != nullptr) entry->image = desc->image;
  UpdateTab(entry);
  EnsureCurrentShown();
  return true;
}

bool IDC_TabGroup::RemoveEntries(const IDC_EntryPos* position, int32_t count) {
  bool current_removed = false;
  // Gets the window and the delete message so that list and control lose the same tabs. The result
  // tells whether the current tab was removed: false can also mean that other tabs went.
  if (!list_->RemoveRun(*position, count, hwnd_, TCM_DELETEITEM, &current_removed)) return false;
  if (current_removed) EnsureCurrentShown();
  return current_removed;
}

IDC_EntryPos IDC_TabGroup::FindEntry(const IDC_EntryPos* position) {
  return list_->Locate(*position);
}

bool IDC_TabGroup::AddTab(IDC_ValuePair value) { return AddTab("", value, nullptr); }

bool IDC_TabGroup::AddTab(const char* title, IDC_ValuePair value, IDC_ImageRef* image) {
  const IDC_EntryDesc desc = IDC_EntryList::TextDesc(title, value, image);
  return InsertEntry(&kEntryEnd, &desc);
}

// Goes through SetEntry, so a position without a tab adds one with this title at the end.
bool IDC_TabGroup::SetTabTitle(const IDC_EntryPos* position, const char* title) {
  IDC_EntryDesc desc;
  desc.text = title;
  return SetEntry(position, &desc);
}

bool IDC_TabGroup::SetTabImage(const IDC_EntryPos* position, IDC_ImageRef* image) {
  IDC_EntryDesc desc;
  desc.text = "";
  desc.image = image;
  return SetEntry(position, &desc);
}

}  // namespace intui_gui
