// The panels' combo box over the "COMBOBOX" window class: entries kept
// while there is no window and filled in when it is made, drawn through a
// label drawer when one is given, the user's choice reported to the owner.
#ifndef SPFGUI_CONTROLS_COMBO_BOX_H_
#define SPFGUI_CONTROLS_COMBO_BOX_H_

#include <windows.h>

#include <cstdint>

#include "gui/native_gadget.h"
#include "spfgui/controls/entry_list.h"

namespace intui_gui {

enum IDC_ComboKind : int32_t {
  kComboSimple = 0,
  kComboDropDownList = 1,
  kComboDropDown = 2,
};

// The entry colours of an owner-drawn combo box.
constexpr IDC_GuiColor kComboEntryText = MakeColor(250, 250, 250);
constexpr IDC_GuiColor kComboEntryBackground = MakeColor(120, 120, 120);

class IDC_NativeComboBox : public IDC_NativeGadget {
 public:
  IDC_NativeComboBox();
  ~IDC_NativeComboBox() override;

  bool SetBox(const IDC_Box* box) override;
  bool GetMinSize(IDC_SizePair* size) override;
  bool GetPrefSize(IDC_SizePair* size) override;
  bool GetMaxSize(IDC_SizePair* size) override;
  // Kept for the next window; an existing window keeps its font.
  bool SetFont(IDC_GuiFontInterface* font) override;
  bool SetValue(const IDC_ValueRecord* value) override;
  const IDC_ValueRecord* GetValue() override;
  HWND CreateNativeWindow(HWND parent) override;
  bool DestroyNativeWindow() override;
  bool HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  const T_String& GetTooltipText() override;

  IDC_EntryList* Entries() { return list_; }
  void SetKind(int32_t kind) { kind_ = kind; }
  void SetAlignment(int32_t flags) { alignment_ = flags; }
  void SetLabelLayout(IDC_LabelLayout* label) { label_ = label; }
  void SetVisibleRows(int32_t rows) { visible_rows_ = rows; }
  void SetLabelGap(int16_t gap) { label_gap_ = gap; }
  void SetDefaultIndent(int16_t indent) { default_indent_ = indent; }
  void SetTooltip(const char* text, CodePageSelector code_page = kCodePageSystem);
  HFONT Font() const { return font_; }

 protected:
  // The current entry shown in the window (CB_SETCURSEL) after EnsureCurrent.
  void EnsureCurrentShown();
  IDC_SizePair Measure(int32_t mode, int32_t rows_min, int32_t rows_max, int32_t rows_pref);
  void AddToWindow(IDC_ListEntry* entry, int32_t index, bool insert);
  void PrepareLabel(IDC_ListEntry* entry);

  IDC_EntryList* list_;
  int32_t kind_ = kComboSimple;
  int32_t alignment_ = 0;
  HFONT font_ = nullptr;
  IDC_LabelLayout* label_ = nullptr;
  int16_t label_gap_ = 4;
  int16_t default_indent_ = 0;
  int32_t visible_rows_ = 3;
};

class IDC_ComboBox : public IDC_NativeComboBox {
 public:
  IDC_ComboBox() { extra_width_ = 2; }
  ~IDC_ComboBox() override = default;

  bool HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  virtual void Notify(IDC_EntryEvent* event);
  virtual bool InsertEntry(const IDC_EntryPos* position, const IDC_EntryDesc* desc);
  virtual bool SetEntry(const IDC_EntryPos* position, const IDC_EntryDesc* desc);
  virtual bool RemoveEntries(const IDC_EntryPos* position, int32_t count);
  virtual IDC_EntryPos FindEntry(const IDC_EntryPos* position);

  // InsertEntry at the end with only the text.
  bool AddEntry(const char* text, IDC_ValuePair value);
  void SetNotifyCallback(IDC_EntryCallback callback) { notify_ = callback; }

 private:
  IDC_EntryCallback notify_{nullptr, 0};
};

}  // namespace intui_gui

#endif  // SPFGUI_CONTROLS_COMBO_BOX_H_
