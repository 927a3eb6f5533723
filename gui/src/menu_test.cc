/*
 * Drives the toolkit's menus through real windows and the system's own menu loop. The fixture
 * opens a top window with a button as anchor; a popup test queues timed key steps first, because
 * the call that shows the popup returns only when tracking ends. Entries and groups report to a
 * MenuLog, whose strings are then compared with the expected sequence. Other tests build the
 * native menu without showing it, or attach a bar to the window and send it the messages a user
 * would cause. Groups and their lines are locals, so they are unlinked from each other before they
 * go out of scope.
 */
#include "gui/menu.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "gui/button.h"
#include "gui_test_support.h"
#include "gui/module.h"
#include "gui/window.h"

namespace intui_gui {
namespace {

using testing_support::Pump;
using testing_support::FindOwnWindow;
using testing_support::TimedSteps;

// Which entries were chosen, and the open and close notices of a group.
struct MenuLog {
  std::vector<std::string> entries;

  // Turns one notice into "kind:text:value": kind 0 for a line "Save" with value 12 is logged as
  // "0:Save:12". A sender that is not an IDC_NativeMenu, or that has no text, appears as "group".
  // The integer user is the log's own address, as put there by Callback.
  static bool Record(uint64_t user, IDC_MenuNotify* record) {
    auto* log = reinterpret_cast<MenuLog*>(user);
    auto* line = dynamic_cast<IDC_NativeMenu*>(record->entry);
    log->entries.push_back(std::to_string(record->kind) + ":" +
                           (line != nullptr && line->Text() != nullptr ? line->Text() : "group") +
                           ":" + std::to_string(record->value));
    return true;
  }
  // The callback holds the log's bare address, so the log must outlive whatever can still call it.
  // The tests declare the log before the menu for that reason.
  IDC_MenuCallback Callback() { return {&MenuLog::Record, reinterpret_cast<uint64_t>(this)}; }
};

// A popup root: "Open", a separator, "Save" (disabled on request), "Close".
struct Popup {
  explicit Popup(MenuLog* log) {
    root.SetCallback(log->Callback());
    for (IDC_NativeMenuItem* line : {&open, &separator, &save, &close}) {
      line->SetCallback(log->Callback());
      root.AddChild(line);
    }
    open.SetText("Open", 0);
    // The ids 11, 12 and 13 are what the log shows as value. They are separate from the native
    // identifiers, which the builder counts from 3000.
    open.SetCommandId(11, 0);
    separator.SetFlags(kMenuSeparator);
    save.SetText("Save", 0);
    save.SetCommandId(12, 0);
    close.SetText("Close", 0);
    close.SetCommandId(13, 0);
  }
  ~Popup() {
    // The lines are declared after root and so are destroyed before it. Unlinking them here, while
    // both ends still exist, keeps root from holding destroyed children.
    for (IDC_NativeMenuItem* line : {&open, &separator, &save, &close}) root.RemoveChild(line);
  }
  IDC_MenuItem root;
  IDC_NativeMenuItem open, separator, save, close;
};

// The hidden owner of the popup that is being tracked.
HWND MenuOwner() { return FindOwnWindow(MenuOwnerClass()->name); }

// A key that the popup's tracking loop takes: posted to the menu owner.
TimedSteps::Step Key(WPARAM key) {
  // The step reports false while no menu owner exists, that is, before the popup is being tracked.
  // The messages are posted, not sent, because the menu's modal loop takes its keys from the
  // message queue. In the last argument 1 is the repeat count; bits 30 and 31 on the key-up say
  // that the key was down and is now released.
  return [key] {
    HWND owner = MenuOwner();
    if (owner == nullptr) return false;
    PostMessageA(owner, WM_KEYDOWN, key, 1);
    PostMessageA(owner, WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
    return true;
  };
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.AddChild(&anchor_);
    ASSERT_TRUE(window_.OpenWindow());
    SetForegroundWindow(window_.GetHwnd());
    Pump(&window_);
  }
  // anchor_ is declared after window_ and is destroyed first, so it is taken out of the window
  // here.
  void TearDown() override { window_.RemoveChild(&anchor_); }

  IDC_NativeTopWindow window_;
  IDC_NativeButton anchor_;
};

TEST_F(MenuTest, PopupChosenByKeysCallsItsEntryOnce) {
  MenuLog log;
  Popup popup(&log);
  // The steps must exist before ShowPopupMenu is called, since that call blocks in the tracking
  // loop and the keys have to arrive during it.
  TimedSteps steps({Key(VK_DOWN), Key(VK_DOWN), Key(VK_RETURN)});
  // True means that a line was chosen. The expected log also fixes the order: the group's two
  // notices come first, and the line's own call follows once the popup has closed.
  EXPECT_TRUE(ShowPopupMenu(&anchor_, nullptr, &popup.root));
  EXPECT_TRUE(steps.Done());
  // The group hears of the opening and the closing; the separator is
  // skipped by the keys, so the second line down is "Save".
  EXPECT_EQ(log.entries,
            (std::vector<std::string>{"2:group:-1", "1:group:-1", "0:Save:12"}));
  EXPECT_FALSE(popup.save.IsBuilt()) << "unbuilt after the popup";
}

TEST_F(MenuTest, CancelledPopupCallsNothing) {
  MenuLog log;
  Popup popup(&log);
  TimedSteps steps({Key(VK_DOWN), Key(VK_ESCAPE)});
  // Down only highlights "Open"; Escape then ends the tracking without a choice. The result is
  // false, and the log has the two group notices but no record of kind 0.
  EXPECT_FALSE(ShowPopupMenu(&anchor_, nullptr, &popup.root));
  EXPECT_TRUE(steps.Done());
  EXPECT_EQ(log.entries, (std::vector<std::string>{"2:group:-1", "1:group:-1"}));
}

TEST_F(MenuTest, LinesGetIdentifiersAndPositionsFromTheBuilder) {
  MenuLog log;
  Popup popup(&log);
  IDC_MenuCommandMap map;
  map.builder = IDC_MenuBuilder::Create(&popup.root);
  // The native menu is made by hand and never shown, so its items can be inspected without a
  // tracking loop. The test owns the handle and destroys it at the end.
  map.builder->menu = CreatePopupMenu();
  ASSERT_TRUE(map.BuildMenu());
  HMENU menu = map.builder->menu;
  ASSERT_EQ(GetMenuItemCount(menu), 4);
  // Command lines count from 3000; the separator has none but a position.
  EXPECT_EQ(GetMenuItemID(menu, 0), 3000u);
  // The separator at position 1 uses up a position but no identifier, so "Save" at position 2 gets
  // 3001 and not 3002.
  EXPECT_EQ(GetMenuItemID(menu, 2), 3001u);
  EXPECT_EQ(GetMenuItemID(menu, 3), 3002u);
  EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR);
  // Disabling a built line goes by its position, past the separator.
  popup.save.Enable(false);
  // Position 2 is "Save". Had the position been derived from the identifier, 3001 - 3000 = 1 would
  // have hit the separator instead. The next check shows that "Close" at position 3 was left
  // alone.
  EXPECT_TRUE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(menu, 3, MF_BYPOSITION) & MF_GRAYED);
  popup.close.Check(true);
  EXPECT_TRUE(GetMenuState(menu, 3, MF_BYPOSITION) & MF_CHECKED);
  // 3002 is the third command line, "Close". The log then shows its own command id 13, not the
  // native identifier, and the unknown 3100 adds no record.
  EXPECT_TRUE(map.SelectCommand(3002));
  EXPECT_FALSE(map.SelectCommand(3100)) << "no line";
  EXPECT_EQ(log.entries, (std::vector<std::string>{"0:Close:13"}));
  // Unbuilding cuts the lines off from the native menu, which itself still exists. Enabling "Save"
  // afterwards clears its flag, while the native item stays grey from the earlier call.
  popup.root.Unbuild();
  popup.save.Enable(true);
  EXPECT_TRUE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED) << "unbuilt: flags only";
  EXPECT_EQ(popup.save.Flags() & kMenuDisabled, 0);
  DestroyMenu(menu);
}

TEST_F(MenuTest, StatusTextsOfLines) {
  MenuLog log;
  Popup popup(&log);
  IDC_MenuAttrs attrs;
  attrs.status_text = "Opens a project";
  popup.open.SetAttrs(&attrs);
  IDC_MenuCommandMap map;
  map.builder = IDC_MenuBuilder::Create(&popup.root);
  map.builder->menu = CreatePopupMenu();
  ASSERT_TRUE(map.BuildMenu());
  // 3000 is "Open", the one line with a status text; 3001 is "Save", which has none. An identifier
  // that belongs to no line and a null menu handle both give null as well.
  EXPECT_STREQ(map.LookupStatus(3000, map.builder->menu), "Opens a project");
  EXPECT_EQ(map.LookupStatus(3001, map.builder->menu), nullptr) << "a line without one";
  EXPECT_EQ(map.LookupStatus(0, map.builder->menu), nullptr);
  EXPECT_EQ(map.LookupStatus(3000, nullptr), nullptr);
  popup.root.Unbuild();
  DestroyMenu(map.builder->menu);
}

// A submenu inside a popup: its first line opens it, its other lines are
// chosen like the popup's own.
TEST_F(MenuTest, PopupOpensASubmenuAndCallsItsLine) {
  MenuLog log;
  IDC_MenuItem root;
  root.SetCallback(log.Callback());
  IDC_SubMenu more;
  more.SetPopup(true);
  IDC_NativeMenuItem first, title, inner;
  first.SetText("First", 0);
  first.SetCommandId(1, 0);
  title.SetText("More", 0);
  inner.SetText("Inner", 0);
  inner.SetCommandId(2, 0);
  for (IDC_NativeMenuItem* line : {&first, &title, &inner}) line->SetCallback(log.Callback());
  more.AddChild(&title);
  more.AddChild(&inner);
  root.AddChild(&first);
  root.AddChild(&more);
  // The first Down reaches "First", the second "More"; Right opens the submenu with "Inner"
  // highlighted, and Return chooses it.
  TimedSteps steps({Key(VK_DOWN), Key(VK_DOWN), Key(VK_RIGHT), Key(VK_RETURN)});
  EXPECT_TRUE(ShowPopupMenu(&anchor_, nullptr, &root));
  EXPECT_TRUE(steps.Done());
  // Only root and the lines were given a callback, not the submenu, so opening the submenu adds no
  // group notice of its own.
  EXPECT_EQ(log.entries, (std::vector<std::string>{"2:group:-1", "1:group:-1", "0:Inner:2"}));
  root.RemoveChild(&first);
  root.RemoveChild(&more);
  more.RemoveChild(&title);
  more.RemoveChild(&inner);
}

// What a window's status target is told: the first and last busy hold, and
// the status text of a hovered menu line (null for a line without one).
TEST_F(MenuTest, StatusTextsAndBusyHoldsReachTheWindowsStatusTarget) {
  struct Target : IDC_StatusTarget {
    void ShowBusy(bool busy) override { seen.push_back(busy ? "busy" : "idle"); }
    void ShowStatus(int64_t a, int64_t, int64_t) override {
      // The text travels as an integer that holds a pointer. A null pointer is logged as "(none)",
      // so a line without a text can be told from a call that never came.
      const char* text = reinterpret_cast<const char*>(a);
      seen.push_back(text != nullptr ? text : "(none)");
    }
    std::vector<std::string> seen;
  } target;
  IDC_WindowServices* services = window_.GetWindowServices();
  services->ShowStatus(0, 0, 0);  // no target yet: nothing to tell
  window_.SetStatusTarget(&target);
  // Holds are counted: 0 to 1 tells "busy", 1 to 2 and 2 to 1 tell nothing, and 1 to 0 tells
  // "idle". The five calls thus leave two entries.
  services->HoldBusy(true);
  services->HoldBusy(true);
  services->HoldBusy(false);
  services->HoldBusy(false);
  services->HoldBusy(false);  // unbalanced: nothing

  IDC_SubMenu bar;
  IDC_SubMenu file;
  file.SetPopup(true);
  IDC_NativeMenu title;
  title.SetText("File", 0);
  IDC_NativeMenuItem open, quit;
  open.SetText("Open", 0);
  IDC_MenuAttrs attrs;
  attrs.status_text = "Opens a project";
  open.SetAttrs(&attrs);
  quit.SetText("Quit", 0);
  // The element type is spelled out because title and the other two lines have different pointer
  // types, from which a plain braced list could not deduce a common one.
  for (IDC_MenuEntry* line : std::initializer_list<IDC_MenuEntry*>{&title, &open, &quit}) file.AddChild(line);
  bar.AddChild(&file);
  window_.SetMenu(&bar);
  HMENU sub = GetSubMenu(GetMenu(window_.GetHwnd()), 0);
  ASSERT_NE(sub, nullptr);
  // Positions 0 and 1 are "Open" and "Quit": the title names the submenu in the bar and takes no
  // position inside it.
  for (int position : {0, 1}) {
    const UINT id = GetMenuItemID(sub, position);
    // The selection message is sent straight to the window, with the identifier in the low word
    // and no flags in the high word, so no menu has to be opened.
    SendMessageA(window_.GetHwnd(), WM_MENUSELECT, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(sub));
  }
  EXPECT_EQ(target.seen, (std::vector<std::string>{"busy", "idle", "Opens a project", "(none)"}));
  // The window belongs to the fixture and outlives this body, while the target and the menus are
  // locals. Both are detached before they disappear.
  window_.SetStatusTarget(nullptr);
  window_.SetMenu(nullptr);
  for (IDC_MenuEntry* line : std::initializer_list<IDC_MenuEntry*>{&title, &open, &quit}) file.RemoveChild(line);
  bar.RemoveChild(&file);
}

TEST_F(MenuTest, WindowMenuBarRoutesItsCommands) {
  MenuLog log;
  IDC_SubMenu bar;
  IDC_SubMenu file;
  file.SetPopup(true);
  IDC_NativeMenu title;
  title.SetText("File", 0);
  IDC_NativeMenuItem quit;
  quit.SetText("Quit", 0);
  quit.SetCommandId(99, 0);
  quit.SetCallback(log.Callback());
  file.AddChild(&title);
  file.AddChild(&quit);
  bar.AddChild(&file);
  window_.SetMenu(&bar);
  HMENU menu = GetMenu(window_.GetHwnd());
  ASSERT_NE(menu, nullptr);
  HMENU sub = GetSubMenu(menu, 0);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(GetMenuItemID(sub, 0), 3000u);
  // A high word of 0 and a last argument of 0 mark the command as coming from a menu and not from
  // a control. 3000 is "Quit", the first command line of the bar, and the log receives its own id
  // 99.
  SendMessageA(window_.GetHwnd(), WM_COMMAND, MAKEWPARAM(3000, 0), 0);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"0:Quit:99"}));
  window_.SetMenu(nullptr);
  EXPECT_EQ(GetMenu(window_.GetHwnd()), nullptr);
  file.RemoveChild(&title);
  file.RemoveChild(&quit);
  bar.RemoveChild(&file);
}

}  // namespace
}  // namespace intui_gui

namespace intui_gui {
namespace {

TEST_F(MenuTest, PopupAtAnOffsetFromTheGadgetCorner) {
  RECT rect;
  GetWindowRect(anchor_.GetHwnd(), &rect);
  const POINT offset{15, 40};
  int x = 0, y = 0, plain_x = 0, plain_y = 0;
  UINT track = 0, plain_track = 0;
  // The offset is added to the button's top left corner on the screen, so {15, 40} gives left + 15
  // and top + 40. A null offset gives the corner itself, and the track flags are the same either
  // way.
  PopupMenuPosition(0, anchor_.GetHwnd(), &offset, &x, &y, &track);
  EXPECT_EQ(x, rect.left + 15);
  EXPECT_EQ(y, rect.top + 40);
  PopupMenuPosition(0, anchor_.GetHwnd(), nullptr, &plain_x, &plain_y, &plain_track);
  EXPECT_EQ(plain_x, rect.left);
  EXPECT_EQ(plain_y, rect.top);
  EXPECT_EQ(track, plain_track);
  EXPECT_EQ(track, static_cast<UINT>(TPM_RETURNCMD | TPM_RIGHTBUTTON));

  // Shown for real: the menu window's corner is there.
  MenuLog log;
  Popup popup(&log);
  RECT menu_rect{};
  TimedSteps steps({[&menu_rect] {
                      // "#32768" is the window class the system uses for menus. The rectangle must
                      // be read during tracking, as that window is gone afterwards; the step
                      // reports false until the menu is visible, and Escape then ends the loop.
                      HWND menu = FindOwnWindow("#32768", true);
                      if (menu == nullptr || !IsWindowVisible(menu)) return false;
                      GetWindowRect(menu, &menu_rect);
                      return true;
                    },
                    Key(VK_ESCAPE)});
  IDC_MenuCommandMap map;
  map.builder = IDC_MenuBuilder::Create(&popup.root);
  map.builder->menu = CreatePopupMenu();
  EXPECT_FALSE(TrackNativePopupMenuAt(&map, &anchor_, &offset));
  EXPECT_TRUE(steps.Done());
  EXPECT_EQ(menu_rect.left, rect.left + 15);
  EXPECT_EQ(menu_rect.top, rect.top + 40);
  EXPECT_EQ(map.builder->menu, nullptr) << "the popup goes after tracking";
}

}  // namespace
}  // namespace intui_gui
