// The designer's editor of one gadget: the level and, from the parameters
// of the gadget's group, the ones the gadget shows. Every change is written
// to the gadget's "settings" node at once. GUI thread only.
#ifndef SPFGUI_SRC_GADGET_EDITOR_H_
#define SPFGUI_SRC_GADGET_EDITOR_H_

#include <cstdint>

#include "components.h"
#include "editor_component.h"
#include "gui/gadget.h"
#include "gui/layout.h"
#include "kcom/component.h"
#include "kcom/tree_holders.h"
#include "level_combobox.h"
#include "spfgui/controls/list_box.h"
#include "spfgui/controls/panel_label.h"

namespace spfgui_ns {

class T_GadgetEditor final : public TEditorComponent<T_GadgetEditor, GadgetEditorTag> {
public:
  static constexpr int kMaxShown = 64;

  // Holds the gadget.
  explicit T_GadgetEditor(interface_kcom_ns::IDC_Unknown *gadget);
  ~T_GadgetEditor() override;

  // The controls over the gadget's "settings"; false when the gadget has
  // no node.
  bool SetUp();
  intui_gui::IDC_GuiInterface *GetGuiInterface() override { return &grid_; }

  intui_gui::IDC_ListBox &AvailableList() { return available_; }
  intui_gui::IDC_ListBox &ShownList() { return shown_list_; }
  T_LevelCombobox &LevelBox() { return level_; }
  int32_t ShownCount() const { return shown_count_; }

private:
  static bool OnAvailableNotify(uint64_t self,
                                intui_gui::IDC_EntryEvent *event);
  static bool OnShownNotify(uint64_t self, intui_gui::IDC_EntryEvent *event);
  // A double click changes the shown parameters and writes them back;
  // other notifications change nothing.
  static bool ApplyDoubleClick(uint64_t self, intui_gui::IDC_EntryEvent *event,
                               void (T_GadgetEditor::*change)(int));
  static bool OnLevelNotify(uint64_t self, intui_gui::IDC_EntryEvent *event);
  void ReadChoice();
  void FillLists();
  void WriteShown();
  void Append(int id);
  void Drop(int id);

  interface_kcom_ns::IDC_Unknown *gadget_; // counted
  kcom::IteratorHolder node_;
  kcom::IteratorHolder settings_;
  int shown_[kMaxShown] = {};
  int32_t shown_count_ = 0;
  int group_ = -1;

  // The controls before the groups that hold them: the groups go first.
  intui_gui::IDC_PanelLabel level_label_;
  T_LevelCombobox level_;
  intui_gui::IDC_PanelLabel available_label_;
  intui_gui::IDC_PanelLabel shown_label_;
  intui_gui::IDC_ListBox available_;
  intui_gui::IDC_ListBox shown_list_;
  intui_gui::IDC_Group level_row_;
  intui_gui::IDC_Group caption_row_;
  intui_gui::IDC_Group list_row_;
  intui_gui::IDC_Group grid_;
};

} // namespace spfgui_ns

#endif // SPFGUI_SRC_GADGET_EDITOR_H_
