// Drives a window of the test program or of a setup it runs from outside:
// the window driver, a process of its own, finds the window by its caption
// and runs its steps while the test thread runs the wizard.
#ifndef SETUP_SRC_WIZARD_DRIVER_H_
#define SETUP_SRC_WIZARD_DRIVER_H_

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "testing/setup_run.h"

namespace setup_ns {

// Any wizard window: its caption ends with the platform mark.
constexpr char kAnyWizardCaption[] = "*  (64bit)";

// Runs the driver's steps on the window of a caption ("*" and a text: any
// caption that ends with the text). When the driver fails, the test
// thread's windows get a close request, so that a wizard of the test
// program cannot hold the test.
class WizardDriver {
 public:
  WizardDriver(const std::string& caption, const std::vector<std::string>& steps) {
    std::string arguments = "\"" + caption + "\"";
    for (const std::string& step : steps) arguments += " \"" + step + "\"";
    const DWORD thread = GetCurrentThreadId();
    watcher_ = std::thread([=] {
      code_ = RunProgram(std::string("Z:") + SETUP_WINDOW_DRIVER_PATH, arguments, ".");
      if (code_ != 0) EnumThreadWindows(thread, CloseThreadWindow, 0);
    });
  }
  ~WizardDriver() {
    if (watcher_.joinable()) watcher_.join();
  }
  WizardDriver(const WizardDriver&) = delete;
  WizardDriver& operator=(const WizardDriver&) = delete;

  // The driver's exit code: 0 when every step was done.
  int Wait() {
    if (watcher_.joinable()) watcher_.join();
    return code_;
  }

 private:
  static BOOL CALLBACK CloseThreadWindow(HWND window, LPARAM) {
    PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
  }

  std::thread watcher_;
  int code_ = -1;
};

}  // namespace setup_ns

#endif  // SETUP_SRC_WIZARD_DRIVER_H_
