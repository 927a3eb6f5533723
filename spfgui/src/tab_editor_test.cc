// The tab editor as a host gets it from a panel: its list of pages, the
// enable rules of its buttons, adding and editing pages in the base's
// dialog window (a script stands for the user there), moving, removing and
// the preview of the whole panel.
#include "tab_editor.h"

#include <cstring>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "editor_support.h"
#include "gui/window.h"
#include "gui_test_support.h"

namespace spfgui_ns {
namespace {

using interface_kcom_ns::IDC_Unknown;
using panel_test::Ref;
using intui_gui::testing_support::Pump;
using Command = T_ImpSpfGuiTab_EditGui::Command;

// What the user does in the dialog: types a page title (none for null)
// into the page title field, the topmost edit field, and confirms or not;
// with `press` set, by pressing the dialog's button of that text.
struct UserInDialog {
  const char* title;
  int32_t answer;
  const char* press = nullptr;
  int edits = 0;
  std::vector<std::string> buttons;  // the dialog's own buttons

  static int32_t Act(void* self, HWND window, main_ns::T_Gui*) {
    auto* user = static_cast<UserInDialog*>(self);
    std::vector<HWND> edits = panel_test::ChildrenOfClass(window, "EDIT");
    user->edits = static_cast<int>(edits.size());
    if (user->title != nullptr && !edits.empty()) SetWindowTextA(edits.front(), user->title);
    for (HWND button : panel_test::ChildrenOfClass(window, "BUTTON")) {
      char text[32] = {};
      GetWindowTextA(button, text, sizeof(text));
      if (strcmp(text, "OK") != 0 && strcmp(text, "Cancel") != 0) continue;
      user->buttons.push_back(text);
      if (user->press != nullptr && strcmp(text, user->press) == 0) SendMessageA(button, BM_CLICK, 0, 0);
    }
    return user->answer;
  }
};

class TabEditorTest : public panel_test::EditorFixture {
 protected:
  void TearDown() override {
    if (window_.IsOpened()) window_.RemoveChild(editor_->GetGuiInterface());
    gui_.Release();
    panel_test::EditorFixture::TearDown();
  }
  void Edit() {
    gui_ = EditorOf(tab_);
    ASSERT_TRUE(gui_);
    editor_ = static_cast<T_ImpSpfGuiTab_EditGui*>(gui_.Get());
  }
  void ShowInWindow() {
    window_.AddChild(editor_->GetGuiInterface());
    ASSERT_TRUE(window_.OpenWindow());
    Pump(&window_);
  }
  void Act(UserInDialog* user) { RzLibBase_ScriptDialogs(&UserInDialog::Act, user); }
  std::string Allowed() {
    std::string allowed;
    for (Command command : {Command::kEdit, Command::kAdd, Command::kRemove, Command::kMoveUp, Command::kMoveDown,
                            Command::kPreview})
      allowed += IsWindowEnabled(editor_->Button(command).GetHwnd()) ? '+' : '-';
    return allowed;
  }
  void Select(int32_t position) {
    SelectPosition(editor_->ItemList(), position);
    intui_gui::IDC_EntryEvent event{position, &editor_->ItemList(), 0};
    editor_->ItemList().Notify(&event);
  }

  main_ns::T_GuiHolder gui_;
  T_ImpSpfGuiTab_EditGui* editor_ = nullptr;
  intui_gui::IDC_NativeTopWindow window_;
};

TEST_F(TabEditorTest, ButtonsFollowTheSelectedPosition) {
  Edit();
  ShowInWindow();
  // Order: edit, add, remove, move up, move down, preview.
  EXPECT_EQ(Allowed(), "-+----") << "an empty panel can only get a page";
  window_.RemoveChild(editor_->GetGuiInterface());
  gui_.Release();

  AddItem("Eins", {});
  AddItem(nullptr, {});
  AddItem("Drei", {});
  Edit();
  ShowInWindow();
  EXPECT_EQ(Texts(editor_->ItemList()), (std::vector<std::string>{"Eins", "(ohne Titel)", "Drei"}));
  const struct {
    int32_t position;
    const char* allowed;
  } kCases[] = {{0, "+++-++"}, {1, "++++++"}, {2, "++++-+"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.position);
    Select(c.position);
    EXPECT_EQ(Allowed(), c.allowed);
  }
}

TEST_F(TabEditorTest, MovingAndRemovingKeepTheMovedOrTheLastEntrySelected) {
  AddItem("Eins", {});
  AddItem("Zwei", {});
  AddItem("Drei", {});
  Edit();
  EXPECT_EQ(SelectedPosition(editor_->ItemList()), 0);
  editor_->RunCommand(Command::kMoveDown);
  EXPECT_EQ(Title(Item(1)), "Eins");
  EXPECT_EQ(SelectedPosition(editor_->ItemList()), 1);
  editor_->RunCommand(Command::kMoveDown);
  editor_->RunCommand(Command::kMoveDown);  // already the last
  EXPECT_EQ(Texts(editor_->ItemList()), (std::vector<std::string>{"Zwei", "Drei", "Eins"}));
  EXPECT_EQ(SelectedPosition(editor_->ItemList()), 2);
  // The remembered position is past the end now: the new last is selected.
  editor_->RunCommand(Command::kRemove);
  EXPECT_EQ(item_list_->Count(), 2);
  EXPECT_EQ(SelectedPosition(editor_->ItemList()), 1);
  editor_->RunCommand(Command::kMoveUp);
  EXPECT_EQ(Texts(editor_->ItemList()), (std::vector<std::string>{"Drei", "Zwei"}));
  EXPECT_EQ(SelectedPosition(editor_->ItemList()), 0);
}

TEST_F(TabEditorTest, AnAddedPageStaysOnlyWhenTheUserConfirmsItsEditor) {
  AddItem("Eins", {});
  Edit();
  UserInDialog cancels{"Verworfen", 0};
  Act(&cancels);
  editor_->RunCommand(Command::kAdd);
  EXPECT_EQ(item_list_->Count(), 1);
  EXPECT_EQ(Texts(editor_->ItemList()), std::vector<std::string>{"Eins"});
  RzLibBase_DialogRecord record = LastDialog();
  EXPECT_EQ(record.runs, 1);
  EXPECT_STREQ(record.title, "") << "a new page's dialog has no title";
  EXPECT_STREQ(record.second_text, "Titel und Gadgets der Seite");
  ASSERT_EQ(record.option_count, 3);
  EXPECT_EQ(record.options[2], main_ns::kDialogCancelButton);
  EXPECT_EQ(cancels.edits, 2) << "the page title and the gadget title field";

  // The user presses "OK": the button's answer ends the run.
  UserInDialog confirms{"Neue Seite", 0, "OK"};
  Act(&confirms);
  editor_->RunCommand(Command::kAdd);
  EXPECT_EQ(item_list_->Count(), 2);
  EXPECT_EQ(Title(Item(1)), "Neue Seite");
  EXPECT_EQ(Texts(editor_->ItemList()), (std::vector<std::string>{"Eins", "Neue Seite"}));
  EXPECT_EQ(SelectedPosition(editor_->ItemList()), 1);
  EXPECT_EQ(confirms.buttons, (std::vector<std::string>{"OK", "Cancel"}));
  EXPECT_EQ(LastDialog().answer, 1);
}

TEST_F(TabEditorTest, AnExistingPageKeepsWhatWasTypedEvenWhenTheDialogIsCancelled) {
  AddItem("Alt", {});
  Edit();
  UserInDialog cancels{"Neu", 0};
  Act(&cancels);
  // A double click on the entry edits it.
  intui_gui::IDC_EntryEvent event{0, &editor_->ItemList(), 3};
  editor_->ItemList().Notify(&event);
  EXPECT_EQ(Title(Item(0)), "Neu");
  EXPECT_EQ(Texts(editor_->ItemList()), std::vector<std::string>{"Neu"});
  const RzLibBase_DialogRecord record = LastDialog();
  EXPECT_EQ(record.runs, 1);
  EXPECT_STREQ(record.title, "Panelseite");
  EXPECT_EQ(record.option_count, 2);
  EXPECT_TRUE(record.had_content);
}

TEST_F(TabEditorTest, APreviewShowsThePanelOnlyWhenItHasPages) {
  Edit();
  editor_->RunCommand(Command::kPreview);
  EXPECT_EQ(LastDialog().runs, 0) << "an empty panel has no run-time gadget";
  AddItem("Eins", {11});
  editor_->RunCommand(Command::kPreview);
  const RzLibBase_DialogRecord record = LastDialog();
  EXPECT_EQ(record.runs, 1);
  EXPECT_STREQ(record.title, "Panelseite");
  EXPECT_STREQ(record.second_text, "Vorschau");
  EXPECT_EQ(record.option_count, 2);
  EXPECT_TRUE(record.had_content);
}

// A tab without a base offers no editor, and an editor over such a tab
// makes no GUI.
TEST_F(TabEditorTest, ATabWithoutABaseHasNoEditor) {
  Ref tab(NewTab(nullptr));
  IDC_Unknown* out = nullptr;
  EXPECT_EQ(tab->QueryInterface(&kcom_ns::GUID_ModelSettings.guid, &out), -1);
  T_ImpSpfGuiTab_EditGui* editor = T_ImpSpfGuiTab_EditGui::MakeObject(tab.Get());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->MakeGui(), nullptr);
  EXPECT_EQ(editor->Release(), 0u);
}

}  // namespace
}  // namespace spfgui_ns
