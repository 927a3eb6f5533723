/*
 * Shows the progress of a job run in a window with a process bar, an estimate of the time left and
 * a way to cancel. Progress calls turn job counts into a fraction of the whole run, which Update
 * passes to both the window and its bar. Update also keeps the timing state behind the estimate,
 * so it depends on the calls before it. Begin must set the totals before Step or Fraction can move
 * the bar.
 */
#include "setup/job_progress_window.h"

#include "base/timeutil.h"
#include "setup/process_bar.h"
#include "setup/processing.h"
#include "setup/requesters.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

constexpr int32_t kTextAbortQuestion = 118;
constexpr int32_t kTextProgressTitle = 119;
constexpr int32_t kTextMinutesRemaining = 140;
constexpr int32_t kTextSecondsRemaining = 141;
constexpr int32_t kTextTotalMinutes = 142;

// No estimate before this much of the run, nor from a shorter interval.
constexpr double kQuietSeconds = 15.0;
constexpr double kEstimateInterval = 4.0;


}  // namespace

JobProgressWindow::JobProgressWindow(SetupApplication* app, const T_String& title, int32_t flag, Clock clock)
    : app_(app), clock_(clock != nullptr ? clock : IDL_LocalTimeDouble) {
  window_ = app_->NewProgressWindow();
  // If no window was made, Update returns at once.
  if (!window_) return;
  window_->AddChild(main_ns::NewProcessBar(app_), 0);
  window_->SetCancelable(true);
  window_->SetOwner(app_->GetMainWindow());
  window_->SetTitle(title.c_str(), static_cast<int32_t>(string_codepage(title)));
  window_->SetOption(flag);
  window_->Show();
  window_->Show();
  window_->Wait();
}

void JobProgressWindow::Update(double fraction) {
  if (!window_) return;
  // A fraction below -0.1 clears the text and zeroes start_, so the next ordinary fraction starts
  // a new estimate.
  if (fraction < -0.1) {
    window_->SetTextEx("", -1, 0);
    start_ = 0.0;
  } else {
    const double now = clock_();
    if (start_ == 0.0) {
      last_fraction_ = fraction;
      smoothed_ = -1.0;
      start_ = last_time_ = now;
    }
    // Too early to say, or nothing new to say.
    if (fraction >= 0.01 && now - last_time_ >= kEstimateInterval && fraction > last_fraction_ + 0.0001) {
      // Seconds the whole run would take at the latest pace: 10 seconds for 0.05 more gives 200.
      // With smoothed_ at 100 that becomes 125; at fraction 0.15 after 20 seconds, total is about
      // 129 and remaining about 109.
      const double interval = (now - last_time_) / (fraction - last_fraction_);
      double smoothed = smoothed_ < 0.0 ? interval : smoothed_;
      smoothed = (smoothed * 3.0 + interval) * 0.25;
      const double elapsed = now - start_;
      const double total = (((1.0 - fraction) * smoothed + elapsed) * 2.0 + elapsed / fraction) * 0.33333;
      const double remaining = total - elapsed;
      if (elapsed >= kQuietSeconds) {
        // With under five seconds left the text stays empty and replaces the last estimate.
        T_String text("", kCodePageUtf8);
        if (remaining >= 5.0) {
          text = remaining >= 60.0 ? FormatVariableText(kTextMinutesRemaining, remaining / 60.0)
                                   : FormatVariableText(kTextSecondsRemaining, remaining);
          if (total > 60.0) text.AppendString(FormatVariableText(kTextTotalMinutes, total / 60.0));
        }
        window_->SetTextEx(text.c_str(), -1, kCodePageUtf8);
      }
      // These move only when an estimate was made, so small or quick steps add up until they pass
      // both thresholds.
      last_time_ = now;
      last_fraction_ = fraction;
      smoothed_ = smoothed;
    }
  }
  window_->SetProgress(fraction);
  if (main_ns::T_Gui* bar = window_->GetChild(0)) bar->SetProgress(fraction);
}

void WindowJobProgress::Begin(int32_t done, int32_t total, int32_t weight) {
  done_ = done;
  total_ = total;
  weight_ = weight;
  if (total_ != 0) window_->Update(static_cast<double>(done_) / total_);
}

void WindowJobProgress::Step(int32_t index, int32_t count) {
  if (count <= 0 || total_ == 0) return;
  // With done_ 2, total_ 10 and weight_ 3, step 1 of 2 gives 0.15 + 0.2 = 0.35.
  window_->Update(static_cast<double>(index) / count * weight_ / total_ + static_cast<double>(done_) / total_);
}

void WindowJobProgress::Fraction(double fraction) {
  if (total_ == 0) return;
  window_->Update(fraction * weight_ / total_ + static_cast<double>(done_) / total_);
}

void WindowJobProgress::ShowText(const T_String& text) {
  main_ns::T_Gui* window = window_->Window();
  main_ns::T_Gui* bar = window != nullptr ? window->GetChild(0) : nullptr;
  if (bar != nullptr) bar->SetTextEx(text.c_str(), 0, static_cast<int32_t>(string_codepage(text)));
}

bool WindowJobProgress::AbortRequested() {
  // A confirmed abort sticks: later calls neither ask again nor touch the closed window.
  if (aborted_) return true;
  main_ns::T_Gui* window = window_->Window();
  if (window == nullptr || !window->Wait()) return false;
  window->Close();
  if (AskYesNoCancel(app_, GetVariable(kTextAbortQuestion).c_str(), kCodePageUtf8)) {
    aborted_ = true;
    return true;
  }
  window->Show();
  window->ShowNow();
  return false;
}

bool ProcessJobsWithProgressWindow(SetupApplication* app) {
  JobProgressWindow window(app, GetVariable(kTextProgressTitle), 1);
  WindowJobProgress progress(app, &window);
  const bool done = ProcessJobs(*app, progress);
  window.Dispose();
  return done;
}

}  // namespace setup_ns
