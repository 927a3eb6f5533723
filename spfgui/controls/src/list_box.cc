/*
 * Runs a native LISTBOX window over an IDC_EntryList and adds the owner's callbacks on top.
 * Entries live in the list whether or not a window exists; CreateNativeWindow fills the window
 * from them, and later insertions go through AddToWindow. ShowSelection pushes the entries'
 * selected flags to the window, and SyncFromWindow reads them back after a user's click.
 * IDC_ListBox::HandleMessage lets the native class update this state first and only then calls the
 * owner, who may delete the control in that callback.
 */
#include "spfgui/controls/list_box.h"

#include <algorithm>

#include "base/export_boundary.h"
#include "control_support.h"
#include "gui/menu.h"
#include "gui/module.h"

namespace intui_gui {

IDC_NativeListBox::IDC_NativeListBox() : list_(new IDC_EntryList(this)) { extra_width_ = 2; }

IDC_NativeListBox::~IDC_NativeListBox() {
  // The selection array lives in the list's pool and goes with it.
  delete list_;
  list_ = nullptr;
}

bool IDC_NativeListBox::SetFont(IDC_GuiFontInterface* font) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (font != nullptr) font_ = font->GetFont();
    return true;
  });
}

// Measures an empty text, so no entry's text affects the size. Borders and scroll bar are added to
// the width: with 2-pixel edges, a 17-pixel scroll bar and extra_width_ 2, the result is the
// measured width + 23.
IDC_SizePair IDC_NativeListBox::Measure(int32_t mode) {
  IDC_LabelLayout label;
  IDC_TextMeasure measure;
  if (label_ != nullptr) {
    label.window = hwnd_;
    label.font = font_;
    label.text = "";
    label.gap = label_gap_;
    measure.label = &label;
  }
  measure.window = hwnd_;
  measure.font = font_;
  measure.text = "";
  measure.limits = limits_;
  measure.size_flags = limit_flags_;
  measure.rows = visible_rows_;
  measure.mode = mode;
  measure.Measure();
  return {measure.width + extra_width_ + 2 * GetSystemMetrics(SM_CXEDGE) +
              GetSystemMetrics(SM_CXHSCROLL),
          measure.height + extra_height_ + 2 * GetSystemMetrics(SM_CYEDGE)};
}

bool IDC_NativeListBox::GetMinSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    *size = Measure(kMeasureMin);
    return true;
  });
}

bool IDC_NativeListBox::GetPrefSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    *size = Measure(kMeasurePref);
    return true;
  });
}

bool IDC_NativeListBox::GetMaxSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    *size = Measure(kMeasureMax);
    return true;
  });
}

void IDC_NativeListBox::AddToWindow(IDC_ListEntry* entry, int32_t index, bool insert) {
  if (hwnd_ == nullptr) return;
  const LRESULT at = AddWindowString(hwnd_, insert ? LB_INSERTSTRING : LB_ADDSTRING,
                                     insert ? static_cast<WPARAM>(index) : 0, entry);
  // A negative answer is LB_ERR or LB_ERRSPACE. Otherwise the item's data gets the entry's
  // address, which WM_DRAWITEM uses to find what to draw.
  if (at >= 0) SendMessageA(hwnd_, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(entry));
}

// A multiple-selection window takes a flag for each item with LB_SETSEL; a single-selection one
// takes just the index of its selected item with LB_SETCURSEL.
void IDC_NativeListBox::ShowSelection() {
  if (hwnd_ == nullptr) return;
  int32_t index = 0;
  for (IDC_ListEntry* e = list_->First(); e != nullptr; e = list_->Next(e), ++index) {
    if (MultiSelection()) {
      SendMessageA(hwnd_, LB_SETSEL, e->selected, index);
    } else if (e->selected) {
      SendMessageA(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
  }
}

void IDC_NativeListBox::EnsureCurrentShown() {
  if (!(flags_ & kListKeepCurrent)) return;
  IDC_ListEntry* entry = list_->EnsureCurrent();
  if (entry == nullptr || hwnd_ == nullptr) return;
  const int32_t index = list_->IndexOf(entry);
  if (MultiSelection()) {
    SendMessageA(hwnd_, LB_SETSEL, entry->selected, index);
  } else if (entry->selected) {
    SendMessageA(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
}

HWND IDC_NativeListBox::CreateNativeWindow(HWND parent) {
  const int id = NextPanelControlId();
  // Without LBS_SORT the window keeps insertion order, so item index and list index stay equal,
  // which SyncFromWindow and RemoveRun count on.
  DWORD style = WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
  if (label_ != nullptr) style |= LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS;
  if (flags_ & kListExtendedSel) {
    style |= LBS_EXTENDEDSEL;
  } else if (flags_ & kListMultipleSel) {
    style |= LBS_MULTIPLESEL;
  } else if (flags_ & kListNoSel) {
    style |= LBS_NOSEL;
  }
  // For a child window the menu parameter carries the control id, which comes back in WM_COMMAND.
  const auto menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
  HWND window = WideWindow() ? CreateWindowExW(0, L"LISTBOX", nullptr, style, 0, 0, 0, 0, parent,
                                               menu, ModuleInstance(), nullptr)
                             : CreateWindowExA(0, "LISTBOX", nullptr, style, 0, 0, 0, 0, parent,
                                               menu, ModuleInstance(), nullptr);
  if (window == nullptr) return nullptr;
  // Has to come before the entries are added: AddToWindow and ShowSelection do nothing while hwnd_
  // is null.
  AdoptWindow(window);
  if (font_ != nullptr) SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  if (!WindowShouldEnable()) EnableWindow(window, FALSE);
  for (IDC_ListEntry* e = list_->First(); e != nullptr; e = list_->Next(e)) AddToWindow(e, 0, false);
  if (flags_ & kListKeepCurrent) list_->EnsureCurrent();
  ShowSelection();
  if (WindowShouldShow()) ShowWindow(window, SW_SHOW);
  return window;
}

// LB_GETSEL answers a positive number for a selected item, 0 for an unselected one and LB_ERR (-1)
// on failure, so a failure reads as unselected. Entries whose flag already matches are skipped,
// which spares their observers a call.
void IDC_NativeListBox::ReadSelectedStates(bool* changed) {
  int32_t index = 0;
  for (IDC_ListEntry* e = list_->First(); e != nullptr; e = list_->Next(e), ++index) {
    const uint8_t selected = SendMessageA(hwnd_, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
    if (selected != e->selected) {
      list_->SetSelected(e, selected);
      *changed = true;
    }
  }
}

// Takes the caret item as the current entry, then copies the window's selection into the entries.
// The answer tells whether a flag changed; a move of the caret alone does not count.
bool IDC_NativeListBox::SyncFromWindow() {
  if (hwnd_ == nullptr) return false;
  const LRESULT caret = SendMessageA(hwnd_, LB_GETCARETINDEX, 0, 0);
  if (caret < 0) return false;
  list_->SetCurrent(list_->At(static_cast<int32_t>(caret)));
  bool changed = false;
  ReadSelectedStates(&changed);
  return changed;
}

// The window is emptied first, since its item data points to the entries freed below.
void IDC_NativeListBox::ClearEntries(HWND window) {
  if (window != nullptr) SendMessageA(window, LB_RESETCONTENT, 0, 0);
  list_->SetCurrent(nullptr);
  while (IDC_ListEntry* e = list_->First()) list_->Remove(e);
}

// An id of -1 with group_key 0 names no entry and skips the first part. Otherwise the entry must
// exist, or nothing changes and the answer is false. In a multiple-selection list, pairs decide
// which entries take the state, and without pairs each entry takes it.
bool IDC_NativeListBox::SetValue(const IDC_ValueRecord* value) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (value == nullptr) return false;
    if (value->id != -1 || value->group_key != 0) {
      IDC_ListEntry* entry = list_->FindId(value->id);
      if (entry == nullptr) return false;
      if (!MultiSelection()) {
        for (IDC_ListEntry* e = list_->First(); e != nullptr; e = list_->Next(e)) {
          if (e->selected) list_->SetSelected(e, 0);
        }
      }
      list_->SetCurrent(entry);
      if (entry->selected != value->state) list_->SetSelected(entry, value->state);
    }
    if (MultiSelection()) {
      const IDC_ValuePair* pairs = ValuePairs(value);
      if (pairs != nullptr) {
        for (int32_t i = 0; i < ValuePairCount(value); ++i) {
          // GetValue fills an empty selection with one {-1, 0} pair, which names no entry and is
          // passed over here.
          if (pairs[i].id == -1 && pairs[i].user_value == 0) continue;
          IDC_ListEntry* entry = list_->FindId(pairs[i].id);
          if (entry != nullptr && entry->selected != value->state) {
            list_->SetSelected(entry, value->state);
          }
        }
      } else {
        for (IDC_ListEntry* e = list_->First(); e != nullptr; e = list_->Next(e)) {
          if (e->selected != value->state) list_->SetSelected(e, value->state);
        }
      }
    }
    // A state of 0 can leave nothing selected; under kListKeepCurrent an entry is selected again
    // before the window is updated.
    EnsureCurrentShown();
    ShowSelection();
    return true;
  });
}

// Returns the list's shared value record with the selection attached: reserved0 points to the
// pairs and reserved1 counts them. With ids 4 and 9 selected that is two pairs; with none it is
// one pair {-1, 0} and a count of 1. The next call reuses or replaces the array.
const IDC_ValueRecord* IDC_NativeListBox::GetValue() {
  return seh_ns::CalledOperation<const IDC_ValueRecord*>(nullptr, [&]() -> const IDC_ValueRecord* {
    int32_t selected = 0;
    for (IDC_ListEntry* e = list_->First(); e != nullptr; e = list_->Next(e)) selected += e->selected;
    const int32_t needed = std::max(selected, 1);
    if (selection_capacity_ < needed) {
      auto* grown = static_cast<IDC_ValuePair*>(
          PoolAllocMem(list_->Pool(), sizeof(IDC_ValuePair) * static_cast<size_t>(needed), 0));
      if (grown != nullptr) {
        PoolFreeMem(list_->Pool(), selection_);
        selection_ = grown;
        selection_capacity_ = needed;
      }
    }
    IDC_GadgetValue* value = list_->CurrentValue();
    if (selection_ == nullptr) {
      value->reserved0 = 0;
      value->reserved1 = 0;
      return value;
    }
    for (int32_t i = 0; i < needed; ++i) selection_[i] = {-1, 0};
    int32_t at = 0;
    for (IDC_ListEntry* e = list_->First(); e != nullptr && at < needed; e = list_->Next(e)) {
      if (e->selected) selection_[at++] = {e->id, reinterpret_cast<int64_t>(e->observer)};
    }
    value->reserved0 = reinterpret_cast<int64_t>(selection_);
    value->reserved1 = selected > 0 ? selected : 1;
    return value;
  });
}

// Loads the shared label for one entry, so that measuring and drawing work from the same settings.
// An entry without its own font gets the control's, and kListCentre wins over kListRight.
void IDC_NativeListBox::PrepareLabel(IDC_ListEntry* entry) {
  IDC_LabelLayout& label = *label_;
  label.window = hwnd_;
  label.font = entry->font != nullptr ? entry->font : font_;
  label.image = entry->image != nullptr ? *entry->image : IDC_ImageRef{};
  label.second_image = {};
  label.text = string_text(entry->text);
  label.code_page = static_cast<int32_t>(string_codepage(entry->text));
  label.gap = label_gap_;
  label.margin_width = extra_width_;
  label.margin_height = extra_height_;
  label.placement = ((flags_ & kListCentre) ? kLabelCentre : (flags_ & kListRight) ? kLabelRight : 0) |
                    ((flags_ & kListImageAbove) ? kLabelImageAbove : 0) |
                    ((flags_ & kListImageBelow) ? kLabelTextAbove : 0);
  label.indent = entry->indent;
}

// For the list box with callbacks, true lets IDC_ListBox::HandleMessage go on to the owner, and
// false ends the message there.
bool IDC_NativeListBox::HandleMessage([[maybe_unused]] HWND window, UINT message, WPARAM wparam,
                                      LPARAM lparam) {
  switch (message) {
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
      auto* entry = reinterpret_cast<IDC_ListEntry*>(item->itemData);
      if (label_ == nullptr || entry == nullptr || item->itemData == static_cast<ULONG_PTR>(LB_ERR)) {
        return false;
      }
      PrepareLabel(entry);
      label_->dc = item->hDC;
      label_->text_color = nullptr;
      label_->background_color = nullptr;
      label_->transparent = 0;
      label_->disabled = WindowShouldEnable() ? 0 : 1;
      label_->selected = (item->itemState & ODS_SELECTED) ? 1 : 0;
      label_->Draw({item->rcItem.left, item->rcItem.top, item->rcItem.right - 1,
                    item->rcItem.bottom - 1});
      // The device context belongs to this message, so the shared label must not keep it.
      label_->dc = nullptr;
      if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
      return true;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      // This message can arrive while LB_ADDSTRING or LB_INSERTSTRING is still running, before
      // AddToWindow has stored the entry's address, so the entry is found by index. It must
      // therefore be in the list before it goes to the window.
      if (label_ == nullptr || static_cast<int32_t>(item->itemID) >= list_->Count()) return false;
      PrepareLabel(list_->At(static_cast<int32_t>(item->itemID)));
      label_->dc = nullptr;
      const IDC_SizePair size = label_->GetSize();
      item->itemWidth = static_cast<UINT>(size.width);
      item->itemHeight = static_cast<UINT>(size.height);
      return true;
    }
    case WM_CONTEXTMENU: {
      // The click point in the list's own coordinates: the menu opens there.
      POINT point{static_cast<int16_t>(LOWORD(lparam)), static_cast<int16_t>(HIWORD(lparam))};
      // The halves were read as signed 16-bit numbers, because a monitor left of or above the main
      // one gives negative positions: 0xFFF6 is -10.
      ScreenToClient(hwnd_, &point);
      click_ = point;
      context_entry_ = nullptr;
      const LRESULT count = SendMessageA(hwnd_, LB_GETCOUNT, 0, 0);
      // Searches from the first visible item down and stops at the first one below the point; only
      // the height is compared. A click under the last item leaves context_entry_ null and picks
      // empty_menu_.
      for (LRESULT i = SendMessageA(hwnd_, LB_GETTOPINDEX, 0, 0); i >= 0 && i < count; ++i) {
        RECT rect;
        if (SendMessageA(hwnd_, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rect)) == LB_ERR ||
            rect.top > point.y) {
          break;
        }
        if (point.y >= rect.top && point.y < rect.bottom) {
          context_entry_ = list_->At(static_cast<int32_t>(i));
          break;
        }
      }
      if (context_entry_ != nullptr) {
        context_menu_ =
            context_entry_->context_menu != nullptr ? context_entry_->context_menu : entry_menu_;
      } else {
        context_menu_ = empty_menu_;
      }
      return true;
    }
    case WM_COMMAND:
      switch (HIWORD(wparam)) {
        case LBN_SELCHANGE:
          // An unchanged selection answers false, which keeps the owner from being notified unless
          // kListReportUnchanged is set.
          return SyncFromWindow() || (flags_ & kListReportUnchanged);
        case LBN_DBLCLK:
          // Synchronised first so that the event built from GetValue() carries the entry that was
          // double-clicked.
          SyncFromWindow();
          return (flags_ & kListReportDoubleClick) != 0;
        case LBN_SELCANCEL: {
          if (hwnd_ == nullptr) return (flags_ & kListReportUnchanged) != 0;
          list_->SetCurrent(nullptr);
          bool changed = false;
          ReadSelectedStates(&changed);
          return changed || (flags_ & kListReportUnchanged);
        }
        default:
          return true;
      }
    default:
      return false;
  }
}

// Under kListSelectOnContext a right click on an unselected entry selects it alone before the menu
// opens; a click on a selected entry leaves a multiple selection as it is.
bool IDC_NativeListBox::ShowEntryMenu(IDC_MenuEntry* menu) {
  IDC_ListEntry* entry = context_entry_;
  if (entry != nullptr && (flags_ & kListSelectOnContext) && !entry->selected) {
    for (IDC_ListEntry* e = list_->First(); e != nullptr; e = list_->Next(e)) {
      if (e->selected) list_->SetSelected(e, 0);
    }
    list_->SetCurrent(entry);
    list_->SetSelected(entry, 1);
    ShowSelection();
    // The null window makes IDC_ListBox::HandleMessage skip the native part, which would clear the
    // current entry, and go straight to the owner's notification.
    HandleMessage(nullptr, WM_COMMAND, MAKEWPARAM(0, LBN_SELCANCEL), 0);
  }
  if (menu == nullptr) return false;
  IDC_MenuCommandMap map;
  map.builder = IDC_MenuBuilder::Create(menu);
  if (!map.builder) return false;
  map.builder->menu = CreatePopupMenu();
  // The click point is in client coordinates; the popup's position starts
  // at the window's corner, outside the border.
  POINT offset = click_;
  if (hwnd_ != nullptr) {
    RECT window_rect;
    GetWindowRect(hwnd_, &window_rect);
    POINT origin{0, 0};
    ClientToScreen(hwnd_, &origin);
    // With a one-pixel border, a click at (10, 20) becomes (11, 21).
    offset.x += origin.x - window_rect.left;
    offset.y += origin.y - window_rect.top;
  }
  const bool chosen = TrackNativePopupMenuAt(&map, this, &offset);
  map.builder.Reset();
  return chosen;
}

// ---------------------------------------------------------------------------
// The list box with its owner's callbacks and entry operations

bool IDC_ListBox::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window != nullptr && !IDC_NativeListBox::HandleMessage(window, message, wparam, lparam)) {
    return false;
  }
  if (message == WM_CONTEXTMENU) {
    IDC_EntryEvent event{-1, this, 0};
    ContextRequest(&event);
    return true;
  }
  if (message == WM_COMMAND) {
    const WORD code = HIWORD(wparam);
    if (code == LBN_SELCHANGE || code == LBN_SELCANCEL) {
      IDC_EntryEvent event{GetValue()->id, this, 0};
      // The owner may delete this object in the callback, so nothing after it may read a member.
      Notify(&event);
    } else if (code == LBN_DBLCLK) {
      IDC_EntryEvent event{GetValue()->id, this, 3};
      Notify(&event);
    }
    return true;
  }
  return false;
}

void IDC_ListBox::Notify(IDC_EntryEvent* event) { notify_.Call(event); }

bool IDC_ListBox::ContextRequest(IDC_EntryEvent* event) {
  // Made before the callback so that it can tell whether the callback deleted this object; if so,
  // true is answered without reading context_menu_.
  const intui_gui::T_LiveToken alive(this);
  if (context_.Call(event)) return true;
  if (!alive) return true;
  if (context_menu_ != nullptr) return ShowEntryMenu(context_menu_);
  return false;
}

// A position that Find cannot resolve gives null, and Insert then appends. IndexOf turns either
// case into a window index: an entry appended to a list of three goes in at 3.
bool IDC_ListBox::InsertEntry(const IDC_EntryPos* position, const IDC_EntryDesc* desc) {
  IDC_ListEntry* entry = list_->Insert(list_->Find(*position), *desc);
  if (entry == nullptr) return false;
  // Set before AddToWindow, because an owner-drawn list asks for the item's size while the text is
  // being added, and PrepareLabel reads the indent for it.
  if (default_indent_ >= 0) entry->indent = static_cast<uint8_t>(default_indent_);
  AddToWindow(entry, list_->IndexOf(entry), true);
  if (hwnd_ != nullptr) InvalidateRect(hwnd_, nullptr, TRUE);
  EnsureCurrentShown();
  return true;
}

bool IDC_ListBox::SetEntry(const IDC_EntryPos* position, const IDC_EntryDesc* desc) {
  IDC_ListEntry* entry = list_->Find(*position);
  if (entry == nullptr) {
    // No entry at the position means a new one at the end, so the index 0 passed below is not
    // used.
    entry = list_->Insert(nullptr, *desc);
    if (entry == nullptr) return false;
    AddToWindow(entry, 0, false);
  } else {
    IDC_EntryList::Apply(entry, *desc);
  }
  if (default_indent_ >= 0) entry->indent = static_cast<uint8_t>(default_indent_);
  EnsureCurrentShown();
  return true;
}

bool IDC_ListBox::RemoveEntries(const IDC_EntryPos* position, int32_t count) {
  // The right-clicked entry may be among them.
  int32_t left = count;
  // Walks the same run that RemoveRun frees, so that context_entry_ does not keep a pointer into
  // it.
  for (IDC_ListEntry* e = list_->Find(*position); e != nullptr && left > 0; e = list_->Next(e), --left) {
    if (e == context_entry_) context_entry_ = nullptr;
  }
  bool current_removed = false;
  if (!list_->RemoveRun(*position, count, hwnd_, LB_DELETESTRING, &current_removed)) return false;
  // Under kListKeepCurrent the first remaining entry takes over from a removed current one.
  if (current_removed) EnsureCurrentShown();
  return true;
}

IDC_EntryPos IDC_ListBox::FindEntry(const IDC_EntryPos* position) {
  return list_->Locate(*position);
}

bool IDC_ListBox::AddEntry(const char* text, IDC_ValuePair value) {
  const IDC_EntryDesc desc = IDC_EntryList::TextDesc(text, value);
  return InsertEntry(&kEntryEnd, &desc);
}

}  // namespace intui_gui
