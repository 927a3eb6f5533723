// The panels' list box over the "LISTBOX" window class: single, multiple,
// extended or no selection, double-click reports, context menus per entry
// shown at the click point, and an owner hook for right clicks.
#ifndef SPFGUI_CONTROLS_LIST_BOX_H_
#define SPFGUI_CONTROLS_LIST_BOX_H_

#include <windows.h>

#include <cstdint>

#include "gui/native_gadget.h"
#include "spfgui/controls/entry_list.h"

namespace intui_gui {

// List box flags.
constexpr int32_t kListRight = 0x2;
constexpr int32_t kListCentre = 0x4;
constexpr int32_t kListImageAbove = 0x8;
constexpr int32_t kListImageBelow = 0x10;
constexpr int32_t kListExtendedSel = 0x1000;
constexpr int32_t kListMultipleSel = 0x2000;
constexpr int32_t kListNoSel = 0x4000;
constexpr int32_t kListKeepCurrent = 0x8000;
constexpr int32_t kListSelectOnContext = 0x10000;
constexpr int32_t kListReportUnchanged = 0x20000;
constexpr int32_t kListReportDoubleClick = 0x40000;

class IDC_NativeListBox : public IDC_NativeGadget {
 public:
  IDC_NativeListBox();
  ~IDC_NativeListBox() override;

  bool GetMinSize(IDC_SizePair* size) override;
  bool GetPrefSize(IDC_SizePair* size) override;
  bool GetMaxSize(IDC_SizePair* size) override;
  bool SetFont(IDC_GuiFontInterface* font) override;
  bool SetValue(const IDC_ValueRecord* value) override;
  const IDC_ValueRecord* GetValue() override;
  HWND CreateNativeWindow(HWND parent) override;
  bool HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;

  // Reads the caret and the selected states from the window; true when an
  // entry's state changed.
  bool SyncFromWindow();
  // LB_RESETCONTENT when a window is given; every entry freed.
  void ClearEntries(HWND window);
  // Shows a menu at the last click point; true when a command was chosen.
  bool ShowEntryMenu(IDC_MenuEntry* menu);

  IDC_EntryList* Entries() { return list_; }
  void SetListFlags(int32_t flags) { flags_ = flags; }
  int32_t ListFlags() const { return flags_; }
  bool MultiSelection() const { return (flags_ & (kListExtendedSel | kListMultipleSel | kListNoSel)) != 0; }
  void SetLabelLayout(IDC_LabelLayout* label) { label_ = label; }
  void SetVisibleRows(int32_t rows) { visible_rows_ = rows; }
  void SetDefaultMenus(IDC_MenuEntry* entry_menu, IDC_MenuEntry* empty_menu) {
    entry_menu_ = entry_menu;
    empty_menu_ = empty_menu;
  }
  IDC_ListEntry* ContextEntry() const { return context_entry_; }
  IDC_MenuEntry* ContextMenu() const { return context_menu_; }
  POINT ClickPoint() const { return click_; }

 protected:
  void AddToWindow(IDC_ListEntry* entry, int32_t index, bool insert);
  // The native selection from the entries.
  void ShowSelection();
  void EnsureCurrentShown();
  void ReadSelectedStates(bool* changed);
  IDC_SizePair Measure(int32_t mode);
  void PrepareLabel(IDC_ListEntry* entry);

  IDC_EntryList* list_;
  HFONT font_ = nullptr;
  IDC_MenuEntry* entry_menu_ = nullptr;
  IDC_MenuEntry* empty_menu_ = nullptr;
  IDC_ListEntry* context_entry_ = nullptr;
  IDC_MenuEntry* context_menu_ = nullptr;
  POINT click_{0, 0};
  IDC_ValuePair* selection_ = nullptr;
  int32_t selection_capacity_ = 0;
  int32_t flags_ = 0;
  IDC_LabelLayout* label_ = nullptr;
  int16_t label_gap_ = 4;
  int16_t default_indent_ = 0;
  int32_t visible_rows_ = 3;
};

class IDC_ListBox : public IDC_NativeListBox {
 public:
  IDC_ListBox() = default;
  ~IDC_ListBox() override = default;

  // Without a window the base is skipped: the library reports a selection
  // the program made itself this way.
  bool HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  virtual void Notify(IDC_EntryEvent* event);
  virtual bool ContextRequest(IDC_EntryEvent* event);
  virtual bool InsertEntry(const IDC_EntryPos* position, const IDC_EntryDesc* desc);
  virtual bool SetEntry(const IDC_EntryPos* position, const IDC_EntryDesc* desc);
  virtual bool RemoveEntries(const IDC_EntryPos* position, int32_t count);
  virtual IDC_EntryPos FindEntry(const IDC_EntryPos* position);

  bool AddEntry(const char* text, IDC_ValuePair value);
  void SetNotifyCallback(IDC_EntryCallback callback) { notify_ = callback; }
  void SetContextCallback(IDC_EntryCallback callback) { context_ = callback; }

 private:
  IDC_EntryCallback notify_{nullptr, 0};
  IDC_EntryCallback context_{nullptr, 0};
};

}  // namespace intui_gui

#endif  // SPFGUI_CONTROLS_LIST_BOX_H_
