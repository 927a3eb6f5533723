// The page factory: which page each id gives in each mode, the finish
// page's buttons and the version test before the processing pages.
#include <gtest/gtest.h>

#include <string>

#include "setup/arguments.h"
#include "setup/destination_page.h"
#include "setup/process_page.h"
#include "setup/variables.h"
#include "setup/wizard_pages.h"
#include "testing/wizard_test_util.h"

namespace setup_ns {
namespace {

using main_ns::T_InfoPage;
using main_ns::T_JobOverviewPage;
using main_ns::T_LicenseAgreementPage;
using main_ns::T_UserButtonPage;

// Each MakeFactory call builds a new wizard in the given mode with the real page factory, so one
// test can go through several modes.
class FactoryTest : public WizardTest {
 protected:
  void MakeFactory(int32_t mode) { MakeWizard(mode, &CreateWizardPage); }
};

// Goes through pairs of mode and id and checks the class of the page that comes back, then the
// texts and targets that class offers. Several rows pair an id with a mode it does not belong to,
// to show which of the two decides.
TEST_F(FactoryTest, EachIdGivesItsPage) {
  // kNone stands for an empty holder, the factory's way of saying that the id has nothing to show.
  enum Kind { kNone, kInfo, kOverview, kPanel, kLicence, kDestination, kProcess };
  struct Case {
    int32_t mode;
    int32_t id;
    Kind kind;
    int32_t title;  // text pages: the title's variable
    int32_t next;   // info pages: the next page
    const char* line;  // a protocol line the page writes, or null
  };
  // Values a kind does not use are not compared: the overview rows carry -1 as next page, but only
  // info pages are checked for it. Welcome pages expect 0, which leaves the choice to the
  // sequence, and finish pages expect -1, the end.
  const Case cases[] = {
      {1, 1, kInfo, 3, 0, nullptr},
      {2, 2, kInfo, 15, 0, nullptr},
      {3, 3, kInfo, 28, 0, nullptr},
      {4, 19, kInfo, 64, 0, nullptr},
      // The welcome and finish pages follow the mode, not the id.
      {3, 1, kInfo, 28, 0, nullptr},
      {1, 4, kPanel, 0, 0, nullptr},
      {1, 5, kInfo, 20, -1, nullptr},
      {2, 6, kInfo, 22, -1, nullptr},
      {4, 20, kInfo, 66, -1, nullptr},
      {1, 8, kLicence, 0, 0, nullptr},
      {1, 9, kDestination, 0, 0, nullptr},
      // The processing pages' title follows the mode, not the id.
      {1, 10, kProcess, 35, 0, nullptr},
      {2, 11, kProcess, 38, 0, nullptr},
      {3, 12, kProcess, 41, 0, nullptr},
      {4, 21, kProcess, 68, 0, nullptr},
      {3, 10, kProcess, 41, 0, nullptr},
      {3, 17, kInfo, 28, 15, nullptr},
      {4, 18, kInfo, 64, 16, nullptr},
      {1, 15, kOverview, 166, -1, "Missing installation for update\n"},
      {4, 16, kOverview, 166, -1, "Missing installation for extra-pack\n"},
      // No folder known outside install mode: the missing installation.
      {3, 9, kOverview, 166, -1, "Missing installation for update\n"},
      // No host editor found: no plug-in page.
      {1, 13, kNone, 0, 0, nullptr},
      {1, 14, kNone, 0, 0, nullptr},
      {1, 23, kNone, 0, 0, nullptr},
      {1, 24, kNone, 0, 0, nullptr},
      {1, 0, kNone, 0, 0, nullptr},
      {1, 255, kNone, 0, 0, nullptr},
      {1, -1, kNone, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    MakeFactory(c.mode);
    // Marked after the wizard is built, so that lines written while building it cannot satisfy the
    // check below.
    Mark();
    // Calls the factory directly: the page is built but not shown, and the wizard's current page
    // does not change.
    main_ns::T_GuiHolder page = CreateWizardPage(*app_, c.id);
    const std::string what = "mode " + std::to_string(c.mode) + " id " + std::to_string(c.id);
    switch (c.kind) {
      case kNone:
        EXPECT_FALSE(page) << what;
        break;
      case kPanel:
        EXPECT_NE(nullptr, dynamic_cast<T_UserButtonPage*>(page.Get())) << what;
        break;
      case kLicence:
        EXPECT_NE(nullptr, dynamic_cast<T_LicenseAgreementPage*>(page.Get())) << what;
        break;
      case kDestination:
        EXPECT_NE(nullptr, dynamic_cast<main_ns::T_DestinationPage*>(page.Get())) << what;
        break;
      case kProcess: {
        auto* process = dynamic_cast<main_ns::T_ProcessPage*>(page.Get());
        // The assertion ends the whole test here, as the lines below read through the pointer.
        ASSERT_NE(nullptr, process) << what;
        EXPECT_EQ(TextOfVariable(c.title), process->Title()) << what;
        // In the text table the processing text directly follows its title in number: 35 and 36,
        // 38 and 39, 41 and 42, 68 and 69.
        EXPECT_EQ(TextOfVariable(c.title + 1), process->Text()) << what;
        break;
      }
      case kInfo: {
        auto* info = dynamic_cast<T_InfoPage*>(page.Get());
        ASSERT_NE(nullptr, info) << what;
        EXPECT_EQ(TextOfVariable(c.title), info->Title()) << what;
        EXPECT_EQ(c.next, info->NextPage()) << what;
        // Holds for welcome and finish pages alike: neither offers a way back.
        EXPECT_EQ(-1, info->BackPage()) << what;
        break;
      }
      case kOverview: {
        auto* overview = dynamic_cast<T_JobOverviewPage*>(page.Get());
        ASSERT_NE(nullptr, overview) << what;
        EXPECT_EQ(TextOfVariable(c.title), overview->Title()) << what;
        // The link and the mail option are set after the page is created, so they are checked
        // apart from its title.
        EXPECT_EQ(TextOfVariable(kVarDownloadPage), overview->Link()) << what;
        EXPECT_TRUE(overview->SupportMailFlag()) << what;
        break;
      }
    }
    if (c.line != nullptr) EXPECT_NE(std::string::npos, Since().find(c.line)) << what;
  }
}

// The counterpart of the mode 3, id 9 row above, where no folder is set and the missing
// installation page appears. The empty protocol shows that the page was skipped without the error
// line.
TEST_F(FactoryTest, DestinationOutsideInstallModeGivesNothingWhenTheFolderIsKnown) {
  MakeFactory(3);
  SetVariableText(kVarDstEnterAppPath, "C:\\Program Files\\Korval\\Mirelanta", kCodePageUtf8);
  Mark();
  EXPECT_FALSE(CreateWizardPage(*app_, PGID_Destination));
  EXPECT_EQ("", Since());
}

// The link belongs to modes 1 and 3, the launch button to mode 1 alone, and each switch takes away
// only its own item. Modes 2 and 4 have neither, even with both switches off.
TEST_F(FactoryTest, FinishPageButtonsPerModeAndSwitches) {
  struct Case {
    int32_t mode;
    bool hide_update_url;
    bool hide_start_button;
    bool link;
    bool launch;
  };
  const Case cases[] = {
      {1, false, false, true, true},   {1, true, false, false, true}, {1, false, true, true, false},
      {1, true, true, false, false},   {3, false, false, true, false}, {3, true, false, false, false},
      {2, false, false, false, false}, {4, false, false, false, false},
  };
  for (const Case& c : cases) {
    MakeFactory(c.mode);
    // Both switches are written for each row, so no row inherits them from the one before. The
    // last row leaves both off.
    Switches().hide_update_url = c.hide_update_url;
    Switches().hide_start_button = c.hide_start_button;
    // Each mode is tried with the four finish ids, because the buttons must follow the mode and
    // not the id.
    const int32_t finish_ids[] = {5, 6, 7, 20};
    for (int32_t id : finish_ids) {
      main_ns::T_GuiHolder page = CreateWizardPage(*app_, id);
      auto* info = dynamic_cast<T_InfoPage*>(page.Get());
      const std::string what = "mode " + std::to_string(c.mode) + " id " + std::to_string(id) +
                               (c.hide_update_url ? " HIDEUPDATEURL" : "") +
                               (c.hide_start_button ? " HIDESTARTBUTTON" : "");
      ASSERT_NE(nullptr, info) << what;
      // A page without a link reports an empty text.
      EXPECT_EQ(c.link ? TextOfVariable(kVarServicePackPage) : "", info->Link()) << what;
      EXPECT_EQ(c.launch, info->LaunchFlag()) << what;
      EXPECT_EQ(-1, info->NextPage()) << what;
    }
  }
}

// Mode 5 has a column of zeros, -1 is stopped by the range check, and row 7 lies just past the
// last text row, which is number 6.
TEST_F(FactoryTest, PageTextTableOutsideItsModesIsEmpty) {
  EXPECT_EQ(3, PageTextId(kRowWelcomeTitle, 1));
  EXPECT_EQ(70, PageTextId(kRowProcessThirdText, 4));
  EXPECT_EQ(0, PageTextId(kRowWelcomeTitle, 5));
  EXPECT_EQ(0, PageTextId(kRowWelcomeTitle, 6));
  EXPECT_EQ(0, PageTextId(kRowWelcomeTitle, -1));
  EXPECT_EQ(0, PageTextId(7, 1));
}

// Puts a minimum version against an installed one and expects either the processing page or the
// missing installation page. The file is real and lies in the test's own folder tree, so path
// expansion and version reading are covered too.
TEST_F(FactoryTest, VersionTestBeforeTheProcessingPages) {
  struct Case {
    int32_t mode;
    int32_t id;
    const char* required;   // MustMinVer
    const char* installed;  // the version file's version, or null: no file
    bool wrong;             // page 15 and the error line
    const char* line;
  };
  // The first two rows sit on either side of the limit: "2.1" accepts 2.1.0 and refuses 2.0.9. The
  // last row asks for the install page in uninstall mode, which shows that the exemption hangs on
  // the mode and not on the id.
  const Case cases[] = {
      {1, 10, "2.1", "2.1.0", false, nullptr},
      {1, 10, "2.1", "2.0.9", true, "Wrong version of installation: 2.0.9\n"},
      {3, 12, "2.1", "2.0.9", true, "Wrong version of installation: 2.0.9\n"},
      {4, 21, "2.1", "3.0.0", false, nullptr},
      {1, 10, "2.1.5", "2.1.4", true, "Wrong version of installation: 2.1.4\n"},
      {1, 10, "2.1.5", "2.1.5", false, nullptr},
      {1, 10, "2.1", nullptr, true, "Wrong version of installation: 0.0.0\n"},
      // Without MustMinVer there is no test; a text that does not parse
      // asks for 0.0.0.
      {1, 10, "", "1.0.0", false, nullptr},
      {1, 10, "newest", "1.0.0", false, nullptr},
      // Uninstall mode never tests.
      {2, 11, "2.1", "2.0.9", false, nullptr},
      {2, 10, "2.1", "2.0.9", false, nullptr},
  };
  for (const Case& c : cases) {
    MakeFactory(c.mode);
    // A file left by the row before would answer for this one. The row without a file follows one
    // with 2.1.5, which would meet its minimum of 2.1.
    DeleteFileA(tree_.Path("installed\\korvalver0x1.dll").c_str());
    // Makes the test folder the installation folder, where the factory looks for the version file.
    SetVariableText(kVarDstEnterAppPath, tree_.Path("installed").c_str(), kCodePageUtf8);
    // The 200 spaces at the end are longer than the 128 bytes the reader leaves out, so the
    // version text stays within what it reads.
    if (c.installed != nullptr) {
      // The version reader leaves a file's last 128 bytes alone.
      tree_.Write("installed\\korvalver0x1.dll",
                  std::string("MZ\n$VER: korvalver0x1 ") + c.installed + " (01.02.2020)\n" + std::string(200, ' '));
    }
    SetVariableText(kVarMustMinVer, c.required, kCodePageUtf8);
    Mark();
    main_ns::T_GuiHolder page = CreateWizardPage(*app_, c.id);
    const std::string what = std::string("mode ") + std::to_string(c.mode) + " needs " + c.required + " has " +
                             (c.installed != nullptr ? c.installed : "none");
    // A passed test gives the processing page.
    EXPECT_EQ(c.wrong, dynamic_cast<T_JobOverviewPage*>(page.Get()) != nullptr) << what;
    // Checked together with the line above, so an empty holder fails the row whichever page was
    // expected.
    EXPECT_EQ(!c.wrong, dynamic_cast<main_ns::T_ProcessPage*>(page.Get()) != nullptr) << what;
    if (c.line != nullptr) {
      EXPECT_NE(std::string::npos, Since().find(c.line)) << what << "\n" << Since();
    } else {
      // Rows without an expected line must not write the error at all, the uninstall rows
      // included.
      EXPECT_EQ(std::string::npos, Since().find("Wrong version")) << what;
    }
  }
}

}  // namespace
}  // namespace setup_ns
