/*
 * Checks a combo box in a real top-level window by querying it with CB_ messages and comparing the
 * answers with what the control reports. A test hands its controls to the window with Add and then
 * calls Open, which creates the windows and pumps messages. Entries given before Open must show up
 * in the window, and later changes must reach both the window and GetValue. Owner callbacks are
 * collected in an EventLog.
 */
#include "spfgui/controls/combo_box.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/font.h"
#include "gui/window.h"
#include "gui_test_support.h"

namespace intui_gui {
namespace {

using testing_support::Pump;

// Records the owner's notifications as the current id.
struct EventLog {
  std::vector<int64_t> ids;
  static bool Record(uint64_t user, IDC_EntryEvent* event) {
    reinterpret_cast<EventLog*>(user)->ids.push_back(event->id);
    return true;
  }
  // Passes the log's address as the user value that Record casts back, so the log must stay in
  // place while the callback can run.
  IDC_EntryCallback Callback() { return {&EventLog::Record, reinterpret_cast<uint64_t>(this)}; }
};

class ComboTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (IDC_GuiInterface* child : children_) window_.RemoveChild(child);
  }
  void Add(IDC_GuiInterface* child) {
    window_.AddChild(child);
    children_.push_back(child);
  }
  void Open() {
    ASSERT_TRUE(window_.OpenWindow());
    Pump(&window_);
  }
  IDC_NativeTopWindow window_;
  std::vector<IDC_GuiInterface*> children_;
};

TEST_F(ComboTest, EntriesGivenBeforeTheWindowFillIt) {
  IDC_ComboBox combo, next;
  combo.AddEntry("one", {1, 0});
  combo.AddEntry("two", {2, 0});
  combo.AddEntry("three", {3, 0});
  Add(&combo);
  Add(&next);
  Open();
  HWND hwnd = combo.GetHwnd();
  EXPECT_EQ(SendMessageA(hwnd, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageA(hwnd, CB_GETCURSEL, 0, 0), 0);
  // CB_GETLBTEXT takes no buffer size, so the array has to hold the text and its terminator:
  // "three" needs 6 of the 16 bytes.
  char text[16] = {};
  SendMessageA(hwnd, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "three");
  EXPECT_EQ(combo.GetValue()->id, 1);
  EXPECT_EQ(combo.GetValue()->state, 1);
  const int id = GetDlgCtrlID(hwnd);
  // The counter is shared by the whole process, so the combo box may have drawn any id; its
  // neighbour gets the next one, or 1000 when the combo box holds 5095.
  EXPECT_EQ(GetDlgCtrlID(next.GetHwnd()), id == 5095 ? 1000 : id + 1);
  // The counter is 12 bits: after 5095 comes 1000.
  int last = NextPanelControlId();
  while (last != 5095) last = NextPanelControlId();
  EXPECT_EQ(NextPanelControlId(), 1000);
}

TEST_F(ComboTest, DropDownWindowHoldsItsList) {
  IDC_ComboBox combo;
  combo.SetKind(kComboDropDownList);
  combo.SetVisibleRows(10);
  combo.SetFont(FontPlain());
  combo.AddEntry("entry", {1, 0});
  Add(&combo);
  Open();
  IDC_Box box{};
  ASSERT_TRUE(combo.GetBox(&box));
  // The window was given the extended box: its selection field and its
  // dropped list share it.
  RECT closed, dropped{};
  GetWindowRect(combo.GetHwnd(), &closed);
  SendMessageA(combo.GetHwnd(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  // The text height of the combo box's font.
  HDC dc = GetDC(combo.GetHwnd());
  HGDIOBJ old = SelectObject(dc, FontPlain()->GetFont());
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(combo.GetHwnd(), dc);
  IDC_SizePair pref{};
  combo.GetPrefSize(&pref);
  // Ten visible rows add ten text lines and 4 pixels to the preferred height: 13-pixel text gives
  // 10 * 13 + 4 = 134.
  EXPECT_EQ(box.Height() - pref.height, 10 * metrics.tmHeight + 4);
  if (metrics.tmHeight == 13) EXPECT_EQ(box.Height() - pref.height, 134);
  EXPECT_EQ((closed.bottom - closed.top) + (dropped.bottom - dropped.top), box.Height());
}

TEST_F(ComboTest, CurrentEntryFollowsRemovalsAndValues) {
  IDC_ComboBox combo;
  EventLog log;
  combo.SetNotifyCallback(log.Callback());
  for (int64_t id : {1, 2, 3}) combo.AddEntry("e", {id, 0});
  Add(&combo);
  Open();
  IDC_GadgetValue value{2, 0, 0, 0, 0};
  combo.SetValue(&value);
  EXPECT_EQ(combo.GetValue()->id, 1) << "selected 0 changes nothing";
  value.state = 1;
  combo.SetValue(&value);
  EXPECT_EQ(combo.GetValue()->id, 2);
  EXPECT_EQ(SendMessageA(combo.GetHwnd(), CB_GETCURSEL, 0, 0), 1);
  const IDC_EntryPos second{1, -1};
  EXPECT_TRUE(combo.RemoveEntries(&second, 1)) << "the current one went";
  EXPECT_EQ(combo.GetValue()->id, 1) << "the first remaining one";
  EXPECT_EQ(SendMessageA(combo.GetHwnd(), CB_GETCOUNT, 0, 0), 2);
  // An id other than -1 takes precedence over the index: {0, 3} looks for id 3, which stands at
  // index 1 once id 2 is gone.
  const IDC_EntryPos by_id{0, 3};
  EXPECT_EQ(combo.FindEntry(&by_id).index, 1);
  const IDC_EntryPos first{0, -1};
  // Asks for more entries than the two that are left; the run stops at the end of the list.
  combo.RemoveEntries(&first, 10);
  EXPECT_EQ(combo.GetValue()->id, -1);
  EXPECT_EQ(combo.GetValue()->state, 0);
  EXPECT_FALSE(combo.RemoveEntries(&first, 1)) << "the end";
  EXPECT_EQ(combo.FindEntry(&first).index, -1);

  // The user's choice: CBN_SELENDOK makes it current, CBN_SELCHANGE reports it.
  combo.AddEntry("a", {7, 0});
  combo.AddEntry("b", {8, 0});
  // CB_SETCURSEL sends the parent no notification, so the two that a user's choice causes are sent
  // by hand.
  SendMessageA(combo.GetHwnd(), CB_SETCURSEL, 1, 0);
  const auto id = static_cast<WORD>(GetDlgCtrlID(combo.GetHwnd()));
  SendMessageA(window_.GetHwnd(), WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK),
               reinterpret_cast<LPARAM>(combo.GetHwnd()));
  SendMessageA(window_.GetHwnd(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo.GetHwnd()));
  // Comparing the whole vector also shows that SetValue and RemoveEntries above notified nobody.
  EXPECT_EQ(log.ids, std::vector<int64_t>{8});
}

}  // namespace
}  // namespace intui_gui
