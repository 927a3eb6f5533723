#include "gui/grid.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <vector>

#include "gui/button.h"
#include "gui_test_support.h"
#include "gui/window.h"

namespace intui_gui {
namespace {

// An element of fixed sizes that remembers its box.
class Block : public IDC_GuiInterface {
 public:
  explicit Block(IDC_SizePair pref, IDC_SizePair min = {0, 0},
                 IDC_SizePair max = {kUnbounded, kUnbounded})
      : pref_(pref), min_(min), max_(max) {}
  virtual ~Block() = default;
  void* DeletingDestructor(uint32_t flags) override { return DeleteElement(this, flags); }
  bool GetBox(IDC_Box* box) override {
    *box = box_;
    return true;
  }
  bool SetBox(const IDC_Box* box) override {
    box_ = *box;
    return true;
  }
  bool GetMinSize(IDC_SizePair* size) override {
    *size = min_;
    return true;
  }
  bool GetPrefSize(IDC_SizePair* size) override {
    *size = pref_;
    return true;
  }
  bool GetMaxSize(IDC_SizePair* size) override {
    *size = max_;
    return true;
  }
  bool Open() override { return true; }

  IDC_Box box_{0, 0, -1, -1};
  IDC_SizePair pref_, min_, max_;
};

// A grid of blocks that the test owns (they leave the grid before it goes).
class GridTest : public ::testing::Test {
 protected:
  ~GridTest() override {
    for (auto& block : blocks_) grid_.RemoveChild(block.get());
  }
  Block* Add(IDC_SizePair pref, IDC_SizePair min = {0, 0}) {
    blocks_.push_back(std::make_unique<Block>(pref, min));
    grid_.AddChild(blocks_.back().get());
    return blocks_.back().get();
  }
  void LayOut() {
    IDC_SizePair pref{};
    grid_.GetPrefSize(&pref);
    LayOut(pref.width, pref.height);
  }
  // Boxes go only to opened gadgets.
  void LayOut(int32_t width, int32_t height) {
    ASSERT_TRUE(grid_.Open());
    const IDC_Box box{0, 0, width - 1, height - 1};
    grid_.SetBox(&box);
  }
  IDC_GridLayout* g() { return grid_.Grid(); }

  IDC_GridGroup grid_;
  std::vector<std::unique_ptr<Block>> blocks_;
};

// Where a block's box starts.
std::pair<int32_t, int32_t> At(const Block* block) { return {block->box_.left, block->box_.top}; }

TEST_F(GridTest, FiveGadgetsInTwoColumns) {
  g()->SetAttr(6, 2);   // two cells per row
  g()->SetAttr(58, 4);  // table gaps
  std::vector<Block*> b;
  for (int i = 0; i < 5; ++i) b.push_back(Add({40, 20}));
  g()->Command(7);
  IDC_SizePair pref{};
  grid_.GetPrefSize(&pref);
  EXPECT_EQ(pref.width, 40 + 4 + 40);
  EXPECT_EQ(pref.height, 20 + 4 + 20 + 4 + 20);
  LayOut();
  const std::pair<int32_t, int32_t> expected[] = {{0, 0}, {44, 0}, {0, 24}, {44, 24}, {0, 48}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(At(b[i]), expected[i]) << "gadget " << i;
  EXPECT_EQ(b[4]->box_.right, 39);
  EXPECT_EQ(b[4]->box_.bottom, 67);
  EXPECT_EQ(g()->Columns().lines.size(), 2u);
  EXPECT_EQ(g()->Rows().lines.size(), 3u);
}

TEST_F(GridTest, PlacementRules) {
  struct Case {
    const char* what;
    // Tags before each of four gadgets: {tag, value} (value -1000: a command).
    std::vector<std::vector<std::pair<int32_t, int32_t>>> tags;
    std::vector<std::pair<int32_t, int32_t>> cells;  // column, row of each gadget
  };
  const Case cases[] = {
      {"command 5 starts a new row", {{}, {{5, -1000}}, {}, {}}, {{0, 0}, {0, 1}, {1, 1}, {0, 2}}},
      {"a column span of 2 takes the row", {{{72, 2}}, {}, {}, {}}, {{0, 0}, {0, 1}, {1, 1}, {0, 2}}},
      {"a row span of 2 covers the cell below",
       {{{73, 2}}, {}, {}, {}},
       {{0, 0}, {1, 0}, {1, 1}, {0, 2}}},
  };
  for (const Case& c : cases) {
    for (auto& block : blocks_) grid_.RemoveChild(block.get());
    blocks_.clear();
    grid_.Reset();
    g()->Command(7);
    g()->SetAttr(6, 2);
    std::vector<Block*> b;
    for (size_t i = 0; i < c.tags.size(); ++i) {
      for (auto [tag, value] : c.tags[i]) {
        if (value == -1000) {
          g()->Command(tag);
        } else {
          g()->SetAttr(tag, value);
        }
      }
      b.push_back(Add({10, 10}));
    }
    g()->Command(7);
    LayOut(20, 30);
    for (size_t i = 0; i < b.size(); ++i) {
      // Lines of 10 pixels: the cell's column and row from its box.
      const std::pair<int32_t, int32_t> cell{b[i]->box_.left / 10, b[i]->box_.top / 10};
      EXPECT_EQ(cell, c.cells[i]) << c.what << ", gadget " << i;
    }
  }
}

TEST_F(GridTest, SpareSpaceGoesByWeightInColumnOrder) {
  g()->SetAttr(6, 3);
  g()->Command(1);
  g()->Command(12);  // the table fills its box across
  std::vector<Block*> b;
  for (int i = 0; i < 3; ++i) b.push_back(Add({20, 10}));
  g()->Command(7);
  LayOut(70, 10);
  const auto& columns = g()->Columns().lines;
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0]->Size(), 23);
  EXPECT_EQ(columns[1]->Size(), 24);
  EXPECT_EQ(columns[2]->Size(), 23);
  EXPECT_EQ(columns[1]->start, 23);
  // The gadgets keep their preferred width, centred in their column.
  EXPECT_EQ(b[1]->box_.left, 23 + 2);
  EXPECT_EQ(b[1]->box_.right, 23 + 2 + 19);
}

TEST_F(GridTest, MissingSpaceTakesMarginsAndGapsFirstThenTheLargestLines) {
  g()->SetAttr(6, 2);
  g()->Command(1);
  g()->SetAttr(23, 4);  // table margins left and right
  g()->SetAttr(56, 4);  // column gap
  Block* a = Add({30, 10});
  Block* b = Add({50, 10});
  g()->Command(7);
  // Preferred: 4 + 30 + 4 + 50 + 4 = 92; 12 pixels short.
  LayOut(80, 10);
  const auto& columns = g()->Columns().lines;
  // Margins and the gap give 12 (4 each): the lines keep their sizes.
  EXPECT_EQ(columns[0]->start, 0);
  EXPECT_EQ(columns[0]->Size(), 30);
  EXPECT_EQ(columns[1]->start, 30);
  EXPECT_EQ(columns[1]->Size(), 50);
  // 20 more missing: the weighted rounds take 10 from each (down to the
  // minimums of 0).
  LayOut(60, 10);
  EXPECT_EQ(columns[0]->Size() + columns[1]->Size(), 60);
  EXPECT_EQ(columns[0]->Size(), 20);
  (void)a;
  (void)b;
}

TEST_F(GridTest, CellAlignmentFillOrStart) {
  g()->SetAttr(6, 1);
  g()->Command(1);
  g()->Command(12);  // the table fills its box across
  g()->Command(4);   // the attributes of new cells
  g()->Command(12);  // fill across
  g()->SetAttr(23, 3);
  Block* filled = Add({20, 10});
  g()->Command(8);  // back to the defaults
  g()->Command(9);  // at the left
  Block* left = Add({20, 10});
  g()->Command(7);
  LayOut(100, 20);
  EXPECT_EQ(filled->box_.left, 3);
  EXPECT_EQ(filled->box_.right, 100 - 1 - 3) << "the column width minus its margins";
  EXPECT_EQ(left->box_.left, 0);
  EXPECT_EQ(left->box_.right, 19);
}

TEST_F(GridTest, TagValuesAndFrames) {
  g()->Command(4);
  g()->SetAttr(62, 150);
  EXPECT_EQ(g()->Frame().pairs[2].axis[0].size_fraction, 65536);
  g()->SetAttr(62, -5);
  EXPECT_EQ(g()->Frame().pairs[2].axis[0].size_fraction, 0);
  g()->SetAttr(59, 50);
  EXPECT_EQ(g()->Frame().pairs[2].axis[0].grow_fraction, 32768);
  g()->SetAttr(65, 3);
  g()->SetAttr(71, 1);  // save
  for (int i = 0; i < 5; ++i) g()->Command(68);
  EXPECT_EQ(g()->Depth(), 3) << "a fourth push does nothing";
  EXPECT_EQ(g()->Frame().pairs[2].axis[0].weight, 3) << "pushed frames copy the pairs";
  g()->SetAttr(65, 9);
  for (int i = 0; i < 5; ++i) g()->Command(69);
  EXPECT_EQ(g()->Depth(), 0) << "popping at 0 does nothing";
  EXPECT_EQ(g()->Frame().pairs[2].axis[0].weight, 3);
  g()->SetAttr(65, 1);
  g()->SetAttr(70, 1);  // restore
  EXPECT_EQ(g()->Frame().pairs[2].axis[0].weight, 3);
  g()->SetAttr(70, 4);  // out of range
  g()->Command(200);
  EXPECT_EQ(g()->Frame().pairs[2].axis[0].weight, 3);
}

TEST_F(GridTest, EmptyGridSizes) {
  IDC_SizePair min{}, pref{}, max{};
  grid_.GetMinSize(&min);
  grid_.GetPrefSize(&pref);
  grid_.GetMaxSize(&max);
  EXPECT_EQ(min.width, 0);
  EXPECT_EQ(min.height, 0);
  EXPECT_EQ(pref.width, 0);
  EXPECT_EQ(pref.height, 0);
  EXPECT_EQ(max.width, kUnbounded);
  EXPECT_EQ(max.height, kUnbounded);
}

TEST(GridWindow, RebuildKeepsTheNativeWindows) {
  IDC_NativeTopWindow window;
  auto* grid = new IDC_GridGroup(&window);
  IDC_NativeButton a, b;
  a.SetButtonText("A", 0);
  b.SetButtonText("B", 0);
  grid->Grid()->SetAttr(6, 2);
  grid->AddChild(&a);
  grid->AddChild(&b);
  grid->Grid()->Command(7);
  ASSERT_TRUE(window.OpenWindow());
  HWND first = a.GetHwnd();
  ASSERT_NE(first, nullptr);
  grid->Reset();
  grid->AddChild(&b);
  grid->AddChild(&a);
  grid->Grid()->Command(7);
  testing_support::Pump(&window);
  EXPECT_EQ(a.GetHwnd(), first);
  IDC_Box box_a{}, box_b{};
  a.GetBox(&box_a);
  b.GetBox(&box_b);
  EXPECT_LT(box_b.left, box_a.left) << "the new order";
  grid->RemoveChild(&a);
  grid->RemoveChild(&b);
}

// A block that raises one of our own exceptions from its operations while
// `throwing` is set, and counts the calls that reached it.
class RaisingBlock : public Block {
 public:
  RaisingBlock() : Block({10, 10}) {}
  bool GetMinSize(IDC_SizePair* size) override { return Reached() && Block::GetMinSize(size); }
  bool GetPrefSize(IDC_SizePair* size) override { return Reached() && Block::GetPrefSize(size); }
  bool GetMaxSize(IDC_SizePair* size) override { return Reached() && Block::GetMaxSize(size); }
  bool SetBox(const IDC_Box* box) override { return Reached() && Block::SetBox(box); }
  bool Open() override { return Reached(); }
  bool Close() override { return Reached(); }
  bool Show(bool) override { return Reached(); }
  bool Enable(bool) override { return Reached(); }

  bool throwing = false;
  int reached = 0;

 private:
  bool Reached() {
    ++reached;
    if (throwing) throw std::bad_alloc();
    return true;
  }
};

// Code built by the other compiler calls a group's operations through the
// table and cannot catch our exceptions: each operation whose work raised
// (here a child of ours) answers its refusal, and the group works on.
TEST(GridOperationTest, AnOperationWhoseChildRaisesAnswersItsRefusalAndTheGroupWorksOn) {
  IDC_GridGroup grid;
  RaisingBlock block;
  grid.AddChild(&block);
  IDC_GuiInterface* element = &grid;  // as the outside caller holds it
  IDC_SizePair size{};
  const IDC_Box box{0, 0, 99, 99};
  const struct {
    const char* name;
    std::function<bool()> call;
  } operations[] = {
      {"Open", [&] { return element->Open(); }},
      {"GetMinSize", [&] { return element->GetMinSize(&size); }},
      {"GetPrefSize", [&] { return element->GetPrefSize(&size); }},
      {"GetMaxSize", [&] { return element->GetMaxSize(&size); }},
      {"SetBox", [&] { return element->SetBox(&box); }},
      {"Show", [&] { return element->Show(true); }},
      {"Enable", [&] { return element->Enable(true); }},
      {"Close", [&] { return element->Close(); }},
  };
  for (int round = 0; round < 20; ++round) {
    for (const auto& operation : operations) {
      SCOPED_TRACE(operation.name);
      // Sizes are measured once and kept: ask the child again each time.
      element->ResetSizes();
      block.throwing = true;
      block.reached = 0;
      bool answer = true;
      EXPECT_NO_THROW(answer = operation.call());
      if (block.reached > 0) EXPECT_FALSE(answer);
      block.throwing = false;
      element->ResetSizes();
      EXPECT_NO_THROW(operation.call());
    }
  }
  block.throwing = false;
  element->ResetSizes();
  ASSERT_TRUE(element->Open());
  EXPECT_TRUE(element->GetPrefSize(&size));
  EXPECT_EQ(size.width, 10);
  grid.RemoveChild(&block);
}

}  // namespace
}  // namespace intui_gui
