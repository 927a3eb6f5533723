// The panels' tab control over "SysTabControl32", which is at the same time
// a box-layout group: its pages are laid out inside the tab's display area
// and their windows are children of the tab's window. The tab reports the
// tab the user picks; switching the pages is the owner's.
#ifndef SPFGUI_CONTROLS_TAB_CONTROL_H_
#define SPFGUI_CONTROLS_TAB_CONTROL_H_

#include <windows.h>

#include <cstdint>

#include "gui/layout.h"
#include "gui/native_gadget.h"
#include "spfgui/controls/entry_list.h"

namespace intui_gui {

constexpr int kTabControlId = 998;

// Style flags of a tab control.
constexpr int32_t kTabBottom = 0x1;
constexpr int32_t kTabFocusNever = 0x2;
constexpr int32_t kTabButtons = 0x4;
constexpr int32_t kTabFixedWidth = 0x8;
constexpr int32_t kTabRight = 0x10;
constexpr int32_t kTabVertical = 0x20;
constexpr int32_t kTabFlatButtons = 0x40;
constexpr int32_t kTabHotTrack = 0x80;
constexpr int32_t kTabMultiLine = 0x100;
constexpr int32_t kTabTooltips = 0x200;

// The tab's background and its fields' colours.
constexpr IDC_GuiColor kTabDialogColor = MakeColor(140, 140, 140);
constexpr IDC_GuiColor kTabFieldColor = MakeColor(170, 170, 170);

class IDC_NativeTabControl : public IDC_NativeGadget {
 public:
  IDC_NativeTabControl();
  ~IDC_NativeTabControl() override;

  bool GetMinSize(IDC_SizePair* size) override;
  bool GetPrefSize(IDC_SizePair* size) override;
  bool GetMaxSize(IDC_SizePair* size) override;
  bool SetFont(IDC_GuiFontInterface* font) override;
  bool SetValue(const IDC_ValueRecord* value) override;
  const IDC_ValueRecord* GetValue() override;
  HWND CreateNativeWindow(HWND parent) override;
  bool DestroyNativeWindow() override;
  bool HandleNotify(HWND window, UINT message, WPARAM wparam, NMHDR* header) override;

  // The native styles of the style flags.
  static DWORD TabStyle(int32_t flags);
  IDC_EntryList* Entries() { return list_; }
  void SetStyleFlags(int32_t flags) { style_flags_ = flags; }
  void SetMargins(int32_t horizontal, int32_t vertical) {
    margin_x_ = horizontal;
    margin_y_ = vertical;
  }
  void SetSpacing(int16_t x, int16_t y) {
    spacing_x_ = x;
    spacing_y_ = y;
  }
  int32_t RowCount();

  static LRESULT CALLBACK TabProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 protected:
  // Moves the window to the box without invalidating it; false without one.
  bool MoveTo(const IDC_Box& box);
  void InsertTab(IDC_ListEntry* entry, int32_t index);
  void UpdateTab(IDC_ListEntry* entry);
  void EnsureCurrentShown();

  int32_t margin_x_ = 0;
  int32_t margin_y_ = 0;
  IDC_EntryList* list_;
  WNDPROC previous_ = nullptr;
  int16_t spacing_x_ = 0;
  int16_t spacing_y_ = 0;
  bool laid_out_ = false;
  int32_t style_flags_ = 0;
  HFONT font_ = nullptr;
};

class IDC_TabGroup
    : public IDC_LayoutInterface<IDC_LayoutMethod_HV, IDC_NativeTabControl, IDC_MemPoolReference> {
 public:
  IDC_TabGroup() = default;
  // Destroys the pages, then the tabs and the window.
  ~IDC_TabGroup() override;

  bool Show(bool show) override;
  bool Enable(bool enable) override;
  bool GetBox(IDC_Box* box) override;
  bool SetBox(const IDC_Box* box) override;
  bool GetMinSize(IDC_SizePair* size) override;
  bool GetPrefSize(IDC_SizePair* size) override;
  bool GetMaxSize(IDC_SizePair* size) override;
  void ResetSizes() override;
  bool UpdateSizes() override;
  IDC_LayoutNode* NextChild(IDC_LayoutNode* node) override;
  IDC_GuiInterface* ChildOfNode(IDC_LayoutNode* node) override;
  IDC_LayoutNode* FindChildNode(IDC_GuiInterface* element) override;
  bool AddChild(IDC_GuiInterface* element) override;
  bool RemoveChild(IDC_GuiInterface* element) override;
  // The pages' windows are children of the tab's window.
  IDC_GuiInterface* GetHostWindow() override { return this; }
  bool Open() override;
  bool Close() override;
  bool Redraw(bool flag) override;
  bool IsVertical() override { return method_.vertical; }
  bool HandleNotify(HWND window, UINT message, WPARAM wparam, NMHDR* header) override;

  virtual void Notify(IDC_EntryEvent* event);
  virtual bool InsertEntry(const IDC_EntryPos* position, const IDC_EntryDesc* desc);
  virtual bool SetEntry(const IDC_EntryPos* position, const IDC_EntryDesc* desc);
  virtual bool RemoveEntries(const IDC_EntryPos* position, int32_t count);
  virtual IDC_EntryPos FindEntry(const IDC_EntryPos* position);

  bool AddTab(IDC_ValuePair value);
  bool AddTab(const char* title, IDC_ValuePair value, IDC_ImageRef* image);
  bool SetTabTitle(const IDC_EntryPos* position, const char* title);
  bool SetTabImage(const IDC_EntryPos* position, IDC_ImageRef* image);
  void SetNotifyCallback(IDC_EntryCallback callback) { notify_ = callback; }
  void SetSizeFlags(int32_t flags) { state_.size_flags = flags; }

 private:
  bool WindowSize(IDC_SizePair* size, bool ok);

  IDC_EntryCallback notify_{nullptr, 0};
};

}  // namespace intui_gui

#endif  // SPFGUI_CONTROLS_TAB_CONTROL_H_
