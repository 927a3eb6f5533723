// The combo box with which the gadget editor chooses a gadget's level: a
// pair {kind, index} stored as "kind" and "index" in the gadget's
// "settings" node, or no level at all (id 0).
#ifndef SPFGUI_SRC_LEVEL_COMBOBOX_H_
#define SPFGUI_SRC_LEVEL_COMBOBOX_H_

#include <cstdint>

#include "spfgui/controls/combo_box.h"
#include "veltra/veltra.h"

namespace spfgui_ns {

struct LevelRow {
  int32_t id;
  int32_t kind;
  int32_t index;
};

// The levels in the order the combo box lists them; entry texts are the
// texts of the ids in "rz-spfgui/T_LevelCombobox".
constexpr LevelRow kLevelRows[] = {{1, 1, 0}, {2, 1, 1}, {3, 5, 0}, {4, 3, 0}, {5, 7, 0}, {9, 11, 0}};

class T_LevelCombobox : public intui_gui::IDC_ComboBox {
 public:
  // Filled: the no-level entry, then one entry per level.
  T_LevelCombobox();

  // Selects the level stored at the settings node; no level, or one that
  // is not in the table, selects id 0.
  void ShowLevel(Veltra_Iterator settings);
  // Writes the selected level, or removes "kind" and "index" for id 0.
  void StoreLevel(Veltra_Iterator settings);
};

}  // namespace spfgui_ns

#endif  // SPFGUI_SRC_LEVEL_COMBOBOX_H_
