// The designer's editor of a tab (a whole panel): its pages listed, added,
// edited in the tab-item editor shown in the base's dialog window, removed,
// reordered, and the panel previewed. Every action changes the tab's list
// at once. GUI thread only.
#ifndef SPFGUI_SRC_TAB_EDITOR_H_
#define SPFGUI_SRC_TAB_EDITOR_H_

#include <cstdint>

#include "gui/button.h"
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

class T_ImpSpfGuiTab_EditGui final : public TEditorComponent<T_ImpSpfGuiTab_EditGui, TabEditorTag> {
 public:
  enum Command : int32_t { kAdd = 1, kRemove = 2, kPreview = 3, kEdit = 4, kMoveUp = 5, kMoveDown = 6 };

  // Holds the tab.
  explicit T_ImpSpfGuiTab_EditGui(interface_kcom_ns::IDC_Unknown* tab);
  virtual ~T_ImpSpfGuiTab_EditGui();

  // The controls over the tab's list; false when the tab has no
  // application base.
  bool SetUp();
  intui_gui::IDC_GuiInterface* GetGuiInterface() override { return &grid_; }

  // What the buttons (and a double click on the list) do.
  void RunCommand(int32_t command);

  intui_gui::IDC_ListBox& ItemList() { return item_list_; }
  intui_gui::IDC_NativeDrawButton& Button(Command command);

 private:
  static bool OnListNotify(uint64_t self, intui_gui::IDC_EntryEvent* event);
  static bool OnButton(uint64_t self, intui_gui::IDC_ControlNotify* record);
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItemList> Items();
  // Edits the selected item in the dialog window; true when the edit was
  // committed (always for an item that existed before, for a new one only
  // when the user confirmed).
  bool Edit(bool new_item);
  void Add();
  void FillList(bool select_last);
  void UpdateButtons();
  void Move(int32_t by);

  interface_kcom_ns::IDC_Unknown* tab_;  // counted
  Phrasel_Context texts_;

  // The controls before the groups that hold them: the groups go first.
  intui_gui::IDC_PanelLabel heading_;
  intui_gui::IDC_ListBox item_list_;
  intui_gui::IDC_NativeDrawButton edit_;
  intui_gui::IDC_NativeDrawButton add_;
  intui_gui::IDC_NativeDrawButton remove_;
  intui_gui::IDC_NativeDrawButton up_;
  intui_gui::IDC_NativeDrawButton down_;
  intui_gui::IDC_NativeDrawButton preview_;
  intui_gui::IDC_Group button_row_;
  intui_gui::IDC_Group list_group_;
  intui_gui::IDC_Group grid_;
};

}  // namespace spfgui_ns

#endif  // SPFGUI_SRC_TAB_EDITOR_H_
