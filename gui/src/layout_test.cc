/*
 * Checks the row and column layout and the child handling of groups, using fake leaves whose sizes
 * each test picks. A layout test builds a group, sets Layout() fields or a child's node, hands the
 * group a box and compares the boxes that reached the leaves through SetBox. Other tests read a
 * log of the calls a leaf received, or count layout requests and destructions. A group destroys
 * the children it still holds, so leaves on the stack are declared after their group and leave it
 * first.
 */
#include "gui/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace intui_gui {
namespace {

// A leaf with fixed sizes that records what the layout tells it.
class FakeElement : public IDC_GuiInterface {
 public:
  FakeElement(IDC_SizePair min, IDC_SizePair pref, IDC_SizePair max,
              std::vector<std::string>* log = nullptr, int* destroyed = nullptr)
      : min_(min), pref_(pref), max_(max), log_(log), destroyed_(destroyed) {}
  virtual ~FakeElement() {
    if (destroyed_ != nullptr) ++*destroyed_;
  }
  void* DeletingDestructor(uint32_t flags) override { return DeleteElement(this, flags); }

  bool GetBox(IDC_Box* box) override {
    *box = box_;
    return true;
  }
  bool SetBox(const IDC_Box* box) override {
    box_ = *box;
    return true;
  }
  // The size is written even when fail_sizes makes the answer false, so a caller has to go by the
  // answer.
  bool GetMinSize(IDC_SizePair* size) override {
    *size = min_;
    return !fail_sizes;
  }
  bool GetPrefSize(IDC_SizePair* size) override {
    *size = pref_;
    return !fail_sizes;
  }
  bool GetMaxSize(IDC_SizePair* size) override {
    *size = max_;
    return !fail_sizes;
  }
  bool WantsFill() override { return wants_fill; }
  bool Open() override { return Note("open"), true; }
  bool Close() override { return Note("close"), true; }
  bool Show(bool show) override { return Note(show ? "show" : "hide"), true; }
  bool Enable(bool enable) override { return Note(enable ? "enable" : "disable"), true; }
  void Activate(bool active) override { Note(active ? "activate" : "deactivate"); }

  IDC_Box box_{-1, -1, -1, -1};
  IDC_SizePair min_, pref_, max_;
  bool fail_sizes = false;
  bool wants_fill = false;

 private:
  void Note(const char* what) {
    if (log_ != nullptr) log_->push_back(what);
  }
  // Both pointers are borrowed and may be null, which turns that record off.
  std::vector<std::string>* log_;
  int* destroyed_;
};

// A root that counts the layout requests that reach it.
class RequestCounter : public IDC_Group {
 public:
  bool RequestLayout(bool) override { return ++requests, true; }
  int requests = 0;
};

constexpr IDC_SizePair kMax{kUnbounded, kUnbounded};

struct Child {
  int32_t pref;  // along the axis; minimum 0, cross size 20
  int32_t max;   // along the axis
  float weight;
};

struct DistributionCase {
  const char* name;
  bool vertical;
  int32_t size;  // of the box along the axis
  int32_t spacing;
  std::vector<Child> children;
  std::vector<std::pair<int32_t, int32_t>> cells;  // along the axis, inclusive
};

// Spare space goes to the children by weight; the remainder carried from
// child to child keeps the cells contiguous and loses no pixel.
TEST(BoxLayout, DistributesSpareSpaceExactly) {
  // In the first case 10 over 3 gives 3 with 1 carried, 11 over 3 gives 3 with 2 carried and 12
  // over 3 gives 4, so the cells are 13, 13 and 14 wide. In the limited case 20 are spare: the
  // first pass makes the children 12, 17 and 17, the second 12, 18 and 19, the third 12, 19 and
  // 19, which fills 50. In the last case 6 are missing, so each child of 10 gives up 3.
  const std::vector<DistributionCase> cases = {
      {"three equal weights, 10 spare: 3, 3, 4", false, 40, 0,
       {{10, 4000, 1}, {10, 4000, 1}, {10, 4000, 1}}, {{0, 12}, {13, 25}, {26, 39}}},
      {"the same stacked vertically", true, 40, 0,
       {{10, 4000, 1}, {10, 4000, 1}, {10, 4000, 1}}, {{0, 12}, {13, 25}, {26, 39}}},
      // A stops at its maximum; its share goes to the others in later passes.
      {"a child limited by its maximum", false, 50, 0,
       {{10, 12, 1}, {10, 4000, 1}, {10, 4000, 1}}, {{0, 11}, {12, 30}, {31, 49}}},
      {"weights 1 and 3 share 8 pixels as 2 and 6", false, 28, 0,
       {{10, 4000, 1}, {10, 4000, 3}}, {{0, 11}, {12, 27}}},
      {"weight 0 keeps its preferred size", false, 30, 0,
       {{10, 4000, 0}, {10, 4000, 1}}, {{0, 9}, {10, 29}}},
      {"spacing between children, none after the last", false, 34, 2,
       {{10, 4000, 1}, {10, 4000, 1}}, {{0, 15}, {18, 33}}},
      {"no spare: preferred sizes", false, 20, 0, {{10, 4000, 1}, {10, 4000, 1}},
       {{0, 9}, {10, 19}}},
      {"too little space shrinks towards the minimum", false, 14, 0,
       {{10, 4000, 1}, {10, 4000, 1}}, {{0, 6}, {7, 13}}},
  };
  for (const DistributionCase& c : cases) {
    SCOPED_TRACE(c.name);
    IDC_Group group;
    group.Layout().vertical = c.vertical;
    group.Layout().spacing = c.spacing;
    std::vector<std::unique_ptr<FakeElement>> children;
    for (const Child& child : c.children) {
      IDC_SizePair pref = c.vertical ? IDC_SizePair{20, child.pref} : IDC_SizePair{child.pref, 20};
      IDC_SizePair max = c.vertical ? IDC_SizePair{4000, child.max} : IDC_SizePair{child.max, 4000};
      children.push_back(std::make_unique<FakeElement>(IDC_SizePair{0, 0}, pref, max));
      ASSERT_TRUE(group.AddChild(children.back().get()));
      // The node exists only once AddChild has made it, so its weight is set afterwards.
      group.FindChildNode(children.back().get())->weight = child.weight;
    }
    // Box ends are inclusive, so 40 pixels run from 0 to 39. Across the axis the box has the
    // children's preferred 20.
    const IDC_Box box = c.vertical ? IDC_Box{0, 0, 19, c.size - 1} : IDC_Box{0, 0, c.size - 1, 19};
    ASSERT_TRUE(group.SetBox(&box));
    for (size_t i = 0; i < children.size(); ++i) {
      const IDC_Box& got = children[i]->box_;
      EXPECT_EQ(c.vertical ? got.top : got.left, c.cells[i].first) << "child " << i;
      EXPECT_EQ(c.vertical ? got.bottom : got.right, c.cells[i].second) << "child " << i;
    }
    // The unique_ptrs own these children, so each one leaves the group before its owner destroys
    // it.
    for (auto& child : children) group.RemoveChild(child.get());
  }
}

TEST(BoxLayout, SumsSizesWithBordersAndSpacing) {
  IDC_Group group;
  group.Layout().vertical = false;
  group.Layout().spacing = 5;
  group.Layout().border_left = 1;
  group.Layout().border_top = 2;
  group.Layout().border_right = 3;
  group.Layout().border_bottom = 4;
  IDC_SizePair size{};
  ASSERT_TRUE(group.GetPrefSize(&size));
  EXPECT_EQ(size.width, 4) << "no children: the borders";
  EXPECT_EQ(size.height, 6);

  FakeElement a({5, 6}, {10, 20}, {100, 200});
  FakeElement b({7, 3}, {30, 10}, {50, 4000});
  group.AddChild(&a);
  ASSERT_TRUE(group.GetPrefSize(&size));
  EXPECT_EQ(size.width, 10 + 4) << "one child: no spacing";
  group.AddChild(&b);
  group.ResetSizes();
  // Along the row the widths add up: 5 + 7, spacing 5 and borders 1 + 3 give 21. Across it the
  // larger height counts: 6 plus borders 2 + 4 gives 12.
  ASSERT_TRUE(group.GetMinSize(&size));
  EXPECT_EQ(size.width, 5 + 7 + 5 + 4);
  EXPECT_EQ(size.height, 6 + 6);
  ASSERT_TRUE(group.GetPrefSize(&size));
  EXPECT_EQ(size.width, 10 + 30 + 5 + 4);
  EXPECT_EQ(size.height, 20 + 6);
  ASSERT_TRUE(group.GetMaxSize(&size));
  EXPECT_EQ(size.width, 150 + 5 + 4);
  EXPECT_EQ(size.height, 4000 + 6);

  // capCross lowers the cross maximum to the smallest stretching child's.
  group.Layout().cap_cross = true;
  // No ResetSizes is needed, as the cap is applied while summing and not to the cached node sizes.
  ASSERT_TRUE(group.GetMaxSize(&size));
  EXPECT_EQ(size.height, 200 + 6);

  // Size flags force the group's own limits.
  group.GroupState().size_flags = kSizeMinWidthZero | kSizeMinHeightZero |
                                  kSizeMaxWidthUnbounded | kSizeMaxHeightUnbounded;
  // The flags replace the whole sum, borders included: minimum width 0 instead of 21, maximum
  // width 4000 instead of 159.
  ASSERT_TRUE(group.GetMinSize(&size));
  EXPECT_EQ(size.width, 0);
  EXPECT_EQ(size.height, 0);
  ASSERT_TRUE(group.GetMaxSize(&size));
  EXPECT_EQ(size.width, 4000);
  EXPECT_EQ(size.height, 4000);

  // An inactive child takes no part.
  group.SetChildActive(&b, false);
  // With b out one child counts, so its 30 and the spacing of 5 both disappear.
  ASSERT_TRUE(group.GetPrefSize(&size));
  EXPECT_EQ(size.width, 10 + 4);
}

// Across the axis the attachment flags place the child in its cell.
TEST(BoxLayout, PlacesAcrossTheAxisByFlags) {
  struct Case {
    const char* name;
    int32_t flags;
    bool wants_fill;
    int32_t left, right;
  };
  // Vertical group 100 wide; the child prefers 20 and grows to at most 40.
  const Case cases[] = {
      {"left only: left-aligned at the preferred width", kAttachLeft, false, 0, 19},
      {"right only: right-aligned", kAttachRight, false, 80, 99},
      {"neither: centred at the preferred width", 0, false, 40, 59},
      {"both: stretched up to the maximum, centred", kAttachLeft | kAttachRight, false, 30, 69},
      {"fill flag: the whole width", kAttachLeft | kFillAcross, false, 0, 99},
      {"the child asks for fill", kAttachLeft, true, 0, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDC_Group group;
    FakeElement child({0, 0}, {20, 10}, {40, 10});
    child.wants_fill = c.wants_fill;
    group.AddChild(&child);
    // The vertical bits stay set in each case, so that only the placement across the axis varies.
    group.FindChildNode(&child)->flags = c.flags | kAttachTop | kAttachBottom;
    const IDC_Box box{0, 0, 99, 9};
    ASSERT_TRUE(group.SetBox(&box));
    EXPECT_EQ(child.box_.left, c.left);
    EXPECT_EQ(child.box_.right, c.right);
  }
}

TEST(BoxLayout, UniformRowGivesEveryChildTheWidestPreferredWidth) {
  IDC_Group group;
  group.Layout().vertical = false;
  group.Layout().uniform = true;
  FakeElement narrow({0, 0}, {30, 10}, {30, 10});
  FakeElement wide({0, 0}, {50, 12}, {50, 12});
  group.AddChild(&narrow);
  group.AddChild(&wide);
  IDC_SizePair size{};
  // The narrow child is raised from 30 to 50, so the row wants 100 and the box below leaves
  // nothing to share out.
  ASSERT_TRUE(group.GetPrefSize(&size));
  EXPECT_EQ(size.width, 100);
  const IDC_Box box{0, 0, 99, 19};
  ASSERT_TRUE(group.SetBox(&box));
  // Both fill their cells, beyond their own maximum, across the axis too.
  EXPECT_EQ(narrow.box_, (IDC_Box{0, 0, 49, 19}));
  EXPECT_EQ(wide.box_, (IDC_Box{50, 0, 99, 19}));
}

TEST(BoxLayout, LeadAndTrailWeightsCentreTheContent) {
  IDC_Group group;
  group.Layout().vertical = false;
  group.Layout().lead_weight = 2.0f;
  group.Layout().trail_weight = 2.0f;
  FakeElement child({0, 0}, {20, 10}, {20, 10});
  group.AddChild(&child);
  const IDC_Box box{0, 0, 99, 9};
  // Here 80 pixels are free. The child's weight of 1 makes the divisor 5, so lead and trail take
  // 32 each, and the child, already at its maximum, refuses the other 16. The second round has
  // divisor 4 and gives 8 to each side, which puts the child at 40.
  ASSERT_TRUE(group.SetBox(&box));
  EXPECT_EQ(child.box_.left, 40);
  EXPECT_EQ(child.box_.right, 59);
}

TEST(BoxLayout, AFailedSizeQueryLeavesEveryBoxAlone) {
  IDC_Group group;
  FakeElement good({0, 0}, {10, 10}, kMax);
  FakeElement bad({0, 0}, {10, 10}, kMax);
  group.AddChild(&good);
  group.AddChild(&bad);
  const IDC_Box first{0, 0, 9, 19};
  ASSERT_TRUE(group.SetBox(&first));
  const IDC_Box good_box = good.box_;
  bad.fail_sizes = true;
  // Without this the cached sizes would be used and the failure would not show.
  group.ResetSizes();
  const IDC_Box second{0, 0, 49, 49};
  EXPECT_FALSE(group.SetBox(&second));
  IDC_Box stored{};
  group.GetBox(&stored);
  // PlaceChildren computes the sizes before it hands out boxes, so a failure comes too early to
  // move anything.
  EXPECT_EQ(stored, first);
  EXPECT_EQ(good.box_, good_box);
  IDC_SizePair size{};
  EXPECT_FALSE(group.GetPrefSize(&size));
}

TEST(BoxLayout, SizeMemoKeepsTheLargestPreferredSize) {
  IDC_Group group;
  FakeElement child({0, 0}, {30, 10}, kMax);
  group.AddChild(&child);
  // The largest width and height start at 0, with 4 and 2 as the extras: a preferred 30 by 10
  // becomes 34 by 12.
  IDC_SizeMemo memo{0, 0, 4, 2};
  group.FindChildNode(&child)->memo = &memo;
  EXPECT_TRUE(group.UpdateSizes()) << "the memo grew";
  EXPECT_FALSE(group.UpdateSizes()) << "nothing changed";
  child.pref_ = {20, 8};
  EXPECT_FALSE(group.UpdateSizes()) << "a smaller size does not shrink the memo";
  IDC_SizePair size{};
  ASSERT_TRUE(group.GetPrefSize(&size));
  EXPECT_EQ(size.width, 34) << "the largest seen plus the extra";
  EXPECT_EQ(size.height, 12);
  group.ResetSizes();
  EXPECT_EQ(memo.largest_width, 0) << "ResetSizes forgets the largest size";
  EXPECT_TRUE(group.UpdateSizes());
  EXPECT_EQ(memo.largest_width, 20);
}

TEST(LayoutGroup, ChildJoiningAnOpenShownGroupIsBroughtUp) {
  std::vector<std::string> log;
  RequestCounter root;
  IDC_Group group(&root);
  ASSERT_TRUE(group.Open());
  group.Show(true);
  // Opening and showing may already have asked for layouts, so just the difference counts.
  const int before = root.requests;
  FakeElement child({0, 0}, {10, 10}, kMax, &log);
  ASSERT_TRUE(group.AddChild(&child));
  // The order is part of the check: opened first, activated last, and all four steps cost a single
  // layout request.
  EXPECT_EQ(log, (std::vector<std::string>{"open", "enable", "show", "activate"}));
  EXPECT_EQ(root.requests, before + 1);
  EXPECT_EQ(child.Parent(), &group);
  EXPECT_EQ(child.GetOwnNode(), group.FindChildNode(&child));

  log.clear();
  group.SetChildActive(&child, false);
  // Taking the child out is shorter than bringing it in: no hide or disable is sent.
  EXPECT_EQ(log, (std::vector<std::string>{"deactivate", "close"}));
  EXPECT_FALSE(group.FindChildNode(&child)->active);
  log.clear();
  group.SetChildActive(&child, false);
  EXPECT_TRUE(log.empty()) << "an inactive child made inactive again: nothing";

  log.clear();
  ASSERT_TRUE(group.RemoveChild(&child));
  EXPECT_EQ(child.Parent(), nullptr);
  EXPECT_FALSE(group.RemoveChild(&child)) << "no longer a child";
  EXPECT_EQ(group.NextChild(nullptr), nullptr);
}

TEST(LayoutGroup, ClosedGroupAddsChildrenQuietly) {
  std::vector<std::string> log;
  IDC_Group group;
  FakeElement child({0, 0}, {10, 10}, kMax, &log);
  ASSERT_TRUE(group.AddChild(&child));
  // A group that is not open makes none of the logged calls on a new child; it just records a node
  // with default values.
  EXPECT_TRUE(log.empty());
  IDC_LayoutNode* node = group.FindChildNode(&child);
  EXPECT_EQ(node->tag, -1);
  EXPECT_EQ(node->flags, 15);
  EXPECT_EQ(node->weight, 1.0f);
}

TEST(LayoutGroup, DestroyingChildAndGroupKeepsTheTreeSound) {
  int destroyed = 0;
  auto* group = new IDC_Group;
  // These live on the heap because the group deletes what it still holds at its own end.
  auto* a = new FakeElement({0, 0}, {10, 10}, kMax, nullptr, &destroyed);
  auto* b = new FakeElement({0, 0}, {10, 10}, kMax, nullptr, &destroyed);
  auto* c = new FakeElement({0, 0}, {10, 10}, kMax, nullptr, &destroyed);
  group->AddChild(a);
  group->AddChild(b);
  group->AddChild(c);
  // The base destructor calls RemoveChild on the group, so the list closes up and c becomes the
  // second node.
  delete b;
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(group->FindChildNode(b), nullptr) << "a destroyed child leaves its group";
  EXPECT_EQ(group->ChildOfNode(group->NextChild(group->NextChild(nullptr))), c);
  delete group;
  EXPECT_EQ(destroyed, 3) << "the group destroys the children it still holds";
}

TEST(LayoutGroup, EnableIsGatedByEnablePermitted) {
  std::vector<std::string> log;
  IDC_Group group;
  FakeElement child({0, 0}, {10, 10}, kMax, &log);
  group.AddChild(&child);
  group.SetEnablePermitted(false);
  // Enable(true) reaches the child as Enable(false), hence the one entry in the log; withdrawing
  // the permission did not call the child by itself.
  group.Enable(true);
  EXPECT_EQ(log, (std::vector<std::string>{"disable"}));
}

TEST(GuiInterface, DefaultsOfTheRoot) {
  // FakeElement leaves the methods asked below to IDC_GuiInterface, and with no parent the upward
  // queries end at once.
  FakeElement leaf({0, 0}, {1, 1}, kMax);
  const IDC_ValueRecord* value = leaf.GetValue();
  EXPECT_EQ(value->id, -1);
  EXPECT_EQ(value->state, 0);
  EXPECT_FALSE(leaf.RequestLayout(true)) << "no parent";
  EXPECT_EQ(leaf.GetHostWindow(), nullptr);
  EXPECT_EQ(leaf.GetTimerQueue(), nullptr);
  EXPECT_FALSE(leaf.AddChild(&leaf));
  // Starts at 7 so that the zero checked below must have been written by GetExtent.
  IDC_SizePair extent{7, 7};
  EXPECT_FALSE(leaf.GetExtent(&extent, 0, 0));
  EXPECT_EQ(extent.width, 0);
}

}  // namespace
}  // namespace intui_gui
