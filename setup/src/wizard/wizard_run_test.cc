// Whole wizards in the test program, driven from outside through the
// window driver: the pages a user walks, the close box, an exception.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "setup/jobs.h"
#include "setup/setup_protocol.h"
#include "setup/variables.h"
#include "setup/wizard.h"
#include "setup/wizard_pages.h"
#include "testing/wizard_test_util.h"

namespace setup_ns {
namespace {

// The count lives in a function-local static because CountedRun is a plain function with no object
// to keep it in. It outlasts a single test, so a test that counts sets it to zero first.
int& JobRuns() {
  static int runs = 0;
  return runs;
}

class WizardRunTest : public WizardTest {
 protected:
  // The caption of an install-mode wizard.
  static std::string InstallCaption() { return TextOfVariable(kVarWindowTitleInstall) + "  (64bit)"; }
  // A file that can't be opened gives an empty string, so a missing dump or protocol shows up as a
  // failed search in the caller. Binary mode keeps the bytes as written, with no line-end
  // translation.
  static std::string Read(const std::string& path) {
    std::string text;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return text;
    char block[4096];
    // The last block is usually short, so only the bytes actually read are appended; a read of
    // zero ends the loop.
    for (size_t got; (got = fread(block, 1, sizeof(block), file)) > 0;) text.append(block, got);
    fclose(file);
    return text;
  }
  // The driver's dump: the visible buttons' lines, their text first.
  static std::vector<std::string> DumpLines(const std::string& path) {
    std::vector<std::string> lines;
    const std::string text = Read(path);
    size_t start = 0;
    // Only text closed by a newline becomes a line: "a|1\nb|2\nc" gives "a|1" and "b|2", and the
    // unfinished "c" is dropped.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }
  // The text must stand at the very start of a line and be followed by the bar. Thus "Install"
  // matches "Install|..." but not "Installed|..." or a line that merely contains the word.
  static bool HasButton(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
      if (line.rfind(text + "|", 0) == 0) return true;
    return false;
  }
};

bool CountedRun(SetupApplication&) {
  ++JobRuns();
  return true;
}

TEST_F(WizardRunTest, InstallWalkFromWelcomeToFinish) {
  MakeApplication(kModeInstall, &CreateWizardPage);
  // A dry run: the runtime modules' job stays out of the list.
  SetVariableNumber(kVarDoModify, 0);
  JobRuns() = 0;
  AddJob(*app_, "count", 100, NewCallbackJob(*app_, "Copy program", "", &CountedRun, 1, false));
  // A real file, so that typing its path into the destination field names something that exists
  // but is no directory.
  const std::string file = tree_.Write("file.txt", "x");
  const std::string licence_dump = tree_.Path("licence.txt");
  const std::string finish_dump = tree_.Path("finish.txt");
  // The steps follow the page order, and each "wait:" holds the script until the next page's
  // button is there. The dumps are written while their pages are on screen and read only after the
  // wizard has gone.
  WizardDriver driver(InstallCaption(),
                      {"wait:Next >>", "png:" + ResultPicture("wizard_welcome.png"), "press:Next >>",
                       "wait:I accept the terms of this License Agreement",
                       "png:" + ResultPicture("wizard_licence.png"), "dump:" + licence_dump,
                       "press:I accept the terms of this License Agreement",
                       // The destination page checks what is typed (Return) ...
                       "wait:Browse", "text:Selected destination: ", "text:Available memory: ",
                       "png:" + ResultPicture("wizard_destination.png"), "type:" + file, 
                       "text:Destination must be a directory!", "type:t\\dest", "text:Drive letter is missing",
                       // ... and what is typed and left in the field when Next is pressed.
                       "type:C:\\t\\other", "wait:Next >>", "fill:C:\\t\\dest", "press:Next >>", "wait:Install",
                       "png:" + ResultPicture("wizard_processing.png"), "text:Installation Configuration:", "press:Install",
                       "wait:complete, quit", "png:" + ResultPicture("wizard_finish.png"), "dump:" + finish_dump,
                       "press:complete, quit"});
  StartWizard(*app_, PGID_WelcomeInstall);
  ASSERT_EQ(0, driver.Wait()) << Protocol();
  EXPECT_EQ(nullptr, app_->GetMainWindow());
  // The call takes no application: the list is shared, so the counting job is taken out before
  // another test can meet it.
  FreeJobList();

  const std::string protocol = Protocol();
  EXPECT_NE(std::string::npos, protocol.find("Install Mode\n"));
  // Pages 13, 23 and 24 are asked for but give nothing to show, so one press of Next on page 9
  // leads on to page 10.
  EXPECT_EQ((std::vector<int32_t>{1, 8, 9, 13, 23, 24, 10, 5}), ViewedSince());
  EXPECT_NE(std::string::npos, protocol.find("User button [2] \"Next >>\"\n"));
  EXPECT_NE(std::string::npos, protocol.find("User button [2] \"I accept the terms of this License Agreement\"\n"));
  EXPECT_NE(std::string::npos, protocol.find("User button [2] \"Install\"\n"));
  EXPECT_NE(std::string::npos, protocol.find("User button [3] \"complete, quit\"\n"));
  // The job was added before the wizard started, yet runs just once, when Install is pressed on
  // the processing page.
  EXPECT_EQ(1, JobRuns());
  // The path filled in last wins over the "C:\t\other" typed before it, and the product's own
  // folder is appended to it.
  EXPECT_EQ("C:\\t\\dest\\Mirelanta-1.0", TextOfVariable(kVarDstEnterAppPath));

  const std::vector<std::string> licence = DumpLines(licence_dump);
  EXPECT_FALSE(HasButton(licence, "<< Back")) << Read(licence_dump);
  EXPECT_TRUE(HasButton(licence, "Cancel")) << Read(licence_dump);
  const std::vector<std::string> finish = DumpLines(finish_dump);
  EXPECT_TRUE(HasButton(finish, "Latest version from the Internet ...")) << Read(finish_dump);
  EXPECT_TRUE(HasButton(finish, "Launch Mirelanta")) << Read(finish_dump);
  // The panel's middle button may keep the text "Install" while hidden; the dump lists visible
  // buttons only, so it must not appear here.
  EXPECT_FALSE(HasButton(finish, "Install")) << Read(finish_dump);
  for (const char* picture :
       {"wizard_welcome.png", "wizard_licence.png", "wizard_destination.png", "wizard_processing.png",
        "wizard_finish.png"}) {
    // This checks that each picture was written, not what it shows.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(ResultPicture(picture).c_str())) << picture;
  }
}

TEST_F(WizardRunTest, CloseBoxEndsTheWizardWithoutAQuestion) {
  MakeApplication(kModeInstall, &CreateWizardPage);
  WizardDriver driver(InstallCaption(), {"wait:Next >>", "close"});
  StartWizard(*app_, PGID_WelcomeInstall);
  ASSERT_EQ(0, driver.Wait());
  EXPECT_EQ(nullptr, app_->GetMainWindow());
  EXPECT_EQ((std::vector<int32_t>{1}), ViewedSince());
  // The close box ends the wizard without going through the panel, whose presses would each leave
  // a "User button" line.
  EXPECT_EQ(std::string::npos, Protocol().find("User button"));
}

TEST_F(WizardRunTest, TitleAndBannerPerMode) {
  struct Case {
    int32_t mode;
    const char* banner;
    int32_t title;
  };
  const Case cases[] = {{kModeUninstall, "Uninstall Mode\n", 17},
                        {kModeUpdate, "Update Mode\n", 27},
                        {kModeExtraPack, "ExtraPack Mode\n", 2}};
  for (const Case& c : cases) {
    MakeApplication(c.mode, &FakeFactory);
    // Marked anew in each round, so a banner found below comes from this mode's start and not from
    // the round before.
    Mark();
    // Nothing to show: the window comes up empty and is closed by its box.
    WizardDriver driver(TextOfVariable(c.title) + "  (64bit)", {"close"});
    StartWizard(*app_, 255);
    // An expectation, not an assertion, so one failing mode doesn't keep the others from being
    // tried.
    EXPECT_EQ(0, driver.Wait()) << c.banner;
    EXPECT_NE(std::string::npos, Since().find(c.banner)) << Since();
  }
}

TEST_F(WizardRunTest, AnExceptionInThePagesSavesTheProtocolForSupport) {
  MakeApplication(kModeInstall, &FakeFactory);
  FakePages() = {1, 4};
  PageSpy::throwing_id_ = 1;
  // Expanded only after MakeApplication, since the folder name comes from the variables: %k89
  // becomes "Mirelanta-1.0" here.
  const T_String expanded = ExpandAnsi("%k90\\Korval\\%k89\\protocol.txt");
  const std::string saved = expanded.c_str();
  // A copy left by an earlier run would satisfy the checks below, so it goes first.
  DeleteFileA(saved.c_str());
  RunWizard(*app_, PGID_WelcomeInstall);
  EXPECT_EQ(nullptr, app_->GetMainWindow());
  const std::string copy = Read(saved);
  DeleteFileA(saved.c_str());
  EXPECT_NE(std::string::npos, saved.find("\\Korval\\Mirelanta-1.0\\protocol.txt")) << saved;
  // Page 1 is logged before it throws, so the saved copy holds both the page being opened and the
  // abort that followed.
  EXPECT_NE(std::string::npos, copy.find("View Page #1\n")) << copy;
  EXPECT_NE(std::string::npos, copy.find("\nAbort installer ... ")) << copy;
}

}  // namespace
}  // namespace setup_ns
