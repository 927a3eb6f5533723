// The panels' controls run their owner's callbacks from the window's
// procedure; an owner may end the control or its window there (a page change
// that rebuilds the panel, a double click that closes the dialog). Driven on
// a real window, on the page heap, with every access violation counted.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <tuple>

#include "base/testing/fault_counter.h"
#include "base/testing/guarded_buffer.h"
#include "gui/menu.h"
#include "gui/window.h"
#include "gui_test_support.h"
#include "spfgui/controls/combo_box.h"
#include "spfgui/controls/list_box.h"
#include "spfgui/controls/tab_control.h"

namespace intui_gui {
namespace {

using base_testing::FaultCounter;

enum class Site { kListContext, kListDoubleClick, kListSelection, kComboSelection, kTabPageChange };
enum class Victim { kControl, kWindow };

struct Case {
  Site site;
  const char* name;  // the callback, and the input that reaches it
};

// The test picks its row by index, so a new row runs by itself, but a new Site also needs a branch
// in the Scene constructor and in Drive.
constexpr Case kCases[] = {
    {Site::kListContext, "list box context callback (answers false), WM_CONTEXTMENU"},
    {Site::kListDoubleClick, "list box notify, LBN_DBLCLK"},
    {Site::kListSelection, "list box notify, LBN_SELCHANGE"},
    {Site::kComboSelection, "combo box notify, CBN_SELCHANGE"},
    {Site::kTabPageChange, "tab group notify, TCN_SELCHANGE"},
};

// One window holding the control of the site; the callback ends the victim.
class Scene {
 public:
  // Window and control are created on the heap, because the callback deletes one of them while
  // Drive is still inside SendMessage.
  Scene(Site site, Victim victim) : victim_(victim) {
    window_ = new IDC_NativeTopWindow;
    const IDC_EntryCallback callback{&Scene::Callback, reinterpret_cast<uint64_t>(this)};
    switch (site) {
      case Site::kListContext:
      case Site::kListDoubleClick:
      case Site::kListSelection: {
        auto* list = new IDC_ListBox;
        // Without this flag IDC_NativeListBox::HandleMessage answers false to LBN_DBLCLK and the
        // callback would not run.
        list->SetListFlags(kListReportDoubleClick);
        list->SetVisibleRows(4);
        for (int i = 0; i < 3; ++i) list->AddEntry(("entry " + std::to_string(i)).c_str(), {i, 0});
        // What would be shown when the callback declines.
        menu_line_ = new IDC_NativeMenuItem;
        menu_line_->SetText("line", 0);
        menu_.AddChild(menu_line_);
        list->SetDefaultMenus(&menu_, &menu_);
        // Only the callback under test is set, so struck() cannot be raised by the other route.
        if (site == Site::kListContext) {
          list->SetContextCallback(callback);
        } else {
          list->SetNotifyCallback(callback);
        }
        control_ = list;
        break;
      }
      case Site::kComboSelection: {
        auto* combo = new IDC_ComboBox;
        for (int i = 0; i < 3; ++i) combo->AddEntry(("entry " + std::to_string(i)).c_str(), {i, 0});
        combo->SetNotifyCallback(callback);
        control_ = combo;
        break;
      }
      case Site::kTabPageChange: {
        auto* tabs = new IDC_TabGroup;
        for (int i = 0; i < 3; ++i) tabs->AddTab(("Page " + std::to_string(i)).c_str(), {i + 1, 0}, nullptr);
        tabs->SetNotifyCallback(callback);
        control_ = tabs;
        break;
      }
    }
    window_->AddChild(control_);
    ok_ = window_->OpenWindow();
    // Both handles are copied now because Drive must not go through window_ or control_ once the
    // callback may have deleted them.
    hwnd_ = window_->GetHwnd();
    control_hwnd_ = control_->GetHwnd();
  }
  ~Scene() {
    if (!window_gone_) delete window_;
  }
  // The callback holds this object's address, so a copy would leave it pointing at the original.
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  bool ok() const { return ok_; }
  bool struck() const { return struck_; }

  void Drive(Site site) {
    const auto id = static_cast<WORD>(GetDlgCtrlID(control_hwnd_));
    switch (site) {
      case Site::kListContext: {
        RECT item{};
        SendMessageA(control_hwnd_, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
        // A point inside the first entry, 4 right and 2 down from its corner. LB_GETITEMRECT
        // answers in client coordinates and WM_CONTEXTMENU carries screen coordinates, hence the
        // conversion.
        POINT screen{item.left + 4, item.top + 2};
        ClientToScreen(control_hwnd_, &screen);
        // Should the menu open, Escape closes it.
        testing_support::TimedSteps escape({testing_support::MenuOwnerKey(VK_ESCAPE)}, 50, 20);
        SendMessageA(hwnd_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control_hwnd_), MAKELPARAM(screen.x, screen.y));
        break;
      }
      case Site::kListDoubleClick:
      case Site::kListSelection:
        // LB_SETCURSEL notifies nobody, so the parent gets its WM_COMMAND by hand. The list
        // started with nothing selected, so entry 1 counts as a change and SyncFromWindow lets
        // LBN_SELCHANGE through.
        SendMessageA(control_hwnd_, LB_SETCURSEL, 1, 0);
        SendMessageA(hwnd_, WM_COMMAND, MAKEWPARAM(id, site == Site::kListSelection ? LBN_SELCHANGE : LBN_DBLCLK),
                     reinterpret_cast<LPARAM>(control_hwnd_));
        break;
      case Site::kComboSelection:
        SendMessageA(control_hwnd_, CB_SETCURSEL, 1, 0);
        SendMessageA(hwnd_, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(control_hwnd_));
        break;
      case Site::kTabPageChange: {
        // TCM_SETCURSEL sends no TCN_SELCHANGE either, so the header is filled in and sent as the
        // tab window would send it.
        SendMessageA(control_hwnd_, TCM_SETCURSEL, 2, 0);
        NMHDR header{control_hwnd_, id, static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageA(hwnd_, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
        break;
      }
    }
  }

 private:
  static bool Callback(uint64_t self, IDC_EntryEvent*) {
    auto* scene = reinterpret_cast<Scene*>(self);
    // Should ending the victim call back again, the flag, raised before the deletion, keeps the
    // nested call from deleting twice.
    if (scene->struck_) return false;
    scene->struck_ = true;
    if (scene->victim_ == Victim::kControl) {
      // As the owner takes it out of its panel.
      scene->window_->RemoveChild(scene->control_);
      delete scene->control_;
    } else {
      // Set before the deletion so that ~Scene does not delete the window a second time.
      scene->window_gone_ = true;
      delete scene->window_;
    }
    // False means not handled: for the context callback, ContextRequest then goes on to its live
    // token, which must stop it before it reads a member of the deleted list box.
    return false;
  }

  Victim victim_;
  IDC_NativeTopWindow* window_ = nullptr;
  IDC_NativeGadget* control_ = nullptr;
  IDC_SubMenu menu_;
  IDC_NativeMenuItem* menu_line_ = nullptr;
  HWND hwnd_ = nullptr;
  HWND control_hwnd_ = nullptr;
  bool ok_ = false;
  bool struck_ = false;
  bool window_gone_ = false;
};

// One case per site and victim, so that each can run alone.
class PanelControlsDispatch : public ::testing::TestWithParam<std::tuple<int, Victim>> {};

TEST_P(PanelControlsDispatch, ACallbackThatEndsItsControlOrWindowLeavesNothingRead) {
  const Case& c = kCases[std::get<0>(GetParam())];
  const Victim victim = std::get<1>(GetParam());
  SCOPED_TRACE(std::string(c.name) + (victim == Victim::kControl ? " ends the control" : " ends the window"));
  // Created before the scene and read after its deletion, so faults during construction and
  // teardown count too.
  FaultCounter counter;
  auto* scene = new Scene(c.site, victim);
  ASSERT_TRUE(scene->ok());
  const bool finished = base_testing::FinishesWithoutFault([&] { scene->Drive(c.site); });
  EXPECT_TRUE(finished);
  // Without this check a case whose input never reached the callback would pass, having deleted
  // nothing.
  EXPECT_TRUE(scene->struck()) << "the input reached the callback";
  delete scene;
  EXPECT_EQ(FaultCounter::Faults(), 0);
}

// Range leaves out its upper end, so indexes 0 to 4 meet both victims: ten tests.
INSTANTIATE_TEST_SUITE_P(EverySite, PanelControlsDispatch,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kCases))),
                                            ::testing::Values(Victim::kControl, Victim::kWindow)));

}  // namespace
}  // namespace intui_gui
