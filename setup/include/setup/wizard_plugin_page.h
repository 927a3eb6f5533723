// The wizard's plug-in page: the host editors that the host scan found,
// each with a check box; the choice becomes the host jobs when the page is
// left for another page.
#ifndef SETUP_WIZARD_PLUGIN_PAGE_H_
#define SETUP_WIZARD_PLUGIN_PAGE_H_

#include <cstdint>

#include "gui/button.h"
#include "gui/controls.h"
#include "gui/gadget.h"
#include "gui/grid.h"
#include "setup/application.h"
#include "setup/hosts.h"
#include "setup/wizard_pages.h"

namespace main_ns {

class T_PluginPage final : public T_Gui, public intui_gui::IDC_ButtonListener {
 public:
  // Takes the list over; the texts are variable ids, expanded.
  T_PluginPage(setup_ns::SetupApplication* app, setup_ns::HostListHolder hosts, int32_t title_id,
               int32_t text_id);
  virtual ~T_PluginPage();

  void Dispose() override { delete this; }
  // Activation: the panel's buttons with their default texts, the host
  // jobs of an earlier visit taken out, the check boxes made (once).
  bool Run() override;
  // Leaving for another page: the jobs of the chosen editors.
  void Close() override;
  intui_gui::IDC_GuiInterface* GetGuiInterface() override { return &grid_; }

  // A check box changed: the editor's selection follows.
  void Changed(intui_gui::IDC_NativeButton* button, bool state) override;

  int32_t Columns() const;
  int32_t HostCount() const;
  const char* Title() const { return title_ != nullptr ? title_->Text() : ""; }
  const char* Body() const { return text_ != nullptr ? text_->Text() : ""; }

 private:
  void Fill();

  [[maybe_unused]] setup_ns::SetupApplication* app_;
  setup_ns::HostListHolder hosts_;
  intui_gui::IDC_GridGroup grid_;
  intui_gui::IDC_NativeLabel* title_ = nullptr;
  intui_gui::IDC_NativeStatic* text_ = nullptr;
  bool filled_ = false;
};

// The page over the list; no page (and the list disposed) when it holds no
// editor.
T_GuiHolder NewPluginPage(setup_ns::SetupApplication* app, setup_ns::HostListHolder hosts, int32_t title_id,
                          int32_t text_id);

}  // namespace main_ns

#endif  // SETUP_WIZARD_PLUGIN_PAGE_H_
