// The gadget editor as a host gets it: the gadget's settings editor, its
// lists after reading the stored choice, and what double clicks and a level
// change write back to the gadget's node.
#include "gadget_editor.h"

#include <string>
#include <vector>

#include "components.h"
#include "gui/window.h"
#include "gui_test_support.h"
#include "kcom/tree_interfaces.h"
#include "spfgui/panel_interfaces.h"
#include "gtest/gtest.h"

namespace spfgui_ns {
namespace {

using interface_kcom_ns::IDC_Unknown;

class GadgetEditorTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, kHome), 1);
    gadget_ = NewGadget(nullptr);
    ASSERT_NE(gadget_, nullptr);
  }
  void TearDown() override {
    if (editor_ != nullptr)
      editor_->Dispose();
    editor_ = nullptr;
    if (gadget_ != nullptr)
      EXPECT_EQ(gadget_->Release(), 0u);
    gadget_ = nullptr;
    Veltra_Remove_tpsi(nullptr, nullptr, kHome, 1);
  }
  // Stores the gadget's node with the group and the shown names, then opens
  // the editor the way a host does.
  void Open(const char *group, const std::string &attr) {
    IDC_AutoSPtr<veltra_ns::T_ObjectInstance> storage =
        kcom::QueryAs<veltra_ns::T_ObjectInstance>(gadget_);
    ASSERT_TRUE(storage);
    ASSERT_TRUE(storage->Create(nullptr, nullptr, nullptr, kNode));
    ASSERT_EQ(Veltra_MakeDir_tps(nullptr, nullptr, kSettings), 1);
    ASSERT_EQ(
        Veltra_SetCString_tpss(nullptr, nullptr, Key("gadget").c_str(), group),
        1);
    ASSERT_EQ(Veltra_SetCString_tpss(nullptr, nullptr, Key("attr").c_str(),
                                     attr.c_str()),
              1);
    editor_ = static_cast<T_GadgetEditor *>(MakeFromQuery());
    ASSERT_NE(editor_, nullptr);
  }
  main_ns::T_Gui *MakeFromQuery() {
    IDC_Unknown *answer = nullptr;
    if (gadget_->QueryInterface(&kcom_ns::GUID_ModelSettings.guid, &answer) !=
            0 ||
        answer == nullptr)
      return nullptr;
    IDC_AutoSPtr<IDC_Unknown> held(answer);
    IDC_AutoSPtr<main_ns::kcom_ns::T_MakeGui> maker =
        kcom::QueryAs<main_ns::kcom_ns::T_MakeGui>(answer);
    return maker ? maker->MakeGui() : nullptr;
  }
  static std::vector<std::string> Texts(intui_gui::IDC_ListBox &list) {
    std::vector<std::string> texts;
    intui_gui::IDC_EntryList *entries = list.Entries();
    for (int32_t i = 0; i < entries->Count(); ++i)
      texts.push_back(string_text(entries->At(i)->text));
    return texts;
  }
  static void Click(intui_gui::IDC_ListBox &list, int64_t id,
                    int32_t kind = 3) {
    intui_gui::IDC_EntryEvent event{id, &list, kind};
    list.Notify(&event);
  }
  static std::string Key(const char *name) {
    return std::string(kSettings) + "/" + name;
  }
  static std::string StoredAttr() {
    char text[256] = {};
    Veltra_ReadString_tpssi(nullptr, nullptr, Key("attr").c_str(), text,
                            sizeof(text));
    return text;
  }

  static constexpr const char *kHome = "/gadget-editor-test";
  static constexpr const char *kNode = "/gadget-editor-test/gadget";
  static constexpr const char *kSettings =
      "/gadget-editor-test/gadget/settings";
  IDC_Unknown *gadget_ = nullptr;
  T_GadgetEditor *editor_ = nullptr;
};

TEST_F(GadgetEditorTest, ListsFollowTheStoredGroupAndNames) {
  const struct {
    const char *group;
    const char *attr;
    std::vector<std::string> available;
    std::vector<std::string> shown;
  } kCases[] = {
      {"transform-A",
       "transXY,adjustSize",
       {"Z-Rotation", "Zoom", "Motion Blur", "Dynamic"},
       {"Source translate", "adjust size"}},
      // names are found whatever their case; unknown names are dropped
      {"TRANSFORM-A",
       "bogus,rotZ,,dyn",
       {"Source translate", "adjust size", "Zoom", "Motion Blur"},
       {"Z-Rotation", "Dynamic"}},
      {"no-such-group", "pow", {}, {"Pow"}},
      {"mixer-A", "", {"Fader", "Motion Blur"}, {}},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.group);
    TearDown();
    SetUp();
    Open(c.group, c.attr);
    EXPECT_EQ(Texts(editor_->AvailableList()), c.available);
    EXPECT_EQ(Texts(editor_->ShownList()), c.shown);
  }
}

TEST_F(GadgetEditorTest, DoubleClicksWriteTheShownNamesAtOnce) {
  Open("transform-A", "transXY,adjustSize");
  Click(editor_->AvailableList(), 4); // Zoom
  EXPECT_EQ(StoredAttr(), "transXY,adjustSize,scaleXY");
  EXPECT_EQ(Texts(editor_->AvailableList()),
            (std::vector<std::string>{"Z-Rotation", "Motion Blur", "Dynamic"}));
  // One already shown moves to the end.
  Click(editor_->AvailableList(), 1);
  EXPECT_EQ(StoredAttr(), "adjustSize,scaleXY,transXY");
  Click(editor_->ShownList(), 3);
  EXPECT_EQ(StoredAttr(), "scaleXY,transXY");
  EXPECT_EQ(Texts(editor_->ShownList()),
            (std::vector<std::string>{"Zoom", "Source translate"}));
  // A plain selection changes nothing.
  Click(editor_->ShownList(), 4, 0);
  Click(editor_->AvailableList(), 2, 0);
  EXPECT_EQ(StoredAttr(), "scaleXY,transXY");
}

TEST_F(GadgetEditorTest, AFullListTakesNoMoreNames) {
  std::string attr = "pow";
  for (int i = 1; i < 64; ++i)
    attr += ",pow";
  ASSERT_EQ(attr.size(), 255u);
  Open("schwellwert-A", attr);
  EXPECT_EQ(editor_->ShownCount(), 64);
  EXPECT_EQ(editor_->ShownList().Entries()->Count(), 64);
  Click(editor_->AvailableList(), 5); // soft
  EXPECT_EQ(editor_->ShownCount(), 64);
  EXPECT_EQ(StoredAttr(), attr);
  // Removing makes room again.
  Click(editor_->ShownList(), 6);
  Click(editor_->AvailableList(), 5);
  EXPECT_EQ(StoredAttr(), "soft");
}

TEST_F(GadgetEditorTest, ALevelChangeIsStoredAtOnce) {
  Open("transform-A", "");
  intui_gui::IDC_GadgetValue value{};
  value.id = 3;
  value.state = 1;
  editor_->LevelBox().SetValue(&value);
  intui_gui::IDC_EntryEvent event{3, &editor_->LevelBox(), 0};
  editor_->LevelBox().Notify(&event);
  int kind = 0;
  EXPECT_EQ(Veltra_Read32Bit_tpsi(nullptr, nullptr, Key("kind").c_str(), &kind),
            1);
  EXPECT_EQ(kind, 5);
}

struct ChildWindows {
  std::vector<HWND> combos;
  std::vector<HWND> lists;
  static BOOL CALLBACK Collect(HWND window, LPARAM self) {
    char name[32] = {};
    GetClassNameA(window, name, sizeof(name));
    auto* found = reinterpret_cast<ChildWindows*>(self);
    if (lstrcmpiA(name, "COMBOBOX") == 0) found->combos.push_back(window);
    if (lstrcmpiA(name, "LISTBOX") == 0) found->lists.push_back(window);
    return TRUE;
  }
};

RECT ScreenRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

TEST_F(GadgetEditorTest, InAWindowTheListsStandSideBySideBelowTheLevel) {
  Open("transform-A", "transXY,adjustSize");
  intui_gui::IDC_NativeTopWindow window;
  window.AddChild(editor_->GetGuiInterface());
  ASSERT_TRUE(window.OpenWindow());
  intui_gui::testing_support::Pump(&window);
  ChildWindows found;
  EnumChildWindows(window.GetHwnd(), &ChildWindows::Collect, reinterpret_cast<LPARAM>(&found));
  ASSERT_EQ(found.combos.size(), 1u);
  ASSERT_EQ(found.lists.size(), 2u);
  RECT first = ScreenRect(found.lists[0]);
  RECT second = ScreenRect(found.lists[1]);
  HWND available = first.left < second.left ? found.lists[0] : found.lists[1];
  EXPECT_EQ(first.top, second.top);
  EXPECT_NE(first.left, second.left);
  EXPECT_LE(ScreenRect(found.combos[0]).bottom, first.top);
  std::vector<std::string> texts;
  for (LRESULT i = 0; i < SendMessageA(available, LB_GETCOUNT, 0, 0); ++i) {
    char text[64] = {};
    SendMessageA(available, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    texts.push_back(text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Z-Rotation", "Zoom", "Motion Blur", "Dynamic"}));
  // A double click on "Zoom" as the list box reports it.
  SendMessageA(available, LB_SETCURSEL, 1, 0);
  const auto id = static_cast<WORD>(GetDlgCtrlID(available));
  SendMessageA(GetParent(available), WM_COMMAND, MAKEWPARAM(id, LBN_DBLCLK), reinterpret_cast<LPARAM>(available));
  intui_gui::testing_support::Pump(&window);
  EXPECT_EQ(StoredAttr(), "transXY,adjustSize,scaleXY");

  // The screenshot, read back by the system's imaging component: the
  // caption's grey in its margin just above the available list. Where the
  // caption's letters fall depends on the fonts the machine has, so the row
  // is mostly grey and a grey point of it reads back the same from the file.
  const std::string path = std::string(GUI_TEST_RESULTS_DIR) + "spfgui_gadget_editor.png";
  RECT list = ScreenRect(available);
  POINT from{list.left + 2, list.top - 2};
  POINT to{list.right - 2, list.top - 2};
  ScreenToClient(window.GetHwnd(), &from);
  ScreenToClient(window.GetHwnd(), &to);
  ASSERT_GT(to.x, from.x);
  int grey = 0;
  POINT caption{-1, from.y};
  intui_gui::testing_support::Capture shown;
  // The screen shows the painting a little later on a busy machine.
  for (int waited = 0; waited < 3000 && grey <= (to.x - from.x) / 2; waited += 50) {
    intui_gui::testing_support::PaintNow(&window);
    ASSERT_TRUE(intui_gui::testing_support::SaveClientPng(window.GetHwnd(), path, &shown));
    ASSERT_LT(to.x, shown.width);
    grey = 0;
    for (int x = from.x; x < to.x; ++x) {
      if (shown.At(x, from.y) != RGB(160, 160, 160)) continue;
      ++grey;
      caption.x = x;
    }
    if (grey <= (to.x - from.x) / 2) Sleep(50);
  }
  EXPECT_GT(grey, (to.x - from.x) / 2);
  ASSERT_GE(caption.x, 0);
  const std::wstring wide_path(path.begin(), path.end());
  COLORREF read = 0;
  ASSERT_TRUE(intui_gui::testing_support::ReadPngPixel(wide_path.c_str(), caption.x, caption.y, &read));
  EXPECT_EQ(read, RGB(160, 160, 160));
  window.RemoveChild(editor_->GetGuiInterface());
}

TEST_F(GadgetEditorTest, AGadgetWithoutANodeHasNoEditor) {
  EXPECT_EQ(MakeFromQuery(), nullptr);
}

// The editor is the component and its GUI in one object: MakeGui answers the
// editor itself, and each GUI handed out keeps it (and so the gadget) alive
// after the host let the component go, until the GUI is disposed.
TEST_F(GadgetEditorTest, TheGuiIsTheEditorComponentAndHoldsIt) {
  Open("transform-A", "transXY");
  editor_->Dispose();
  editor_ = nullptr;
  IDC_Unknown *answer = nullptr;
  ASSERT_EQ(gadget_->QueryInterface(&kcom_ns::GUID_ModelSettings.guid, &answer), 0);
  IDC_AutoSPtr<main_ns::kcom_ns::T_MakeGui> maker =
      kcom::QueryAs<main_ns::kcom_ns::T_MakeGui>(answer);
  ASSERT_TRUE(maker);
  main_ns::T_Gui *first = maker->MakeGui();
  main_ns::T_Gui *second = maker->MakeGui();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second) << "one editor, set up once";
  EXPECT_EQ(static_cast<T_GadgetEditor *>(first)->Unknown(), answer);
  maker.Reset();
  EXPECT_EQ(answer->Release(), 2u) << "the two GUIs' counts are left";
  const uint32_t held = gadget_->AddRef() - 1;
  gadget_->Release();
  first->Dispose();
  second->Dispose();
  EXPECT_EQ(gadget_->AddRef(), held) << "the editor let the gadget go";
  gadget_->Release();
}

} // namespace
} // namespace spfgui_ns
