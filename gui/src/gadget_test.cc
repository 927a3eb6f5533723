#include "gui/gadget.h"

#include <gtest/gtest.h>

#include "gui/layout.h"

namespace main_ns {
namespace {

int g_disposed = 0;

// A gadget without a layout part (a requester's shape).
class PlainGadget final : public T_Gui {
 public:
  void Dispose() override {
    ++g_disposed;
    delete this;
  }
  bool WasCancelled() override { return cancelled; }
  bool cancelled = true;
};

// A gadget with its layout part, as the setup's pages are built.
class PageGadget : public T_Gui, public intui_gui::IDC_Group {
 public:
  ~PageGadget() override { ++destroyed; }
  static int destroyed;
  void Dispose() override {
    ++g_disposed;
    delete this;
  }
  intui_gui::IDC_GuiInterface* GetGuiInterface() override { return this; }
  // Only the main text.
  bool SetTextEx(const char* text, int32_t index, int32_t) override {
    if (index != 0) return false;
    main_text = text;
    return true;
  }
  std::string main_text;
};
int PageGadget::destroyed = 0;

TEST(Gadget, DefaultsAnswerHarmlessly) {
  g_disposed = 0;
  T_GuiHolder gadget = MakeGadget<PlainGadget>();
  ASSERT_TRUE(gadget);
  EXPECT_EQ(gadget->GetGuiInterface(), nullptr);
  EXPECT_EQ(T_Gui::GuiInterfaceOf(nullptr), nullptr);
  EXPECT_EQ(gadget->GetHwnd(), nullptr);
  EXPECT_EQ(gadget->GetPressedButton(), -1);
  EXPECT_EQ(gadget->Reserved22(), -1);
  EXPECT_FALSE(gadget->SetTitle("title", 0));
  // IsConfirmed is not WasCancelled; GetState is WasCancelled.
  EXPECT_FALSE(gadget->IsConfirmed());
  EXPECT_TRUE(gadget->GetState());
  static_cast<PlainGadget*>(gadget.Get())->cancelled = false;
  EXPECT_TRUE(gadget->IsConfirmed());
  EXPECT_FALSE(gadget->IsFinished());
}

TEST(Gadget, RefusedChildrenAreReleased) {
  g_disposed = 0;
  T_GuiHolder parent = MakeGadget<PlainGadget>();
  EXPECT_FALSE(parent->AddChild(MakeGadget<PlainGadget>(), 0));
  EXPECT_EQ(g_disposed, 1);
  EXPECT_FALSE(parent->Adopt(MakeGadget<PlainGadget>()));
  EXPECT_EQ(g_disposed, 2);
  parent.Release();
  EXPECT_EQ(g_disposed, 3);
}

// A partner built by the other compiler calls the gadget's table by slot, as
// a plain function with the gadget first: 18 answers the layout part, 0
// destroys with its flags word (bit 0 frees: the gadget is disposed; without
// it there is nothing to undo).
TEST(Gadget, PartnersReachTheOperationsByTheirSlots) {
  using PartSlot = intui_gui::IDC_GuiInterface* (*)(T_Gui*);
  using DeleteSlot = void* (*)(T_Gui*, uint32_t);
  g_disposed = 0;
  PageGadget::destroyed = 0;
  const uint64_t before = DefaultPool()->Pool()->BytesInUse();
  T_Gui* page = MakeGadget<PageGadget>().Take();
  void* const* table = *reinterpret_cast<void* const* const*>(page);
  EXPECT_EQ(reinterpret_cast<PartSlot>(table[18])(page), page->GetGuiInterface());
  EXPECT_EQ(reinterpret_cast<DeleteSlot>(table[0])(page, 0), page);
  EXPECT_EQ(g_disposed, 0);
  EXPECT_EQ(reinterpret_cast<DeleteSlot>(table[0])(page, 1), page);
  EXPECT_EQ(g_disposed, 1);
  EXPECT_EQ(PageGadget::destroyed, 1);
  EXPECT_EQ(DefaultPool()->Pool()->BytesInUse(), before);
}

TEST(Gadget, SetTitleArrivesAsTheMainText) {
  T_GuiHolder page = MakeGadget<PageGadget>();
  EXPECT_TRUE(page->SetTitle("Welcome", 2));
  EXPECT_EQ(static_cast<PageGadget*>(page.Get())->main_text, "Welcome");
}

TEST(Gadget, DisposingAPageInAGroupLeavesTheGroup) {
  g_disposed = 0;
  intui_gui::IDC_Group group;
  T_GuiHolder page = MakeGadget<PageGadget>();
  intui_gui::IDC_GuiInterface* part = page->GetGuiInterface();
  ASSERT_NE(part, static_cast<void*>(page.Get())) << "the group part is the second base";
  ASSERT_TRUE(group.AddChild(part));
  page.Release();
  EXPECT_EQ(g_disposed, 1);
  EXPECT_EQ(group.NextChild(nullptr), nullptr);
}

TEST(Gadget, AGroupFreesAPageItStillHolds) {
  const uint64_t before = DefaultPool()->Pool()->BytesInUse();
  PageGadget::destroyed = 0;
  auto* group = new intui_gui::IDC_Group;
  T_GuiHolder page = MakeGadget<PageGadget>();
  group->AddChild(page.Take()->GetGuiInterface());
  // The group destroys the page through its group part and must free the
  // whole object, not the part's address.
  delete group;
  EXPECT_EQ(PageGadget::destroyed, 1);
  EXPECT_EQ(DefaultPool()->Pool()->BytesInUse(), before);
}

}  // namespace
}  // namespace main_ns
