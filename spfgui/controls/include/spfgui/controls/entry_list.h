// The entries of the panels' list controls (combo box, list box, tab
// control): a list with a sentinel header whose entries come from a private
// pool, a current entry, observers told of every change of an entry's
// selected state, and the value record the control answers.
#ifndef SPFGUI_CONTROLS_ENTRY_LIST_H_
#define SPFGUI_CONTROLS_ENTRY_LIST_H_

#include <windows.h>

#include <cstdint>

#include "base/list.h"
#include "base/mempool.h"
#include "base/string.h"
#include "gui/drawing.h"
#include "gui/font.h"
#include "gui/gui_interface.h"
#include "gui/menu.h"

namespace intui_gui {

// Told when an entry's selected state changes; may change the byte, and
// the entry keeps what the call leaves.
class IDC_EntryObserver {
 public:
  virtual void SelectedChanged(uint8_t* selected) = 0;

 protected:
  ~IDC_EntryObserver() = default;
};

struct IDC_ListEntry : T_ListNode {
  uint8_t selected = 0;
  uint8_t indent = 0;
  T_String text{""};
  int64_t id = -1;
  IDC_EntryObserver* observer = nullptr;
  IDC_ImageRef* image = nullptr;
  HFONT font = nullptr;
  IDC_MenuEntry* context_menu = nullptr;
};

// What InsertEntry and SetEntry take. A non-(-1) id or a non-zero user value
// replaces both the entry's id and its observer.
struct IDC_EntryDesc {
  const char* text = nullptr;
  int32_t code_page = 0;
  const char* second_text = nullptr;  // not read by these controls
  IDC_ImageRef* image = nullptr;      // null: keep
  IDC_GuiFontInterface* font = nullptr;
  IDC_MenuEntry* context_menu = nullptr;  // null: keep
  int64_t id = -1;
  int64_t user_value = 0;  // the observer
};

// An entry by id (id not -1: the first with it) or by index (-1 or past the
// last: the end).
struct IDC_EntryPos {
  int32_t index;
  int64_t id;
};

constexpr IDC_EntryPos kEntryEnd{-1, -1};

struct IDC_EntryEvent {
  int64_t id;
  IDC_GuiInterface* control;
  int32_t kind;  // 0 the selection changed, 3 double click
};

// The pairs of a multi-selection value: the value record's two reserved
// words carry a pointer to them and their count.
struct IDC_ValuePair {
  int64_t id;
  int64_t user_value;
};
inline IDC_ValuePair* ValuePairs(const IDC_GadgetValue* value) {
  return reinterpret_cast<IDC_ValuePair*>(value->reserved0);
}
inline int32_t ValuePairCount(const IDC_GadgetValue* value) {
  return static_cast<int32_t>(value->reserved1);
}

// The callback of the panels' controls: user data and the event.
struct IDC_EntryCallback {
  bool (*function)(uint64_t user_data, IDC_EntryEvent* event);
  uint64_t user_data;
  bool Call(IDC_EntryEvent* event) const {
    return function != nullptr && function(user_data, event);
  }
};

class IDC_EntryList : public IDC_DefaultPoolObject {
 public:
  explicit IDC_EntryList(IDC_GuiInterface* owner);
  ~IDC_EntryList();
  IDC_EntryList(const IDC_EntryList&) = delete;
  IDC_EntryList& operator=(const IDC_EntryList&) = delete;

  // The first entry, the next one; null at the end.
  IDC_ListEntry* First() const;
  IDC_ListEntry* Next(IDC_ListEntry* entry) const;
  int32_t Count() const;
  int32_t IndexOf(const IDC_ListEntry* entry) const;
  IDC_ListEntry* At(int32_t index) const;
  // The entry a position names; null for the end.
  IDC_ListEntry* Find(const IDC_EntryPos& position) const;
  IDC_ListEntry* FindId(int64_t id) const;

  // A new entry before `before` (null: at the end) with the description's
  // content; null when the pool has no memory (nothing changes).
  IDC_ListEntry* Insert(IDC_ListEntry* before, const IDC_EntryDesc& desc);
  // Copies a description: text always; image, font and menu when given; id
  // and observer by the rule of IDC_EntryDesc.
  static void Apply(IDC_ListEntry* entry, const IDC_EntryDesc& desc);
  // Unlinks and frees the entry (its observer told selected 0 when it was
  // selected); true when it was the current one.
  bool Remove(IDC_ListEntry* entry);

  // Removes up to `count` entries from the one `position` names, deleting
  // each from the native list (`delete_message` at the first one's index,
  // since the following ones move up) when there is a window. Answers
  // whether there was an entry at the position and whether the current one
  // went.
  bool RemoveRun(const IDC_EntryPos& position, int32_t count, HWND window, UINT delete_message,
                 bool* current_removed);
  // {index, id} of the entry a position names; the end: {-1, -1}.
  IDC_EntryPos Locate(const IDC_EntryPos& position) const;
  // A description of a text and an {id, user value} pair.
  static IDC_EntryDesc TextDesc(const char* text, IDC_ValuePair value,
                                IDC_ImageRef* image = nullptr);

  // Through the observer; the entry stores what the call leaves.
  void SetSelected(IDC_ListEntry* entry, uint8_t selected);
  // Old current to 0, new to 1 (each when real and different).
  void MakeCurrent(IDC_ListEntry* entry);
  // The first entry when there is no current one or it is not selected;
  // answers the entry that became current (null: nothing changed).
  IDC_ListEntry* EnsureCurrent();
  IDC_ListEntry* Current() const { return current_; }
  void SetCurrent(IDC_ListEntry* entry) { current_ = entry; }

  // The current entry's id, observer and selected byte (id -1, 0 without).
  IDC_GadgetValue* CurrentValue();
  IDC_GadgetValue* ValueRecord() { return &value_; }
  IDC_MemPool* Pool() const { return pool_; }
  IDC_GuiInterface* Owner() const { return owner_; }

  // What the controls keep beside the entries.
  T_String tooltip{""};
  bool tooltip_registered = false;

 private:
  T_List entries_;
  IDC_MemPool* pool_;
  IDC_ListEntry* current_ = nullptr;
  IDC_GuiInterface* owner_;
  IDC_GadgetValue value_{-1, 0, 0, 0, 0};
};

// The library's combo and list boxes share one id counter: 1000 + a 12-bit
// count (1001 up to 5095, then 1000).
int NextPanelControlId();

// A text as the wide or narrow native call wants it.
T_WString EntryTextWide(const IDC_ListEntry* entry);
T_String EntryTextNarrow(const IDC_ListEntry* entry);

}  // namespace intui_gui

#endif  // SPFGUI_CONTROLS_ENTRY_LIST_H_
