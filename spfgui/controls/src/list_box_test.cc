/*
 * Drives a list box in a real native window and checks its events, context menu, values and texts.
 * The fixture's Open fills the list, puts it in the window and opens that, while the callback
 * appends what the list reports to a log. Notifications are sent by hand as WM_COMMAND, because
 * LB_SETCURSEL changes the selection without one. Tests that loop call TearDown themselves before
 * they open again with another setting.
 */
#include "spfgui/controls/list_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/menu.h"
#include "gui/module.h"
#include "gui/window.h"
#include "gui_test_support.h"

namespace intui_gui {
namespace {

using testing_support::Pump;
using testing_support::FindOwnWindow;
using testing_support::TimedSteps;

struct EventLog {
  std::vector<std::pair<int64_t, int32_t>> events;  // id, kind
  static bool Record(uint64_t user, IDC_EntryEvent* event) {
    reinterpret_cast<EventLog*>(user)->events.emplace_back(event->id, event->kind);
    return true;
  }
  IDC_EntryCallback Callback() { return {&EventLog::Record, reinterpret_cast<uint64_t>(this)}; }
};

class ListTest : public ::testing::Test {
 protected:
  // Also runs on a list that is not in the window, as looping tests call it before their first
  // Open. The list is taken out here because list_ is destroyed before window_.
  void TearDown() override {
    window_.RemoveChild(&list_);
    SetWideWindow(false);
  }
  // With the default count the ids are 10, 11 and 12. A failed ASSERT leaves only this helper, so
  // the calling test runs on.
  void Open(int32_t flags, int entries = 3) {
    list_.SetListFlags(flags);
    list_.SetNotifyCallback(log_.Callback());
    list_.SetVisibleRows(8);
    for (int i = 0; i < entries; ++i) list_.AddEntry(("entry " + std::to_string(i)).c_str(), {10 + i, 0});
    window_.AddChild(&list_);
    ASSERT_TRUE(window_.OpenWindow());
    Pump(&window_);
  }
  void Command(WORD code) {
    const auto id = static_cast<WORD>(GetDlgCtrlID(list_.GetHwnd()));
    SendMessageA(window_.GetHwnd(), WM_COMMAND, MAKEWPARAM(id, code),
                 reinterpret_cast<LPARAM>(list_.GetHwnd()));
  }
  IDC_NativeTopWindow window_;
  IDC_ListBox list_;
  EventLog log_;
};

TEST_F(ListTest, DoubleClicksReportOnlyWithTheirFlag) {
  for (int32_t flags : {0, kListReportDoubleClick}) {
    TearDown();
    list_.ClearEntries(list_.GetHwnd());
    log_.events.clear();
    Open(flags);
    SendMessageA(list_.GetHwnd(), LB_SETCURSEL, 1, 0);
    Command(LBN_DBLCLK);
    if (flags == 0) {
      EXPECT_TRUE(log_.events.empty());
    } else {
      // Index 1 has id 10 + 1 = 11, and a double click is kind 3.
      EXPECT_EQ(log_.events, (std::vector<std::pair<int64_t, int32_t>>{{11, 3}}));
    }
  }
}

TEST_F(ListTest, UnchangedSelectionReportsOnlyWithItsFlag) {
  for (int32_t flags : {0, kListReportUnchanged}) {
    TearDown();
    list_.ClearEntries(list_.GetHwnd());
    log_.events.clear();
    Open(flags);
    SendMessageA(list_.GetHwnd(), LB_SETCURSEL, 2, 0);
    Command(LBN_SELCHANGE);
    ASSERT_EQ(log_.events.size(), 1u) << "a change is always reported";
    EXPECT_EQ(log_.events[0].first, 12);
    // The selection is still index 2, so this message brings no change and adds an event only with
    // the flag.
    Command(LBN_SELCHANGE);
    EXPECT_EQ(log_.events.size(), flags == 0 ? 1u : 2u);
  }
}

TEST_F(ListTest, RightClickBelowTheEntriesOpensTheEmptySpaceMenu) {
  IDC_SubMenu entry_menu, empty_menu;
  IDC_NativeMenuItem entry_line, empty_line;
  entry_line.SetText("Entry", 0);
  empty_line.SetText("Empty", 0);
  entry_menu.AddChild(&entry_line);
  empty_menu.AddChild(&empty_line);
  list_.SetDefaultMenus(&entry_menu, &empty_menu);
  Open(kListSelectOnContext, 2);
  RECT item{};
  SendMessageA(list_.GetHwnd(), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  // Index 1 is the last of two entries, so 15 pixels below it is empty list area. WM_CONTEXTMENU
  // takes screen coordinates, hence the converted copy.
  POINT click{10, item.bottom + 15};
  POINT screen = click;
  ClientToScreen(list_.GetHwnd(), &screen);
  RECT menu_rect{};
  std::string first_line;
  // Set up before the message is sent, because the menu runs its own message loop inside that
  // call. The second step's Escape closes the menu and lets the call return.
  TimedSteps steps({[&menu_rect] {
                      HWND menu = FindOwnWindow("#32768", true);
                      if (menu == nullptr || !IsWindowVisible(menu)) return false;
                      GetWindowRect(menu, &menu_rect);
                      return true;
                    },
                    [] {
                      HWND owner = FindOwnWindow(MenuOwnerClass()->name);
                      if (owner == nullptr) return false;
                      PostMessageA(owner, WM_KEYDOWN, VK_ESCAPE, 1);
                      return true;
                    }});
  SendMessageA(window_.GetHwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list_.GetHwnd()),
               MAKELPARAM(screen.x, screen.y));
  EXPECT_TRUE(steps.Done());
  EXPECT_EQ(list_.ContextEntry(), nullptr);
  EXPECT_EQ(list_.ContextMenu(), &empty_menu);
  EXPECT_EQ(menu_rect.left, screen.x);
  EXPECT_EQ(menu_rect.top, screen.y);
  EXPECT_TRUE(log_.events.empty()) << "nothing selected";
  EXPECT_EQ(SendMessageA(list_.GetHwnd(), LB_GETSELCOUNT, 0, 0), LB_ERR) << "single selection";
  EXPECT_EQ(SendMessageA(list_.GetHwnd(), LB_GETCURSEL, 0, 0), LB_ERR);
  // The lines are declared after the menus and so destroyed before them; the menus must let go
  // first.
  entry_menu.RemoveChild(&entry_line);
  empty_menu.RemoveChild(&empty_line);
}

TEST_F(ListTest, ValuesOfSingleAndMultipleSelections) {
  Open(kListMultipleSel, 4);
  const IDC_GadgetValue* none = list_.GetValue();
  EXPECT_EQ(none->id, -1);
  EXPECT_EQ(none->state, 0);
  // No selection still yields one pair, with id -1, so a count of 1 does not prove a selection.
  ASSERT_EQ(ValuePairCount(none), 1);
  EXPECT_EQ(ValuePairs(none)[0].id, -1);

  // Id -1 without pairs addresses the whole list: state 1 selects all four entries, state 0 clears
  // them.
  IDC_GadgetValue all{-1, 0, 0, 0, 1};
  EXPECT_TRUE(list_.SetValue(&all));
  EXPECT_EQ(SendMessageA(list_.GetHwnd(), LB_GETSELCOUNT, 0, 0), 4);
  all.state = 0;
  list_.SetValue(&all);
  // The pair with id -1 selects nothing, so three pairs give two selected entries.
  IDC_ValuePair pairs[] = {{11, 0}, {-1, 0}, {13, 0}};
  IDC_GadgetValue some{-1, 0, reinterpret_cast<int64_t>(pairs), 3, 1};
  list_.SetValue(&some);
  EXPECT_EQ(SendMessageA(list_.GetHwnd(), LB_GETSELCOUNT, 0, 0), 2);
  const IDC_GadgetValue* value = list_.GetValue();
  ASSERT_EQ(ValuePairCount(value), 2);
  EXPECT_EQ(ValuePairs(value)[0].id, 11);
  EXPECT_EQ(ValuePairs(value)[1].id, 13);
  IDC_GadgetValue unknown{99, 0, 0, 0, 1};
  EXPECT_FALSE(list_.SetValue(&unknown));
}

TEST_F(ListTest, EntriesInOrderInBothWidths) {
  for (bool wide : {false, true}) {
    TearDown();
    list_.ClearEntries(list_.GetHwnd());
    // Must follow TearDown, which resets the width to narrow, and precede Open, which creates the
    // window.
    SetWideWindow(wide);
    Open(0, 3);
    EXPECT_EQ(IsWindowUnicode(list_.GetHwnd()) != FALSE, wide);
    ASSERT_EQ(SendMessageA(list_.GetHwnd(), LB_GETCOUNT, 0, 0), 3);
    for (int i = 0; i < 3; ++i) {
      wchar_t text[32] = {};
      // The wide message yields UTF-16 from both kinds of window, as the system converts for a
      // narrow one.
      SendMessageW(list_.GetHwnd(), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      const std::wstring expected = L"entry " + std::to_wstring(i);
      EXPECT_EQ(std::wstring(text), expected) << (wide ? "wide" : "narrow");
    }
    window_.Close();
  }
}

}  // namespace
}  // namespace intui_gui
