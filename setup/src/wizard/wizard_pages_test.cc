// The button panel and the pages as the wizard activates them, their
// buttons, and whole wizards driven from outside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/mail/mail_test_util.h"
#include "setup/arguments.h"
#include "setup/jobs.h"
#include "setup/product_key.h"
#include "setup/variables.h"
#include "setup/wizard_pages.h"
#include "testing/recorder_test_util.h"
#include "testing/wizard_test_util.h"

namespace setup_ns {
namespace {

using main_ns::ButtonPanel;
using main_ns::T_InfoPage;
using main_ns::T_JobOverviewPage;
using main_ns::T_UserButtonPage;

// The panel's state in one line: each button's text, '-' when hidden and
// '~' when disabled.
std::string PanelState() {
  T_UserButtonPage* panel = ButtonPanel();
  if (panel == nullptr) return "<no panel>";
  std::string state;
  for (int32_t id = 1; id <= 3; ++id) {
    if (id > 1) state += " | ";
    if (!panel->ButtonShown(id)) state += "-";
    if (!panel->ButtonEnabled(id)) state += "~";
    state += panel->ButtonText(id);
  }
  return state;
}

class PagesTest : public WizardTest {
 protected:
  // A wizard over the real factory with its button panel.
  void MakePages(int32_t mode) {
    MakeWizard(mode, &CreateWizardPage);
    ShowButtonPanel(*app_);
    ASSERT_NE(nullptr, ButtonPanel());
  }
  template <class Page>
  Page* Shown() {
    return dynamic_cast<Page*>(window_->GetChild(kPageArea));
  }
};

TEST_F(PagesTest, InstallWalkThroughThePanel) {
  MakePages(1);
  ASSERT_TRUE(ViewPage(*app_, PGID_WelcomeInstall));
  EXPECT_EQ("-<< Back | Next >> | Cancel", PanelState());
  Mark();
  ButtonPanel()->Press(kActionNext);
  EXPECT_EQ(PGID_LicenseAgreement, CurrentPageId());
  EXPECT_NE(std::string::npos, Since().find("User button [2] \"Next >>\"\n")) << Since();
  EXPECT_EQ("-<< Back | I accept the terms of this License Agreement | Cancel", PanelState());
  EXPECT_EQ(nullptr, ButtonPanelHook());

  // The destination page, with the panel's own texts back.
  Mark();
  ButtonPanel()->Press(kActionNext);
  EXPECT_NE(std::string::npos, Since().find("User button [2] \"I accept the terms of this License Agreement\"\n"));
  EXPECT_EQ((std::vector<int32_t>{9}), ViewedSince());
  EXPECT_EQ("<< Back | Next >> | Cancel", PanelState());

  // No plug-in page here: Next passes 13, 23 and 24 to the processing page,
  // whose Next runs the list and leads on to the finish page.
  static int runs = 0;
  runs = 0;
  AddJob(*app_, "count", 100, NewCallbackJob(*app_, "Copy program", "", [](SetupApplication&) { return ++runs > 0; }, 1, false));
  Mark();
  ButtonPanel()->Press(kActionNext);
  EXPECT_EQ((std::vector<int32_t>{13, 23, 24, 10}), ViewedSince());
  EXPECT_EQ("<< Back | Install | Cancel", PanelState());
  EXPECT_EQ(0, runs);
  Mark();
  ButtonPanel()->Press(kActionNext);
  EXPECT_EQ(1, runs);
  EXPECT_EQ((std::vector<int32_t>{5}), ViewedSince());
  FreeJobList();
  EXPECT_EQ(PGID_FinishInstall, CurrentPageId());
  // The finish page shows Cancel only, with the text of variable 202.
  EXPECT_EQ("-<< Back | -Install | complete, quit", PanelState());
  T_InfoPage* finish = Shown<T_InfoPage>();
  ASSERT_NE(nullptr, finish);
  ASSERT_NE(nullptr, finish->PageButton(1));
  ASSERT_NE(nullptr, finish->PageButton(2));
  EXPECT_STREQ("Latest version from the Internet ...", finish->PageButton(1)->Text());
  EXPECT_STREQ("Launch Mirelanta", finish->PageButton(2)->Text());

  ButtonPanel()->Press(kActionClose);
  EXPECT_TRUE(window_->IsFinished());
}

TEST_F(PagesTest, PanelTextsComeBack) {
  MakePages(1);
  ASSERT_TRUE(ViewPage(*app_, PGID_LicenseAgreement));
  main_ns::ResetPanelTexts();
  EXPECT_EQ("-<< Back | Next >> | Cancel", PanelState());
  // Without a panel nothing happens.
  window_->AddChild({}, kButtonPanelArea);
  EXPECT_EQ(nullptr, ButtonPanel());
  main_ns::ResetPanelTexts();
}

TEST_F(PagesTest, PanelPressWithoutHookGoesThroughTheSequence) {
  MakePages(1);
  ASSERT_TRUE(ViewPage(*app_, PGID_LicenseAgreement));
  // Back is hidden on the licence page; pressed all the same, it ends the
  // wizard (its previous page is none).
  ButtonPanel()->Press(kActionBack);
  EXPECT_TRUE(window_->IsFinished());
  EXPECT_EQ(PGID_LicenseAgreement, CurrentPageId());
}

TEST_F(PagesTest, WelcomeWithoutInstallationLeadsToTheMissingPage) {
  MakePages(3);
  ASSERT_TRUE(ViewPage(*app_, PGID_WelcomeUpdateNothingInstalled));
  Mark();
  ButtonPanel()->Press(kActionNext);
  // Straight to page 15, whatever the sequence says.
  EXPECT_EQ((std::vector<int32_t>{15}), ViewedSince());
  EXPECT_EQ(PGID_MissingForUpdate, CurrentPageId());
  EXPECT_EQ("-<< Back | -Next >> | Cancel", PanelState());
  T_JobOverviewPage* missing = Shown<T_JobOverviewPage>();
  ASSERT_NE(nullptr, missing);
  ASSERT_NE(nullptr, missing->PageButton(1));
  ASSERT_NE(nullptr, missing->PageButton(2));
  EXPECT_STREQ("Latest version from the Internet ...", missing->PageButton(1)->Text());
  EXPECT_STREQ("In case of problems, please send us an E-mail...", missing->PageButton(2)->Text());
  // Index 101 renames the link button.
  EXPECT_TRUE(missing->SetTextEx("Download", main_ns::kTextIndexLinkButton, kCodePageUtf8));
  EXPECT_STREQ("Download", missing->PageButton(1)->Text());
  EXPECT_FALSE(missing->SetTextEx("x", 102, kCodePageUtf8));

  ButtonPanel()->Press(kActionClose);
  EXPECT_TRUE(window_->IsFinished());
}

TEST_F(PagesTest, FinishPagesWithoutButtons) {
  // Extra-pack mode: neither link nor launch; an empty link shows no link
  // button in install mode either.
  MakePages(4);
  ASSERT_TRUE(ViewPage(*app_, PGID_FinishExtraPack));
  ASSERT_NE(nullptr, Shown<T_InfoPage>());
  EXPECT_EQ(nullptr, Shown<T_InfoPage>()->PageButton(1));
  EXPECT_EQ(nullptr, Shown<T_InfoPage>()->PageButton(2));

  MakePages(1);
  SetVariableText(kVarServicePackPage, "", kCodePageUtf8);
  Switches().hide_start_button = true;
  ASSERT_TRUE(ViewPage(*app_, PGID_FinishInstall));
  EXPECT_EQ(nullptr, Shown<T_InfoPage>()->PageButton(1));
  EXPECT_EQ(nullptr, Shown<T_InfoPage>()->PageButton(2));
}

TEST_F(PagesTest, WelcomePageShowsProductAndBody) {
  MakePages(1);
  SetVariableText(kVarProductAndVersion, "%k1 4.0", kCodePageUtf8);
  SetVariableText(kVarProductName, "Mirelanta", kCodePageUtf8);
  main_ns::T_GuiHolder page = CreateWizardPage(*app_, PGID_WelcomeInstall);
  auto* welcome = dynamic_cast<T_InfoPage*>(page.Get());
  ASSERT_NE(nullptr, welcome);
  EXPECT_STREQ("Mirelanta 4.0", welcome->ProductValue());
  EXPECT_EQ(TextOfVariable(7), welcome->Body());
}

// The launch button and the product key of the installation it starts.
class LaunchTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    MakePages(1);
    // A product key of the test's own, so that no installation is touched.
    SetVariableText(kVarProductName, "MirelantaWizardTest", kCodePageUtf8);
    SetVariableText(kVarPathVersion, "1.0", kCodePageUtf8);
    SetVariableText(kVarKickstartExeName, "Mirelanta.exe", kCodePageUtf8);
    RemoveSoftwareItem(*app_);
  }
  void TearDown() override {
    if (app_) RemoveSoftwareItem(*app_);
    PagesTest::TearDown();
  }
};

TEST_F(LaunchTest, WithoutAnInstallationLaunchDoesNothing) {
  ASSERT_TRUE(ViewPage(*app_, PGID_FinishInstall));
  Shown<T_InfoPage>()->PressPageButton(2);
  EXPECT_FALSE(window_->IsFinished());
  EXPECT_EQ(std::string::npos, Protocol().find("Run Non-Priv"));
}

TEST_F(LaunchTest, LaunchStartsTheInstalledProgramAndEndsTheWizard) {
  RecorderLog recorder(tree_);
  const std::string program = recorder.Install("Installed\\Mirelanta.exe");
  const std::string folder = tree_.Path("Installed");
  SetVariableText(kVarDstEnterAppPath, folder.c_str(), kCodePageUtf8);
  ASSERT_TRUE(WriteSoftwareItem(*app_));
  ASSERT_TRUE(ViewPage(*app_, PGID_FinishInstall));
  Shown<T_InfoPage>()->PressPageButton(2);
  EXPECT_TRUE(window_->IsFinished());
  ASSERT_TRUE(recorder.WaitFor("start|")) << Protocol();
  EXPECT_EQ("start|" + program + "|" + folder + "|\"" + program + "\"", recorder.Lines()[0]);
  EXPECT_NE(std::string::npos, Protocol().find("Run Non-Priv: (" + folder + ") Mirelanta.exe\n")) << Protocol();
}

TEST_F(PagesTest, LinkButtonOpensTheAddressAndEndsTheWizard) {
  UrlRecorder browser(tree_);
  MakePages(1);
  SetVariableText(kVarServicePackPage, "https://www.example.com/gb/service-pack.html", kCodePageUtf8);
  ASSERT_TRUE(ViewPage(*app_, PGID_FinishInstall));
  Shown<T_InfoPage>()->PressPageButton(1);
  EXPECT_TRUE(window_->IsFinished());
  EXPECT_NE(std::string::npos, browser.Opened().find("https://www.example.com/gb/service-pack.html"));
  EXPECT_NE(std::string::npos, Protocol().find("OpenHttp: \"https://www.example.com/gb/service-pack.html\"\n"));
}

TEST_F(PagesTest, SupportMailButtonSendsTheReportAndEndsTheWizard) {
  StandinMapi mapi;
  ASSERT_TRUE(mapi.ok()) << "MAPI32.DLL is not the stand-in (WINEDLLOVERRIDES=mapi32=n?)";
  mapi.reset();
  MakePages(3);
  ASSERT_TRUE(ViewPage(*app_, PGID_MissingForUpdate));
  Shown<T_JobOverviewPage>()->PressPageButton(2);
  EXPECT_TRUE(window_->IsFinished());
  EXPECT_NE(std::string::npos, mapi.Log().find("MAPISendMail")) << mapi.Log();
}

}  // namespace
}  // namespace setup_ns
