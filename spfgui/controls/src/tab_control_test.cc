/*
 * Drives a real tab control inside a real top window and checks it through window messages, its
 * own accessors and a saved screenshot. The fixture nests a page button in the tab control, the
 * tab control in a counting group and that group in the window; a test sets up what must precede
 * the window, then calls Open, since handles are needed before messages can be sent. Command
 * messages are observed by temporarily replacing the top window's procedure, which shares its
 * record and the replaced procedure through globals. The last test builds its own window with
 * several controls and compares pixels.
 */
#include "spfgui/controls/tab_control.h"

#include <gtest/gtest.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "gui/button.h"
#include "gui/window.h"
#include "gui_test_support.h"
#include "spfgui/controls/combo_box.h"
#include "spfgui/controls/list_box.h"
#include "spfgui/controls/panel_label.h"

namespace intui_gui {
namespace {

using testing_support::Pump;

// The WM_COMMAND messages that reach the window procedure of the top window.
std::vector<std::pair<WPARAM, LPARAM>> g_commands;
WNDPROC g_window_proc = nullptr;
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND) g_commands.emplace_back(wparam, lparam);
  return CallWindowProcA(g_window_proc, window, message, wparam, lparam);
}

// A group that counts the layouts asked of it and keeps them from the
// window (whose new layout would undo the test's box).
class CountingGroup : public IDC_Group {
 public:
  // Answers true without calling the base class, so the request ends here and a box set by a test
  // stays in force while the count goes up.
  bool RequestLayout([[maybe_unused]] bool fit) override {
    ++requests;
    return true;
  }
  int requests = 0;
};

class TabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.AddChild(&holder_);
    holder_.AddChild(&tabs_);
    // Identifiers start at 1 while tab indexes start at 0: the tab at index 2 is titled "Page 2"
    // and has id 3.
    for (int i = 0; i < 3; ++i) tabs_.AddTab(("Page " + std::to_string(i)).c_str(), {i + 1, 0}, nullptr);
    page_.SetButtonText("On the page", 0);
    tabs_.AddChild(&page_);
  }
  void TearDown() override {
    // Detaches from the innermost child outwards, the reverse of SetUp, while all the members
    // still exist.
    tabs_.RemoveChild(&page_);
    holder_.RemoveChild(&tabs_);
    window_.RemoveChild(&holder_);
  }
  void Open() {
    ASSERT_TRUE(window_.OpenWindow());
    Pump(&window_);
  }
  // Reads the title from the native control itself, so it shows what the control holds; the buffer
  // takes 63 characters and the terminator.
  std::wstring TabTitle(int index) {
    wchar_t text[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(tabs_.GetHwnd(), TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return text;
  }

  IDC_NativeTopWindow window_;
  CountingGroup holder_;
  IDC_TabGroup tabs_;
  IDC_NativeButton page_;
};

TEST_F(TabTest, PageCommandsReachTheTabsParent) {
  Open();
  HWND tab = tabs_.GetHwnd();
  ASSERT_EQ(GetParent(page_.GetHwnd()), tab) << "the page's window is the tab's child";
  EXPECT_EQ(GetDlgCtrlID(tab), kTabControlId);
  g_commands.clear();
  g_window_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window_.GetHwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingProc)));
  // A control of id 1000 on the page, one of 998.
  HWND high = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 1, 1, tab,
                              reinterpret_cast<HMENU>(1000), nullptr, nullptr);
  HWND low = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 1, 1, tab,
                             reinterpret_cast<HMENU>(998), nullptr, nullptr);
  // SendMessageA returns only after the message is handled, so both commands have been recorded,
  // or held back, before the procedure is restored. Only the one with id 1000 is expected to
  // arrive, unchanged: id in the low word, code 5 in the high word.
  SendMessageA(tab, WM_COMMAND, MAKEWPARAM(1000, 5), reinterpret_cast<LPARAM>(high));
  SendMessageA(tab, WM_COMMAND, MAKEWPARAM(998, 5), reinterpret_cast<LPARAM>(low));
  // Restored ahead of the checks, because a failing ASSERT leaves the test at once and would leave
  // the recording procedure installed.
  SetWindowLongPtrA(window_.GetHwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_window_proc));
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_commands[0].first, MAKEWPARAM(1000, 5));
  EXPECT_EQ(g_commands[0].second, reinterpret_cast<LPARAM>(high));
  DestroyWindow(high);
  DestroyWindow(low);
}

TEST_F(TabTest, FirstLayoutSelectsTheFirstTabAndLaterOnesKeepTheChoice) {
  Open();
  HWND tab = tabs_.GetHwnd();
  EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(tabs_.GetValue()->id, 1);
  // Id 3 belongs to the third tab, hence the expected selection index 2.
  IDC_GadgetValue third{3, 0, 0, 0, 1};
  tabs_.SetValue(&third);
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);
  IDC_Box box{};
  tabs_.GetBox(&box);
  // Setting the unchanged box runs a further layout, which must not return the selection to index
  // 0.
  tabs_.SetBox(&box);
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);
  // A tab added later shows at once; an image empties the title.
  tabs_.AddTab("Late", {4, 0}, nullptr);
  EXPECT_EQ(TabTitle(3), L"Late");
  // The 3 here is the index of the late tab, whose id is 4.
  const IDC_EntryPos late{3, -1};
  IDC_ImageRef image{nullptr, 0};
  tabs_.SetTabImage(&late, &image);
  EXPECT_EQ(TabTitle(3), L"");
  EXPECT_EQ(TabTitle(0), L"Page 0");
}

TEST_F(TabTest, ChangedRowCountAsksForASecondLayout) {
  tabs_.SetStyleFlags(kTabMultiLine);
  tabs_.SetSizeFlags(kSizeMaxWidthUnbounded | kSizeMaxHeightUnbounded);
  for (int i = 0; i < 6; ++i) tabs_.AddTab("A long tab title", {10 + i, 0}, nullptr);
  Open();
  const IDC_SizePair wide{1600, 300};
  window_.SetClientSize(&wide);
  Pump(&window_);
  ASSERT_EQ(tabs_.RowCount(), 1) << "the window is wide enough";
  // Taken after the wide layout has settled, so that only requests caused by the narrow box count.
  const int before = holder_.requests;
  IDC_Box narrow{0, 0, 150, 200};
  // Nine tabs, three from SetUp and six long ones, cannot share one row 150 pixels wide.
  tabs_.SetBox(&narrow);
  EXPECT_GT(tabs_.RowCount(), 1);
  EXPECT_GT(holder_.requests, before);
  const int after = holder_.requests;
  tabs_.SetBox(&narrow);
  EXPECT_EQ(holder_.requests, after) << "no change of rows, no request";
}

TEST(PanelControls, ScreenshotOfAWindowWithTheControls) {
  IDC_NativeTopWindow window;
  window.Layout().vertical = false;
  window.Layout().spacing = 6;
  IDC_ComboBox combo;
  combo.AddEntry("Combo entry", {1, 0});
  IDC_ListBox list;
  list.AddEntry("First", {1, 0});
  list.AddEntry("Second", {2, 0});
  IDC_TabGroup tabs;
  tabs.AddTab("One", {1, 0}, nullptr);
  tabs.AddTab("Two", {2, 0}, nullptr);
  tabs.SetMargins(40, 40);
  IDC_PanelLabel caption;
  caption.SetTextLines("Caption", 0);
  window.AddChild(&caption);
  window.AddChild(&combo);
  window.AddChild(&list);
  window.AddChild(&tabs);
  ASSERT_TRUE(window.OpenWindow());
  SetForegroundWindow(window.GetHwnd());
  IDC_Box box{};
  tabs.GetBox(&box);
  const int probe_x = box.left + box.Width() / 2;
  const int probe_y = box.bottom - 10;
  // The screen shows the painting first; then it is saved.
  testing_support::SettledPixel(&window, window.GetHwnd(), probe_x, probe_y, RGB(140, 140, 140));
  const std::string path = std::string(GUI_TEST_RESULTS_DIR) + "spfgui_controls.png";
  // The result is ignored since the call also fails when the directory exists; a directory that is
  // really absent shows up as a failed save.
  CreateDirectoryA(GUI_TEST_RESULTS_DIR, nullptr);
  testing_support::Capture capture;
  ASSERT_TRUE(testing_support::SaveClientPng(window.GetHwnd(), path, &capture)) << path;
  // Inside the tab's display area, away from the tabs.
  const std::wstring wide_path(path.begin(), path.end());
  COLORREF pixel = 0;
  ASSERT_TRUE(testing_support::ReadPngPixel(wide_path.c_str(), probe_x, probe_y, &pixel));
  EXPECT_EQ(pixel, RGB(140, 140, 140)) << std::hex << pixel;
  // The panel label: dark text on light grey, 4 pixels of margin at the top.
  caption.GetBox(&box);
  // One pixel in from the corner lies within the margin, where no text can cover the background.
  ASSERT_TRUE(testing_support::ReadPngPixel(wide_path.c_str(), box.left + 1, box.top + 1, &pixel));
  EXPECT_EQ(pixel, RGB(160, 160, 160)) << std::hex << pixel;
  // The controls are declared after the window and so are destroyed before it; they are detached
  // first.
  window.RemoveChild(&caption);
  window.RemoveChild(&combo);
  window.RemoveChild(&list);
  window.RemoveChild(&tabs);
}

}  // namespace
}  // namespace intui_gui
