// A panel for the editors' tests inside the library's own build: a tab that
// knows the application base, stored on a node named after the test, its
// tab-item list, and pages with gadgets from presets (the gadgets come
// through the companion, as the gadget list makes them). Texts in the test
// language, controls with wide texts; no dialog script and no dialog record
// left behind.
#ifndef SPFGUI_TESTS_EDITOR_FIXTURE_H_
#define SPFGUI_TESTS_EDITOR_FIXTURE_H_

#include <windows.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "components.h"
#include "gtest/gtest.h"
#include "gui/module.h"
#include "language_text.h"
#include "panel_support.h"
#include "phrasel/phrasel_controls.h"
#include "rzlibbase/base_context.h"
#include "rzlibbase/dialog_window_controls.h"
#include "veltratandem/veltratandem.h"

namespace panel_test {

class EditorFixture : public testing::Test {
 protected:
  void SetUp() override {
    // As the library's attach leaves the toolkit's texts: wide. Its wide
    // list windows are met through the library itself (panel window tests):
    // here the test's own windows share this copy of the toolkit.
    wide_text_before_ = intui_gui::WideText();
    intui_gui::SetWideText(true);
    spfgui_ns::ReleaseLanguageTexts();
    PhraselTest_SetLanguage("deutsch");
    PhraselTest_Reload();
    ASSERT_NE(Veltra_OpenLibrary_ys(nullptr, "Mirelanta40SpfGuiexp"), nullptr);
    RzLibBase_ScriptDialogs(nullptr, nullptr);
    RzLibBase_ResetDialogRecord();
    node_ = std::string("/") + testing::UnitTest::GetInstance()->current_test_info()->name();
    // A case of a parameterised test is named "test/case": one node still.
    std::replace(node_.begin() + 1, node_.end(), '/', '_');
    Ref context(RzLibBase_NewBaseContext());
    tab_ = Ref(spfgui_ns::NewTab(context.Get()));
    ASSERT_TRUE(tab_);
    storage_ = As<veltra_ns::T_ObjectInstance>(tab_);
    ASSERT_TRUE(storage_);
    ASSERT_TRUE(storage_->Create(nullptr, nullptr, nullptr, node_.c_str()));
    items_ = Out([&](IDC_Unknown** out) { As<main_ns::kcom_ns::T_SpfGuiTab>(tab_)->GetTabItemList(out); });
    item_list_ = As<main_ns::kcom_ns::T_SpfGuiTabItemList>(items_);
    ASSERT_TRUE(item_list_);
  }
  void TearDown() override {
    RzLibBase_ScriptDialogs(nullptr, nullptr);
    RzLibBase_SetDialogParent(nullptr);
    item_list_.Reset();
    items_.Reset();
    if (storage_) storage_->Close();
    storage_.Reset();
    tab_.Reset();
    Veltra_Remove_tpsi(nullptr, nullptr, node_.c_str(), 1);
    PhraselTest_SetLanguage(nullptr);
    PhraselTest_Reload();
    spfgui_ns::ReleaseLanguageTexts();
    intui_gui::SetWideText(wide_text_before_);
  }
  // A new page with the title (none for null) and gadgets from the presets.
  Ref AddItem(const char* title, std::initializer_list<int32_t> presets) {
    Ref item = Out([&](IDC_Unknown** out) { item_list_->New(out); });
    IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItem> page = As<main_ns::kcom_ns::T_SpfGuiTabItem>(item);
    EXPECT_TRUE(page);
    if (!page) return item;
    if (title != nullptr) EXPECT_TRUE(page->SetTitle(title));
    Ref gadgets = Out([&](IDC_Unknown** out) { page->GetGadgetList(out); });
    for (int32_t preset : presets)
      EXPECT_TRUE(As<main_ns::kcom_ns::T_SpfGuiGadgetList>(gadgets)->New(nullptr, preset)) << preset;
    return item;
  }
  Ref Item(int32_t index) {
    return Out([&](IDC_Unknown** out) { item_list_->Get(static_cast<uint32_t>(index), out); });
  }
  static std::string Title(const Ref& item) {
    IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItem> page = As<main_ns::kcom_ns::T_SpfGuiTabItem>(item);
    char title[256] = {};
    if (!page || !page->GetTitle(title, sizeof(title))) return "(none)";
    return title;
  }
  // The settings editor of a model as a host gets it.
  static main_ns::T_GuiHolder EditorOf(const Ref& model) {
    return spfgui_ns::ModelGui(model.Get(), kcom_ns::GUID_ModelSettings.guid);
  }
  static std::vector<std::string> Texts(intui_gui::IDC_ListBox& list) {
    std::vector<std::string> texts;
    intui_gui::IDC_EntryList* entries = list.Entries();
    for (int32_t i = 0; i < entries->Count(); ++i) texts.push_back(string_text(entries->At(i)->text));
    return texts;
  }
  static RzLibBase_DialogRecord LastDialog() {
    RzLibBase_DialogRecord record{};
    RzLibBase_LastDialog(&record);
    return record;
  }

  bool wide_text_before_ = false;
  std::string node_;
  Ref tab_;
  IDC_AutoSPtr<veltra_ns::T_ObjectInstance> storage_;
  Ref items_;
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItemList> item_list_;
};

// The child windows of a window by class, in screen order from the top.
inline std::vector<HWND> ChildrenOfClass(HWND parent, const char* class_name) {
  struct Search {
    const char* name;
    std::vector<HWND> found;
  } search{class_name, {}};
  EnumChildWindows(
      parent,
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        char name[32] = {};
        GetClassNameA(window, name, sizeof(name));
        if (lstrcmpiA(name, s->name) == 0) s->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  std::stable_sort(search.found.begin(), search.found.end(), [](HWND a, HWND b) {
    RECT ra{}, rb{};
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
  });
  return search.found;
}

}  // namespace panel_test

#endif  // SPFGUI_TESTS_EDITOR_FIXTURE_H_
