// Answers a window of the test program from outside: the window driver (a
// process of its own) finds the window by its caption, saves a picture and
// presses a button or the close box.
#ifndef SETUP_SRC_REQUESTER_DRIVER_H_
#define SETUP_SRC_REQUESTER_DRIVER_H_

#include <windows.h>

#include <string>
#include <thread>

#include "testing/setup_run.h"

namespace setup_ns {

// Starts the driver for a caption before the window opens; when the driver
// ends without having pressed (no window), the test thread's windows are
// answered from here so that the test cannot hang.
class RequesterDriver {
 public:
  RequesterDriver(const std::string& caption, const std::string& action, const std::string& picture) {
    const DWORD thread = GetCurrentThreadId();
    watcher_ = std::thread([=] {
      code_ = RunProgram(std::string("Z:") + SETUP_WINDOW_DRIVER_PATH,
                         "\"" + caption + "\" " + action + (picture.empty() ? "" : " \"" + picture + "\""), ".");
      if (code_ != 0) EnumThreadWindows(thread, CancelThreadWindow, 0);
    });
  }
  ~RequesterDriver() {
    if (watcher_.joinable()) watcher_.join();
  }
  RequesterDriver(const RequesterDriver&) = delete;
  RequesterDriver& operator=(const RequesterDriver&) = delete;

  // The driver's exit code (0: it pressed).
  int Wait() {
    watcher_.join();
    return code_;
  }

 private:
  static BOOL CALLBACK CancelThreadWindow(HWND window, LPARAM) {
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    return TRUE;
  }

  std::thread watcher_;
  int code_ = -1;
};

}  // namespace setup_ns

#endif  // SETUP_SRC_REQUESTER_DRIVER_H_
