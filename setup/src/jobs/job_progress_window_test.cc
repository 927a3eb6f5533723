// The job run's progress window: the remaining-time estimate on a clock of
// the test's own, the weighted bar, and whole runs of a job list on the
// display with the abort question answered by the window driver.
#include "setup/job_progress_window.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/src/gui_test_support.h"
#include "testing/requester_driver.h"
#include "setup/process_bar.h"
#include "setup/processing.h"
#include "setup/progress_window.h"
#include "testing/setup_app_test_util.h"

namespace setup_ns {
namespace {

double g_now = 0.0;
double TestClock() { return g_now; }

// A job that runs a function of the test.
class TestJob final : public SetupJob {
 public:
  TestJob(const char* title, int32_t weight, std::function<bool(JobProgress&)> run)
      : title_(title), weight_(weight), run_(std::move(run)) {}
  void Title(T_String* out) override { *out = T_String(title_, kCodePageUtf8); }
  bool Run(JobProgress& progress) override { return run_(progress); }
  int32_t Weight() override { return weight_; }

 private:
  const char* title_;
  int32_t weight_;
  std::function<bool(JobProgress&)> run_;
};

class JobProgressWindowTest : public SetupAppTest {
 protected:
  void AddTestJob(const char* title, int32_t weight, std::function<bool(JobProgress&)> run) {
    AddJob(*app_, title, 0, SetupJobHolder(new TestJob(title, weight, std::move(run))));
  }
  static std::string Status(JobProgressWindow& window) {
    return static_cast<main_ns::T_ProgressWin*>(window.Window())->StatusLine()->Text();
  }
  static double BarValue(JobProgressWindow& window) {
    return static_cast<main_ns::T_ProcessBarGad*>(window.Window()->GetChild(0))->Bar()->Value();
  }
};

// A run of about two minutes (120.5 s) at an even pace, reported every
// five seconds up to `last` seconds, on the test's clock from 1000 s. (The
// product's engine cuts "%.0f" rather than rounding it, so 30.5 s left
// read as 30.)
constexpr double kRunSeconds = 120.5;
void EvenRun(JobProgressWindow& window, double first, double last) {
  for (double seconds = first; seconds <= last; seconds += 5) {
    g_now = 1000.0 + seconds;
    window.Update(seconds / kRunSeconds);
  }
}

TEST_F(JobProgressWindowTest, RemainingTimeFollowsTheSmoothedEstimate) {
  JobProgressWindow window(app_.Get(), T_String("Estimate", kCodePageUtf8), 1, TestClock);
  ASSERT_NE(nullptr, window.Window());
  struct Step {
    double seconds;
    const char* status;
  };
  const Step steps[] = {
      {10, ""},                                              // no text in the first 15 s
      {30, "1.5 minutes remaining   (total: 2.0 minutes)"},  // 90 s left
      {90, "30 seconds remaining   (total: 2.0 minutes)"},
  };
  double reached = -5;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.seconds);
    EvenRun(window, reached + 5, step.seconds);
    reached = step.seconds;
    EXPECT_EQ(step.status, Status(window));
  }
  EXPECT_NEAR(kRunSeconds, window.SmoothedEstimate(), 1e-6);
  EXPECT_NEAR(90 / kRunSeconds, BarValue(window), 1e-6);

  // The same fraction again, later: nothing of the estimate moves.
  g_now = 1000.0 + 100;
  window.Update(90 / kRunSeconds);
  EXPECT_EQ("30 seconds remaining   (total: 2.0 minutes)", Status(window));
  EXPECT_NEAR(kRunSeconds, window.SmoothedEstimate(), 1e-6);
  // Under five seconds left: no text.
  g_now = 1000.0 + 118;
  window.Update(118 / kRunSeconds);
  EXPECT_EQ("", Status(window));
}

TEST_F(JobProgressWindowTest, ResetClearsTheTextAndStartsTheTimingAnew) {
  JobProgressWindow window(app_.Get(), T_String("Reset", kCodePageUtf8), 1, TestClock);
  EvenRun(window, 0, 30);
  ASSERT_EQ("1.5 minutes remaining   (total: 2.0 minutes)", Status(window));
  window.Update(-1.0);
  EXPECT_EQ("", Status(window));
  EXPECT_FALSE(static_cast<main_ns::T_ProcessBarGad*>(window.Window()->GetChild(0))->BarShown());
  // 30 s on, the run is only 10 s old again: no text yet.
  EvenRun(window, 50, 60);
  EXPECT_EQ("", Status(window));
  EvenRun(window, 65, 80);
  EXPECT_NE("", Status(window)) << "15 s after the reset";
}

TEST_F(JobProgressWindowTest, WeightsPlaceTheBarAndAZeroTotalLeavesIt) {
  g_now = 1000.0;
  JobProgressWindow window(app_.Get(), T_String("Weights", kCodePageUtf8), 1, TestClock);
  WindowJobProgress progress(app_.Get(), &window);
  std::vector<double> at_start;
  const struct {
    const char* title;
    int32_t weight;
  } jobs[] = {{"Ten", 10}, {"Thirty", 30}, {"Sixty", 60}};
  for (const auto& job_row : jobs) {
    AddTestJob(job_row.title, job_row.weight, [&](JobProgress& job) {
      at_start.push_back(BarValue(window));
      job.Fraction(0.5);
      return true;
    });
  }
  EXPECT_TRUE(ProcessJobs(*app_, progress));
  ASSERT_EQ(3u, at_start.size());
  EXPECT_NEAR(0.0, at_start[0], 1e-6);
  EXPECT_NEAR(0.1, at_start[1], 1e-6);
  EXPECT_NEAR(0.4, at_start[2], 1e-6);
  EXPECT_NEAR(0.7, BarValue(window), 1e-6) << "half of the last job";
  progress.Begin(40, 100, 60);
  progress.Step(1, 4);
  EXPECT_NEAR(0.55, BarValue(window), 1e-6);
  // A list whose total weight is 0: the bar stays where it stood.
  progress.Begin(0, 0, 0);
  progress.Step(1, 2);
  progress.Fraction(0.5);
  EXPECT_NEAR(0.55, BarValue(window), 1e-6);
  progress.ShowText(T_String("Copying", kCodePageUtf8));
  EXPECT_STREQ("Copying", static_cast<main_ns::T_ProcessBarGad*>(window.Window()->GetChild(0))->Label()->Text());
}

// Whole runs: the first job lasts `seconds` and polls the window as the copy
// scanner does; once the window shows, Escape is pressed in it when asked.
struct RunRecord {
  double opened_after = -1.0;  // seconds, -1: never
  bool second_job_ran = false;
};

TEST_F(JobProgressWindowTest, RunsOpenTheWindowOnlyWhenLongAndAskBeforeAnAbort) {
  const std::string title = "Mirelanta - Installation ...";
  struct Case {
    const char* what;
    double seconds;
    const char* answer;  // the abort question's button, null: no Escape
    bool result;
    bool opens;
  };
  const Case cases[] = {
      {"short job", 0.3, nullptr, true, false},
      {"escape, then No", 3.0, "7", true, true},
      {"escape, then Yes", 3.0, "6", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeJobList();
    RunRecord record;
    // Counted from before the run asks for the window.
    DWORD run_start = 0;
    AddTestJob("Long", 10, [&](JobProgress& progress) {
      const DWORD start = GetTickCount();
      bool escaped = false;
      while (GetTickCount() - start < c.seconds * 1000) {
        progress.Fraction((GetTickCount() - start) / (c.seconds * 1000.0));
        progress.AbortRequested();
        HWND shown = FindWindowA(nullptr, title.c_str());
        if (shown != nullptr && IsWindowVisible(shown) && record.opened_after < 0) {
          record.opened_after = (GetTickCount() - run_start) / 1000.0;
          if (c.answer != nullptr && *c.answer == '7') {
            const std::string picture = std::string(SETUP_TEST_RESULTS_DIR) + "setup_job_progress.png";
            CreateDirectoryA(SETUP_TEST_RESULTS_DIR, nullptr);
            Sleep(150);
            progress.AbortRequested();  // let it paint
            intui_gui::testing_support::SaveClientPng(shown, picture);
          }
        }
        if (shown != nullptr && c.answer != nullptr && !escaped && record.opened_after >= 0) {
          PostMessageA(shown, WM_KEYDOWN, VK_ESCAPE, 1);
          escaped = true;
        }
        Sleep(50);
      }
      return true;
    });
    AddTestJob("Next", 10, [&](JobProgress&) {
      record.second_job_ran = true;
      return true;
    });
    const size_t before = Protocol().size();
    run_start = GetTickCount();
    if (c.answer != nullptr) {
      RequesterDriver driver("Mirelanta", c.answer, "");
      EXPECT_EQ(c.result, ProcessJobsWithProgressWindow(app_.Get()));
      EXPECT_EQ(0, driver.Wait()) << "the abort question was asked";
    } else {
      EXPECT_EQ(c.result, ProcessJobsWithProgressWindow(app_.Get()));
    }
    EXPECT_EQ(c.opens, record.opened_after >= 0) << record.opened_after;
    if (c.opens) {
      // After the delay, at the job's next poll (later on a busy machine).
      EXPECT_GE(record.opened_after, 0.6);
      EXPECT_LE(record.opened_after, 2.5);
    }
    EXPECT_EQ(c.result, record.second_job_ran);
    const std::string protocol = Protocol().substr(before);
    EXPECT_EQ(!c.result, protocol.find("User abort - jobs\n") != std::string::npos) << protocol;
    if (c.answer != nullptr) EXPECT_NE(std::string::npos, protocol.find("YNC-Req: \"Mirelanta\" ------\nAbort installation?"));
    EXPECT_EQ(nullptr, FindWindowA(nullptr, title.c_str())) << "disposed with the run";
  }
}

}  // namespace
}  // namespace setup_ns
