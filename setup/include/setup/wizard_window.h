// The wizard's main window: a side image with the page area beside it and
// the button-panel area below them. It holds one page in each area and runs
// the wizard's message loop in passes until it receives the quit command
// (6), from the wizard's navigation or from its close box.
//
// Making the window switches the toolkit, for the rest of the process, to
// wide window classes and wide control texts, so that the UTF-8 texts of
// every language show as they are.
#ifndef SETUP_WIZARD_WINDOW_H_
#define SETUP_WIZARD_WINDOW_H_

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "gui/controls.h"
#include "gui/drawing.h"
#include "gui/events.h"
#include "gui/gadget.h"
#include "gui/layout.h"
#include "gui/timer_queue.h"
#include "gui/window.h"
#include "setup/application.h"

namespace main_ns {

// The window's timer-queue interval and the tick period.
constexpr int32_t kWizardTimerUs = 100000;
constexpr double kWizardTickSeconds = 0.125;
// The side image's size.
constexpr int32_t kSideImageWidth = 100;
constexpr int32_t kSideImageHeight = 300;

// The areas of AddChild and GetChild.
constexpr int32_t kPageArea = 0;
constexpr int32_t kButtonPanelArea = 1;

// The command id of a key: F1-F12 give 67000-67011; page up, page down,
// home, end, left and right give 68000-68005; delete gives 127; any other
// key 0.
int32_t WizardKeyCommand(int32_t key_code);

// A group that holds at most one page (owned).
class T_PageHolder final : public intui_gui::IDC_Group {
 public:
  T_PageHolder(intui_gui::IDC_NativeWindow* window, T_Gui* context) : window_(window), context_(context) {}
  // Disposes the page.
  virtual ~T_PageHolder();

  // The old page leaves the group and is disposed, then the new one joins,
  // all within one held update of the window. A page without an interface
  // is disposed at once and leaves the area empty; false then.
  bool Put(T_GuiHolder page);
  // Gives the page back without disposing it.
  T_GuiHolder Take();
  T_Gui* Page() const { return page_.Get(); }

 private:
  void Detach();

  intui_gui::IDC_NativeWindow* window_;
  T_Gui* context_;
  T_GuiHolder page_;
};

class T_WizardWin final : public T_Gui, public intui_msg::IDC_GuiSignature {
 public:
  T_WizardWin(setup_ns::SetupApplication* app, int32_t bitmap_number);
  virtual ~T_WizardWin();

  // Closes, destroys and frees.
  void Dispose() override;
  HWND GetHwnd() override;
  // Opens the window when not yet open, then starts a pass; false when it
  // cannot open.
  bool Run() override;
  // Closes an opened window.
  void Close() override;
  // Area 0 (pages) or 1 (button panel); no page or one without interface
  // empties the area and answers false.
  bool AddChild(T_GuiHolder child, int32_t area) override;
  T_Gui* GetChild(int32_t area) override;
  // Runs the loop until the pass ends; the pass result.
  bool WasCancelled() override;
  intui_gui::IDC_GuiInterface* GetGuiInterface() override { return window_; }
  // The quit flag.
  bool GetState() override { return quit_; }
  bool SetTitle(const char* text, int32_t code_page) override;
  // 6 ends the wizard; the application takes no other command.
  bool Command(int32_t command) override;

  // The tick: the application and the pages have no tick work in the
  // setup; the window counts the ticks.
  uint8_t Sync(uint8_t* flag) override;

  bool Opened() const { return opened_; }
  int32_t Ticks() const { return ticks_; }
  int32_t LastCommand() const { return command_; }
  bool HasSideImage() const { return side_image_added_; }
  intui_gui::IDC_NativeTopWindow* TopWindow() { return window_; }
  T_PageHolder* Area(int32_t area) { return area == kPageArea ? pages_ : area == kButtonPanelArea ? panel_ : nullptr; }

 private:
  static bool OnCloseBox(uint64_t self, intui_gui::IDC_WindowMessage* message);
  static int32_t OnKey(intui_msg::IDC_EventMessage* message);
  void Open();

  [[maybe_unused]] setup_ns::SetupApplication* app_;
  int32_t command_ = 0;
  int32_t ticks_ = 0;
  intui_msg::IDC_Ref<intui_msg::IDC_FilterHandler> key_filter_;
  intui_gui::IDC_TimerRef tick_timer_;
  uint8_t keep_running_ = 1;
  bool opened_ = false;
  bool quit_ = false;
  bool pass_result_ = true;
  bool pass_done_ = false;
  bool modal_ = true;
  intui_gui::IDC_NativeTopWindow* window_ = nullptr;
  intui_gui::IDC_Group* content_ = nullptr;
  intui_gui::IDC_NativeStatic* side_ = nullptr;
  T_PageHolder* pages_ = nullptr;
  T_PageHolder* panel_ = nullptr;
  intui_gui::IDC_ImageListHolder side_images_{};
  bool side_image_added_ = false;
};

// The window with the side image of the bitmap resource whose id is the low
// 16 bits of `bitmap_number`; empty when it cannot be made.
T_GuiHolder NewWizardWin(setup_ns::SetupApplication* app, int32_t bitmap_number);

}  // namespace main_ns

namespace setup_ns {
using main_ns::kButtonPanelArea;
using main_ns::kPageArea;
}  // namespace setup_ns

#endif  // SETUP_WIZARD_WINDOW_H_
