// The job run's display: the progress window with a process bar, turning
// each progress report into the bar's position and a remaining-time text,
// and the job progress that feeds it and asks before an abort.
#ifndef SETUP_JOB_PROGRESS_WINDOW_H_
#define SETUP_JOB_PROGRESS_WINDOW_H_

#include <cstdint>

#include "base/string.h"
#include "gui/gadget.h"
#include "setup/application.h"
#include "setup/jobs.h"

namespace setup_ns {

class JobProgressWindow {
 public:
  // Local time in seconds; the tests bring their own.
  using Clock = double (*)();

  // Makes the progress window with a process bar, owned by the main
  // window, with the title (its code page kept); `flag` 1 lets the window
  // handle its messages once as soon as it opens. The window opens when
  // the run lasts long enough (its own delay).
  JobProgressWindow(SetupApplication* app, const T_String& title, int32_t flag, Clock clock = nullptr);
  ~JobProgressWindow() { Dispose(); }
  JobProgressWindow(const JobProgressWindow&) = delete;
  JobProgressWindow& operator=(const JobProgressWindow&) = delete;

  // The fraction done, 0 to 1; below -0.1 clears the text and starts the
  // timing anew.
  void Update(double fraction);
  void Dispose() { window_.Release(); }

  main_ns::T_Gui* Window() { return window_.Get(); }
  double SmoothedEstimate() const { return smoothed_; }

 private:
  SetupApplication* app_;
  main_ns::T_GuiHolder window_;
  Clock clock_;
  double start_ = 0.0;
  double last_time_ = 0.0;
  double last_fraction_ = 0.0;
  double smoothed_ = -1.0;
};

// The job progress on a JobProgressWindow: the bar over the weighted jobs,
// status texts in the process bar, and a Yes/No question (text 118) before
// an abort that the window's cancel asked for.
class WindowJobProgress final : public JobProgress {
 public:
  WindowJobProgress(SetupApplication* app, JobProgressWindow* window) : app_(app), window_(window) {}

  void Fraction(double fraction) override;
  void Step(int32_t index, int32_t count) override;
  void Begin(int32_t done, int32_t total, int32_t weight) override;
  bool AbortRequested() override;
  void ShowText(const T_String& text) override;

 private:
  SetupApplication* app_;
  JobProgressWindow* window_;
  int32_t total_ = 0;
  int32_t done_ = 0;
  int32_t weight_ = 0;
  bool aborted_ = false;
};

// Runs the job list with the progress window (its title the expanded text
// 119) and disposes the window afterwards; the answer of ProcessJobs.
bool ProcessJobsWithProgressWindow(SetupApplication* app);

}  // namespace setup_ns

#endif  // SETUP_JOB_PROGRESS_WINDOW_H_
