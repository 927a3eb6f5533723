// The tab-item editor as a host gets it from a page of a panel: its preset
// menu, adding, renaming, moving and removing gadgets with the selected
// gadget's editor embedded, the page title written on commit, and the
// preview in the base's dialog window.
#include "tab_item_editor.h"

#include <string>
#include <vector>

#include "editor_fixture.h"
#include "editor_support.h"
#include "gui/module.h"
#include "gui/window.h"
#include "gui_test_support.h"
#include "vocabulary.h"

namespace spfgui_ns {
namespace {

using interface_kcom_ns::IDC_Unknown;
using panel_test::As;
using panel_test::Out;
using panel_test::Ref;
using intui_gui::testing_support::Pump;
using intui_gui::testing_support::FindOwnWindow;
using intui_gui::testing_support::TimedSteps;

// Drives a real editor obtained from a page. gui_ holds the editor, while editor_ is a plain
// pointer to the same object and is valid only as long as gui_ keeps it.
class TabItemEditorTest : public panel_test::EditorFixture {
 protected:
  void TearDown() override {
    // The window must let go of the editor's grid while the editor still exists, so this comes
    // before gui_ is released. Tests that never opened the window have nothing to take out.
    if (window_.IsOpened()) window_.RemoveChild(editor_->GetGuiInterface());
    gui_.Release();
    panel_test::EditorFixture::TearDown();
  }
  // Opens the page's editor as a host does.
  void Edit(const Ref& item) {
    gui_ = EditorOf(item);
    ASSERT_TRUE(gui_);
    // The cast relies on the page answering with this editor class; the check above stops a null
    // holder from getting this far.
    editor_ = static_cast<T_ImpSpfGuiTabItem_EditGui*>(gui_.Get());
  }
  void ShowInWindow() {
    window_.AddChild(editor_->GetGuiInterface());
    ASSERT_TRUE(window_.OpenWindow());
    Pump(&window_);
  }
  // Asks the Win32 window of the button rather than the editor, so the tests that use it call
  // ShowInWindow first.
  bool Allowed(T_ImpSpfGuiTabItem_EditGui::Command command) {
    return IsWindowEnabled(editor_->Button(command).GetHwnd()) != FALSE;
  }
  // The gadget of the page at `index` and its stored title.
  static std::string StoredGadgetTitle(const Ref& item, int32_t index) {
    // Goes past the editor and reads the "title" entry in the gadget's own node. That shows the
    // stored form, such as "#Rotation", where the controls show "Drehung".
    Ref gadgets = Out([&](IDC_Unknown** out) { As<main_ns::kcom_ns::T_SpfGuiTabItem>(item)->GetGadgetList(out); });
    Ref gadget = Out([&](IDC_Unknown** out) {
      As<main_ns::kcom_ns::T_SpfGuiGadgetList>(gadgets)->Get(static_cast<uint32_t>(index), out);
    });
    IDC_AutoSPtr<veltra_ns::T_AllocIterator> node = As<veltra_ns::T_AllocIterator>(gadget);
    // A text instead of an empty string, so that a missing gadget is not mistaken for an untitled
    // one.
    if (!node) return "(no gadget)";
    kcom::IteratorHolder iterator(node->AllocIterator());
    return panel_test::ReadText(iterator.get(), "title");
  }

  main_ns::T_GuiHolder gui_;
  T_ImpSpfGuiTabItem_EditGui* editor_ = nullptr;
  intui_gui::IDC_NativeTopWindow window_;
};

// Folds each line into one string, so a single comparison covers separator, preset number and
// text: a line with a separator, preset 0 and "A/x" becomes "--- 0 A/x".
std::vector<std::string> MenuShape(const std::vector<PresetMenuLine>& lines) {
  std::vector<std::string> shape;
  for (const PresetMenuLine& line : lines)
    shape.push_back((line.separator_before ? "--- " : "") + std::to_string(line.preset) + " " + line.text);
  return shape;
}

// A preset list of chosen menu texts; null: the text cannot be fetched.
kcom::T_ClassLock g_presets_lock;
constexpr interface_kcom_ns::IDC_NamedGUID kPresetsRecord = {
    main_ns::kcom_ns::T_SpfGuiAvailGadgetList::kId.guid, "test::Presets"};
class Presets : public kcom::TComponent<Presets, main_ns::kcom_ns::T_SpfGuiAvailGadgetList> {
 public:
  static const interface_kcom_ns::IDC_NamedGUID& ClassRecord() { return kPresetsRecord; }
  static kcom::T_ClassLock& ClassLock() { return g_presets_lock; }
  std::vector<const char*> texts;
  int32_t Count() override { return static_cast<int32_t>(texts.size()); }
  // PresetMenuLines asks only for the count and the menu texts, so names are not needed here.
  bool GetName(int32_t, char*, int32_t) override { return false; }
  bool GetMenuText(int32_t preset, char* buffer, int32_t size) override {
    if (texts[static_cast<size_t>(preset)] == nullptr) return false;
    CopyCut(texts[static_cast<size_t>(preset)], buffer, size);
    return true;
  }
};

TEST_F(TabItemEditorTest, ThePresetMenuGetsASeparatorWhereTheGroupPrefixChanges) {
  // The library's presets in the test language.
  Ref item = AddItem("Seite", {});
  Ref presets_object =
      Out([&](IDC_Unknown** out) { As<main_ns::kcom_ns::T_SpfGuiTabItem>(item)->GetAvailGadgetList(out); });
  // Only the last prefix seen is compared, so a group that comes back gets a separator again:
  // "Bild" at 0 and once more at 5, after "Transformation" came between.
  EXPECT_EQ(MenuShape(PresetMenuLines(As<main_ns::kcom_ns::T_SpfGuiAvailGadgetList>(presets_object).Get())),
            (std::vector<std::string>{
                "--- 0 Bild/Bildparameter",
                "--- 1 Transformation/Verschiebeparameter",
                "2 Alpha-Wischen",  // no "/": the prefix stays
                "3 \xC3\x9C" "berlagerung",
                "4 Mischer",
                "--- 5 Bild/Farbanpassung",
                "6 Bild/Filter",
                "7 Bild/Unsch\xC3\xA4rfe",
                "--- 8 Alpha-Wischen/Eindruck",
                "--- 9 Transformation/Verschiebung",
                "10 Transformation/Drehung",
                "11 Transformation/Position",
                "--- 12 Alpha-Wischen/Welle",
                "--- 13 Ebene/Farbanpassung",
                "14 Ebene/Filter",
                "15 Ebene/Unsch\xC3\xA4rfe",
                "--- 16 Alpha-Wischen/Wirbeldrehung",
                "17 Alpha-Wischen/Mitte",
                "18 Alpha-Wischen/Umbruch",
                "19 Alpha-Wischen/Mitte und Umbruch",
            }));

  // Missing texts, texts without "/" and prefixes alike in their first 31
  // characters.
  Presets* presets = Presets::MakeObject();
  ASSERT_NE(presets, nullptr);
  // The two long prefixes share exactly 31 characters before "-one" and "-two", so the cut makes
  // them equal and the second gets no separator.
  presets->texts = {"A/x", nullptr, "B", "A/y", "C/z", "0123456789012345678901234567890-one/a",
                    "0123456789012345678901234567890-two/b"};
  // The null text drops preset 1 but not its number, so "B" is still 2. "B" has no prefix, which
  // leaves "A" as the last one and "3 A/y" without a separator.
  EXPECT_EQ(MenuShape(PresetMenuLines(presets)),
            (std::vector<std::string>{"--- 0 A/x", "2 B", "3 A/y", "--- 4 C/z",
                                      "--- 5 0123456789012345678901234567890-one/a",
                                      "6 0123456789012345678901234567890-two/b"}));
  // MakeObject gave a plain pointer, so its reference is given back by hand, after the last use.
  presets->Release();
}

TEST_F(TabItemEditorTest, AnAddedPresetTitlesTheGadgetAndAnEmptyPageOnlyTheFieldUntilCommit) {
  // The page starts without a title; this is the case in which AddPreset also fills the page title
  // field.
  Ref item = AddItem(nullptr, {});
  Edit(item);
  EXPECT_TRUE(Texts(editor_->GadgetList()).empty());
  EXPECT_EQ(editor_->EmbeddedEditor(), nullptr);

  editor_->AddPreset(10);
  EXPECT_EQ(Texts(editor_->GadgetList()), std::vector<std::string>{"Drehung"});
  EXPECT_EQ(SelectedPosition(editor_->GadgetList()), 0);
  // The same title in its two forms: the node holds the key, the list and the field show its text
  // in the test language.
  EXPECT_EQ(StoredGadgetTitle(item, 0), "#Rotation");
  EXPECT_STREQ(editor_->GadgetTitleField().GetText(), "Drehung");
  EXPECT_NE(editor_->EmbeddedEditor(), nullptr);
  EXPECT_STREQ(editor_->PageTitleField().GetText(), "Drehung");
  EXPECT_EQ(Title(item), "") << "the page's title waits for the commit";

  // A page title already there stays; the new gadget is selected.
  editor_->AddPreset(0);
  // The page title field now holds "Drehung", so the second preset titles only its own gadget.
  EXPECT_EQ(Texts(editor_->GadgetList()).size(), 2u);
  EXPECT_EQ(SelectedPosition(editor_->GadgetList()), 1);
  EXPECT_STREQ(editor_->PageTitleField().GetText(), "Drehung");

  editor_->Commit();
  EXPECT_EQ(Title(item), "Drehung");
}

TEST_F(TabItemEditorTest, TheAddButtonsMenuOffersThePresetsAndAddsTheChosenOne) {
  Ref item = AddItem("Seite", {});
  Edit(item);
  ShowInWindow();
  SetForegroundWindow(window_.GetHwnd());
  // Both counts are taken by the step below while the menu is open and checked once RunCommand has
  // returned.
  int lines = 0;
  int separators = 0;
  // Eleven lines down, past the separators: preset 10.
  TimedSteps steps({[&] {
    // "#32768" is the window class Windows uses for popup menus.
    HWND menu_window = FindOwnWindow("#32768", true);
    HWND owner = FindOwnWindow(intui_gui::MenuOwnerClass()->name);
    // RunCommand does not return while the menu is open, so the step has to do its work from
    // inside that call; false says that the menu is not up yet.
    if (menu_window == nullptr || owner == nullptr || !IsWindowVisible(menu_window)) return false;
    HMENU menu = reinterpret_cast<HMENU>(SendMessageA(menu_window, MN_GETHMENU, 0, 0));
    lines = GetMenuItemCount(menu);
    for (int i = 0; i < lines; ++i)
      if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) ++separators;
    // The first press selects the first entry, so the eleventh lands on preset 10, counted from 0.
    // The keys are posted, not sent, so they wait in the queue for the menu's own message loop.
    for (int i = 0; i < 11; ++i) {
      PostMessageA(owner, WM_KEYDOWN, VK_DOWN, 1);
      // A key-up message carries bit 30 for a key that was down before and bit 31 for its release.
      PostMessageA(owner, WM_KEYUP, VK_DOWN, 1 | (1u << 30) | (1u << 31));
    }
    PostMessageA(owner, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageA(owner, WM_KEYUP, VK_RETURN, 1 | (1u << 30) | (1u << 31));
    return true;
  }});
  editor_->RunCommand(T_ImpSpfGuiTabItem_EditGui::kAdd);
  EXPECT_TRUE(steps.Done());
  // Twenty presets and the eight separators seen in the menu test above.
  EXPECT_EQ(lines, 28);
  EXPECT_EQ(separators, 8);
  EXPECT_EQ(Texts(editor_->GadgetList()), std::vector<std::string>{"Drehung"});
  EXPECT_EQ(StoredGadgetTitle(item, 0), "#Rotation");
}

TEST_F(TabItemEditorTest, RenamingMovingAndRemovingKeepTheSelectionAndTheEmbeddedEditor) {
  Ref item = AddItem("Seite", {11, 12, 13});
  Edit(item);
  ShowInWindow();
  ASSERT_EQ(Texts(editor_->GadgetList()).size(), 3u);
  EXPECT_EQ(SelectedPosition(editor_->GadgetList()), 0);
  EXPECT_FALSE(Allowed(T_ImpSpfGuiTabItem_EditGui::kMoveUp));
  EXPECT_TRUE(Allowed(T_ImpSpfGuiTabItem_EditGui::kMoveDown));
  EXPECT_TRUE(Allowed(T_ImpSpfGuiTabItem_EditGui::kRemove));
  EXPECT_TRUE(Allowed(T_ImpSpfGuiTabItem_EditGui::kPreview));
  // The gadget editor of the selection sits in the page editor's window.
  EXPECT_EQ(panel_test::ChildrenOfClass(window_.GetHwnd(), "COMBOBOX").size(), 1u);
  intui_gui::testing_support::PaintNow(&window_);
  EXPECT_TRUE(intui_gui::testing_support::SaveClientPng(
      window_.GetHwnd(), std::string(GUI_TEST_RESULTS_DIR) + "spfgui_tab_item_editor.png"));

  // Typed into the gadget title field: the exact language text of a title
  // is stored as its key.
  SetWindowTextA(editor_->GadgetTitleField().GetHwnd(), "Drehung");
  Pump(&window_);
  EXPECT_EQ(StoredGadgetTitle(item, 0), "#Rotation");
  EXPECT_EQ(Texts(editor_->GadgetList())[0], "Drehung");

  // The renamed gadget goes from 0 to 1 and the selection with it, so the title field must still
  // show its title.
  editor_->RunCommand(T_ImpSpfGuiTabItem_EditGui::kMoveDown);
  EXPECT_EQ(StoredGadgetTitle(item, 1), "#Rotation");
  EXPECT_EQ(SelectedPosition(editor_->GadgetList()), 1);
  EXPECT_STREQ(editor_->GadgetTitleField().GetText(), "Drehung");
  editor_->RunCommand(T_ImpSpfGuiTabItem_EditGui::kMoveDown);
  EXPECT_EQ(SelectedPosition(editor_->GadgetList()), 2);
  EXPECT_TRUE(Allowed(T_ImpSpfGuiTabItem_EditGui::kMoveUp));
  // Position 2 is the last of three, which bars the way down, just as position 0 barred the way up
  // at the start.
  EXPECT_FALSE(Allowed(T_ImpSpfGuiTabItem_EditGui::kMoveDown));

  // Removing the last entry: the selection stays on the new last one.
  editor_->RunCommand(T_ImpSpfGuiTabItem_EditGui::kRemove);
  EXPECT_EQ(Texts(editor_->GadgetList()).size(), 2u);
  EXPECT_EQ(SelectedPosition(editor_->GadgetList()), 1);
  EXPECT_NE(editor_->EmbeddedEditor(), nullptr);
  // Two gadgets are left with the second selected, so these two removals empty the page and leave
  // nothing to select.
  editor_->RunCommand(T_ImpSpfGuiTabItem_EditGui::kRemove);
  editor_->RunCommand(T_ImpSpfGuiTabItem_EditGui::kRemove);
  EXPECT_TRUE(Texts(editor_->GadgetList()).empty());
  EXPECT_EQ(editor_->EmbeddedEditor(), nullptr);
  EXPECT_STREQ(editor_->GadgetTitleField().GetText(), "");
  EXPECT_FALSE(Allowed(T_ImpSpfGuiTabItem_EditGui::kRemove));
  EXPECT_FALSE(Allowed(T_ImpSpfGuiTabItem_EditGui::kPreview));
  EXPECT_TRUE(Allowed(T_ImpSpfGuiTabItem_EditGui::kAdd));
  EXPECT_TRUE(panel_test::ChildrenOfClass(window_.GetHwnd(), "COMBOBOX").empty());
}

TEST_F(TabItemEditorTest, APreviewShowsThePageInTheBasesDialogWindow) {
  Ref item = AddItem("Seite", {11});
  Edit(item);
  // A real window, because its enabled state is what shows whether the dialog is modal.
  HWND parent = CreateWindowA("STATIC", "parent", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  RzLibBase_SetDialogParent(parent);
  // The flags start at the values that fail the checks, so a dialog callback that never ran cannot
  // pass unnoticed.
  struct Seen {
    HWND parent;
    bool window = false;
    bool content = false;
    bool parent_enabled = true;
  } seen{parent};
  // The callback is a lambda without captures, passed as a plain function; it reaches the results
  // through the user pointer, so seen has to outlive the command.
  RzLibBase_ScriptDialogs(
      [](void* user, HWND window, main_ns::T_Gui* content) -> int32_t {
        auto* s = static_cast<Seen*>(user);
        s->window = IsWindowVisible(window) != FALSE;
        s->content = content != nullptr && content->GetGuiInterface() != nullptr;
        // Read while the dialog is open; the test looks at the parent again after the command to
        // see it enabled once more.
        s->parent_enabled = IsWindowEnabled(s->parent) != FALSE;
        return 1;
      },
      &seen);
  editor_->RunCommand(T_ImpSpfGuiTabItem_EditGui::kPreview);
  const RzLibBase_DialogRecord record = LastDialog();
  EXPECT_EQ(record.runs, 1);
  // The two texts RunCommand hands over for the preview, in the test language.
  EXPECT_STREQ(record.title, "Seitenvorschau");
  EXPECT_STREQ(record.second_text, "Vorschau");
  ASSERT_EQ(record.option_count, 2);
  EXPECT_EQ(record.options[0], main_ns::kDialogSizable);
  EXPECT_EQ(record.options[1], main_ns::kDialogConfirmButton);
  EXPECT_EQ(record.parent, parent);
  EXPECT_TRUE(seen.window);
  EXPECT_TRUE(seen.content);
  EXPECT_FALSE(seen.parent_enabled) << "modal: the parent waits";
  EXPECT_TRUE(IsWindowEnabled(parent));
  DestroyWindow(parent);
}

TEST_F(TabItemEditorTest, APageWithoutANodeHasNoEditor) {
  // Neither Create nor Open has run on this item, so it has no node, its title cannot be read, and
  // SetUp refuses it.
  Ref item(NewTabItem());
  EXPECT_FALSE(EditorOf(item));
}

}  // namespace
}  // namespace spfgui_ns
