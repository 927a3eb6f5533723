/*
 * Keeps a list control's entries in a doubly linked list allocated from one memory pool, together
 * with a pointer to the current entry. Find resolves a position by id first and otherwise by
 * index, and the list order is what a window's item indexes are matched against. Selection changes
 * go through SetSelected, which tells the entry's observer; MakeCurrent and EnsureCurrent use it
 * to move the current entry.
 */
#include "spfgui/controls/entry_list.h"

#include <new>

namespace intui_gui {

namespace {

uint16_t g_panel_control_counter = 0;

constexpr size_t kEntryPoolBlock = 4096;

}  // namespace

// Counts in 12 bits from 1000: the first id is 1001, the highest 1000 + 4095 = 5095, and the next
// call wraps to 1000. Ids repeat after 4096 calls.
int NextPanelControlId() {
  g_panel_control_counter = static_cast<uint16_t>((g_panel_control_counter + 1) & 0xfff);
  return 1000 + g_panel_control_counter;
}

T_WString EntryTextWide(const IDC_ListEntry* entry) {
  T_WString wide;
  wide.AssignString(entry->text);
  if (wstring_text(wide) == nullptr) wide.Set(L"");
  return wide;
}

T_String EntryTextNarrow(const IDC_ListEntry* entry) {
  T_String narrow("");
  narrow.AssignConverted(string_text(entry->text), string_codepage(entry->text), kCodePageSystem);
  if (string_text(narrow) == nullptr) narrow.Set("");
  return narrow;
}

IDC_EntryList::IDC_EntryList(IDC_GuiInterface* owner)
    : pool_(NewMemPool("entries", kEntryPoolBlock)), owner_(owner) {
  entries_.Init();
}

IDC_EntryList::~IDC_EntryList() {
  // Entries were built by placement new in pool memory, so each needs its destructor run by hand
  // before its block goes back.
  while (T_ListNode* node = entries_.RemHead()) {
    auto* entry = static_cast<IDC_ListEntry*>(node);
    entry->~IDC_ListEntry();
    PoolFreeMem(pool_, entry);
  }
  // The list box stores its selection array here, taken from this same pool, so it is released
  // before the pool.
  if (value_.reserved0 != 0) PoolFreeMem(pool_, reinterpret_cast<void*>(value_.reserved0));
  DeleteMemPool(pool_);
}

IDC_ListEntry* IDC_EntryList::First() const {
  return static_cast<IDC_ListEntry*>(entries_.Next(nullptr));
}

IDC_ListEntry* IDC_EntryList::Next(IDC_ListEntry* entry) const {
  return static_cast<IDC_ListEntry*>(entries_.Next(entry));
}

int32_t IDC_EntryList::Count() const {
  int32_t count = 0;
  for (IDC_ListEntry* e = First(); e != nullptr; e = Next(e)) ++count;
  return count;
}

int32_t IDC_EntryList::IndexOf(const IDC_ListEntry* entry) const {
  int32_t index = 0;
  for (IDC_ListEntry* e = First(); e != nullptr; e = Next(e), ++index) {
    if (e == entry) return index;
  }
  return -1;
}

IDC_ListEntry* IDC_EntryList::At(int32_t index) const {
  if (index < 0) return nullptr;
  IDC_ListEntry* e = First();
  for (; e != nullptr && index > 0; --index) e = Next(e);
  return e;
}

IDC_ListEntry* IDC_EntryList::FindId(int64_t id) const {
  for (IDC_ListEntry* e = First(); e != nullptr; e = Next(e)) {
    if (e->id == id) return e;
  }
  return nullptr;
}

// An id other than -1 wins over the index: {0, 3} finds id 3 wherever it stands, {1, -1} the
// second entry. A negative index or one past the end gives null.
IDC_ListEntry* IDC_EntryList::Find(const IDC_EntryPos& position) const {
  if (position.id != -1) return FindId(position.id);
  return At(position.index);
}

// A null image, font or menu leaves the entry's own, but the text is always overwritten. Id and
// observer change together, so id 5 with user_value 0 clears the observer. A non-zero user_value
// must be the address of an IDC_EntryObserver, because SetSelected calls through it.
void IDC_EntryList::Apply(IDC_ListEntry* entry, const IDC_EntryDesc& desc) {
  entry->text.Set(desc.text != nullptr ? desc.text : "");
  string_store_codepage(entry->text, static_cast<CodePageSelector>(desc.code_page));
  if (desc.image != nullptr) entry->image = desc.image;
  if (desc.font != nullptr) entry->font = desc.font->GetFont();
  if (desc.context_menu != nullptr) entry->context_menu = desc.context_menu;
  if (desc.id != -1 || desc.user_value != 0) {
    entry->id = desc.id;
    entry->observer = reinterpret_cast<IDC_EntryObserver*>(desc.user_value);
  }
}

IDC_ListEntry* IDC_EntryList::Insert(IDC_ListEntry* before, const IDC_EntryDesc& desc) {
  void* memory = PoolAllocMem(pool_, sizeof(IDC_ListEntry), kMemClear);
  if (memory == nullptr) return nullptr;
  auto* entry = new (memory) IDC_ListEntry;
  Apply(entry, desc);
  if (before == nullptr) {
    entries_.AddTail(entry);
  } else {
    // Linked in front of `before`.
    entry->succ = before;
    // The old before->pred is needed for both of the next links, so it is overwritten last.
    entry->pred = before->pred;
    before->pred->succ = entry;
    before->pred = entry;
  }
  return entry;
}

// Unselects the entry first so that its observer hears of it, then frees it. True tells the caller
// that the current entry went and current_ is now null.
bool IDC_EntryList::Remove(IDC_ListEntry* entry) {
  const bool was_current = entry == current_;
  if (was_current) current_ = nullptr;
  if (entry->selected) SetSelected(entry, 0);
  T_List::Remove(entry);
  entry->~IDC_ListEntry();
  PoolFreeMem(pool_, entry);
  return was_current;
}

// The index stays fixed during the run, since the entries behind move up: removing two from index
// 1 deletes index 1 twice. The window's item goes before its entry is freed, and the successor is
// fetched before that too. A count beyond the end stops there and still answers true.
bool IDC_EntryList::RemoveRun(const IDC_EntryPos& position, int32_t count, HWND window,
                              UINT delete_message, bool* current_removed) {
  *current_removed = false;
  IDC_ListEntry* entry = Find(position);
  if (entry == nullptr) return false;
  const int32_t index = IndexOf(entry);
  for (; count > 0 && entry != nullptr; --count) {
    IDC_ListEntry* next = Next(entry);
    if (window != nullptr) SendMessageA(window, delete_message, static_cast<WPARAM>(index), 0);
    if (Remove(entry)) *current_removed = true;
    entry = next;
  }
  return true;
}

IDC_EntryPos IDC_EntryList::Locate(const IDC_EntryPos& position) const {
  IDC_ListEntry* entry = Find(position);
  if (entry == nullptr) return kEntryEnd;
  return {IndexOf(entry), entry->id};
}

IDC_EntryDesc IDC_EntryList::TextDesc(const char* text, IDC_ValuePair value, IDC_ImageRef* image) {
  IDC_EntryDesc desc;
  desc.text = text;
  desc.image = image;
  desc.id = value.id;
  desc.user_value = value.user_value;
  return desc;
}

void IDC_EntryList::SetSelected(IDC_ListEntry* entry, uint8_t selected) {
  if (entry == nullptr) return;
  if (entry->observer != nullptr) entry->observer->SelectedChanged(&selected);
  entry->selected = selected;
}

void IDC_EntryList::MakeCurrent(IDC_ListEntry* entry) {
  if (entry == current_) return;
  if (current_ != nullptr) SetSelected(current_, 0);
  if (entry != nullptr) SetSelected(entry, 1);
  current_ = entry;
}

// Answers the entry it newly selected, or null when the current one is already selected or the
// list is empty. An unselected current entry that is not the first loses its place to the first.
IDC_ListEntry* IDC_EntryList::EnsureCurrent() {
  if (current_ != nullptr && current_->selected) return nullptr;
  IDC_ListEntry* first = First();
  if (first == nullptr) return nullptr;
  // MakeCurrent returns at once for the entry that is already current, so its flag is set
  // directly.
  if (current_ == first) {
    SetSelected(first, 1);
  } else {
    MakeCurrent(first);
  }
  return first;
}

// Refills and returns one shared record, so a pointer from an earlier call shows the new values.
IDC_GadgetValue* IDC_EntryList::CurrentValue() {
  if (current_ != nullptr) {
    value_.id = current_->id;
    value_.group_key = reinterpret_cast<int64_t>(current_->observer);
    value_.state = current_->selected;
  } else {
    value_.id = -1;
    value_.group_key = 0;
    value_.state = 0;
  }
  return &value_;
}

}  // namespace intui_gui
