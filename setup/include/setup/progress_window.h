// The setup's small top-level window for long operations: a title, a status
// line, one content gadget (the process bar during the job run) and buttons.
//
// It opens only when the operation lasts longer than 0.6 seconds (or at
// once, or when told to), and it runs no loop of its own: the operation
// polls it between steps (T_Gui::Wait), which handles the window's pending
// messages and answers whether the user asked to cancel. Return answers OK,
// Escape and the close box cancel. While it is open its owner's window is
// disabled. It can be opened again after Close.
#ifndef SETUP_PROGRESS_WINDOW_H_
#define SETUP_PROGRESS_WINDOW_H_

#include <cstdint>

#include "base/string.h"
#include "gui/button.h"
#include "gui/controls.h"
#include "gui/events.h"
#include "gui/gadget.h"
#include "gui/layout.h"
#include "gui/window.h"
#include "setup/application.h"

namespace main_ns {

// The delay before an opening that was asked for happens.
constexpr double kProgressOpenDelay = 0.6;
// The window's timer (the process bar's label updates ride on it).
constexpr int32_t kProgressTimerUs = 50000;
// The identifiers of the two optional buttons.
constexpr int32_t kOptionalButtonFirst = 1000;

class T_ProgressWin final : public T_Gui {
 public:
  explicit T_ProgressWin(setup_ns::SetupApplication* app);
  virtual ~T_ProgressWin();

  void Dispose() override { delete this; }
  // Null while closed.
  HWND GetHwnd() override;
  // Open: marks the opening pending (or opens at once).
  bool Run() override;
  void Close() override;
  // Takes a gadget (with a layout part) into the content; position 0.
  bool AddChild(T_GuiHolder child, int32_t position) override;
  T_Gui* GetChild(int32_t position) override;
  // Index -1 the status line, 0 the title and the window's caption.
  bool SetText(const char* text, int32_t index) override { return SetTextEx(text, index, 0); }
  bool SetTextEx(const char* text, int32_t index, int32_t code_page) override;
  // Accepted and ignored: the content shows progress.
  bool SetProgress(double) override { return true; }
  // Button 2 (cancel) and button 1 (OK).
  void SetCancelable(bool enabled) override { button_enabled_[1] = enabled; }
  void SetOption2(bool enabled) override { button_enabled_[0] = enabled; }
  // Poll: handles the window's messages; true when the answer is cancel.
  bool WasCancelled() override;
  // Finished with OK.
  bool IsConfirmed() override { return finished_ && answer_ == 0; }
  // True opens at once, false waits for the delay.
  void SetOption3(bool at_once) override { show_at_once_ = at_once; }
  // Non-zero: the window handles its messages once as soon as it opens.
  void SetOption(int32_t modal) override { modal_ = modal != 0; }
  // The window of the owner's top level becomes the parent and is disabled
  // while this window is open.
  void SetOwner(T_Gui* owner) override { owner_ = owner; }
  bool LoadState() override { return child_ ? child_->LoadState() : false; }
  bool SaveState() override { return child_ ? child_->SaveState() : false; }
  void Finish() override { Answer(0); }
  void Cancel() override { Answer(1); }
  void ShowNow() override;
  // Index 0 or 1 the optional buttons (a null text hides one again); 2 the
  // text of button 1.
  bool SetButton(int32_t index, const char* text, int32_t code_page) override;
  int32_t GetPressedButton() override { return pressed_; }
  void NotifyTree1(int32_t value, bool flag) override {
    if (child_) child_->NotifyTree1(value, flag);
  }

  bool Opened() const { return opened_; }
  bool Pending() const { return pending_; }
  bool Finished() const { return finished_; }
  // The native controls, for the tests: status line and buttons 1, 2.
  intui_gui::IDC_NativeStatic* StatusLine() { return status_; }
  intui_gui::IDC_NativeButton* ButtonAt(int32_t index) { return buttons_[index]; }

 private:
  struct ButtonSlot {
    T_ProgressWin* window;
    int32_t index;  // 0, 1: buttons 1 and 2; 2, 3: the optional ones
  };
  static bool OnButton(uint64_t slot, intui_gui::IDC_ControlNotify* record);
  static bool OnCloseBox(uint64_t self, intui_gui::IDC_WindowMessage* message);
  static int32_t OnKey(intui_msg::IDC_EventMessage* message);
  void Answer(int32_t answer);
  void OpenNow();
  void Pump();

  [[maybe_unused]] setup_ns::SetupApplication* app_;
  T_Gui* owner_ = nullptr;
  intui_gui::IDC_WindowServices* disabled_owner_ = nullptr;
  intui_gui::IDC_NativeTopWindow* window_ = nullptr;
  intui_gui::IDC_NativeStatic* status_ = nullptr;
  intui_gui::IDC_Group* content_ = nullptr;
  intui_gui::IDC_Group* button_row_ = nullptr;
  intui_gui::IDC_NativePushButton* buttons_[4] = {};
  ButtonSlot slots_[4] = {};
  intui_msg::IDC_Ref<intui_msg::IDC_FilterHandler> key_filter_;
  T_GuiHolder child_;
  T_String title_;
  bool opened_ = false;
  bool pending_ = false;
  bool show_at_once_ = false;
  bool modal_ = true;
  bool button_enabled_[2] = {false, false};
  bool finished_ = false;
  int32_t answer_ = 0;
  int32_t pressed_ = -1;
  double requested_ = 0.0;
};

T_GuiHolder NewProgressWin(setup_ns::SetupApplication* app);

}  // namespace main_ns

#endif  // SETUP_PROGRESS_WINDOW_H_
