// The processing page: the list of what the setup is about to do, and the
// Next button that runs the whole job list with the progress window. A run
// that fails or is aborted leaves the user on the page; Next runs the list
// again from the first job.
#ifndef SETUP_PROCESS_PAGE_H_
#define SETUP_PROCESS_PAGE_H_

#include <cstdint>

#include "base/string.h"
#include "gui/controls.h"
#include "gui/gadget.h"
#include "gui/layout.h"
#include "setup/application.h"

namespace main_ns {

class T_ProcessPage final : public T_Gui {
 public:
  // Texts UTF-8 as given (already expanded); an empty button text leaves the
  // panel's own.
  T_ProcessPage(setup_ns::SetupApplication* app, const T_String& title, const T_String& text,
                const T_String& button_text);
  virtual ~T_ProcessPage();

  // No longer the current processing page; frees the page.
  void Dispose() override { delete this; }
  // The page becomes visible: the panel, the button function, the list.
  bool Run() override;
  intui_gui::IDC_GuiInterface* GetGuiInterface() override { return &group_; }

  // 0: the page sequence decides, -1: no such page, else that page.
  void SetTargets(int32_t next_page, int32_t back_page) {
    next_page_ = next_page;
    back_page_ = back_page;
  }
  const char* Title() const { return LabelText(title_); }
  const char* Text() const { return LabelText(text_); }
  const char* ListText();
  bool ListShown() const { return list_ != nullptr && list_->IsShown(); }

 private:
  static const char* LabelText(const intui_gui::IDC_NativeStatic* label) {
    return label != nullptr && label->Text() != nullptr ? label->Text() : "";
  }
  // The wizard's button function while the page is shown.
  static void OnPanelButton(setup_ns::SetupApplication& app, int32_t button);

  setup_ns::SetupApplication* app_;
  intui_gui::IDC_Group group_;
  intui_gui::IDC_NativeStatic* title_ = nullptr;
  intui_gui::IDC_NativeStatic* text_ = nullptr;
  intui_gui::IDC_NativeEdit* list_ = nullptr;
  T_String button_text_;
  int32_t next_page_ = 0;
  int32_t back_page_ = 0;
};

// The processing page now shown; null while there is none.
T_ProcessPage* CurrentProcessPage();

T_GuiHolder NewProcessingPage(setup_ns::SetupApplication* app, const T_String& title, const T_String& text,
                              const T_String& button_text);

}  // namespace main_ns

#endif  // SETUP_PROCESS_PAGE_H_
