/*
 * Gives a label its font, spacing and colours on construction.
 */
#include "spfgui/controls/panel_label.h"

#include "gui/font.h"

namespace intui_gui {

IDC_PanelLabel::IDC_PanelLabel() {
  SetTrackLines(true, true);
  SetLabelLayout(SharedLabelLayout());
  // The base is named because this class's own SetFont ignores its argument.
  IDC_NativeStatic::SetFont(FontPlain());
  SetExtraSize(8, 4);
  SetGap(8);
  SetColors(&text_, &background_);
}

bool IDC_PanelLabel::SetFont([[maybe_unused]] IDC_GuiFontInterface* font) { return true; }

}  // namespace intui_gui
