// The wizard's pages: the button panel, the text pages (welcome, finish and
// missing-installation pages), the licence agreement page and the plug-in
// page, and the page factory that makes them from a page id.
//
// A page is a gadget with a layout part; the wizard activates it (T_Gui::Show)
// before it joins the page area and leaves it (T_Gui::Hide) before the next
// page replaces it. Activation sets up the button panel's buttons and may
// install the wizard's button-panel hook.
#ifndef SETUP_WIZARD_PAGES_H_
#define SETUP_WIZARD_PAGES_H_

#include <cstdint>

#include "base/string.h"
#include "gui/bar_window.h"
#include "gui/button.h"
#include "gui/controls.h"
#include "gui/gadget.h"
#include "gui/grid.h"
#include "gui/layout.h"
#include "setup/application.h"

namespace setup_ns {

// Rows of PageTextTable.
enum PageTextRow : int32_t {
  kRowWelcomeTitle = 0,
  kRowWelcomeText = 1,
  kRowFinishTitle = 2,
  kRowFinishText = 3,
  kRowProcessTitle = 4,
  kRowProcessText = 5,
  kRowProcessThirdText = 6,
};
constexpr int32_t kPageTextRows = 7;
constexpr int32_t kPageTextModes = 6;

// The text ids of a row per install mode 0 to 5.
extern const int32_t PageTextTable[kPageTextRows][kPageTextModes];
// The text id of a row in a mode; 0 (the always empty variable) for a mode
// outside 0 to 5 or an id outside 1 to 265.
int32_t PageTextId(int32_t row, int32_t mode);

// The page factory of the wizard: the page for an id in the current install
// mode, or an empty holder.
main_ns::T_GuiHolder CreateWizardPage(SetupApplication& app, int32_t page_id);

// The version test before a processing page: true when MustMinVer (variable
// 88) is empty, or when the version in "%k19\korvalver0x1.dll" is at least
// that version; otherwise false after the error line naming the installed
// version.
bool InstalledVersionSuffices();

}  // namespace setup_ns

namespace main_ns {

// Option values and text indexes the text pages take.
constexpr int32_t kOptionLaunch = 200;
constexpr int32_t kOptionSupportMail = 300;
constexpr int32_t kTextIndexLink = 100;
constexpr int32_t kTextIndexLinkButton = 101;

// The row of wizard buttons: Back (1), Next (2), Cancel (3). One per
// process: making it makes it the process-wide panel, disposing it clears
// that.
class T_UserButtonPage final : public T_Gui {
 public:
  explicit T_UserButtonPage(setup_ns::SetupApplication* app);
  virtual ~T_UserButtonPage();

  void Dispose() override { delete this; }
  intui_gui::IDC_GuiInterface* GetGuiInterface() override { return &group_; }

  // Buttons by id 1 to 3; null for another id.
  intui_gui::IDC_NativePushButton* Button(int32_t id);
  void ShowButton(int32_t id, bool shown);
  void EnableButton(int32_t id, bool enabled);
  void SetButtonText(int32_t id, const char* text, int32_t code_page);
  bool ButtonShown(int32_t id) const;
  bool ButtonEnabled(int32_t id) const;
  const char* ButtonText(int32_t id);
  // Every button enabled (or not) and shown (or hidden).
  void EnableAll(bool enabled);
  void ShowAll(bool shown);

  // A press of button `id`: the protocol line, then the hook or GotoPage.
  void Press(int32_t id);

 private:
  struct Slot {
    T_UserButtonPage* page;
    int32_t id;
  };
  static bool OnButton(uint64_t slot, intui_gui::IDC_ControlNotify* record);

  setup_ns::SetupApplication* app_;
  intui_gui::IDC_Group group_;
  intui_gui::IDC_NativePushButton* buttons_[3] = {};
  Slot slots_[3] = {};
  bool shown_[3] = {true, true, true};
  bool enabled_[3] = {true, true, true};
};

// The process-wide button panel; null while there is none.
T_UserButtonPage* ButtonPanel();
// The three default texts (variables 135, 134, 113, as stored) back on the
// panel's buttons; nothing without a panel.
void ResetPanelTexts();
// A page's own button text: on Cancel for a page without Next (next page
// -1), else on Next; an empty text or no panel changes nothing.
void SetPanelButtonText(const T_String& text, int32_t next_page);

// "Product" or "Copyright" with its value: a bold caption beside the value.
class T_CaptionValueRow final : public intui_gui::IDC_Group {
 public:
  T_CaptionValueRow(intui_gui::IDC_GuiInterface* parent, int32_t caption_id, const T_String& value);

  // The value's font only: the caption keeps its bold one.
  bool SetFont(intui_gui::IDC_GuiFontInterface* font) override;
  const char* Value() const { return value_ != nullptr ? value_->Text() : ""; }

 private:
  intui_gui::IDC_NativeStatic* caption_ = nullptr;
  intui_gui::IDC_NativeStatic* value_ = nullptr;
};

// What the two text pages share: the title, the body and the row of up to
// two page buttons under a separator that joins on activation.
class T_TextPageBase : public T_Gui {
 public:
  T_TextPageBase(setup_ns::SetupApplication* app, int32_t title_id, int32_t extra_id);
  // No longer the current text page.
  virtual ~T_TextPageBase();

  intui_gui::IDC_GuiInterface* GetGuiInterface() override { return &group_; }

  int32_t NextPage() const { return next_page_; }
  int32_t BackPage() const { return back_page_; }
  const char* Link() const { return link_.c_str(); }
  const char* Title() const { return title_ != nullptr ? title_->Text() : ""; }
  const char* Body() const { return body_ != nullptr ? body_->Text() : ""; }
  // The page buttons 1 and 2, null until they joined.
  intui_gui::IDC_NativePushButton* PageButton(int32_t id) { return id == 1 || id == 2 ? page_buttons_[id - 1] : nullptr; }

  // A press of page button `id` (1 link, 2 the second button).
  virtual void PressPageButton(int32_t id) = 0;

 protected:
  // The address of page button 1; true.
  bool StoreLink(const char* text, int32_t code_page);
  // The body label under the title, set off along the page.
  void AddBody(const T_String& text);
  // Joins the separator and the row once, with the buttons the page asks for.
  void JoinButtons(bool link_button, const char* second_text, int32_t second_code_page, const char* second_tooltip,
                   bool second_bold);
  // The panel's buttons for a page of this next and back page, the extra
  // text, and the wizard hook.
  void SetUpPanel();
  // The hook of both text pages.
  static void PanelHook(setup_ns::SetupApplication& app, int32_t action);
  static T_TextPageBase*& Current();

  setup_ns::SetupApplication* app_;
  intui_gui::IDC_Group group_;
  intui_gui::IDC_NativeLabel* title_ = nullptr;
  intui_gui::IDC_NativeStatic* body_ = nullptr;
  int32_t next_page_ = -1;
  int32_t back_page_ = -1;
  T_String extra_;
  T_String link_{""};
  bool buttons_joined_ = false;
  intui_gui::IDC_NativePushButton* page_buttons_[2] = {};

 private:
  struct Slot {
    T_TextPageBase* page;
    int32_t id;
  };
  static bool OnPageButton(uint64_t slot, intui_gui::IDC_ControlNotify* record);
  Slot slots_[2] = {};
};

// The welcome and finish pages.
class T_InfoPage final : public T_TextPageBase {
 public:
  // next_page: 0 Next goes through the sequence, -1 no Next, else that page.
  T_InfoPage(setup_ns::SetupApplication* app, int32_t title_id, int32_t body_id, int32_t next_page, int32_t extra_id);

  void Dispose() override { delete this; }
  bool Run() override;
  // Index 100: the link; other indexes: false.
  bool SetTextEx(const char* text, int32_t index, int32_t code_page) override;
  // 200: the launch button.
  void SetOption(int32_t option) override;
  void PressPageButton(int32_t id) override;

  bool LaunchFlag() const { return launch_; }
  const char* ProductValue() const { return product_ != nullptr ? product_->Value() : ""; }

 private:
  T_CaptionValueRow* product_ = nullptr;
  T_CaptionValueRow* copyright_ = nullptr;
  bool launch_ = false;
};

// The missing-installation pages: only Cancel, a download link and the
// support-mail button.
class T_JobOverviewPage final : public T_TextPageBase {
 public:
  T_JobOverviewPage(setup_ns::SetupApplication* app, int32_t title_id, int32_t body_id, int32_t extra_id);

  void Dispose() override { delete this; }
  bool Run() override;
  // Index 100: the link; 101: the link button's text; other indexes: false.
  bool SetTextEx(const char* text, int32_t index, int32_t code_page) override;
  // 300: the support-mail button.
  void SetOption(int32_t option) override;
  void PressPageButton(int32_t id) override;

  bool SupportMailFlag() const { return support_mail_; }

 private:
  T_String link_button_text_;
  bool link_button_text_set_ = false;
  bool support_mail_ = false;
};

// The licence text; Next is the acceptance.
class T_LicenseAgreementPage final : public T_Gui {
 public:
  explicit T_LicenseAgreementPage(setup_ns::SetupApplication* app);
  virtual ~T_LicenseAgreementPage() = default;

  void Dispose() override { delete this; }
  bool Run() override;
  intui_gui::IDC_GuiInterface* GetGuiInterface() override { return &group_; }

  intui_gui::IDC_NativeEdit* TextField() { return text_; }

 private:
  [[maybe_unused]] setup_ns::SetupApplication* app_;
  intui_gui::IDC_Group group_;
  intui_gui::IDC_NativeLabel* title_ = nullptr;
  intui_gui::IDC_NativeEdit* text_ = nullptr;
};

T_GuiHolder NewUserButtonPage(setup_ns::SetupApplication* app);
T_GuiHolder NewLicenseAgreementPage(setup_ns::SetupApplication* app);
// Texts are variable ids (0: none), expanded by the page.
T_GuiHolder NewInfoPage(setup_ns::SetupApplication* app, int32_t title_id, int32_t body_id, int32_t next_page,
                        int32_t extra_id);
T_GuiHolder NewJobOverviewPage(setup_ns::SetupApplication* app, int32_t title_id, int32_t body_id, int32_t extra_id);
// The page's link (index 100) becomes the expanded "%k71"; nothing for no
// page.
void SetDownloadLink(setup_ns::SetupApplication* app, T_Gui* page);

}  // namespace main_ns

#endif  // SETUP_WIZARD_PAGES_H_
