// The designer's editor of one tab item (a page of a panel): the page
// title, the page's gadgets (added from the presets, removed, reordered,
// renamed) and the settings of the selected gadget in its own editor,
// embedded. Gadget changes are stored at once; the page title when the host
// commits the editor. GUI thread only.
#ifndef SPFGUI_SRC_TAB_ITEM_EDITOR_H_
#define SPFGUI_SRC_TAB_ITEM_EDITOR_H_

#include <cstdint>
#include <string>
#include <vector>

#include "gui/button.h"
#include "gui/controls.h"
#include "gui/gadget.h"
#include "components.h"
#include "editor_component.h"
#include "gui/layout.h"
#include "kcom/component.h"
#include "phrasel/phrasel.h"
#include "spfgui/controls/list_box.h"
#include "spfgui/controls/panel_label.h"
#include "spfgui/panel_interfaces.h"

namespace spfgui_ns {

// One line of the preset menu.
struct PresetMenuLine {
  bool separator_before;
  std::string text;  // UTF-8
  int32_t preset;
};

// The preset menu: every preset with a menu text, in preset order; a line
// whose group prefix (the text before the first "/", at most 31
// characters) differs from the last prefix seen gets a separator before it.
std::vector<PresetMenuLine> PresetMenuLines(main_ns::kcom_ns::T_SpfGuiAvailGadgetList* presets);

class T_ImpSpfGuiTabItem_EditGui final : public TEditorComponent<T_ImpSpfGuiTabItem_EditGui, TabItemEditorTag> {
 public:
  enum Command : int32_t { kAdd = 1, kRemove = 2, kPreview = 3, kMoveUp = 4, kMoveDown = 5 };

  // Holds the item.
  explicit T_ImpSpfGuiTabItem_EditGui(interface_kcom_ns::IDC_Unknown* item);
  virtual ~T_ImpSpfGuiTabItem_EditGui();

  // The controls over the item; false when the item has no node (no title
  // to read).
  bool SetUp();
  intui_gui::IDC_GuiInterface* GetGuiInterface() override { return &grid_; }
  // The commit: the page title field's text becomes the item's title.
  void Finish() override;

  // What the buttons do; the add command asks for a preset in a menu.
  void RunCommand(int32_t command);
  // The add command once the preset is chosen.
  void AddPreset(int32_t preset);

  intui_gui::IDC_ListBox& GadgetList() { return gadget_list_; }
  intui_gui::IDC_NativeEdit& PageTitleField() { return page_title_; }
  intui_gui::IDC_NativeEdit& GadgetTitleField() { return gadget_title_; }
  intui_gui::IDC_NativeDrawButton& Button(Command command);
  intui_gui::IDC_Group& GadgetTitleRow() { return gadget_title_row_; }
  main_ns::T_Gui* EmbeddedEditor() { return embedded_.Get(); }

 private:
  static bool OnListNotify(uint64_t self, intui_gui::IDC_EntryEvent* event);
  static bool OnButton(uint64_t self, intui_gui::IDC_ControlNotify* record);
  static bool OnGadgetTitle(uint64_t self, intui_gui::IDC_ControlNotify* record);
  static bool OnPresetChosen(uint64_t chosen, intui_gui::IDC_MenuNotify* record);
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiGadgetList> Gadgets();
  // The preset chosen in the menu at the add button; -1 for none.
  int32_t ChoosePreset();
  void FillList(bool select_last);
  void UpdateControls();
  void ShowSelectedGadget();
  void Move(int32_t by);

  interface_kcom_ns::IDC_Unknown* item_;  // counted
  IDC_AutoSPtr<interface_kcom_ns::IDC_Unknown> current_;
  main_ns::T_GuiHolder embedded_;
  Phrasel_Context texts_;

  // The controls before the groups that hold them: the groups go first.
  intui_gui::IDC_PanelLabel title_label_;
  intui_gui::IDC_NativeEdit page_title_;
  intui_gui::IDC_NativeDrawButton preview_;
  intui_gui::IDC_NativeStatic list_label_;
  intui_gui::IDC_ListBox gadget_list_;
  intui_gui::IDC_NativeDrawButton add_;
  intui_gui::IDC_NativeDrawButton remove_;
  intui_gui::IDC_NativeDrawButton up_;
  intui_gui::IDC_NativeDrawButton down_;
  intui_gui::IDC_NativeStatic settings_label_;
  intui_gui::IDC_PanelLabel gadget_title_label_;
  intui_gui::IDC_NativeEdit gadget_title_;
  intui_gui::IDC_Group title_row_;
  intui_gui::IDC_Group button_row_;
  intui_gui::IDC_Group list_group_;
  intui_gui::IDC_Group gadget_title_row_;
  intui_gui::IDC_Group area_;
  intui_gui::IDC_Group grid_;
};

}  // namespace spfgui_ns

#endif  // SPFGUI_SRC_TAB_ITEM_EDITOR_H_
