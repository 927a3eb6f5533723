/*
 * Fills a combo box with the gadget levels and carries the choice between the control and the
 * "settings" node. The ids in kLevelRows tie it together: each is an entry's value, its text
 * number and the key to a {kind, index} pair. ShowLevel turns a stored pair into an id, and
 * StoreLevel turns the selected id back into a pair.
 */
#include "level_combobox.h"

#include "gui/controls.h"
#include "gui/font.h"
#include "language_text.h"

namespace spfgui_ns {
namespace {

// Id 0 has no row, so the no-level entry gives null, which StoreLevel takes as the sign to remove
// the level.
const LevelRow* RowOfId(int64_t id) {
  for (const LevelRow& row : kLevelRows)
    if (row.id == id) return &row;
  return nullptr;
}

// The editor reacts to changes itself.
bool IgnoreChange(uint64_t, intui_gui::IDC_EntryEvent*) { return false; }

}  // namespace

T_LevelCombobox::T_LevelCombobox() {
  SetKind(intui_gui::kComboDropDownList);
  SetLabelLayout(intui_gui::SharedLabelLayout());
  SetVisibleRows(10);
  Limits().min_width_chars = 6;
  SetFont(intui_gui::FontPlain());
  SetNotifyCallback({&IgnoreChange, 0});
  Phrasel_Context texts = ContextOf(LanguageContext::kLevelCombobox);
  AddEntry(FetchLanguageText(texts, 0, "*unknown*"), {0, 0});
  for (const LevelRow& row : kLevelRows) AddEntry(FetchLanguageText(texts, row.id, "*unknown*"), {row.id, 0});
}

void T_LevelCombobox::ShowLevel(Veltra_Iterator settings) {
  int kind = 0;
  int index = 0;
  int64_t id = 0;
  if (Veltra_Read32Bit_tpsi(settings, nullptr, "kind", &kind) == 1 &&
      Veltra_Read32Bit_tpsi(settings, nullptr, "index", &index) == 1) {
    // Both values must match one row: {1, 1} selects id 2, while {5, 2} matches none and leaves id
    // 0.
    for (const LevelRow& row : kLevelRows)
      if (row.kind == kind && row.index == index) id = row.id;
  }
  intui_gui::IDC_GadgetValue value{};
  value.id = id;
  value.reserved0 = reinterpret_cast<int64_t>(&value);
  value.reserved1 = 1;
  value.state = 1;
  SetValue(&value);
}

void T_LevelCombobox::StoreLevel(Veltra_Iterator settings) {
  const intui_gui::IDC_GadgetValue* value = GetValue();
  const LevelRow* row = value != nullptr ? RowOfId(value->id) : nullptr;
  if (row != nullptr) {
    Veltra_Set32Bit_tpsi(settings, nullptr, "kind", row->kind);
    Veltra_Set32Bit_tpsi(settings, nullptr, "index", row->index);
    return;
  }
  Veltra_Remove_tpsi(settings, nullptr, "kind", 0);
  Veltra_Remove_tpsi(settings, nullptr, "index", 0);
}

}  // namespace spfgui_ns
