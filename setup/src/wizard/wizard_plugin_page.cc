// The plug-in page: one check box per host editor found, in one column for
// up to six editors, else two. Activating the page takes the host jobs of
// an earlier visit out again; leaving it for another page adds the jobs of
// the editors chosen.
#include "setup/wizard_plugin_page.h"

#include "gui/font.h"
#include "setup/variables.h"
#include "setup/wizard.h"

namespace main_ns {
namespace {

// Up to this many editors stand in one column.
constexpr int32_t kOneColumnHosts = 6;

// Grid tags.
constexpr int32_t kTagColumns = 6;
constexpr int32_t kTagGaps = 58;
constexpr int32_t kTagMargins = 25;
constexpr int32_t kTagColumnSpan = 72;
constexpr int32_t kCommandFinish = 7;
constexpr int32_t kCommandTable = 1;
constexpr int32_t kCommandNewCells = 4;
constexpr int32_t kCommandDefaults = 8;
constexpr int32_t kCommandStartAlign = 9;


}  // namespace

T_PluginPage::T_PluginPage(setup_ns::SetupApplication* app, setup_ns::HostListHolder hosts, int32_t title_id,
                           int32_t text_id)
    : app_(app), hosts_(std::move(hosts)) {
  const T_String title = setup_ns::ExpandVariables(setup_ns::VariableText(title_id));
  const T_String text = setup_ns::ExpandVariables(setup_ns::VariableText(text_id));
  title_ = new intui_gui::IDC_NativeLabel;
  if (title_ != nullptr) {
    title_->InitDetached();
    title_->SetText(title.c_str(), string_codepage(title));
  }
  text_ = new intui_gui::IDC_NativeStatic;
  if (text_ != nullptr) {
    text_->SetTextLines(text.c_str(), string_codepage(text));
    text_->SetFont(intui_gui::FontPlain());
  }
}

T_PluginPage::~T_PluginPage() {
  // The grid owns what it holds; the title and text are ours until the
  // first activation gave them to it.
  if (!filled_) {
    delete title_;
    delete text_;
  }
}

int32_t T_PluginPage::Columns() const { return HostCount() > kOneColumnHosts ? 2 : 1; }

int32_t T_PluginPage::HostCount() const { return hosts_ ? hosts_->Count() : 0; }

bool T_PluginPage::Run() {
  T_UserButtonPage* panel = ButtonPanel();
  if (panel != nullptr) {
    panel->EnableAll(true);
    panel->ShowAll(false);
    ResetPanelTexts();
    panel->ShowAll(true);
  }
  if (hosts_) hosts_->RemoveHostJobs();
  if (!filled_) Fill();
  return true;
}

void T_PluginPage::Close() {
  // Only a page that is replaced is left; quitting the wizard disposes it
  // without leaving.
  if (hosts_) hosts_->AddHostJobs();
}

void T_PluginPage::Fill() {
  filled_ = true;
  intui_gui::IDC_GridLayout* grid = grid_.Grid();
  grid->Command(kCommandTable);
  grid->SetAttr(kTagColumns, Columns());
  grid->SetAttr(kTagGaps, 4);
  grid->SetAttr(kTagMargins, 4);
  grid->Command(kCommandNewCells);
  grid->Command(kCommandDefaults);
  grid->Command(kCommandStartAlign);
  // The title and the text take a whole row each.
  for (intui_gui::IDC_GuiInterface* wide : {static_cast<intui_gui::IDC_GuiInterface*>(title_),
                                            static_cast<intui_gui::IDC_GuiInterface*>(text_)}) {
    if (wide == nullptr) continue;
    grid->SetAttr(kTagColumnSpan, -1);
    grid->AddGadget(wide, true);
  }
  const int32_t count = HostCount();
  for (int32_t index = 0; index < count; ++index) {
    auto* box = new intui_gui::IDC_NativeButton;
    if (box == nullptr) continue;
    box->SetKind(intui_gui::kButtonCheck);
    // A click toggles the mark (the box is not the system's automatic kind).
    box->SetButtonFlags(intui_gui::kButtonToggles);
    T_String title;
    hosts_->Title(index, &title);
    box->SetButtonText(title.c_str(), string_codepage(title));
    box->SetExtraSize(2 * 4, 2 * 1);
    box->SetFont(intui_gui::FontPlain());
    box->SetValueId(index);
    const intui_gui::IDC_ValueRecord checked{index, 0, 0, 0, static_cast<uint8_t>(hosts_->IsSelected(index))};
    box->SetValue(&checked);
    box->SetEnablePermitted(hosts_->IsAvailable(index));
    T_String folder;
    hosts_->Folder(index, &folder);
    if (*folder.c_str() != '\0') box->SetTooltip(folder.c_str());
    // Told only of the user's changes: the state above is already the list's.
    box->SetListener(this);
    grid->AddGadget(box, true);
  }
  grid->Command(kCommandFinish);
}

void T_PluginPage::Changed(intui_gui::IDC_NativeButton* button, bool state) {
  if (hosts_) hosts_->SetSelected(static_cast<int32_t>(button->ValueId()), state);
}

T_GuiHolder NewPluginPage(setup_ns::SetupApplication* app, setup_ns::HostListHolder hosts, int32_t title_id,
                          int32_t text_id) {
  if (!hosts || hosts->Count() == 0) return {};
  return T_GuiHolder(new T_PluginPage(app, std::move(hosts), title_id, text_id));
}

}  // namespace main_ns
