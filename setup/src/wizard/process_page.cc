/*
 * Builds the wizard page that lists the queued jobs and starts them from the Next button. The
 * constructor lays out title, text and list; Run fills the list, sets up the shared button panel
 * and makes the page the current one. Button presses arrive at the static OnPanelButton, which
 * finds its page through that current-page pointer and then moves the wizard to a page id or along
 * the page sequence. With no jobs queued, Run shows error texts instead, leaves Next disabled and
 * offers to send a support report.
 */
#include "setup/process_page.h"

#include "base/protocol.h"
#include "gui/font.h"
#include "setup/job_progress_window.h"
#include "setup/jobs.h"
#include "setup/processing.h"
#include "setup/requesters.h"
#include "setup/support_report.h"
#include "setup/variables.h"
#include "setup/wizard.h"
#include "setup/wizard_pages.h"

namespace main_ns {
namespace {

constexpr int32_t kTextIllegalOperation = 132;
constexpr int32_t kTextContactSupport = 133;
constexpr int32_t kTextSupportQuestion = 143;
constexpr int32_t kListRows = 12;

// Filled by Run, not by the constructor, so a page that was built but not yet shown is not found
// here. OnPanelButton has to cope with null.
T_ProcessPage*& CurrentSlot() {
  static T_ProcessPage* current = nullptr;
  return current;
}


}  // namespace

T_ProcessPage::T_ProcessPage(setup_ns::SetupApplication* app, const T_String& title, const T_String& text,
                             const T_String& button_text)
    : app_(app), button_text_(button_text) {
  group_.Layout().vertical = true;
  group_.Layout().spacing = 8;
  group_.Layout().border_left = group_.Layout().border_top = 4;
  group_.Layout().border_right = group_.Layout().border_bottom = 4;
  group_.GroupState().size_flags |= intui_gui::kSizeMaxWidthUnbounded | intui_gui::kSizeMaxHeightUnbounded;
  title_ = new intui_gui::IDC_NativeLabel(&group_);
  if (title_ != nullptr) title_->SetText(title.c_str(), string_codepage(title));
  text_ = new intui_gui::IDC_NativeStatic;
  if (text_ != nullptr) {
    text_->SetTextLines(text.c_str(), string_codepage(text));
    group_.AddChild(text_);
  }
  list_ = new intui_gui::IDC_NativeEdit;
  if (list_ != nullptr) {
    list_->SetControlFlags(intui_gui::kEditMultiLine | intui_gui::kEditReadOnly | intui_gui::kEditVScroll |
                           intui_gui::kEditAutoVScroll);
    list_->Limits().min_height_lines = kListRows;
    list_->Limits().pref_height_lines = kListRows;
    list_->SetFont(intui_gui::FontPlain());
    // The list takes the page's width.
    if (group_.AddChild(list_)) {
      if (intui_gui::IDC_LayoutNode* node = group_.FindChildNode(list_)) node->flags |= intui_gui::kFillAcross;
    }
  }
}

T_ProcessPage::~T_ProcessPage() {
  // Only the page that still holds the slot empties it. A page destroyed after a newer one has run
  // must leave the newer pointer alone.
  if (CurrentSlot() == this) CurrentSlot() = nullptr;
  if (setup_ns::ButtonPanelHook() == &T_ProcessPage::OnPanelButton) setup_ns::SetButtonPanelHook(nullptr);
}

const char* T_ProcessPage::ListText() {
  return list_ != nullptr && list_->GetText() != nullptr ? list_->GetText() : "";
}

bool T_ProcessPage::Run() {
  setup_ns::SetButtonPanelHook(&T_ProcessPage::OnPanelButton);
  T_UserButtonPage* panel = ButtonPanel();
  if (panel != nullptr) {
    panel->ShowAll(true);
    panel->EnableAll(false);
    // -1 means there is no target and keeps the button off. 0 still enables it, because
    // OnPanelButton then asks the page sequence. Next stays off until jobs have been counted.
    panel->EnableButton(setup_ns::kActionBack, back_page_ != -1);
    panel->EnableButton(setup_ns::kActionClose, true);
  }
  SetPanelButtonText(button_text_, next_page_);
  CurrentSlot() = this;
  // Hidden jobs count too: a queue of hidden jobs alone takes this branch and enables Next over an
  // empty list.
  if (setup_ns::CountJobs() > 0) {
    T_String page_list;
    T_String protocol_list;
    setup_ns::ListJobs(*app_, &page_list, &protocol_list);
    ProtocolPrintInit("", "List of Jobs:\n%s\n", protocol_list.c_str());
    if (list_ != nullptr) {
      list_->SetText(page_list.c_str(), string_codepage(page_list));
      list_->Show(true);
    }
    if (panel != nullptr) panel->EnableButton(setup_ns::kActionNext, next_page_ != -1);
    return true;
  }
  ProtocolPrintInit("", "Nothing to do - no Jobs\n");
  if (title_ != nullptr) {
    title_->SetText(setup_ns::VariableText(kTextIllegalOperation), setup_ns::VariableCodePage(kTextIllegalOperation));
  }
  if (text_ != nullptr) {
    text_->SetTextLines(setup_ns::VariableText(kTextContactSupport), setup_ns::VariableCodePage(kTextContactSupport));
  }
  if (list_ != nullptr) {
    list_->SetShowPermitted(false);
    list_->Show(false);
  }
  if (setup_ns::AskOkCancel(app_, setup_ns::VariableText(kTextSupportQuestion),
                            setup_ns::VariableCodePage(kTextSupportQuestion))) {
    setup_ns::SendSupportReport(app_);
  }
  return true;
}

void T_ProcessPage::OnPanelButton(setup_ns::SetupApplication& app, int32_t button) {
  T_ProcessPage* page = CurrentSlot();
  int32_t target = 0;
  if (button == setup_ns::kActionBack) {
    target = page != nullptr ? page->back_page_ : 0;
  } else if (button == setup_ns::kActionNext) {
    // A failed run ends here without moving on, so the page stays and another Next runs the whole
    // list again.
    if (!setup_ns::ProcessJobsWithProgressWindow(&app)) return;
    // The run may have replaced the page; read the target again.
    page = CurrentSlot();
    target = page != nullptr ? page->next_page_ : 0;
  } else {
    setup_ns::QuitWizard(app);
    return;
  }
  // 0 leaves the choice to the page sequence. From install page 10, Next leads to 5 and Back to
  // 13, or further back when 13 gives no page.
  if (target == 0) {
    setup_ns::GotoPage(app, setup_ns::CurrentPageId(), button);
  } else {
    setup_ns::ViewPage(app, target);
  }
}

T_ProcessPage* CurrentProcessPage() { return CurrentSlot(); }

T_GuiHolder NewProcessingPage(setup_ns::SetupApplication* app, const T_String& title, const T_String& text,
                              const T_String& button_text) {
  return T_GuiHolder(new T_ProcessPage(app, title, text, button_text));
}

}  // namespace main_ns
