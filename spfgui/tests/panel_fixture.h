// One panel for a test: a tab with the application base on a node named
// after the test, and its tab-item list; items are added with titles and
// gadgets from presets.
#ifndef SPFGUI_TESTS_PANEL_FIXTURE_H_
#define SPFGUI_TESTS_PANEL_FIXTURE_H_

#include <initializer_list>
#include <string>

#include "gtest/gtest.h"
#include "panel_support.h"
#include "rzlibbase/base_context.h"
#include "veltratandem/tandem_components_controls.h"
#include "veltratandem/tandem_controls.h"
#include "veltratandem/veltratandem.h"

namespace panel_test {

inline uint32_t CountOf(IDC_Unknown* object) {
  object->AddRef();
  return object->Release();
}

class PanelFixture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Veltra_OpenLibrary_ys(nullptr, "Mirelanta40SpfGuiexp"), nullptr);
    live_before_ = VeltraTandem_LiveComponents();
    node_ = std::string("/") + testing::UnitTest::GetInstance()->current_test_info()->name();
    Ref context(RzLibBase_NewBaseContext());
    tab_ = Make(kcom_ns::GUID_SpfGuiTab, context.Get());
    ASSERT_TRUE(tab_);
    // The context was asked and let go.
    EXPECT_EQ(CountOf(context.Get()), 1u);
    storage_ = As<veltra_ns::T_ObjectInstance>(tab_);
    ASSERT_TRUE(storage_);
    ASSERT_TRUE(storage_->Create(nullptr, nullptr, nullptr, node_.c_str()));
    items_ = Out([&](IDC_Unknown** out) { As<main_ns::kcom_ns::T_SpfGuiTab>(tab_)->GetTabItemList(out); });
    item_list_ = As<main_ns::kcom_ns::T_SpfGuiTabItemList>(items_);
    ASSERT_TRUE(item_list_);
  }
  void TearDown() override {
    item_list_.Reset();
    items_.Reset();
    if (storage_) storage_->Close();
    storage_.Reset();
    tab_.Reset();
    Veltra_Remove_tpsi(nullptr, nullptr, node_.c_str(), 1);
  }
  // A new item with the title (none for null) and gadgets from the presets.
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

  int live_before_ = 0;
  std::string node_;
  Ref tab_;
  IDC_AutoSPtr<veltra_ns::T_ObjectInstance> storage_;
  Ref items_;
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItemList> item_list_;
};

}  // namespace panel_test

#endif  // SPFGUI_TESTS_PANEL_FIXTURE_H_
