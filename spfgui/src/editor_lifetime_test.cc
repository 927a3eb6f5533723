// A designer's editor runs the application base's modal dialog (a page's
// editor, the preview) from a click on one of its own buttons; the host may
// dispose the designer while that dialog runs. The editor then ends when the
// command has returned, and the button whose click ran it reads nothing of
// itself afterwards. Clicked as the user clicks, with every access violation
// of the process counted.
#include "tab_editor.h"
#include "tab_item_editor.h"

#include <iterator>
#include <string>

#include "base/testing/fault_counter.h"
#include "base/testing/guarded_buffer.h"
#include "editor_fixture.h"
#include "editor_support.h"
#include "gui/window.h"
#include "gui_test_support.h"

namespace spfgui_ns {
namespace {

using base_testing::FaultCounter;
using panel_test::Ref;
using intui_gui::testing_support::Pump;

enum class Editor { kTab, kTabItem };

struct Case {
  const char* name;
  Editor editor;
  int32_t command;  // the button clicked; -1: a double click on the list
};

constexpr Case kCases[] = {
    {"tab editor: Edit button, the page's dialog", Editor::kTab, T_ImpSpfGuiTab_EditGui::kEdit},
    {"tab editor: double click on a page, the page's dialog", Editor::kTab, -1},
    {"tab editor: Add button, the new page's dialog", Editor::kTab, T_ImpSpfGuiTab_EditGui::kAdd},
    {"tab editor: Preview button, the preview dialog", Editor::kTab, T_ImpSpfGuiTab_EditGui::kPreview},
    {"tab-item editor: Preview button, the preview dialog", Editor::kTabItem,
     T_ImpSpfGuiTabItem_EditGui::kPreview},
};

class EditorLifetimeTest : public panel_test::EditorFixture, public ::testing::WithParamInterface<int> {
 protected:
  // The host's end of the designer: its layout part leaves the host's
  // window, and the host's holder goes.
  static int32_t DisposeDesigner(void* self, HWND, main_ns::T_Gui*) {
    auto* test = static_cast<EditorLifetimeTest*>(self);
    if (test->part_ != nullptr) test->window_->RemoveChild(test->part_);
    test->part_ = nullptr;
    test->gui_.Release();
    ++test->disposed_;
    return 1;
  }

  main_ns::T_GuiHolder gui_;
  intui_gui::IDC_GuiInterface* part_ = nullptr;
  intui_gui::IDC_NativeTopWindow* window_ = nullptr;
  int disposed_ = 0;
};

TEST_P(EditorLifetimeTest, AHostThatDisposesTheDesignerDuringTheDialogLeavesNothingRead) {
  Ref item = AddItem("Eins", {11});
  const Case& c = kCases[GetParam()];
  SCOPED_TRACE(c.name);
  FaultCounter counter;
  window_ = new intui_gui::IDC_NativeTopWindow;
  gui_ = EditorOf(c.editor == Editor::kTab ? tab_ : item);
  ASSERT_TRUE(gui_);
  part_ = gui_->GetGuiInterface();
  window_->AddChild(part_);
  ASSERT_TRUE(window_->OpenWindow());
  Pump(window_);
  // The user selects the first entry, then clicks.
  auto send = [this](HWND from, WORD code) {
    SendMessageA(window_->GetHwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(from), code), reinterpret_cast<LPARAM>(from));
  };
  HWND control = nullptr;
  HWND list = nullptr;
  WORD code = BN_CLICKED;
  if (c.editor == Editor::kTab) {
    auto* editor = static_cast<T_ImpSpfGuiTab_EditGui*>(gui_.Get());
    list = editor->ItemList().GetHwnd();
    if (c.command < 0) {
      control = list;
      code = LBN_DBLCLK;
    } else {
      control = editor->Button(static_cast<T_ImpSpfGuiTab_EditGui::Command>(c.command)).GetHwnd();
    }
  } else {
    auto* editor = static_cast<T_ImpSpfGuiTabItem_EditGui*>(gui_.Get());
    list = editor->GadgetList().GetHwnd();
    control = editor->Button(static_cast<T_ImpSpfGuiTabItem_EditGui::Command>(c.command)).GetHwnd();
  }
  ASSERT_NE(control, nullptr);
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  send(list, LBN_SELCHANGE);
  ASSERT_TRUE(IsWindowEnabled(control));
  disposed_ = 0;
  RzLibBase_ScriptDialogs(&EditorLifetimeTest::DisposeDesigner, this);
  const bool finished = base_testing::FinishesWithoutFault([&] { send(control, code); });
  RzLibBase_ScriptDialogs(nullptr, nullptr);
  EXPECT_TRUE(finished);
  EXPECT_EQ(disposed_, 1) << "the dialog ran and the host disposed the designer";
  EXPECT_FALSE(gui_);
  Pump(window_);
  delete window_;
  window_ = nullptr;
  gui_.Release();
  EXPECT_EQ(FaultCounter::Faults(), 0);
}

// One case each, so that each can run alone.
INSTANTIATE_TEST_SUITE_P(EveryCommand, EditorLifetimeTest, ::testing::Range(0, static_cast<int>(std::size(kCases))));

}  // namespace
}  // namespace spfgui_ns
