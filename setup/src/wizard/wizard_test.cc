// The wizard's navigation over a fake page factory, and its window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/protocol.h"
#include "setup/wizard.h"
#include "setup/wizard_window.h"
#include "testing/wizard_test_util.h"

namespace setup_ns {
namespace {

using NavigationTest = WizardTest;

// The table checks both directions of the lookup. Direction 1 walks forward and 2 walks back, the
// reverse of GotoPage's actions, where 1 is Back and 2 is Next. A result of -1 means the wizard
// ends, 0 that the id is not in the mode's list. The two directions are not mirror images: in mode
// 1 the page after 24 is 10, but the page before 10 is 13, so Back passes over 23 and 24.
TEST_F(NavigationTest, SequenceLookups) {
  struct Case {
    int32_t mode;
    int32_t id;
    int32_t direction;
    int32_t expected;
  };
  const Case cases[] = {
      {1, 13, 1, 23},  {1, 24, 1, 10}, {1, 5, 1, -1},   // the terminator ends the wizard
      {1, 10, 2, 13},  {1, 8, 2, -1},  {1, 9, 2, 8},
      {3, 13, 1, 23},  {3, 24, 1, 12}, {4, 13, 1, 21},  {4, 21, 2, 13},
      {2, 2, 1, 11},   {2, 11, 1, 6},  {5, 14, 1, -1},
      {1, 77, 1, 0},   {1, 77, 2, 0},  // not in the list
      {0, 1, 1, -1},   {6, 1, 2, -1},  // no list
  };
  for (const Case& c : cases) {
    MakeWizard(c.mode);
    EXPECT_EQ(c.expected, PageSequenceLookup(*app_, c.id, c.direction))
        << "mode " << c.mode << " id " << c.id << " direction " << c.direction;
  }
}

// Each case shows one page, makes one GotoPage call and compares the ids it tried on the way. For
// example, in mode 3 with pages only for 8 and 12, Next from 8 misses at 9, 13, 23 and 24 and
// stops at 12. When no page is found, the page shown before stays current and the window is
// finished.
TEST_F(NavigationTest, GotoPageSkipsPagesThatGiveNothing) {
  struct Case {
    const char* what;
    int32_t mode;
    // The ids the fake factory makes a page for; every other id is a miss that GotoPage has to
    // skip.
    std::set<int32_t> pages;
    int32_t from;    // the page shown first
    int32_t target;  // GotoPage's id
    int32_t action;
    // Ids in the order they were tried, with the one that finally gave a page as the last entry.
    std::vector<int32_t> tried;
    int32_t shown;  // the current id afterwards
    bool quit;
    const char* error;  // expected protocol text, or null for none
  };
  const Case cases[] = {
      {"install: Next from 13 passes 23 and 24", 1, {13, 10}, 13, 13, 2, {23, 24, 10}, 10, false, nullptr},
      {"install: Back from 10 shows 13", 1, {10, 13}, 10, 10, 1, {13}, 13, false, nullptr},
      {"install: Back from 10 without 13 and 9 reaches 8", 1, {10, 8}, 10, 10, 1, {13, 9, 8}, 8, false, nullptr},
      {"update, folder known: 8 to 13", 3, {8, 13, 12}, 8, 8, 2, {9, 13}, 13, false, nullptr},
      {"update, no hosts: 8 to 12", 3, {8, 12}, 8, 8, 2, {9, 13, 23, 24, 12}, 12, false, nullptr},
      {"Next onto the terminator ends the wizard", 1, {5}, 5, 5, 2, {}, 5, true, nullptr},
      {"Back where there is no previous page ends it", 1, {8}, 8, 8, 1, {}, 8, true, nullptr},
      {"Cancel ends it", 1, {8}, 8, 8, 3, {}, 8, true, nullptr},
      {"a mode without a list ends it on Next", 0, {1}, 1, 1, 2, {}, 1, true, nullptr},
      {"any other action shows the id itself", 1, {1, 8}, 1, 8, 0, {8}, 8, false, nullptr},
      {"... and skips backwards from it", 1, {1, 8}, 1, 9, 0, {9, 8}, 8, false, nullptr},
      {"... down to an id outside the list", 1, {1}, 1, 77, 0, {77}, 1, true, "Result Page: PGID_None\n"},
      {"a skip back that runs out of the list ends it", 1, {1, 10}, 10, 10, 1, {13, 9, 8}, 10, true, nullptr},
  };
  for (const Case& c : cases) {
    MakeWizard(c.mode);
    FakePages() = c.pages;
    ASSERT_TRUE(ViewPage(*app_, c.from)) << c.what;
    // The mark comes after the starting page is shown, so that page is not counted among the tried
    // ids.
    Mark();
    EXPECT_TRUE(GotoPage(*app_, c.target, c.action)) << c.what;
    EXPECT_EQ(c.tried, ViewedSince()) << c.what;
    EXPECT_EQ(c.shown, CurrentPageId()) << c.what;
    EXPECT_EQ(c.quit, window_->IsFinished()) << c.what;
    if (c.error != nullptr) EXPECT_NE(std::string::npos, Since().find(c.error)) << c.what;
    // An ordinary end, such as the terminator or Cancel, must not write the "Result Page" line;
    // only an id outside the list does.
    if (c.error == nullptr) EXPECT_EQ(std::string::npos, Since().find("Result Page")) << c.what;
  }
}

// GotoPage gives up after nine misses in a row. From 30 it tries 31 to 39 and stops, although 40
// has a page, so 30 stays current and the window finishes.
TEST_F(NavigationTest, NinePagesWithoutAPageEndTheWizard) {
  // A chain longer than any built-in list: 30 then 31 to 40 without pages.
  static const PageSequenceEntry kChain[] = {{30, -1}, {31, 30}, {32, 31}, {33, 32}, {34, 33}, {35, 34}, {36, 35},
                                             {37, 36}, {38, 37}, {39, 38}, {40, 39}, {41, 40}, {-1, -1}};
  MakeWizard(7);
  OverridePageSequence(7, kChain, static_cast<int32_t>(std::size(kChain)));
  FakePages() = {30, 40};
  ASSERT_TRUE(ViewPage(*app_, 30));
  Mark();
  EXPECT_TRUE(GotoPage(*app_, 30, kActionNext));
  EXPECT_EQ((std::vector<int32_t>{31, 32, 33, 34, 35, 36, 37, 38, 39}), ViewedSince());
  EXPECT_NE(std::string::npos, Since().find("Cannot find next page\n"));
  EXPECT_TRUE(window_->IsFinished());
  EXPECT_EQ(30, CurrentPageId());

  // Eight misses still reach the ninth id's page.
  MakeWizard(7);
  // Dropping the first entry starts the list at 31. Next now misses at 32 to 39, which is eight
  // ids, and the ninth try reaches 40.
  OverridePageSequence(7, kChain + 1, static_cast<int32_t>(std::size(kChain)) - 1);
  FakePages() = {31, 40};
  ASSERT_TRUE(ViewPage(*app_, 31));
  EXPECT_TRUE(GotoPage(*app_, 31, kActionNext));
  EXPECT_EQ(40, CurrentPageId());
  EXPECT_FALSE(window_->IsFinished());
}

// The body is empty because the test only compares the function's address.
void SomeHook(SetupApplication&, int32_t) {}

// A failed ViewPage must change nothing: the page object, the current id and the button panel hook
// stay as they were, and the shown page is not told to leave.
TEST_F(NavigationTest, ViewPageOfAnIdWithoutAPageKeepsEverything) {
  MakeWizard(1);
  FakePages() = {1, 8};
  ASSERT_TRUE(ViewPage(*app_, 1));
  main_ns::T_Gui* first = window_->GetChild(kPageArea);
  SetButtonPanelHook(&SomeHook);
  SpyLog().clear();
  EXPECT_FALSE(ViewPage(*app_, 23));
  EXPECT_EQ(first, window_->GetChild(kPageArea));
  EXPECT_EQ(1, CurrentPageId());
  EXPECT_EQ(&SomeHook, ButtonPanelHook());
  // The message is built only when the check fails, so front() is not called on an empty log.
  EXPECT_TRUE(SpyLog().empty()) << "the shown page was left: " << SpyLog().front();

  // A page that is made clears the hook.
  EXPECT_TRUE(ViewPage(*app_, 8));
  EXPECT_EQ(nullptr, ButtonPanelHook());
}

// The order matters because the old page has to be left while it still exists, and its disposal
// must not trigger a layout of a half-changed window.
TEST_F(NavigationTest, ReplacingAPageLeavesTheOldOneAndDisposesItInOneHeldUpdate) {
  MakeWizard(1);
  FakePages() = {1, 8};
  PageSpy::watched_window_ = window_;
  ASSERT_TRUE(ViewPage(*app_, 1));
  SpyLog().clear();
  ASSERT_TRUE(ViewPage(*app_, 8));
  // Left, then the new page activated, then the old one disposed while the
  // window holds its updates and before the new page joins the area.
  EXPECT_EQ((std::vector<std::string>{"leave 1", "activate 8", "dispose 1 hold=1 pages=0"}), SpyLog());
  // The hold taken for the exchange is given back, so the window can lay itself out again.
  EXPECT_EQ(0, window_->TopWindow()->LayoutHold());
  EXPECT_EQ(8, CurrentPageId());
}

// When the very first page cannot be made, the current id stays 0. Back and Next look up 0, which
// is in no list, and end the wizard with the PGID_None line; Close ends it without a lookup and so
// without that line.
TEST_F(NavigationTest, AFirstPageWithoutAPageLeavesTheAreaEmpty) {
  for (int32_t action : {kActionBack, kActionNext, kActionClose}) {
    MakeWizard(1);
    FakePages() = {4};
    ShowButtonPanel(*app_);
    ASSERT_NE(nullptr, window_->GetChild(kButtonPanelArea));
    EXPECT_FALSE(ViewPage(*app_, 255));
    EXPECT_EQ(nullptr, window_->GetChild(kPageArea));
    EXPECT_EQ(0, CurrentPageId());
    Mark();
    EXPECT_TRUE(GotoPage(*app_, CurrentPageId(), action));
    EXPECT_TRUE(window_->IsFinished()) << "action " << action;
    EXPECT_TRUE(ViewedSince().empty());
    const bool none_line = Since().find("Result Page: PGID_None\n") != std::string::npos;
    EXPECT_EQ(action != kActionClose, none_line) << "action " << action;
  }
}

// With a null factory every creation fails cleanly with false, and the current id keeps its
// starting value 0.
TEST_F(NavigationTest, WithoutAFactoryNoPageIsMade) {
  MakeWizard(1, nullptr);
  EXPECT_FALSE(CreatePageThroughFactory(*app_, 1));
  EXPECT_FALSE(ViewPage(*app_, 1));
  EXPECT_EQ(0, CurrentPageId());
}

TEST_F(NavigationTest, WindowAreasAndCommands) {
  MakeWizard(1);
  // No page, or a page without a layout part, empties the area.
  EXPECT_TRUE(window_->AddChild(main_ns::T_GuiHolder(new PageSpy(1)), kPageArea));
  // An empty holder still removes page 1, because Put detaches the old page before it looks at the
  // new one. The false only says that nothing was placed.
  EXPECT_FALSE(window_->AddChild({}, kPageArea));
  EXPECT_EQ(nullptr, window_->GetChild(kPageArea));
  // The window has no area 2. It still takes ownership of the page and disposes it, which is where
  // "dispose 2" comes from.
  EXPECT_FALSE(window_->AddChild(main_ns::T_GuiHolder(new PageSpy(2)), 2));
  EXPECT_EQ((std::vector<std::string>{"dispose 1", "dispose 2"}), SpyLog());
  EXPECT_EQ(nullptr, window_->GetChild(2));

  // Only the quit command finishes the window.
  EXPECT_FALSE(window_->Command(5));
  EXPECT_FALSE(window_->IsFinished());
  EXPECT_TRUE(window_->Command(kQuitCommand));
  EXPECT_TRUE(window_->IsFinished());
  // A finished pass answers at once.
  EXPECT_TRUE(window_->Wait());
}

// Function keys and movement keys each map to a block of consecutive commands. F1 + 11 is the last
// key of the first block and gives 67011; keys without a command give 0.
TEST(WizardKeys, KeyCommands) {
  struct Case {
    int32_t key;
    int32_t command;
  };
  const Case cases[] = {
      {intui_msg::kKeyF1, 67000},       {intui_msg::kKeyF1 + 11, 67011}, {intui_msg::kKeyPageUp, 68000},
      {intui_msg::kKeyPageDown, 68001}, {intui_msg::kKeyHome, 68002},    {intui_msg::kKeyEnd, 68003},
      {intui_msg::kKeyLeft, 68004},     {intui_msg::kKeyRight, 68005},   {intui_msg::kKeyDelete, 127},
      {intui_msg::kKeyReturn, 0},       {intui_msg::kKeyUp, 0},          {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.command, main_ns::WizardKeyCommand(c.key)) << "key " << c.key;
}

}  // namespace
}  // namespace setup_ns
