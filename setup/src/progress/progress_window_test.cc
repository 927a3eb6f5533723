// The progress window and the process bar on the display, driven by the
// test itself: keys and clicks are posted to the windows and the window is
// polled as a running operation polls it.
#include "setup/progress_window.h"

#include <windows.h>

#include <string>

#include "gui/src/gui_test_support.h"
#include "setup/process_bar.h"
#include "testing/setup_app_test_util.h"

namespace setup_ns {
namespace {

using main_ns::T_ProcessBarGad;
using main_ns::T_ProgressWin;

// A gadget with a top-level window of its own: the owner of a progress
// window.
class OwnerGadget final : public main_ns::T_Gui {
 public:
  // The object deletes itself, so it has to be created with new, as the owner test does.
  void Dispose() override { delete this; }
  HWND GetHwnd() override { return window_.GetHwnd(); }
  intui_gui::IDC_GuiInterface* GetGuiInterface() override { return &window_; }
  intui_gui::IDC_NativeTopWindow window_;
};

// The buffer starts empty, so a failed call gives an empty string; a text longer than 255
// characters is cut.
std::string WindowText(HWND window) {
  char text[256] = "";
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

// A control without a window counts as hidden. IsWindowVisible also looks at the parents, so a
// control in a hidden window is not visible either.
bool Visible(intui_gui::IDC_NativeGadget* control) {
  return control->GetHwnd() != nullptr && IsWindowVisible(control->GetHwnd());
}

// Holds one progress window per test, created closed; a test opens it through OpenNow or by
// waiting for the delay.
class ProgressWindowTest : public SetupAppTest {
 protected:
  void SetUp() override {
    SetupAppTest::SetUp();
    window_holder_ = main_ns::NewProgressWin(app_.Get());
    ASSERT_TRUE(window_holder_);
    window_ = static_cast<T_ProgressWin*>(window_holder_.Get());
    // The process id in the title tells this window from that of another test run on the same
    // desktop.
    window_->SetTitle(("Progress test " + std::to_string(GetCurrentProcessId())).c_str(), kCodePageUtf8);
  }
  void TearDown() override {
    // The window was created with the application's pointer, so it goes before the base class
    // takes the application down.
    window_holder_.Release();
    SetupAppTest::TearDown();
  }
  // Opens at once and lets it paint.
  void OpenNow() {
    // Show starts the wait and ShowNow cuts it short, so the tests that use this do not depend on
    // the delay.
    window_->Show();
    window_->ShowNow();
    ASSERT_NE(nullptr, window_->GetHwnd());
    Poll(3);
  }
  // Messages posted to the window are handled inside these calls; the answers are dropped, and a
  // test asks for them afterwards.
  void Poll(int rounds) {
    for (int i = 0; i < rounds; ++i) window_->Wait();
  }
  // Clicks a button as the user does: its notification to the window.
  void Click(intui_gui::IDC_NativeGadget* button) {
    HWND hwnd = button->GetHwnd();
    // Posted rather than sent, so the click is handled in the next poll, like one from the user.
    // The low word carries the control's id and the high word the notification.
    PostMessageA(window_->GetHwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
                 reinterpret_cast<LPARAM>(hwnd));
  }

  main_ns::T_GuiHolder window_holder_;
  // A plain view of the object that window_holder_ owns; it must not be used after the holder is
  // released.
  T_ProgressWin* window_ = nullptr;
};

// The window opens inside a poll and not by itself, hence a Wait after each Sleep. Closed after
// 0.1 s and open after 0.7 s, the delay must lie between the two.
TEST_F(ProgressWindowTest, OpensOnlyAfterTheDelay) {
  window_->SetCancelable(true);
  EXPECT_TRUE(window_->Show());
  EXPECT_FALSE(window_->Wait());
  EXPECT_TRUE(window_->Pending());
  Sleep(100);
  window_->Wait();
  EXPECT_EQ(nullptr, window_->GetHwnd()) << "0.1 s: still closed";
  Sleep(600);
  window_->Wait();
  ASSERT_NE(nullptr, window_->GetHwnd());
  EXPECT_TRUE(IsWindowVisible(window_->GetHwnd()));
  EXPECT_FALSE(window_->Pending());
  EXPECT_EQ("Progress test " + std::to_string(GetCurrentProcessId()), WindowText(window_->GetHwnd()));
  window_->Hide();
  EXPECT_EQ(nullptr, window_->GetHwnd());
  // Asked to open at once, it does.
  window_->SetOption3(true);
  // With this option Show opens the window itself; no poll is needed.
  window_->Show();
  EXPECT_NE(nullptr, window_->GetHwnd());
}

TEST_F(ProgressWindowTest, KeysButtonsAndTheCloseBoxFinishIt) {
  window_->SetCancelable(true);
  window_->SetOption2(true);
  // Index 1 is the second optional button, which stands at place 3 in the row. That is why the
  // table clicks button 3 and expects 1 as the pressed one.
  window_->SetButton(1, "Skip", kCodePageUtf8);
  struct Case {
    const char* what;
    int action;  // 0 key, 1 button, 2 close box
    int32_t which;
    bool cancelled;
    int32_t pressed;
  };
  const Case cases[] = {
      {"Return", 0, VK_RETURN, false, -1},  {"Escape", 0, VK_ESCAPE, true, -1},
      {"button 1", 1, 0, false, -1},        {"button 2", 1, 1, true, -1},
      {"optional 1001", 1, 3, false, 1},    {"close box", 2, 0, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round reopens the window closed by the one before.
    OpenNow();
    EXPECT_FALSE(window_->Wait());
    // The recorded answer is 0 both while running and after OK, so being confirmed must also
    // require that the window has finished.
    EXPECT_FALSE(window_->IsConfirmed()) << "running";
    HWND hwnd = window_->GetHwnd();
    // The last argument is a repeat count of 1 with the previous-state bit clear, which makes it a
    // first press; OnKey ignores repeats.
    if (c.action == 0) PostMessageA(hwnd, WM_KEYDOWN, c.which, 1);
    if (c.action == 1) Click(window_->ButtonAt(c.which));
    if (c.action == 2) PostMessageA(hwnd, WM_CLOSE, 0, 0);
    Poll(3);
    EXPECT_TRUE(window_->Finished());
    EXPECT_EQ(c.cancelled, window_->Wait());
    EXPECT_EQ(!c.cancelled, window_->IsConfirmed());
    // Each Show sets this back to -1: the close box round expects -1 although the round before it
    // left 1.
    EXPECT_EQ(c.pressed, window_->GetPressedButton());
    window_->Hide();
  }
}

// One enabled button is enough to show both. In the second case OK is visible but greyed and
// Cancel can be used.
TEST_F(ProgressWindowTest, ButtonsShowByTheirEnabledStates) {
  struct Case {
    bool ok;
    bool cancel;
    bool shown;
  };
  for (const Case& c : {Case{false, false, false}, Case{false, true, true}, Case{true, true, true}}) {
    SCOPED_TRACE(std::to_string(c.ok) + std::to_string(c.cancel));
    window_->SetOption2(c.ok);
    window_->SetCancelable(c.cancel);
    OpenNow();
    for (int32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(c.shown, Visible(window_->ButtonAt(i))) << i;
      if (c.shown) EXPECT_EQ(i == 0 ? c.ok : c.cancel, IsWindowEnabled(window_->ButtonAt(i)->GetHwnd()) != FALSE);
    }
    EXPECT_FALSE(Visible(window_->ButtonAt(2))) << "optional buttons wait for a text";
    window_->Hide();
  }
}

// The second round proves that hiding the window gives the owner back in a state from which it can
// be disabled again.
TEST_F(ProgressWindowTest, OwnerIsDisabledWhileItIsOpen) {
  T_ObjectHolder<OwnerGadget> owner(new OwnerGadget);
  ASSERT_TRUE(owner->window_.OpenWindow());
  HWND owner_hwnd = owner->GetHwnd();
  // The owner is read when the window opens, so it has to be set before OpenNow.
  window_->SetOwner(owner.Get());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    OpenNow();
    EXPECT_FALSE(IsWindowEnabled(owner_hwnd));
    EXPECT_EQ(owner_hwnd, GetWindow(window_->GetHwnd(), GW_OWNER));
    window_->Hide();
    EXPECT_TRUE(IsWindowEnabled(owner_hwnd));
  }
  // The local owner dies at the end of this body, earlier than TearDown would release the window.
  window_holder_.Release();  // before its owner
}

// Follows the two ways a text reaches the label, at once while the group is closed and through the
// timer while it is open, then the bar's hiding, its limits and its painting.
TEST_F(ProgressWindowTest, ProcessBarShowsTheLastTextOfABurstAndHidesOrFillsItsBar) {
  ASSERT_TRUE(window_->AddChild(main_ns::NewProcessBar(app_.Get()), 0));
  // The window keeps the child, so this pointer is borrowed.
  auto* bar = static_cast<T_ProcessBarGad*>(window_->GetChild(0));
  ASSERT_NE(nullptr, bar);
  window_->SetTextEx("Installing", -1, kCodePageUtf8);
  bar->SetTextEx("Preparing", 0, kCodePageUtf8);
  OpenNow();
  HWND label = bar->Label()->GetHwnd();
  ASSERT_NE(nullptr, label);
  EXPECT_EQ("Preparing", WindowText(label)) << "set at once while closed";
  EXPECT_EQ("Installing", WindowText(window_->StatusLine()->GetHwnd()));
  EXPECT_FALSE(Visible(bar->Bar())) << "no position yet";

  // Ten texts within 50 ms: the label is not touched until the timer.
  for (int i = 1; i <= 10; ++i) bar->SetTextEx(("Copying file " + std::to_string(i)).c_str(), 0, kCodePageUtf8);
  // No message has been handled since the burst, so the timer had no chance to run; the last text
  // waits in the gadget.
  EXPECT_EQ("Preparing", WindowText(label));
  // Sleeping lets the timer fall due, but the label changes in the polls that follow, where its
  // message is handled.
  Sleep(120);
  Poll(3);
  EXPECT_EQ("Copying file 10", WindowText(label));

  struct Case {
    double position;
    bool shown;
    double value;
  };
  // A position below -0.01 hides the bar and sets it to 0. SetProgress hands 1.5 on as it is, and
  // the bar itself limits it to 1.0.
  for (const Case& c : {Case{0.5, true, 0.5}, Case{-1.0, false, 0.0}, Case{1.5, true, 1.0}}) {
    SCOPED_TRACE(c.position);
    window_->SetProgress(c.position);
    bar->SetProgress(c.position);
    Poll(3);
    EXPECT_EQ(c.shown, bar->BarShown());
    EXPECT_EQ(c.shown, Visible(bar->Bar()));
    EXPECT_EQ(c.value, bar->Bar()->Value());
  }
  // A full bar on the screen: its colour from one end to the other.
  HWND bar_hwnd = bar->Bar()->GetHwnd();
  RECT client;
  GetClientRect(bar_hwnd, &client);
  EXPECT_GE(client.right, 300) << "the bar has its room";
  const COLORREF filled = GetSysColor(COLOR_ACTIVECAPTION);
  COLORREF right = 0;
  // Allows up to 60 pauses of 50 ms for the fill to arrive. The right end is what the loop waits
  // for, because it is coloured last.
  for (int waited = 0; waited < 3000; waited += 50) {
    RedrawWindow(window_->GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Poll(2);
    right = intui_gui::testing_support::ScreenPixel(bar_hwnd, client.right - 4, 2);
    if (right == filled) break;
    Sleep(50);
  }
  EXPECT_EQ(filled, right) << std::hex << right;
  EXPECT_EQ(filled, intui_gui::testing_support::ScreenPixel(bar_hwnd, 3, 2));
  const std::string picture = std::string(SETUP_TEST_RESULTS_DIR) + "setup_progress_window.png";
  CreateDirectoryA(SETUP_TEST_RESULTS_DIR, nullptr);
  EXPECT_TRUE(intui_gui::testing_support::SaveClientPng(window_->GetHwnd(), picture)) << picture;
}

}  // namespace
}  // namespace setup_ns
