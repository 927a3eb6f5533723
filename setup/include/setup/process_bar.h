// The process bar: a status label over a progress bar, placed in the
// progress window while the jobs run.
//
// Jobs report status texts far more often than a person can read them; once
// the gadget's windows are open a text is only stored, and the gadget's own
// 0.05 s timer shows the latest one, so a burst of texts repaints the label
// once.
#ifndef SETUP_PROCESS_BAR_H_
#define SETUP_PROCESS_BAR_H_

#include <cstdint>

#include "base/string.h"
#include "gui/bar_window.h"
#include "gui/controls.h"
#include "gui/events.h"
#include "gui/gadget.h"
#include "gui/layout.h"
#include "gui/timer_queue.h"
#include "setup/application.h"

namespace main_ns {

class T_ProcessBarGad final : public T_Gui, public intui_msg::IDC_GuiSignature {
 public:
  explicit T_ProcessBarGad(setup_ns::SetupApplication* app);
  virtual ~T_ProcessBarGad();

  void Dispose() override { delete this; }
  // Index 0: the label's text (deferred while the windows are open).
  bool SetTextEx(const char* text, int32_t index, int32_t code_page) override;
  // Below -0.01 hides the bar (at 0); otherwise shows it at the fraction.
  bool SetProgress(double fraction) override;
  intui_gui::IDC_GuiInterface* GetGuiInterface() override { return &group_; }

  // Applies a deferred text; answers the byte.
  uint8_t Sync(uint8_t* flag) override;

  intui_gui::IDC_NativeStatic* Label() { return label_; }
  intui_gui::IDC_Win32ProcWinGui* Bar() { return bar_; }
  bool BarShown() const { return bar_shown_; }

 private:
  // The layout part: opening its native windows starts the timer, closing
  // them stops it.
  class Group final : public intui_gui::IDC_Group {
   public:
    explicit Group(T_ProcessBarGad* gadget) : gadget_(gadget) {}
    bool Open() override;
    bool Close() override;

   private:
    T_ProcessBarGad* gadget_;
  };

  [[maybe_unused]] setup_ns::SetupApplication* app_;
  Group group_{this};
  intui_gui::IDC_NativeStatic* label_ = nullptr;
  intui_gui::IDC_Win32ProcWinGui* bar_ = nullptr;
  T_String deferred_;
  bool changed_ = false;
  bool bar_shown_ = false;
  intui_gui::IDC_TimerRef timer_;
};

// The interval of the label's updates, in seconds.
constexpr double kProcessBarInterval = 0.05;

T_GuiHolder NewProcessBar(setup_ns::SetupApplication* app);

}  // namespace main_ns

#endif  // SETUP_PROCESS_BAR_H_
