// The run-time gadgets: the pages of the tab gadget, the page it remembers
// in the application's settings, the group container's children and
// options.
#include "run_time_panel.h"

#include <windows.h>

#include <string>

#include "gtest/gtest.h"
#include "handover.h"
#include "rzlibbase/base_context.h"
#include "rzlibbase/settings.h"

namespace spfgui_ns {
namespace {

// The counters are global because a page deletes itself in Dispose, so nothing kept in the object
// could be read afterwards. SetUp zeroes them, and tests that loop over cases zero the one they
// check again for each row.
int g_disposed = 0;
int g_saved = 0;
int g_loaded = 0;

// A page with its layout part that counts what reaches it.
class CountingPage : public main_ns::T_Gui, public intui_gui::IDC_Group {
 public:
  void Dispose() override {
    ++g_disposed;
    delete this;
  }
  // The page is its own layout part, so comparing a child of the tab control with
  // Page(i)->GetGuiInterface() tells which page is inserted.
  intui_gui::IDC_GuiInterface* GetGuiInterface() override { return this; }
  bool LoadState() override { return ++g_loaded, true; }
  bool SaveState() override { return ++g_saved, true; }
};

// A gadget without a layout part.
class PlainGadget final : public main_ns::T_Gui {
 public:
  void Dispose() override {
    ++g_disposed;
    delete this;
  }
};

// Gives each test its own settings file and zeroed counters, so that a page remembered by one test
// can't decide which page another one shows.
class RunTimePanelTest : public testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    // The process id keeps test processes that run at the same time out of each other's file. The
    // file is deleted before use as well, since a run that was broken off may have left one under
    // the same id.
    file_ = std::string(temp) + "spfgui-settings-" + std::to_string(GetCurrentProcessId()) + ".ini";
    DeleteFileA(file_.c_str());
    SetEnvironmentVariableA("RZLIBBASE_SETTINGS", file_.c_str());
    g_disposed = g_saved = g_loaded = 0;
  }
  void TearDown() override {
    // A null value removes the variable from the environment instead of setting it to an empty
    // text.
    SetEnvironmentVariableA("RZLIBBASE_SETTINGS", nullptr);
    DeleteFileA(file_.c_str());
  }
  // The caller's holder stays the owner; the pointer returned is only borrowed and is dead once
  // the holder is released.
  static T_TabGadget* WithPages(main_ns::T_GuiHolder& holder, int pages) {
    holder = NewTabGadget(RzLibBase_Base(), 0);
    auto* tabs = static_cast<T_TabGadget*>(holder.Get());
    for (int i = 0; i < pages; ++i) EXPECT_TRUE(tabs->AddChild(main_ns::MakeGadget<CountingPage>(), 0));
    return tabs;
  }
  // The default of -100 is none of the page numbers the tests store or expect, so a key that was
  // never written can't pass for a saved page.
  static int32_t Stored(const char* key) {
    IDC_AutoSPtr<main_ns::T_SettingsSection> section = main_ns::OpenSettingsSection(RzLibBase_Base(), kTabStateSection);
    return section->ReadInt(key, -100);
  }
  static void Store(const char* key, int32_t value) {
    IDC_AutoSPtr<main_ns::T_SettingsSection> section = main_ns::OpenSettingsSection(RzLibBase_Base(), kTabStateSection);
    section->WriteInt(key, value);
  }
  std::string file_;
};

TEST_F(RunTimePanelTest, TheFirstPageIsShownAndTabsCarryThePageIndex) {
  main_ns::T_GuiHolder holder;
  T_TabGadget* tabs = WithPages(holder, 3);
  EXPECT_EQ(tabs->PageCount(), 3);
  EXPECT_EQ(tabs->CurrentPage(), 0);
  intui_gui::IDC_EntryList* entries = tabs->Tabs().Entries();
  ASSERT_EQ(entries->Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(entries->At(i)->id, i);
  // Only the current page is in the tab control.
  EXPECT_EQ(tabs->Tabs().ChildOfNode(tabs->Tabs().NextChild(nullptr)), tabs->Page(0)->GetGuiInterface());
  // Asking for the child after the first one must give null: this proves that the other two pages
  // are held by the gadget but not inserted.
  EXPECT_EQ(tabs->Tabs().NextChild(tabs->Tabs().NextChild(nullptr)), nullptr);
  tabs->Select(2);
  EXPECT_EQ(tabs->CurrentPage(), 2);
  EXPECT_EQ(tabs->Tabs().ChildOfNode(tabs->Tabs().NextChild(nullptr)), tabs->Page(2)->GetGuiInterface());
  EXPECT_EQ(tabs->Tabs().GetValue()->id, 2);
  // The title of the last page; a page without a layout part is disposed.
  EXPECT_TRUE(tabs->SetTextEx("Last", -1, 0));
  EXPECT_STREQ(string_text(entries->At(2)->text), "Last");
  // True here doesn't mean that the page was taken: the gadget without a layout part is disposed
  // and the count stays at 3. A caller has to compare PageCount to find out.
  EXPECT_TRUE(tabs->AddChild(main_ns::MakeGadget<PlainGadget>(), 0));
  EXPECT_EQ(g_disposed, 1);
  EXPECT_EQ(tabs->PageCount(), 3);
}

TEST_F(RunTimePanelTest, LoadStateSelectsTheStoredPageClampedAndTheHeaderFollows) {
  // Three pages allow the indexes 0 to 2, so a stored 7 is clamped to 2 and -2 to 0, while 1 and 2
  // pass unchanged.
  const struct {
    int32_t stored;
    int32_t page;
  } kCases[] = {{7, 2}, {-2, 0}, {1, 1}, {2, 2}};
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.stored);
    Store("panel", row.stored);
    main_ns::T_GuiHolder holder;
    T_TabGadget* tabs = WithPages(holder, 3);
    // The name is the key under which the page is stored, so it has to be set before LoadState.
    tabs->SetStateName("panel");
    // The counter runs on over the rows; without the reset the second row would see 6 instead of
    // 3.
    g_loaded = 0;
    EXPECT_TRUE(tabs->LoadState());
    EXPECT_EQ(tabs->CurrentPage(), row.page);
    EXPECT_EQ(tabs->Tabs().GetValue()->id, row.page) << "the header shows the page shown";
    EXPECT_EQ(g_loaded, 3);
    EXPECT_EQ(tabs->Tabs().ChildOfNode(tabs->Tabs().NextChild(nullptr)), tabs->Page(row.page)->GetGuiInterface());
    holder.Release();
    // The next save keeps the page shown, not the number stored.
    EXPECT_EQ(Stored("panel"), row.page);
  }
}

TEST_F(RunTimePanelTest, DisposeSavesThePageWhileThePagesLiveAndDisposesThemOnce) {
  main_ns::T_GuiHolder holder;
  T_TabGadget* tabs = WithPages(holder, 3);
  tabs->SetStateName("dispose");
  tabs->Select(1);
  // Both Dispose and the destructor may come to save the state. If each did so for the pages,
  // g_saved would be 6 here and not 3.
  holder.Release();
  EXPECT_EQ(Stored("dispose"), 1);
  EXPECT_EQ(g_disposed, 3);
  EXPECT_EQ(g_saved, 3) << "each page saves once, before it is disposed";
}

TEST_F(RunTimePanelTest, ASeventeenthPageIsRefusedAndDisposed) {
  main_ns::T_GuiHolder holder;
  T_TabGadget* tabs = WithPages(holder, T_TabGadget::kMaxPages);
  ASSERT_EQ(tabs->PageCount(), 16);
  EXPECT_FALSE(tabs->AddChild(main_ns::MakeGadget<CountingPage>(), 0));
  EXPECT_EQ(g_disposed, 1);
  EXPECT_EQ(tabs->PageCount(), 16);
  EXPECT_EQ(tabs->Tabs().Entries()->Count(), 16);
  // An index past the end is clamped, not refused: with 16 pages, 40 becomes 15.
  tabs->Select(40);
  EXPECT_EQ(tabs->CurrentPage(), 15);
  holder.Release();
  // The refused page and the 16 held ones make 17.
  EXPECT_EQ(g_disposed, 17);
}

TEST_F(RunTimePanelTest, NoPagesSelectNothingAndAPageNotOwnedIsNotDisposed) {
  // The stored 2 has no page to be clamped to. LoadState still answers true, and the current page
  // stays at -1.
  Store("empty", 2);
  main_ns::T_GuiHolder holder;
  T_TabGadget* tabs = WithPages(holder, 0);
  tabs->SetStateName("empty");
  EXPECT_TRUE(tabs->LoadState());
  EXPECT_EQ(tabs->CurrentPage(), -1);
  main_ns::T_GuiHolder kept = main_ns::MakeGadget<CountingPage>();
  // Flag 1 leaves the page with its owner. Two holders name the same gadget during this call, so a
  // tab gadget that disposed of it would leave `kept` with a dead pointer.
  EXPECT_TRUE(tabs->AddChild(main_ns::T_GuiHolder(kept.Get()), 1));
  holder.Release();
  EXPECT_EQ(g_disposed, 0);
  kept.Release();
  EXPECT_EQ(g_disposed, 1);
}

TEST_F(RunTimePanelTest, GroupContainerHoldsItsChildrenAndTakesOptions) {
  main_ns::T_GuiHolder holder = NewGroupContainer();
  auto* group = static_cast<T_GroupContainer*>(holder.Get());
  intui_gui::IDC_Group& layout = group->Group();
  // The starting values, against which the margin checks further down show a change.
  EXPECT_EQ(layout.Layout().spacing, 12);
  EXPECT_EQ(layout.Layout().border_left, 0);
  EXPECT_TRUE(group->AddChild(main_ns::MakeGadget<CountingPage>(), 0));
  EXPECT_TRUE(group->AddChild(main_ns::MakeGadget<CountingPage>(), 0));
  // The group container answers false for a child without a layout part, where the tab gadget
  // answers true; both dispose of it.
  EXPECT_FALSE(group->AddChild(main_ns::MakeGadget<PlainGadget>(), 0));
  EXPECT_EQ(g_disposed, 1);
  EXPECT_EQ(group->ChildCount(), 2);
  group->SaveState();
  EXPECT_EQ(g_saved, 2);

  // The order is left, top, right, bottom, so the left border must become 1 and the bottom one 4.
  const int32_t margins[4] = {1, 2, 3, 4};
  EXPECT_TRUE(group->SetOptionRecord(nullptr, kOptionMargins));
  EXPECT_EQ(layout.Layout().border_left, 0) << "a null record is ignored";
  EXPECT_TRUE(group->SetOptionRecord(margins, kOptionMargins));
  EXPECT_EQ(layout.Layout().border_left, 1);
  EXPECT_EQ(layout.Layout().border_bottom, 4);
  // Only the margins need a record; alignment and the size options work with null. The flags
  // expected are 0x0F | 0x19 = 0x1F.
  EXPECT_TRUE(group->SetOptionRecord(nullptr, kOptionAlignment));
  EXPECT_EQ(layout.Layout().default_flags, 15 | 0x19);
  EXPECT_TRUE(group->SetOptionRecord(nullptr, kOptionMaxSize));
  EXPECT_TRUE(group->SetOptionRecord(nullptr, kOptionMinWidth));
  // Size options add up: after both calls the flags are 0x700, so the second has not replaced the
  // first. The unknown option 999 then leaves them alone.
  EXPECT_EQ(layout.GroupState().size_flags, 0x500 | 0x200);
  EXPECT_TRUE(group->SetOptionRecord(nullptr, 999));
  EXPECT_EQ(layout.GroupState().size_flags, 0x500 | 0x200);

  group->RemoveAll();
  // The plain gadget refused earlier and the two children make 3.
  EXPECT_EQ(g_disposed, 3);
  EXPECT_EQ(group->ChildCount(), 0);
  EXPECT_EQ(layout.NextChild(nullptr), nullptr);
}

// Code built by the other compiler ends nothing it passed by value (called
// here as it calls): each gadget the two run-time gadgets refuse is
// disposed once, by them.
TEST_F(RunTimePanelTest, RefusedGadgetsAreDisposedByTheCalleeForACallerThatEndsNothing) {
  const struct {
    const char* what;
    bool group;
    int pages;
    bool with_layout;
    bool answer;
  } kCases[] = {
      {"tab, no layout part", false, 1, false, true},
      {"tab, seventeenth page", false, T_TabGadget::kMaxPages, true, false},
      {"group, no layout part", true, 1, false, false},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    main_ns::T_GuiHolder holder;
    if (row.group) {
      holder = NewGroupContainer();
      for (int i = 0; i < row.pages; ++i) EXPECT_TRUE(holder->AddChild(main_ns::MakeGadget<CountingPage>(), 0));
    } else {
      WithPages(holder, row.pages);
    }
    // Cleared after the owner is filled, so that the next check counts the refused gadget alone.
    g_disposed = 0;
    main_ns::T_GuiHolder refused;
    if (row.with_layout) {
      refused = main_ns::MakeGadget<CountingPage>();
    } else {
      refused = main_ns::MakeGadget<PlainGadget>();
    }
    EXPECT_EQ(HandOver(holder.Get(), &main_ns::T_Gui::AddChild, std::move(refused), 0), row.answer);
    EXPECT_EQ(g_disposed, 1);
    g_disposed = 0;
    holder.Release();
    EXPECT_EQ(g_disposed, row.pages) << "the gadgets taken are disposed with their owner";
  }
}

}  // namespace
}  // namespace spfgui_ns
