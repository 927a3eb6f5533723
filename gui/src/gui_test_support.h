// What the toolkit's tests share: pumping a window's queue, reading the
// screen, and input that a thread timer injects while a modal loop runs.
#ifndef GUI_SRC_GUI_TEST_SUPPORT_H_
#define GUI_SRC_GUI_TEST_SUPPORT_H_

#include <windows.h>

#include <functional>
#include <vector>

#include "gui/window.h"

namespace intui_gui {
namespace testing_support {

// Handles what is pending, a few times, so that posted and follow-up
// messages (paints, notifications) are all seen.
inline void Pump(IDC_NativeWindow* window, int rounds = 3) {
  for (int i = 0; i < rounds; ++i) {
    IDC_LoopControl pump{nullptr, false};
    window->RunLoop(&pump);
  }
}

// A window's pixel as the screen shows it (client coordinates).
inline COLORREF ScreenPixel(HWND window, int x, int y) {
  POINT point{x, y};
  ClientToScreen(window, &point);
  HDC screen = GetDC(nullptr);
  const COLORREF pixel = GetPixel(screen, point.x, point.y);
  ReleaseDC(nullptr, screen);
  return pixel;
}

// Paints a window and its children now.
inline void PaintNow(IDC_NativeWindow* window) {
  RedrawWindow(window->GetHwnd(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump(window);
}

// Runs the steps one per tick of a thread timer, while the caller sits in a
// modal loop (a popup menu, a file dialog); the steps end the loop. A step
// that answers false is tried again on the next tick (a dialog that is not
// there yet); after `limit` ticks the remaining steps are dropped.
class TimedSteps {
 public:
  using Step = std::function<bool()>;
  explicit TimedSteps(std::vector<Step> steps, UINT interval_ms = 100, int limit = 100)
      : steps_(std::move(steps)), limit_(limit) {
    current_ = this;
    id_ = SetTimer(nullptr, 0, interval_ms, &TimedSteps::Tick);
  }
  ~TimedSteps() {
    KillTimer(nullptr, id_);
    current_ = nullptr;
  }
  TimedSteps(const TimedSteps&) = delete;
  TimedSteps& operator=(const TimedSteps&) = delete;
  bool Done() const { return next_ >= steps_.size(); }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    TimedSteps* self = current_;
    if (self == nullptr || self->Done()) return;
    if (--self->limit_ < 0) {
      self->next_ = self->steps_.size();
      return;
    }
    if (self->steps_[self->next_]()) ++self->next_;
  }

  static inline TimedSteps* current_ = nullptr;
  std::vector<Step> steps_;
  size_t next_ = 0;
  int limit_;
  UINT_PTR id_ = 0;
};

}  // namespace testing_support
}  // namespace intui_gui

#endif  // GUI_SRC_GUI_TEST_SUPPORT_H_
