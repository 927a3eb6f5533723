// A panel built through the companion: tabs, tab items and gadgets in the
// stand-in list containers, what they write into the tree, their binding
// and forwarding, the references they leave behind, and a saved panel opened
// again by a new tab in a second process.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/handles.h"
#include "gtest/gtest.h"
#include "handover.h"
#include "panel_fixture.h"
#include "second_process.h"
#include "rzlibbase/base_context.h"
#include "veltratandem/tandem_controls.h"
#include "veltratandem/veltratandem.h"

namespace {

using namespace panel_test;
using main_ns::kcom_ns::T_SpfGuiGadgetList;
using main_ns::kcom_ns::T_SpfGuiTab;
using main_ns::kcom_ns::T_SpfGuiTabItem;
using main_ns::kcom_ns::T_SpfGuiTabItemList;

// One panel, with its items' gadgets at hand.
class PanelTest : public PanelFixture {
 protected:
  Ref GadgetsOf(const Ref& item) {
    return Out([&](IDC_Unknown** out) { As<T_SpfGuiTabItem>(item)->GetGadgetList(out); });
  }
  Ref GadgetAt(const Ref& gadgets, uint32_t index) {
    return Out([&](IDC_Unknown** out) { As<T_SpfGuiGadgetList>(gadgets)->Get(index, out); });
  }
};

TEST_F(PanelTest, GadgetsWriteTheirPresetsSettings) {
  Ref first = AddItem("Rotation", {11, 3});
  Ref second = AddItem("Plain", {0, 1});
  EXPECT_EQ(item_list_->Count(), 2);
  const struct {
    Ref* item;
    uint32_t index;
    const char* group;
    const char* attr;
    const char* kind;
    const char* level_index;
  } cases[] = {
      {&first, 0, "transform-A", "transXY,rotZ,adjustSize", "3", "0"},
      {&first, 1, "overlay-A", "", "8", "0"},
      {&second, 0, "image-A", "", "(none)", "(none)"},
      {&second, 1, "transform-A", "", "(none)", "(none)"},
  };
  for (const auto& c : cases) {
    Ref gadget = GadgetAt(GadgetsOf(*c.item), c.index);
    ASSERT_TRUE(gadget) << c.group;
    kcom::IteratorHolder node(As<veltra_ns::T_AllocIterator>(gadget)->AllocIterator());
    EXPECT_EQ(ReadText(node.get(), "settings/gadget"), c.group);
    EXPECT_EQ(ReadText(node.get(), "settings/attr"), c.attr);
    int value = 0;
    const std::string kind =
        Veltra_Read32Bit_tpsi(node.get(), nullptr, "settings/kind", &value) ? std::to_string(value) : "(none)";
    const std::string index =
        Veltra_Read32Bit_tpsi(node.get(), nullptr, "settings/index", &value) ? std::to_string(value) : "(none)";
    EXPECT_EQ(kind, c.kind) << c.group;
    EXPECT_EQ(index, c.level_index) << c.group;
  }
  // The item's title is stored as its key.
  kcom::IteratorHolder tab_node(Veltra_AllocIterator_tps(nullptr, nullptr, node_.c_str()));
  char title[64];
  EXPECT_TRUE(As<T_SpfGuiTabItem>(first)->GetTitle(title, sizeof(title)));
  EXPECT_STREQ(title, "Rotation");

  // Made without a context: no preset, no "settings".
  Ref loose = Make(libspfgui::lib_ns::GUID_Prv_SpfGuiEpVumComA, nullptr);
  const std::string loose_node = node_ + "-loose";
  ASSERT_TRUE(As<veltra_ns::T_ObjectInstance>(loose)->Create(nullptr, nullptr, nullptr, loose_node.c_str()));
  EXPECT_EQ(Veltra_IsExists_tps(nullptr, nullptr, (loose_node + "/settings").c_str()), 0);
  EXPECT_EQ(Veltra_IsExists_tps(nullptr, nullptr, loose_node.c_str()), 1);
  Veltra_Remove_tpsi(nullptr, nullptr, loose_node.c_str(), 1);
}

TEST_F(PanelTest, ChildrenAnswerTheTabsBaseThroughTheirOwners) {
  Ref item = AddItem("Page", {11});
  Ref gadget = GadgetAt(GadgetsOf(item), 0);
  main_ns::T_Base* const base = RzLibBase_Base();
  EXPECT_EQ(As<main_ns::kcom_ns::T_GetBase>(tab_)->GetBase(), base);
  // The list forwards to the tab when the container refuses.
  ASSERT_TRUE(As<main_ns::kcom_ns::T_GetBase>(items_));
  EXPECT_EQ(As<main_ns::kcom_ns::T_GetBase>(items_)->GetBase(), base);
  // gadget -> its item -> the tab.
  ASSERT_TRUE(As<main_ns::kcom_ns::T_GetBase>(gadget));
  EXPECT_EQ(As<main_ns::kcom_ns::T_GetBase>(gadget)->GetBase(), base);
  // The tab's storage is its container's.
  IDC_AutoSPtr<veltra_ns::T_ObjectInstance> tab_storage = As<veltra_ns::T_ObjectInstance>(tab_);
  interface_kcom_ns::IDC_NamedGUID record = {};
  tab_storage->ReadGuid(&record);
  EXPECT_STREQ(record.name, "libkcom_ns::GUID_VeltraItcContainer");
  // Factories only with a base.
  Ref maker = Out([&](IDC_Unknown** out) { tab_->QueryInterface(&kcom_ns::GUID_ModelSettings.guid, out); });
  EXPECT_TRUE(maker);
  Ref no_base = Make(kcom_ns::GUID_SpfGuiTab, nullptr);
  IDC_Unknown* const mark = reinterpret_cast<IDC_Unknown*>(0x99);
  IDC_Unknown* out = mark;
  EXPECT_EQ(no_base->QueryInterface(&kcom_ns::GUID_ModelSettings.guid, &out), -1);
  EXPECT_EQ(out, mark);
  EXPECT_FALSE(As<T_SpfGuiTab>(no_base)->GetTabItemList(&out));
  // Bound later to a base, it has one.
  Ref context(RzLibBase_NewBaseContext());
  EXPECT_EQ(As<main_ns::kcom_ns::T_Bind>(no_base)->Bind(&kcom_ns::GUID_MainBase.guid, context.Get()), 0);
  EXPECT_EQ(As<main_ns::kcom_ns::T_GetBase>(no_base)->GetBase(), base);
  EXPECT_EQ(As<main_ns::kcom_ns::T_Bind>(no_base)->Bind(&T_SpfGuiTab::kId.guid, context.Get()), -1);
}

TEST_F(PanelTest, FetchingAnElementTwiceBindsItOnce) {
  AddItem("Page", {});
  Ref first = Out([&](IDC_Unknown** out) { item_list_->Get(0, out); });
  const uint32_t tab_count = CountOf(tab_.Get());
  Ref again = Out([&](IDC_Unknown** out) { item_list_->Get(0, out); });
  EXPECT_EQ(first.Get(), again.Get());
  EXPECT_EQ(CountOf(tab_.Get()), tab_count);
  IDC_Unknown* out = nullptr;
  EXPECT_FALSE(item_list_->Get(1, &out));
  EXPECT_FALSE(item_list_->Move(0, 1));
  EXPECT_FALSE(item_list_->Remove(1));
}

TEST_F(PanelTest, AGadgetMadeWithoutOutIsHeldByTheListAlone) {
  Ref item = AddItem("Page", {3});
  Ref gadget = GadgetAt(GadgetsOf(item), 0);
  // The container's reference and ours: no creation reference left over.
  EXPECT_EQ(CountOf(gadget.Get()), 2u);
}

// A stored order that names one item three times opens that item once (the
// companion notes the repeats); once an item's node is gone its operations
// fail instead of reaching into the removed node, and the panel still
// closes and saves.
TEST_F(PanelTest, ARepeatedOrderEntryOpensOnceAndAGoneItemFailsCleanly) {
  AddItem("Rotation", {11});
  storage_->Close();
  ASSERT_EQ(Veltra_SetCString_tpss(nullptr, nullptr, (node_ + "/order").c_str(), "e0,e0,e0"), 1);
  VeltraTandem_ClearTrace();
  VeltraTandem_EnableTrace(1);
  ASSERT_TRUE(storage_->Open(nullptr, nullptr, node_.c_str()));
  VeltraTandem_EnableTrace(0);
  std::vector<char> trace(size_t(VeltraTandem_ReadTrace(nullptr, 0)) + 1);
  VeltraTandem_ReadTrace(trace.data(), int(trace.size()));
  EXPECT_NE(std::string(trace.data()).find("container.Open skips the repeated entry e0"), std::string::npos)
      << trace.data();
  ASSERT_EQ(item_list_->Count(), 1);
  Ref item = Out([&](IDC_Unknown** out) { item_list_->Get(0, out); });
  IDC_AutoSPtr<T_SpfGuiTabItem> page = As<T_SpfGuiTabItem>(item);
  ASSERT_TRUE(page);
  char title[32] = "";
  EXPECT_TRUE(page->GetTitle(title, sizeof title));
  EXPECT_STREQ(title, "Rotation");
  Ref gadgets = GadgetsOf(item);
  EXPECT_EQ(As<T_SpfGuiGadgetList>(gadgets)->Count(), 1);
  // Edits go to the one copy.
  EXPECT_TRUE(page->SetTitle("Zweite"));
  EXPECT_TRUE(As<T_SpfGuiGadgetList>(gadgets)->New(nullptr, 3));
  EXPECT_EQ(As<T_SpfGuiGadgetList>(gadgets)->Count(), 2);
  EXPECT_TRUE(page->GetTitle(title, sizeof title));
  EXPECT_STREQ(title, "Zweite");

  ASSERT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, (node_ + "/e0").c_str(), 1), 1);
  // A title that cannot be read is an empty one.
  page->GetTitle(title, sizeof title);
  EXPECT_STREQ(title, "");
  EXPECT_FALSE(page->SetTitle("again"));
  EXPECT_FALSE(As<T_SpfGuiGadgetList>(gadgets)->New(nullptr, 3));
  gadgets.Reset();
  page.Reset();
  item.Reset();
  char temp[MAX_PATH];
  GetTempPathA(sizeof(temp), temp);
  const std::string stream = std::string(temp) + "repeated-" + std::to_string(GetCurrentProcessId()) + ".strm";
  EXPECT_EQ(Veltra_Save_tpsss(nullptr, nullptr, node_.c_str(), stream.c_str(), "panel"), 1) << Veltra_LastError();
  DeleteFileA(stream.c_str());
}

TEST_F(PanelTest, CloseBreaksTheCyclesAndNothingStaysAlive) {
  {
    Ref item = AddItem("Page", {11, 3});
    Ref gadget = GadgetAt(GadgetsOf(item), 1);
    Ref avail = Out([&](IDC_Unknown** out) { As<T_SpfGuiTabItem>(item)->GetAvailGadgetList(out); });
    EXPECT_EQ(As<main_ns::kcom_ns::T_SpfGuiAvailGadgetList>(avail)->Count(), 20);
    Ref avail_items = Out([&](IDC_Unknown** out) { As<T_SpfGuiTab>(tab_)->GetAvailTabItemList(out); });
    EXPECT_EQ(As<main_ns::kcom_ns::T_SpfGuiAvailTabItemList>(avail_items)->Count(), 0);
    // One tab container, one item container.
    EXPECT_EQ(VeltraTandem_LiveComponents(), live_before_ + 2);
  }
  item_list_.Reset();
  items_.Reset();
  EXPECT_TRUE(storage_->Close());
  storage_.Reset();
  tab_.Reset();
  EXPECT_EQ(VeltraTandem_LiveComponents(), live_before_);
}

// Opening a stored panel leaves out an element whose class cannot be made
// again, and says so.
TEST_F(PanelTest, AnElementOfAClassThatCannotBeMadeIsDroppedWithAMessage) {
  AddItem("Eins", {});
  AddItem("Zwei", {});
  item_list_.Reset();
  items_.Reset();
  ASSERT_TRUE(storage_->Close());
  // The tab keeps its list on its own node.
  const std::string list = node_ + "/";
  char order[64] = {};
  ASSERT_EQ(Veltra_ReadString_tpssi(nullptr, nullptr, (list + "order").c_str(), order, sizeof(order)), 1);
  const std::string orders(order);
  const std::string second = orders.substr(orders.find(',') + 1);
  const std::string unknown = "{0BADC1A5-0000-4000-8000-000000000000}";
  ASSERT_EQ(Veltra_SetCString_tpss(nullptr, nullptr, (list + second + "/class").c_str(), unknown.c_str()), 1);
  VeltraTandem_EnableTrace(1);
  VeltraTandem_ClearTrace();
  EXPECT_TRUE(storage_->Open(nullptr, nullptr, node_.c_str()));
  const std::vector<std::string> lines = veltratandem::TraceLines();
  VeltraTandem_EnableTrace(0);
  items_ = Out([&](IDC_Unknown** out) { As<T_SpfGuiTab>(tab_)->GetTabItemList(out); });
  item_list_ = As<main_ns::kcom_ns::T_SpfGuiTabItemList>(items_);
  ASSERT_TRUE(item_list_);
  EXPECT_EQ(item_list_->Count(), 1);
  const std::string message = "container.Open " + second + ": class " + unknown + " cannot be made; dropped";
  EXPECT_NE(std::find(lines.begin(), lines.end(), message), lines.end()) << message;
}

TEST(LoosePanelTest, WithoutNodeOrContainerTitlesFailAndListsAreEmpty) {
  ASSERT_NE(Veltra_OpenLibrary_ys(nullptr, "Mirelanta40SpfGuiexp"), nullptr);
  Ref item = Make(libspfgui::lib_ns::GUID_Prv_SpfGuiTabItem, nullptr);
  IDC_AutoSPtr<T_SpfGuiTabItem> page = As<T_SpfGuiTabItem>(item);
  char title[16] = "x";
  EXPECT_FALSE(page->GetTitle(title, sizeof(title)));
  EXPECT_FALSE(page->SetTitle("Page"));
  Ref gadgets = Out([&](IDC_Unknown** out) { page->GetGadgetList(out); });
  ASSERT_TRUE(gadgets);
  EXPECT_EQ(As<T_SpfGuiGadgetList>(gadgets)->Count(), -1);
  EXPECT_FALSE(As<T_SpfGuiGadgetList>(gadgets)->New(nullptr, 3));
  // A container that cannot be made fails the item's Create; its node stays.
  VeltraTandem_FailCall("tandem.QKCom", 1);
  EXPECT_FALSE(As<veltra_ns::T_ObjectInstance>(item)->Create(nullptr, nullptr, nullptr, "/loose-item"));
  VeltraTandem_FailCall(nullptr, 0);
  EXPECT_TRUE(page->SetTitle("Page"));
  EXPECT_TRUE(As<veltra_ns::T_ObjectInstance>(item)->Close());
  Veltra_Remove_tpsi(nullptr, nullptr, "/loose-item", 1);
}

// The report the panel tool writes for a saved panel.
std::vector<std::string> OpenInSecondProcess(const std::string& stream, const std::string& report) {
  const std::string tool = SPFGUI_PANEL_TOOL_PATH;
  return RunAndReadReport("\"" + tool + "\" \"" + stream + "\" \"" + report + "\"", report);
}

TEST_F(PanelTest, ASavedPanelOpensInANewProcessWithItsOrder) {
  AddItem("Rotation", {11, 3});
  AddItem("Zweite", {0, 1, 5});
  EXPECT_TRUE(item_list_->Move(0, 1));
  char temp[MAX_PATH];
  GetTempPathA(sizeof(temp), temp);
  const std::string stream = std::string(temp) + "panel-" + std::to_string(GetCurrentProcessId()) + ".strm";
  const std::string report = stream + ".txt";
  ASSERT_EQ(Veltra_Save_tpsss(nullptr, nullptr, node_.c_str(), stream.c_str(), "panel"), 1) << Veltra_LastError();
  const std::vector<std::string> expected = {
      "items 2",          "item Zweite 3",      "gadget image-A",   "gadget transform-A", "gadget image-A",
      "item Drehung 2", "gadget transform-A", "gadget overlay-A",
  };
  EXPECT_EQ(OpenInSecondProcess(stream, report), expected);
  DeleteFileA(stream.c_str());
  DeleteFileA(report.c_str());
}

}  // namespace

namespace {

// The companion's list container is called as the real one, built by the
// other compiler, is: the callee ends the holder argument, a refused
// element too (an index past the end, a failure the companion was told to
// make), so nothing keeps a reference the caller handed over.
TEST(CompanionContainerTest, ARefusedElementIsEndedByTheContainer) {
  using apputil_ns::libkcom_ns::T_ContainerVecEdit;
  struct Refusal {
    const char* what;
    uint32_t index;
    const char* failing_call;
  };
  for (const Refusal& refusal : {Refusal{"index past the end", 1, nullptr},
                                 Refusal{"scripted failure", 0, "container.Append"}}) {
    SCOPED_TRACE(refusal.what);
    Ref container = Make(libkcom_ns::GUID_VeltraItcContainer, nullptr);
    IDC_AutoSPtr<T_ContainerVecEdit> edit = As<T_ContainerVecEdit>(container);
    Ref element = Make(libkcom_ns::GUID_VeltraItcContainer, nullptr);
    ASSERT_TRUE(edit && element);
    if (refusal.failing_call != nullptr) VeltraTandem_FailCall(refusal.failing_call, 1);
    EXPECT_EQ(HandOver(edit.Get(), &T_ContainerVecEdit::Insert, nullptr, refusal.index, kcom::Share(element.Get())),
              0);
    EXPECT_EQ(CountOf(element.Get()), 1u);
  }
}

}  // namespace
