// The button panel, the two text pages and the licence agreement page.
#include "setup/wizard_pages.h"

#include <utility>

#include "base/protocol.h"
#include "gui/font.h"
#include "setup/folder_copy.h"
#include "setup/process_start.h"
#include "setup/product_key.h"
#include "setup/support_report.h"
#include "setup/variables.h"
#include "setup/wizard.h"

namespace main_ns {
namespace {

using setup_ns::SetupApplication;

// Builds the wizard's pages and the button panel they share. A page's constructor lays out its
// controls, callers may then set a link or an option, and Run joins the page's own buttons where
// wanted and sets up the panel. A press on the panel goes to the installed hook, or to GotoPage
// when there is none. The text pages install one static hook, which finds the page that ran last
// through a shared slot. The panel is reached through a similar slot, so the pages hold no pointer
// to it.
constexpr int32_t kTextBack = 135;
constexpr int32_t kTextNext = 134;
constexpr int32_t kTextCancel = 113;
constexpr int32_t kTextProduct = 136;
constexpr int32_t kTextCopyright = 137;
constexpr int32_t kTextLicenseTitle = 138;
constexpr int32_t kTextAccept = 139;
constexpr int32_t kTextLaunch = 145;
constexpr int32_t kTextLatestVersion = 146;
constexpr int32_t kTextSupportMail = 72;

constexpr int32_t kPageSpacing = 8;
constexpr int32_t kPageMargin = 4;
constexpr int32_t kBodyOffsetBefore = 32;
constexpr int32_t kBodyOffsetAfter = 16;
constexpr int32_t kLicenseRows = 24;
// The Next button also carries the licence acceptance, a sentence. Beside
// Back and Cancel, a text up to this wide keeps the panel within the width
// the pages are laid out for (the body's 70 characters beside the side
// picture), whatever the dialog font; a longer one wraps onto a second line.
constexpr int32_t kNextTextChars = 41;

// Holds the panel built last, or null. The constructor fills the slot and the destructor empties
// it, so the functions that go through ButtonPanel() must allow for null.
T_UserButtonPage*& PanelSlot() {
  static T_UserButtonPage* panel = nullptr;
  return panel;
}


// Variable `id` expanded; id 0 gives an empty text.
T_String Expanded(int32_t id) { return setup_ns::ExpandVariables(setup_ns::VariableText(id)); }

// Sets the child's margins along the group's own axis: top and bottom in a vertical group, left
// and right in a horizontal one. The child must already be in the group, since without a layout
// node the call does nothing.
void SetOffsets(intui_gui::IDC_Group& group, intui_gui::IDC_GuiInterface* child, int32_t before, int32_t after) {
  intui_gui::IDC_LayoutNode* node = group.FindChildNode(child);
  if (node == nullptr) return;
  if (group.Layout().vertical) {
    node->margin_top = before;
    node->margin_bottom = after;
  } else {
    node->margin_left = before;
    node->margin_right = after;
  }
}

// A child that fills the group across its axis (a separator line).
void AddAcross(intui_gui::IDC_Group& group, intui_gui::IDC_GuiInterface* child) {
  if (!group.AddChild(child)) return;
  if (intui_gui::IDC_LayoutNode* node = group.FindChildNode(child)) node->flags |= intui_gui::kFillAcross;
}

void SetUpPageGroup(intui_gui::IDC_Group& group) {
  group.Layout().vertical = true;
  group.Layout().spacing = kPageSpacing;
  group.Layout().border_left = group.Layout().border_top = kPageMargin;
  group.Layout().border_right = group.Layout().border_bottom = kPageMargin;
  // Lifts the upper size limit in both directions, so the page group may grow beyond what its
  // contents ask for.
  group.GroupState().size_flags |= intui_gui::kSizeMaxWidthUnbounded | intui_gui::kSizeMaxHeightUnbounded;
}

// A title label with the expanded text (or the stored one).
intui_gui::IDC_NativeLabel* AddTitle(intui_gui::IDC_Group& group, const char* text, int32_t code_page) {
  auto* title = new intui_gui::IDC_NativeLabel(&group);
  if (title != nullptr) title->SetText(text, code_page);
  return title;
}

}  // namespace

// ---------------------------------------------------------------------------
// The button panel.

T_UserButtonPage::T_UserButtonPage(SetupApplication* app) : app_(app) {
  PanelSlot() = this;
  group_.Layout().vertical = true;
  group_.Layout().spacing = 2;
  auto* bar = new intui_gui::IDC_Win32BarWinGui;
  if (bar != nullptr) {
    bar->SetKind(intui_gui::kBarSeparator);
    AddAcross(group_, bar);
  }
  auto* frame = new intui_gui::IDC_Group(&group_);
  if (frame == nullptr) return;
  frame->Layout().border_left = frame->Layout().border_top = 2;
  frame->Layout().border_right = frame->Layout().border_bottom = 2;
  auto* row = new intui_gui::IDC_Group(frame);
  if (row == nullptr) return;
  row->Layout().vertical = false;
  row->Layout().spacing = 2;
  // The buttons stand together at the right.
  row->Layout().lead_weight = 1.0f;
  // The buttons take no share of the spare width, which leaves it all to the lead space before the
  // first one.
  row->Layout().default_weight = 0.0f;
  struct PanelButton {
    int32_t text;
    bool bold;
    int32_t margin_width;
  };
  // The order matters: entry i becomes the button with id i + 1, and these ids serve as the
  // actions Back 1, Next 2 and Close 3. ResetPanelTexts relies on the same order.
  constexpr PanelButton kButtons[3] = {{kTextBack, false, 16}, {kTextNext, true, 32}, {kTextCancel, false, 8}};
  for (int32_t i = 0; i < 3; ++i) {
    slots_[i] = {this, i + 1};
    auto* button = new intui_gui::IDC_NativePushButton(row);
    buttons_[i] = button;
    if (button == nullptr) continue;
    button->SetPopupMode(0);
    button->SetValueId(i + 1);
    // The callback receives the address of the slot as a plain number and casts it back in
    // OnButton. The slot is a member of the panel, so the panel must stay at its address for as
    // long as its buttons can be pressed.
    button->SetUserCallback({&T_UserButtonPage::OnButton, reinterpret_cast<uint64_t>(&slots_[i])});
    // The margin counts for each side, so it is doubled: Next, with 32, gets 64 extra in width and
    // 12 in height.
    button->SetExtraSize(2 * kButtons[i].margin_width, 2 * 6);
    if (i + 1 == setup_ns::kActionNext) button->SetWrapChars(kNextTextChars);
    button->SetFont(kButtons[i].bold ? intui_gui::FontBold() : intui_gui::FontPlain());
    button->SetText(setup_ns::VariableText(kButtons[i].text), setup_ns::VariableCodePage(kButtons[i].text));
  }
  // The row is horizontal, so the 24 goes to the left of Cancel and sets it apart from Next.
  if (buttons_[2] != nullptr) SetOffsets(*row, buttons_[2], 24, 0);
}

// Empties the slot only if it still names this panel. If a newer panel was built before this one
// goes, the newer one stays registered.
T_UserButtonPage::~T_UserButtonPage() {
  if (PanelSlot() == this) PanelSlot() = nullptr;
}

// Ids run from 1 to 3; others give null. The callers test this result before they index shown_ or
// enabled_ with id - 1, so a wrong id cannot reach past those arrays.
intui_gui::IDC_NativePushButton* T_UserButtonPage::Button(int32_t id) {
  return id >= 1 && id <= 3 ? buttons_[id - 1] : nullptr;
}

// Records the wish in shown_ and passes it to the control as a permission. Show then gets the
// state the control itself reports after that change, not the argument.
void T_UserButtonPage::ShowButton(int32_t id, bool shown) {
  intui_gui::IDC_NativePushButton* button = Button(id);
  if (button == nullptr) return;
  shown_[id - 1] = shown;
  button->SetShowPermitted(shown);
  button->Show(button->IsShown());
}

// Works like ShowButton, with enabled_ and the control's enable permission.
void T_UserButtonPage::EnableButton(int32_t id, bool enabled) {
  intui_gui::IDC_NativePushButton* button = Button(id);
  if (button == nullptr) return;
  enabled_[id - 1] = enabled;
  button->SetEnablePermitted(enabled);
  button->Enable(button->IsEnabled());
}

void T_UserButtonPage::SetButtonText(int32_t id, const char* text, int32_t code_page) {
  if (intui_gui::IDC_NativePushButton* button = Button(id)) button->SetText(text != nullptr ? text : "", code_page);
}

// Answers from the flag ShowButton recorded, not from the control; an id out of range counts as
// not shown.
bool T_UserButtonPage::ButtonShown(int32_t id) const { return id >= 1 && id <= 3 && shown_[id - 1]; }
bool T_UserButtonPage::ButtonEnabled(int32_t id) const { return id >= 1 && id <= 3 && enabled_[id - 1]; }

// Gives an empty string, not null, for a missing button or text, so Press can print the result
// without a test.
const char* T_UserButtonPage::ButtonText(int32_t id) {
  intui_gui::IDC_NativePushButton* button = Button(id);
  return button != nullptr && button->Text() != nullptr ? button->Text() : "";
}

void T_UserButtonPage::EnableAll(bool enabled) {
  for (int32_t id = 1; id <= 3; ++id) EnableButton(id, enabled);
}

void T_UserButtonPage::ShowAll(bool shown) {
  for (int32_t id = 1; id <= 3; ++id) ShowButton(id, shown);
}

// Writes the press to the protocol first, even without an application. An installed hook then
// handles the press alone; GotoPage gets it only when no hook is set.
void T_UserButtonPage::Press(int32_t id) {
  ProtocolPrintInit("", "User button [%d] %#S\n", id, ButtonText(id));
  if (app_ == nullptr) return;
  if (setup_ns::ButtonPanelHookFunction hook = setup_ns::ButtonPanelHook()) {
    hook(*app_, id);
  } else {
    setup_ns::GotoPage(*app_, setup_ns::CurrentPageId(), id);
  }
}

bool T_UserButtonPage::OnButton(uint64_t slot, intui_gui::IDC_ControlNotify*) {
  const Slot* button = reinterpret_cast<const Slot*>(slot);
  button->page->Press(button->id);
  return true;
}

T_UserButtonPage* ButtonPanel() { return PanelSlot(); }

// Puts the stored captions back on all three buttons. It is needed because the licence page and
// SetPanelButtonText overwrite captions and do not restore them.
void ResetPanelTexts() {
  T_UserButtonPage* panel = ButtonPanel();
  if (panel == nullptr) return;
  const int32_t texts[3] = {kTextBack, kTextNext, kTextCancel};
  for (int32_t id = 1; id <= 3; ++id) {
    panel->SetButtonText(id, setup_ns::VariableText(texts[id - 1]), setup_ns::VariableCodePage(texts[id - 1]));
  }
}

// Chooses the button by the page that follows: with -1 there is no next page and Next is hidden,
// so the text goes on Close; with 0 or a page number it goes on Next. An empty text leaves the
// captions as they are.
void SetPanelButtonText(const T_String& text, int32_t next_page) {
  T_UserButtonPage* panel = ButtonPanel();
  if (panel == nullptr || *text.c_str() == '\0') return;
  panel->SetButtonText(next_page == -1 ? setup_ns::kActionClose : setup_ns::kActionNext, text.c_str(),
                       string_codepage(text));
}

// ---------------------------------------------------------------------------
// The caption-value row.

T_CaptionValueRow::T_CaptionValueRow(intui_gui::IDC_GuiInterface* parent, int32_t caption_id, const T_String& value)
    : intui_gui::IDC_Group(parent) {
  Layout().vertical = false;
  caption_ = new intui_gui::IDC_NativeStatic;
  if (caption_ != nullptr) {
    // The caption is the stored text as it stands, while the value was already expanded by the
    // caller.
    caption_->SetText(setup_ns::VariableText(caption_id), setup_ns::VariableCodePage(caption_id));
    caption_->SetFont(intui_gui::FontBold());
    AddChild(caption_);
  }
  auto* holder = new intui_gui::IDC_Group(this);
  if (holder == nullptr) return;
  holder->Layout().border_top = holder->Layout().border_bottom = 10;
  value_ = new intui_gui::IDC_NativeStatic;
  if (value_ != nullptr) {
    value_->SetText(value.c_str(), string_codepage(value));
    holder->AddChild(value_);
  }
}

// Passes the font to the value alone, so setting a font on the row leaves the caption bold.
// Without a value it reports success.
bool T_CaptionValueRow::SetFont(intui_gui::IDC_GuiFontInterface* font) {
  return value_ == nullptr || value_->SetFont(font);
}

// ---------------------------------------------------------------------------
// What the text pages share.

T_TextPageBase::T_TextPageBase(SetupApplication* app, int32_t title_id, int32_t extra_id)
    : app_(app), extra_(Expanded(extra_id)) {
  SetUpPageGroup(group_);
  const T_String title = Expanded(title_id);
  title_ = AddTitle(group_, title.c_str(), string_codepage(title));
}

// Clears the shared slot if this page still holds it, so PanelHook cannot reach a destroyed page.
// A press that arrives while the slot is empty quits the wizard.
T_TextPageBase::~T_TextPageBase() {
  if (Current() == this) Current() = nullptr;
}

// Takes null as an empty link. The link must be stored before Run, which decides from it whether
// the page gets a link button.
bool T_TextPageBase::StoreLink(const char* text, int32_t code_page) {
  link_ = T_String(text != nullptr ? text : "", static_cast<CodePageSelector>(code_page));
  return true;
}

// The page whose Run came last, or null. PanelHook is static and has no other way to find its
// page.
T_TextPageBase*& T_TextPageBase::Current() {
  static T_TextPageBase* current = nullptr;
  return current;
}

void T_TextPageBase::AddBody(const T_String& text) {
  body_ = new intui_gui::IDC_NativeStatic;
  if (body_ == nullptr) return;
  body_->SetTextLines(text.c_str(), string_codepage(text));
  // The body has to join the group before SetOffsets, which looks up its layout node there.
  group_.AddChild(body_);
  SetOffsets(group_, body_, kBodyOffsetBefore, kBodyOffsetAfter);
}

// Adds a separator and up to two buttons below the page's contents: the link button if asked for,
// and a second one if second_text is not null.
void T_TextPageBase::JoinButtons(bool link_button, const char* second_text, int32_t second_code_page,
                                 const char* second_tooltip, bool second_bold) {
  // Buttons are built once, so a second Run does not add them again. A call that wants no button
  // leaves the flag unset, and a later call can still build them.
  if (buttons_joined_ || (!link_button && second_text == nullptr)) return;
  buttons_joined_ = true;
  auto* bar = new intui_gui::IDC_Win32BarWinGui;
  if (bar != nullptr) {
    bar->SetKind(intui_gui::kBarSeparator);
    AddAcross(group_, bar);
  }
  auto* row = new intui_gui::IDC_Group(&group_);
  if (row == nullptr) return;
  row->Layout().vertical = false;
  row->Layout().spacing = kPageSpacing;
  // The spare width goes behind the last button, so these stand at the left, opposite to the
  // panel's.
  row->Layout().trail_weight = 1.0f;
  row->Layout().default_weight = 0.0f;
  const T_String latest = Expanded(kTextLatestVersion);
  for (int32_t i = 0; i < 2; ++i) {
    const bool wanted = i == 0 ? link_button : second_text != nullptr;
    // A button left out does not shift the numbers: without a link the second button still has id
    // 2, which PressPageButton depends on.
    if (!wanted) continue;
    auto* button = new intui_gui::IDC_NativePushButton(row);
    page_buttons_[i] = button;
    if (button == nullptr) continue;
    slots_[i] = {this, i + 1};
    button->SetPopupMode(0);
    button->SetValueId(i + 1);
    button->SetUserCallback({&T_TextPageBase::OnPageButton, reinterpret_cast<uint64_t>(&slots_[i])});
    button->SetExtraSize(2 * 4, 2 * 2);
    if (i == 0) {
      button->SetFont(intui_gui::FontBold());
      button->SetText(latest.c_str(), string_codepage(latest));
      button->SetTooltip(Link());
    } else {
      button->SetFont(second_bold ? intui_gui::FontBold() : intui_gui::FontPlain());
      button->SetText(second_text, second_code_page);
      if (second_tooltip != nullptr) button->SetTooltip(second_tooltip);
    }
  }
}

// Belongs in Run, not in a constructor, because it replaces the hook and the current page: from
// here on presses on the panel go to this page.
void T_TextPageBase::SetUpPanel() {
  setup_ns::SetButtonPanelHook(&T_TextPageBase::PanelHook);
  T_UserButtonPage* panel = ButtonPanel();
  if (panel != nullptr) {
    panel->EnableAll(true);
    // All buttons are hidden first, so nothing shown by the previous page remains; then those this
    // page needs are shown.
    panel->ShowAll(false);
    // Only -1 hides the button. A 0 shows it and leaves the choice of page to GotoPage.
    panel->ShowButton(setup_ns::kActionNext, next_page_ != -1);
    panel->ShowButton(setup_ns::kActionBack, back_page_ != -1);
    panel->ShowButton(setup_ns::kActionClose, true);
  }
  SetPanelButtonText(extra_, next_page_);
  Current() = this;
}

// Back and Next open the page number stored for them, so a next_page_ of 8 leads to ViewPage with
// 8, while 0 asks GotoPage for the target. Any other action, or no current page, quits the wizard.
void T_TextPageBase::PanelHook(SetupApplication& app, int32_t action) {
  T_TextPageBase* page = Current();
  if (page == nullptr || (action != setup_ns::kActionBack && action != setup_ns::kActionNext)) {
    setup_ns::QuitWizard(app);
    return;
  }
  const int32_t target = action == setup_ns::kActionBack ? page->back_page_ : page->next_page_;
  if (target != 0) {
    setup_ns::ViewPage(app, target);
  } else {
    setup_ns::GotoPage(app, setup_ns::CurrentPageId(), action);
  }
}

bool T_TextPageBase::OnPageButton(uint64_t slot, intui_gui::IDC_ControlNotify*) {
  const Slot* button = reinterpret_cast<const Slot*>(slot);
  button->page->PressPageButton(button->id);
  return true;
}

// ---------------------------------------------------------------------------
// The welcome and finish pages.

T_InfoPage::T_InfoPage(SetupApplication* app, int32_t title_id, int32_t body_id, int32_t next_page, int32_t extra_id)
    : T_TextPageBase(app, title_id, extra_id) {
  next_page_ = next_page;
  product_ = new T_CaptionValueRow(&group_, kTextProduct, Expanded(setup_ns::kVarProductAndVersion));
  copyright_ = new T_CaptionValueRow(&group_, kTextCopyright, Expanded(setup_ns::kVarRightsNotice));
  AddBody(Expanded(body_id));
  if (body_ != nullptr) body_->Limits().pref_width_chars = 70;
  group_.SetFont(intui_gui::FontPlain());
}

bool T_InfoPage::Run() {
  const T_String launch = Expanded(kTextLaunch);
  // A null text means no launch button, so SetOption must have come before Run. The link button
  // likewise appears only for a link that is not empty.
  JoinButtons(*Link() != '\0', launch_ ? launch.c_str() : nullptr, string_codepage(launch), nullptr, true);
  SetUpPanel();
  return true;
}

// Accepts only the link; for any other index it stores nothing and returns false.
bool T_InfoPage::SetTextEx(const char* text, int32_t index, int32_t code_page) {
  return index == kTextIndexLink && StoreLink(text, code_page);
}

void T_InfoPage::SetOption(int32_t option) {
  if (option == kOptionLaunch) launch_ = true;
}

// Button 1 opens the link and quits. The other starts the program named by a setup variable from
// the installation folder, then quits.
void T_InfoPage::PressPageButton(int32_t id) {
  if (app_ == nullptr) return;
  if (id == 1) {
    setup_ns::OpenHttp(*app_, Link());
    setup_ns::QuitWizard(*app_);
    return;
  }
  T_String folder;
  // Without a readable, non-empty install path nothing is started and the wizard stays open.
  if (!setup_ns::ReadInstallPath(*app_, &folder) || *folder.c_str() == '\0') return;
  const T_String program = setup_ns::GetVariableAnsi(setup_ns::kVarKickstartExeName);
  setup_ns::RunNonPriv(*app_, folder.c_str(), program.c_str());
  setup_ns::QuitWizard(*app_);
}

// ---------------------------------------------------------------------------
// The missing-installation pages.

T_JobOverviewPage::T_JobOverviewPage(SetupApplication* app, int32_t title_id, int32_t body_id, int32_t extra_id)
    : T_TextPageBase(app, title_id, extra_id) {
  AddBody(Expanded(body_id));
  group_.SetFont(intui_gui::FontPlain());
  if (body_ != nullptr) {
    // Comes after the group's plain font, so that the body ends up with its own larger bold one.
    body_->SetFont(intui_gui::FontBold125());
    body_->SetExtraSize(2 * 8, 2 * 20);
    body_->Limits().pref_width_chars = 60;
  }
  // The page tells of a problem.
  MessageBeep(0xFFFFFFFF);
}

bool T_JobOverviewPage::Run() {
  const T_String mail = Expanded(kTextSupportMail);
  const T_String address = Expanded(setup_ns::kVarSupportMail);
  JoinButtons(*Link() != '\0', support_mail_ ? mail.c_str() : nullptr, string_codepage(mail), address.c_str(), false);
  // JoinButtons has just given the link button its standard caption, so a caption set before Run
  // must be applied after it. Without a link there is no such button to change.
  if (link_button_text_set_ && page_buttons_[0] != nullptr) {
    page_buttons_[0]->SetText(link_button_text_.c_str(), string_codepage(link_button_text_));
  }
  SetUpPanel();
  return true;
}

// The button caption can be set before or after Run: it is kept for Run to apply, and also goes
// straight to the button if that exists.
bool T_JobOverviewPage::SetTextEx(const char* text, int32_t index, int32_t code_page) {
  if (index == kTextIndexLink) return StoreLink(text, code_page);
  if (index != kTextIndexLinkButton) return false;
  link_button_text_ = T_String(text != nullptr ? text : "", static_cast<CodePageSelector>(code_page));
  // A separate flag is needed because an empty caption is a valid choice too and replaces the
  // standard one.
  link_button_text_set_ = true;
  if (page_buttons_[0] != nullptr) page_buttons_[0]->SetText(link_button_text_.c_str(), code_page);
  return true;
}

void T_JobOverviewPage::SetOption(int32_t option) {
  if (option == kOptionSupportMail) support_mail_ = true;
}

// Button 1 opens the link, the other sends the support report; both end the wizard.
void T_JobOverviewPage::PressPageButton(int32_t id) {
  if (app_ == nullptr) return;
  if (id == 1) {
    setup_ns::OpenHttp(*app_, Link());
  } else {
    setup_ns::SendSupportReport(app_);
  }
  setup_ns::QuitWizard(*app_);
}

// ---------------------------------------------------------------------------
// The licence agreement page.

T_LicenseAgreementPage::T_LicenseAgreementPage(SetupApplication* app) : app_(app) {
  SetUpPageGroup(group_);
  title_ = AddTitle(group_, setup_ns::VariableText(kTextLicenseTitle), setup_ns::VariableCodePage(kTextLicenseTitle));
  text_ = new intui_gui::IDC_NativeEdit;
  if (text_ == nullptr) return;
  text_->SetControlFlags(intui_gui::kEditMultiLine | intui_gui::kEditReadOnly | intui_gui::kEditVScroll |
                         intui_gui::kEditAutoVScroll);
  // Minimum and preferred height are the same 24 lines, so the layout is not asked to settle for
  // less. Longer licences scroll.
  text_->Limits().min_height_lines = kLicenseRows;
  text_->Limits().pref_height_lines = kLicenseRows;
  text_->SetFont(intui_gui::FontPlain());
  const T_String licence = Expanded(setup_ns::kVarLicence);
  text_->SetText(licence.c_str(), string_codepage(licence));
  group_.AddChild(text_);
}

// Leaves Next, relabelled as the acceptance, and Close; Back stays hidden. Without a panel there
// is nothing to set up and the page still counts as run. Unlike the text pages it installs no hook
// of its own.
bool T_LicenseAgreementPage::Run() {
  T_UserButtonPage* panel = ButtonPanel();
  if (panel == nullptr) return true;
  panel->EnableAll(true);
  panel->ShowButton(setup_ns::kActionBack, false);
  panel->ShowButton(setup_ns::kActionNext, false);
  panel->ShowButton(setup_ns::kActionClose, false);
  panel->ShowButton(setup_ns::kActionNext, true);
  panel->ShowButton(setup_ns::kActionClose, true);
  panel->SetButtonText(setup_ns::kActionNext, setup_ns::VariableText(kTextAccept),
                       setup_ns::VariableCodePage(kTextAccept));
  return true;
}

// ---------------------------------------------------------------------------
// Makers.

T_GuiHolder NewUserButtonPage(SetupApplication* app) { return T_GuiHolder(new T_UserButtonPage(app)); }

T_GuiHolder NewLicenseAgreementPage(SetupApplication* app) { return T_GuiHolder(new T_LicenseAgreementPage(app)); }

// For next_page, -1 means no Next button, 0 leaves the target to GotoPage and another number names
// the page to open. An extra_id of 0 keeps the panel's captions.
T_GuiHolder NewInfoPage(SetupApplication* app, int32_t title_id, int32_t body_id, int32_t next_page,
                        int32_t extra_id) {
  return T_GuiHolder(new T_InfoPage(app, title_id, body_id, next_page, extra_id));
}

// The constructor already sounds the beep, so the page should be made only when it is about to be
// shown.
T_GuiHolder NewJobOverviewPage(SetupApplication* app, int32_t title_id, int32_t body_id, int32_t extra_id) {
  return T_GuiHolder(new T_JobOverviewPage(app, title_id, body_id, extra_id));
}

// Must be called before the page's Run. An empty variable gives an empty link, and the text pages
// then show no link button.
void SetDownloadLink(SetupApplication*, T_Gui* page) {
  if (page == nullptr) return;
  const T_String link = setup_ns::GetVariable(setup_ns::kVarDownloadPage);
  page->SetTextEx(link.c_str(), kTextIndexLink, string_codepage(link));
}

}  // namespace main_ns
