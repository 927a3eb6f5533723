/*
 * Tests the processing page inside a real wizard window with its button panel, in install mode.
 * The fixture starts each test with an empty run counter and its own wizard; the tests queue
 * callback jobs, show the page through ViewPage and press panel buttons. They then judge the
 * page's texts, the button states, the number of job runs, the current page id and the protocol
 * lines written since Mark.
 */
#include "setup/process_page.h"

#include <string>

#include "base/mail/mail_test_util.h"
#include "testing/requester_driver.h"
#include "setup/jobs.h"
#include "setup/wizard_pages.h"
#include "testing/wizard_test_util.h"

namespace setup_ns {
namespace {

// How often the test jobs ran and whether the one that can fail does.
struct JobState {
  // Static because the job callbacks are plain functions that receive nothing but the application.
  // SetUp therefore has to reset both values for each test.
  static inline int runs = 0;
  static inline bool fail = false;
};

bool CountedJob(SetupApplication&) {
  ++JobState::runs;
  return true;
}

// Counts before it reports failure, so a failed attempt shows up in runs as well.
bool FailingJob(SetupApplication&) {
  ++JobState::runs;
  return !JobState::fail;
}

class ProcessPageTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    JobState::runs = 0;
    JobState::fail = false;
    MakeWizard(kModeInstall, &CreateWizardPage);
    ShowButtonPanel(*app_);
  }
  // The jobs were made with this test's application, so the list is freed before the base class
  // tears down.
  void TearDown() override {
    FreeJobList();
    WizardTest::TearDown();
  }

  // The job that can fail comes last, both in adding order and by number, so a failing run still
  // reaches three jobs. The @ before a title keeps that job off the page's list.
  void AddJobs() {
    AddJob(*app_, "one", 100, NewCallbackJob(*app_, "Copy program", "", &CountedJob, 1, false));
    AddJob(*app_, "hidden", 90, NewCallbackJob(*app_, "@hidden work", "", &CountedJob, 1, false));
    AddJob(*app_, "two", 80, NewCallbackJob(*app_, "Register", "", &FailingJob, 1, false));
  }
  // Goes through ViewPage, so the factory, the window and the page's Run take part. The pointer
  // comes from the slot that Run fills and belongs to the window.
  main_ns::T_ProcessPage* ShowPage() {
    if (!ViewPage(*app_, PGID_ProcessInstall)) return nullptr;
    return main_ns::CurrentProcessPage();
  }
  static main_ns::T_UserButtonPage& Panel() { return *main_ns::ButtonPanel(); }
};

TEST_F(ProcessPageTest, ShowsTheVisibleJobsAndTheModesTexts) {
  AddJobs();
  Mark();
  main_ns::T_ProcessPage* page = ShowPage();
  ASSERT_NE(nullptr, page);
  EXPECT_EQ("Are you ready to install?", std::string(page->Title()));
  EXPECT_EQ("Installation Configuration:", std::string(page->Text()));
  const std::string list = page->ListText();
  EXPECT_NE(std::string::npos, list.find("Copy program")) << list;
  EXPECT_NE(std::string::npos, list.find("Register")) << list;
  EXPECT_EQ(std::string::npos, list.find("hidden")) << list;
  EXPECT_TRUE(page->ListShown());
  EXPECT_NE(std::string::npos, Since().find("List of Jobs:\n")) << Since();
  // The third text of the mode names the Next button.
  EXPECT_EQ("Install", std::string(Panel().ButtonText(kActionNext)));
  EXPECT_TRUE(Panel().ButtonEnabled(kActionBack));
  EXPECT_TRUE(Panel().ButtonEnabled(kActionNext));
  EXPECT_TRUE(Panel().ButtonEnabled(kActionClose));
  EXPECT_EQ(0, JobState::runs) << "nothing runs before Next";
}

TEST_F(ProcessPageTest, AFailedRunStaysAndNextRunsTheWholeListAgain) {
  AddJobs();
  ASSERT_NE(nullptr, ShowPage());
  JobState::fail = true;
  Panel().Press(kActionNext);
  EXPECT_EQ(PGID_ProcessInstall, CurrentPageId());
  EXPECT_EQ(3, JobState::runs);
  // The failed run must not have replaced or destroyed the page.
  ASSERT_NE(nullptr, main_ns::CurrentProcessPage());

  JobState::fail = false;
  Panel().Press(kActionNext);
  EXPECT_EQ(6, JobState::runs) << "every job again, from the first";
  EXPECT_EQ(PGID_FinishInstall, CurrentPageId());
  // Showing the finish page destroyed the processing page, whose destructor emptied the slot.
  EXPECT_EQ(nullptr, main_ns::CurrentProcessPage());
}

TEST_F(ProcessPageTest, OnlyHiddenJobsShowAnEmptyListButStillRun) {
  AddJob(*app_, "hidden", 90, NewCallbackJob(*app_, "@hidden work", "", &CountedJob, 1, false));
  main_ns::T_ProcessPage* page = ShowPage();
  ASSERT_NE(nullptr, page);
  // The list leaves the job out, yet CountJobs sees it, so the page does not fall into its error
  // texts.
  EXPECT_EQ(std::string::npos, std::string(page->ListText()).find("hidden"));
  EXPECT_TRUE(Panel().ButtonEnabled(kActionNext));
  Panel().Press(kActionNext);
  EXPECT_EQ(1, JobState::runs);
}

TEST_F(ProcessPageTest, AnEmptyListShowsTheErrorTextsAndOffersTheSupportMail) {
  StandinMapi mapi;
  ASSERT_TRUE(mapi.ok()) << "MAPI32.DLL is not the stand-in (WINEDLLOVERRIDES=mapi32=n?)";
  struct Case {
    const char* button;  // of the support question: 1 OK, 2 Cancel
    bool mailed;
  };
  // Cancel goes first, then OK, each with a new wizard and a fresh mail log and protocol mark, so
  // that neither round is judged by the other's output.
  for (const Case c : {Case{"2", false}, Case{"1", true}}) {
    SCOPED_TRACE(c.button);
    MakeWizard(kModeInstall, &CreateWizardPage);
    ShowButtonPanel(*app_);
    mapi.reset();
    Mark();
    main_ns::T_ProcessPage* page = nullptr;
    {
      // The driver has to be waiting before the page is shown: Run asks the question itself, and
      // ShowPage does not return until it is answered.
      RequesterDriver driver("Mirelanta", c.button, ResultPicture("setup_process_page_no_jobs.png"));
      page = ShowPage();
      EXPECT_EQ(0, driver.Wait()) << "the support question was asked";
    }
    ASSERT_NE(nullptr, page);
    EXPECT_EQ("Illegal operation.", std::string(page->Title()));
    EXPECT_EQ("If necessary, please contact Support\n", std::string(page->Text()));
    EXPECT_FALSE(page->ListShown());
    EXPECT_FALSE(Panel().ButtonEnabled(kActionNext));
    EXPECT_TRUE(Panel().ButtonEnabled(kActionClose));
    EXPECT_NE(std::string::npos, Since().find("Nothing to do - no Jobs\n")) << Since();
    EXPECT_NE(std::string::npos, Since().find("For a fast response to your problems")) << Since();
    EXPECT_EQ(c.mailed, mapi.Log().find("MAPISendMail") != std::string::npos) << mapi.Log();
  }
}

TEST_F(ProcessPageTest, WithoutANextPageTheButtonTextGoesToCancel) {
  // Without jobs, Run would take its error branch and wait for an answer to the support question.
  AddJobs();
  const T_String title("Title", kCodePageUtf8);
  const T_String text("Text", kCodePageUtf8);
  const T_String button("Close now", kCodePageUtf8);
  main_ns::T_GuiHolder holder = main_ns::NewProcessingPage(app_.Get(), title, text, button);
  auto* page = static_cast<main_ns::T_ProcessPage*>(holder.Get());
  // Overrides the targets before Show, since Run reads them when it sets the buttons and decides
  // which one gets the text.
  page->SetTargets(-1, -1);
  page->Show();
  EXPECT_EQ("Close now", std::string(Panel().ButtonText(kActionClose)));
  EXPECT_FALSE(Panel().ButtonEnabled(kActionNext));
  EXPECT_FALSE(Panel().ButtonEnabled(kActionBack));
  // Dropping the holder destroys the page, which must take itself out of the slot.
  holder = {};
  EXPECT_EQ(nullptr, main_ns::CurrentProcessPage());
}

}  // namespace
}  // namespace setup_ns
