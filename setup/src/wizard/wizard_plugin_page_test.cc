// The plug-in page over a host list of the test's own: its columns, its
// check boxes, and the host jobs taken out on activation and added on
// leaving.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "setup/hosts.h"
#include "setup/wizard_pages.h"
#include "setup/wizard_plugin_page.h"
#include "testing/wizard_test_util.h"

namespace setup_ns {
namespace {

using main_ns::ButtonPanel;

struct FakeHost {
  std::string title;
  std::string folder;
  bool available;
  bool selected;
};

// What the page asked of its list, in order.
std::vector<std::string>& ListCalls() {
  static std::vector<std::string> calls;
  return calls;
}

class FakeHostList final : public HostList {
 public:
  explicit FakeHostList(std::vector<FakeHost> hosts) : hosts_(std::move(hosts)) {}
  void Dispose() override {
    ListCalls().push_back("dispose");
    delete this;
  }
  int32_t Count() override { return static_cast<int32_t>(hosts_.size()); }
  void Title(int32_t i, T_String* out) override { *out = T_String(hosts_[i].title.c_str(), kCodePageUtf8); }
  void Folder(int32_t i, T_String* out) override { *out = T_String(hosts_[i].folder.c_str(), kCodePageUtf8); }
  bool IsAvailable(int32_t i) override { return hosts_[i].available; }
  bool IsSelected(int32_t i) override { return hosts_[i].selected; }
  void SetSelected(int32_t i, bool selected) override {
    ListCalls().push_back("select " + std::to_string(i) + (selected ? " on" : " off"));
    hosts_[i].selected = selected;
  }
  void RemoveHostJobs() override { ListCalls().push_back("remove"); }
  void AddHostJobs() override { ListCalls().push_back("add"); }

 private:
  std::vector<FakeHost> hosts_;
};

std::vector<FakeHost> Hosts(int count) {
  std::vector<FakeHost> hosts;
  for (int i = 0; i < count; ++i) {
    hosts.push_back({"Editor " + std::to_string(i), i % 2 == 0 ? "C:\\Editors\\" + std::to_string(i) : "",
                     i != 1, i != 2});
  }
  return hosts;
}

// The fake list's hosts for page 13; every other id as the real factory.
std::vector<FakeHost>& PluginHosts() {
  static std::vector<FakeHost> hosts;
  return hosts;
}

// The real pages but the plug-in page over the test's list, and no
// processing page (the test has no job list for it to run).
main_ns::T_GuiHolder PluginFactory(SetupApplication& app, int32_t page_id) {
  if (page_id == PGID_ProcessInstall) return {};
  if (page_id != PGID_Plugins) return CreateWizardPage(app, page_id);
  return main_ns::NewPluginPage(&app, HostListHolder(new FakeHostList(PluginHosts())), 168, 169);
}

// The check boxes of the shown page, in list order.
std::vector<intui_gui::IDC_NativeButton*> CheckBoxes(main_ns::T_Gui* page) {
  std::vector<intui_gui::IDC_NativeButton*> boxes;
  intui_gui::IDC_GuiInterface* grid = page->GetGuiInterface();
  for (auto* node = grid->NextChild(nullptr); node != nullptr; node = grid->NextChild(node)) {
    auto* box = dynamic_cast<intui_gui::IDC_NativeButton*>(grid->ChildOfNode(node));
    if (box != nullptr && box->Kind() == intui_gui::kButtonCheck) boxes.push_back(box);
  }
  return boxes;
}

class PluginPageTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    ListCalls().clear();
  }
  void ShowPlugins(int host_count) {
    PluginHosts() = Hosts(host_count);
    MakeWizard(kModeInstall, &PluginFactory);
    ShowButtonPanel(*app_);
    ASSERT_TRUE(ViewPage(*app_, PGID_Plugins));
    window_->Show();
    Pump();
  }
  static void Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
};

TEST_F(PluginPageTest, SixEditorsStandInOneColumnSevenInTwo) {
  for (int count : {6, 7}) {
    ShowPlugins(count);
    std::vector<intui_gui::IDC_NativeButton*> boxes = CheckBoxes(window_->GetChild(kPageArea));
    ASSERT_EQ(static_cast<size_t>(count), boxes.size());
    std::set<int32_t> lefts;
    for (intui_gui::IDC_NativeButton* box : boxes) {
      intui_gui::IDC_Box place{};
      ASSERT_TRUE(box->GetBox(&place));
      lefts.insert(place.left);
    }
    EXPECT_EQ(count == 6 ? 1u : 2u, lefts.size()) << count << " editors";
    window_->Hide();
  }
}

TEST_F(PluginPageTest, CheckBoxesShowTheListAndChangeIt) {
  ShowPlugins(3);
  std::vector<intui_gui::IDC_NativeButton*> boxes = CheckBoxes(window_->GetChild(kPageArea));
  ASSERT_EQ(3u, boxes.size());
  const char* expected_titles[] = {"Editor 0", "Editor 1", "Editor 2"};
  for (int i = 0; i < 3; ++i) {
    HWND box = boxes[i]->GetHwnd();
    ASSERT_NE(nullptr, box);
    EXPECT_STREQ(expected_titles[i], boxes[i]->Text());
    // Editor 1 is found but not available; editor 2 is not selected.
    EXPECT_EQ(i != 1, IsWindowEnabled(box) != FALSE) << i;
    EXPECT_EQ(i != 2, SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED) << i;
  }
  // The folder is the tooltip, when there is one.
  EXPECT_STREQ("C:\\Editors\\0", string_text(boxes[0]->GetTooltipText()));
  EXPECT_STREQ("", string_text(boxes[1]->GetTooltipText()));

  ListCalls().clear();
  SendMessageA(boxes[2]->GetHwnd(), BM_CLICK, 0, 0);
  SendMessageA(boxes[0]->GetHwnd(), BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ((std::vector<std::string>{"select 2 on", "select 0 off"}), ListCalls());
  window_->Hide();
}

TEST_F(PluginPageTest, JobsLeaveOnActivationAndComeOnLeavingOnly) {
  PluginHosts() = Hosts(2);
  MakeWizard(kModeInstall, &PluginFactory);
  ShowButtonPanel(*app_);
  ButtonPanel()->SetButtonText(kActionNext, "I accept", kCodePageUtf8);
  ASSERT_TRUE(ViewPage(*app_, PGID_Plugins));
  EXPECT_EQ((std::vector<std::string>{"remove"}), ListCalls());
  // The panel's buttons are all there with their default texts.
  EXPECT_STREQ("Next >>", ButtonPanel()->ButtonText(kActionNext));
  EXPECT_TRUE(ButtonPanel()->ButtonShown(kActionBack));
  EXPECT_EQ(nullptr, ButtonPanelHook());

  // Next: 23 and 24 give nothing, nor does the processing page here; the
  // finish page replaces the plug-in page, which adds the jobs.
  ButtonPanel()->Press(kActionNext);
  EXPECT_EQ(PGID_FinishInstall, CurrentPageId());
  EXPECT_EQ((std::vector<std::string>{"remove", "add", "dispose"}), ListCalls());

  // A second visit starts clean; quitting from it adds nothing.
  ListCalls().clear();
  ASSERT_TRUE(ViewPage(*app_, PGID_Plugins));
  ButtonPanel()->Press(kActionClose);
  EXPECT_TRUE(window_->IsFinished());
  app_->SetMainWindow({});
  EXPECT_EQ((std::vector<std::string>{"remove", "dispose"}), ListCalls());
}

TEST_F(PluginPageTest, NoEditorGivesNoPage) {
  MakeWizard(kModeInstall, &PluginFactory);
  EXPECT_FALSE(main_ns::NewPluginPage(app_.Get(), HostListHolder(new FakeHostList({})), 168, 169));
  EXPECT_EQ((std::vector<std::string>{"dispose"}), ListCalls());
}

}  // namespace
}  // namespace setup_ns
