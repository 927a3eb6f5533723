/*
 * Runs a Win32 combo box from an entry list that exists with or without a window.
 * CreateNativeWindow copies the entries, the current one and the tooltip into play, and later
 * insertions go to the list first and then, while hwnd_ is set, to the window. A row carries a
 * pointer to its entry as item data, and row numbers must match list positions, because selection
 * is translated by index both ways. The user's choice arrives as WM_COMMAND: the native class
 * makes the entry current, and the derived class reads it back through GetValue and reports it to
 * the owner's callback.
 */
#include "spfgui/controls/combo_box.h"

#include <algorithm>

#include "base/export_boundary.h"
#include "control_support.h"
#include "gui/module.h"
#include "gui/window.h"

namespace intui_gui {

IDC_NativeComboBox::IDC_NativeComboBox() : list_(new IDC_EntryList(this)) { extra_width_ = 2; }

IDC_NativeComboBox::~IDC_NativeComboBox() {
  delete list_;
  list_ = nullptr;
}

// A null text is stored as an empty one. CreateNativeWindow registers a tooltip only when the text
// is not empty at that moment, so set it before the window is made.
void IDC_NativeComboBox::SetTooltip(const char* text, CodePageSelector code_page) {
  if (list_ == nullptr) return;
  list_->tooltip.Set(text != nullptr ? text : "");
  string_store_codepage(list_->tooltip, code_page);
}

const T_String& IDC_NativeComboBox::GetTooltipText() {
  if (list_ == nullptr || string_text(list_->tooltip) == nullptr) return IDC_NativeGadget::GetTooltipText();
  return list_->tooltip;
}

bool IDC_NativeComboBox::SetFont(IDC_GuiFontInterface* font) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // A null font keeps the previous handle. The new handle counts at once for measuring, even
    // while the window still shows the old one.
    if (font != nullptr) font_ = font->GetFont();
    return true;
  });
}

// Works on a copy of limits_, so the row counts given here never stick. A count of zero or less
// leaves the owner's own line limit in force. The width also makes room for the arrow or scroll
// bar.
IDC_SizePair IDC_NativeComboBox::Measure(int32_t mode, int32_t rows_min, int32_t rows_max,
                                         int32_t rows_pref) {
  IDC_TextMeasure measure;
  measure.window = hwnd_;
  measure.font = font_;
  measure.text = "";
  measure.limits = limits_;
  measure.size_flags = limit_flags_;
  measure.mode = mode;
  if (rows_min > 0) measure.limits.min_height_lines = rows_min;
  if (rows_max > 0) measure.limits.max_height_lines = rows_max;
  if (rows_pref > 0) measure.limits.pref_height_lines = rows_pref;
  measure.Measure();
  return {measure.width + extra_width_ + GetSystemMetrics(SM_CXHSCROLL) + 4,
          measure.height + extra_height_ + 14};
}

bool IDC_NativeComboBox::GetMinSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // A simple combo box shows its list permanently under the edit field, so it needs at least two
    // rows; the drop-down kinds need only the field.
    const int32_t rows = kind_ == kComboSimple ? 2 : 1;
    *size = Measure(kMeasureMin, rows, rows, 0);
    return true;
  });
}

bool IDC_NativeComboBox::GetPrefSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // One row for the field plus the visible list rows: the default of 3 gives 4. The cap of 25
    // keeps a large setting from asking for an oversized window.
    const int32_t rows = std::min(kind_ == kComboSimple ? visible_rows_ + 1 : 1, 25);
    *size = Measure(kMeasurePref, 0, 0, rows);
    return true;
  });
}

bool IDC_NativeComboBox::GetMaxSize(IDC_SizePair* size) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // A simple box grows until every entry shows, up to the cap: 10 entries give 11 rows, 40
    // entries give 25.
    const int32_t rows = std::min(kind_ == kComboSimple ? list_->Count() + 1 : 1, 25);
    *size = Measure(kMeasureMax, rows, rows, 0);
    return true;
  });
}

bool IDC_NativeComboBox::SetBox(const IDC_Box* box) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    if (kind_ == kComboSimple) return IDC_NativeGadget::SetBox(box);
    // Without a window the box is not remembered, so the layout has to set it again once the
    // window exists.
    if (hwnd_ == nullptr) return true;
    // The window of a drop-down combo box holds its list as well.
    int32_t tallest = 0;
    for (IDC_ListEntry* e = list_->First(); e != nullptr; e = list_->Next(e)) {
      IDC_TextMeasure measure;
      measure.window = hwnd_;
      measure.font = font_;
      measure.text = string_text(e->text);
      measure.code_page = static_cast<int32_t>(string_codepage(e->text));
      measure.mode = kMeasurePref;
      measure.Measure();
      tallest = std::max(tallest, measure.height);
    }
    IDC_Box extended = *box;
    // Adds the drop-down list's height below the field: 3 visible rows with a tallest entry of 20
    // add 64 pixels. With no entries only the 4 are added.
    extended.bottom += visible_rows_ * tallest + 4;
    // box_ holds the extended box, not the one passed in, so the same layout box still resizes the
    // window when taller entries or more visible rows have changed the sum.
    if (extended == box_) return true;
    box_ = extended;
    MoveWindow(hwnd_, extended.left, extended.top, extended.Width(), extended.Height(), TRUE);
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE);
    return true;
  });
}

void IDC_NativeComboBox::AddToWindow(IDC_ListEntry* entry, int32_t index, bool insert) {
  if (hwnd_ == nullptr) return;
  const UINT message = insert ? CB_INSERTSTRING : CB_ADDSTRING;
  const LRESULT at = AddWindowString(hwnd_, message, insert ? index : 0, entry);
  // WM_DRAWITEM gets its entry from this item data. A negative answer (CB_ERR or CB_ERRSPACE)
  // means that no row was added and there is nothing to attach to.
  if (at >= 0) SendMessageA(hwnd_, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(entry));
}

// Looks the index up afresh, since an insertion or removal before the current entry moves it. With
// an empty list there is no current entry and the window is left alone.
void IDC_NativeComboBox::EnsureCurrentShown() {
  list_->EnsureCurrent();
  IDC_ListEntry* current = list_->Current();
  if (hwnd_ != nullptr && current != nullptr) {
    SendMessageA(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(list_->IndexOf(current)), 0);
  }
}

HWND IDC_NativeComboBox::CreateNativeWindow(HWND parent) {
  const int id = NextPanelControlId();
  // CBS_SORT must stay out of these styles: sorted rows would no longer match the list positions
  // that IndexOf and At translate.
  DWORD style = WS_CHILD | WS_VSCROLL | CBS_AUTOHSCROLL;
  style |= kind_ == kComboSimple ? CBS_SIMPLE
           : kind_ == kComboDropDownList ? CBS_DROPDOWNLIST
                                         : CBS_DROPDOWN;
  // Owner drawing is fixed when the window is made, so a label drawer set later does not change an
  // existing window. CBS_HASSTRINGS makes the control keep the texts itself although the rows are
  // drawn here.
  if (label_ != nullptr) style |= CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS;
  HWND window;
  const auto menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
  if (WideWindow()) {
    window = CreateWindowExW(0, L"COMBOBOX", nullptr, style | WS_BORDER, 0, 0, 0, 0, parent, menu,
                             ModuleInstance(), nullptr);
  } else {
    window = CreateWindowExA(0, "COMBOBOX", nullptr, style, 0, 0, 0, 0, parent, menu,
                             ModuleInstance(), nullptr);
  }
  if (window == nullptr) return nullptr;
  AdoptWindow(window);
  if (font_ != nullptr) SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  if (!WindowShouldEnable()) EnableWindow(window, FALSE);
  // Must follow AdoptWindow, because AddToWindow returns at once while hwnd_ is null. The
  // selection comes last, as it needs the rows in place.
  for (IDC_ListEntry* e = list_->First(); e != nullptr; e = list_->Next(e)) AddToWindow(e, 0, false);
  EnsureCurrentShown();
  // The flag prevents a second registration. It stays false when there are no window services, so
  // the next window tries again.
  if (string_text(list_->tooltip)[0] != '\0' && !list_->tooltip_registered) {
    IDC_WindowServices* services = GetWindowServices();
    if (services != nullptr) {
      services->AddTooltip(this);
      list_->tooltip_registered = true;
    }
  }
  if (WindowShouldShow()) ShowWindow(window, SW_SHOW);
  return window;
}

bool IDC_NativeComboBox::DestroyNativeWindow() {
  // Unregisters while the window still exists, and clears the flag so that a recreated window
  // registers its tooltip anew.
  if (list_->tooltip_registered) {
    IDC_WindowServices* services = GetWindowServices();
    if (services != nullptr) services->RemoveTooltip(this);
    list_->tooltip_registered = false;
  }
  return IDC_NativeGadget::DestroyNativeWindow();
}

bool IDC_NativeComboBox::SetValue(const IDC_ValueRecord* value) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    // Values that name no entry, and a state of 0, are ignored but still answer true; a choice can
    // be replaced here, not cleared.
    if (value == nullptr || (value->id == -1 && value->group_key == 0)) return true;
    IDC_ListEntry* entry = list_->FindId(value->id);
    if (entry == nullptr || value->state == 0) return true;
    list_->MakeCurrent(entry);
    if (hwnd_ != nullptr) {
      // CB_SETCURSEL sends no CBN_SELCHANGE, so a value set by the program does not come back
      // through Notify.
      SendMessageA(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(list_->IndexOf(entry)), 0);
    }
    return true;
  });
}

const IDC_ValueRecord* IDC_NativeComboBox::GetValue() {
  return seh_ns::CalledOperation<const IDC_ValueRecord*>(
      nullptr, [&]() -> const IDC_ValueRecord* { return list_->CurrentValue(); });
}

// The drawer is reused for one entry after another, so image and font are reset each time;
// otherwise an entry without an image would show the previous one's. Callers check label_ for null
// first and set the device context, margins and indent themselves.
void IDC_NativeComboBox::PrepareLabel(IDC_ListEntry* entry) {
  IDC_LabelLayout& label = *label_;
  label.window = hwnd_;
  label.font = entry->font != nullptr ? entry->font : font_;
  label.image = entry->image != nullptr ? *entry->image : IDC_ImageRef{};
  label.second_image = {};
  label.text = string_text(entry->text);
  label.code_page = static_cast<int32_t>(string_codepage(entry->text));
  label.gap = label_gap_;
}

bool IDC_NativeComboBox::HandleMessage([[maybe_unused]] HWND window, UINT message, WPARAM wparam,
                                       LPARAM lparam) {
  switch (message) {
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      // The entry is found by index, not by item data: the control asks for the size while the row
      // is being added, before AddToWindow attaches the pointer. This is why an entry must be in
      // the list before it goes to the window.
      IDC_ListEntry* entry =
          static_cast<int32_t>(item->itemID) < list_->Count() ? list_->At(static_cast<int32_t>(item->itemID)) : nullptr;
      if (label_ != nullptr && entry != nullptr) {
        PrepareLabel(entry);
        label_->dc = nullptr;
        label_->margin_width = 0;
        label_->margin_height = 0;
        label_->indent = entry->indent;
        const IDC_SizePair size = label_->GetSize();
        item->itemWidth = static_cast<UINT>(size.width);
        item->itemHeight = static_cast<UINT>(size.height + 2);
      }
      return true;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
      auto* entry = reinterpret_cast<IDC_ListEntry*>(item->itemData);
      // An item data of CB_ERR (-1) is no entry pointer and must not be dereferenced.
      if (label_ != nullptr && entry != nullptr && item->itemData != static_cast<ULONG_PTR>(CB_ERR)) {
        PrepareLabel(entry);
        IDC_LabelLayout& label = *label_;
        label.dc = item->hDC;
        label.margin_width = extra_width_;
        label.margin_height = extra_height_;
        // Bit 4 is tested first, so flags of 6 centre the label rather than align it right.
        label.placement = (alignment_ & 4) ? kLabelCentre : (alignment_ & 2) ? kLabelRight : 0;
        label.text_color = &kComboEntryText;
        label.background_color = &kComboEntryBackground;
        // The indent applies to rows of the list only; the selection field shows the same entry
        // flush.
        label.indent = (item->itemState & ODS_COMBOBOXEDIT) ? 0 : entry->indent;
        label.disabled = WindowShouldEnable() ? 0 : 1;
        label.selected = (item->itemState & ODS_SELECTED) ? 1 : 0;
        label.transparent = 0;
        label.Draw({item->rcItem.left, item->rcItem.top, item->rcItem.right - 1,
                    item->rcItem.bottom - 1});
        // The device context is valid only during this message, so the drawer must not keep it.
        label.dc = nullptr;
        if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
      }
      return true;
    }
    case WM_COMMAND:
      if (HIWORD(wparam) == CBN_SELENDOK && hwnd_ != nullptr) {
        const LRESULT index = SendMessageA(hwnd_, CB_GETCURSEL, 0, 0);
        // Moves the native choice into the list, which also tells the observers of the old and new
        // entries. With no row selected the current entry stays.
        if (index != CB_ERR) list_->MakeCurrent(list_->At(static_cast<int32_t>(index)));
      }
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// The combo box with its owner's callback and entry operations

bool IDC_ComboBox::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!IDC_NativeComboBox::HandleMessage(window, message, wparam, lparam)) return false;
  // Measuring and drawing have been done by the base at this point; only WM_COMMAND is answered
  // with true.
  if (message != WM_COMMAND) return false;
  if (HIWORD(wparam) == CBN_SELCHANGE) {
    // The id comes from the list's current entry, not from the window, so it depends on
    // CBN_SELENDOK having been handled before.
    IDC_EntryEvent event{GetValue()->id, this, 0};
    Notify(&event);
  } else if (HIWORD(wparam) == CBN_SELENDOK && window != nullptr) {
    // A wparam of 1 has a high word of 0, which matches neither CBN_SELCHANGE (1) nor CBN_SELENDOK
    // (9), so this message cannot set off another round if it arrives here again.
    SendMessageA(window, WM_COMMAND, 1, 0);
  }
  return true;
}

void IDC_ComboBox::Notify(IDC_EntryEvent* event) { notify_.Call(event); }

bool IDC_ComboBox::InsertEntry(const IDC_EntryPos* position, const IDC_EntryDesc* desc) {
  IDC_ListEntry* before = list_->Find(*position);
  IDC_ListEntry* entry = list_->Insert(before, *desc);
  if (entry == nullptr) return false;
  // The indent is kept in one byte, so a default of 300 would become 44. A negative default leaves
  // the entry's indent as Insert made it.
  if (default_indent_ >= 0) entry->indent = static_cast<uint8_t>(default_indent_);
  if (hwnd_ != nullptr) {
    InvalidateRect(hwnd_, nullptr, TRUE);
    AddToWindow(entry, list_->IndexOf(entry), true);
  }
  // The first entry put into an empty list becomes current here, without a call to Notify.
  EnsureCurrentShown();
  return true;
}

bool IDC_ComboBox::SetEntry(const IDC_EntryPos* position, const IDC_EntryDesc* desc) {
  IDC_ListEntry* entry = list_->Find(*position);
  // A position that names no entry, such as kEntryEnd, appends a new one instead of failing.
  if (entry == nullptr) {
    entry = list_->Insert(nullptr, *desc);
    if (entry == nullptr) return false;
    AddToWindow(entry, 0, false);
  } else {
    IDC_EntryList::Apply(entry, *desc);
  }
  EnsureCurrentShown();
  return true;
}

bool IDC_ComboBox::RemoveEntries(const IDC_EntryPos* position, int32_t count) {
  bool current_removed = false;
  if (!list_->RemoveRun(*position, count, hwnd_, CB_DELETESTRING, &current_removed)) return false;
  if (current_removed) EnsureCurrentShown();
  // True means that the current entry was among those removed; removing only other entries answers
  // false, just as finding nothing at the position does.
  return current_removed;
}

IDC_EntryPos IDC_ComboBox::FindEntry(const IDC_EntryPos* position) {
  return list_->Locate(*position);
}

bool IDC_ComboBox::AddEntry(const char* text, IDC_ValuePair value) {
  const IDC_EntryDesc desc = IDC_EntryList::TextDesc(text, value);
  return InsertEntry(&kEntryEnd, &desc);
}

}  // namespace intui_gui
