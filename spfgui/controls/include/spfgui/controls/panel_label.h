// The caption label of the panel editors: the toolkit's coloured label with
// the panels' colours and margins.
#ifndef SPFGUI_CONTROLS_PANEL_LABEL_H_
#define SPFGUI_CONTROLS_PANEL_LABEL_H_

#include "gui/controls.h"

namespace intui_gui {

constexpr IDC_GuiColor kPanelLabelText = MakeColor(40, 40, 40);
constexpr IDC_GuiColor kPanelLabelBackground = MakeColor(160, 160, 160);

class IDC_PanelLabel : public IDC_NativeStatic {
 public:
  // Not yet in a group: margins 8 and 4, gap 8, the shared font and label
  // drawer, dark text on light grey.
  IDC_PanelLabel();
  ~IDC_PanelLabel() override = default;

  // Keeps its own font.
  bool SetFont(IDC_GuiFontInterface* font) override;

 private:
  IDC_GuiColor text_ = kPanelLabelText;
  IDC_GuiColor background_ = kPanelLabelBackground;
};

}  // namespace intui_gui

#endif  // SPFGUI_CONTROLS_PANEL_LABEL_H_
