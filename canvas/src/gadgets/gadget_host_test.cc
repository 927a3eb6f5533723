/*
 * Tests the gadget host together with gadgets, shapes and the helpers that move, resize, fit and
 * retext them. Recording shapes append their name to a vector when drawn, so paint order and
 * culling are read from that vector. Invalidation is read from the host's erase and no-erase
 * regions, which collect until they are flushed. A test therefore settles the host before the step
 * it wants to observe.
 */
#include "canvas/gadget_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/dispatch.h"
#include "canvas/gadget.h"
#include "canvas/shape_kinds.h"
#include "testing/canvas_test_support.h"

namespace canvas_test {
namespace {

// Gives each test a new host on an in-memory window. The window is declared before the host that
// receives its address, so it is destroyed after it.
class GadgetHostTest : public testing::Test {
 protected:
  void SetUp() override {
    host_ = T_GadgetHost::Create(&window_);
    ASSERT_TRUE(host_);
  }

  // A visible gadget of the given depth whose recording shape has the box.
  T_Own<T_Gadget> Recorded(const std::string& name, int16_t depth, int l, int t, int r, int b,
                           bool free = false) {
    // The depth is used only for painted gadgets; a free one is created without it.
    T_Own<T_Gadget> gadget = free ? host_->CreateFreeGadget() : host_->CreateGadget(depth);
    T_Own<T_RecordingShape> shape = T_RecordingShape::Create(host_.Get(), name, &drawn_);
    // A left edge greater than the right one asks for a shape without a box, as in the calls with
    // 1, 0, 0, 0.
    if (l <= r) shape->SetShapeBox(T_GadRect::CreateRect(l, t, r, b));
    gadget->SetModel(std::move(shape));
    // Shown last, when model and box are in place, so that showing invalidates the box.
    gadget->SetVisible(true);
    return gadget;
  }

  // Flushes what the setup invalidated, so that later region checks see only what the tested step
  // adds.
  void Settle() { host_->FlushInvalidation(); }

  T_MemoryWindow window_;
  T_Own<T_GadgetHost> host_;
  std::vector<std::string> drawn_;
};

// Sorted insertion stops at the first strictly deeper gadget. After "5 first", the 1 goes before
// it, "5 second" finds nothing deeper and is appended, and 3 goes before "5 first". Unsorted
// insertion appends each one.
TEST_F(GadgetHostTest, PaintOrderFollowsDepthOnlyWithSortedInsertion) {
  const struct {
    bool sorted;
    std::vector<std::string> expected;
  } cases[] = {
      {true, {"1", "3", "5 first", "5 second"}},
      {false, {"5 first", "1", "5 second", "3"}},
  };
  for (const auto& c : cases) {
    // Each case needs its own host, because the sorting choice acts at insertion and does not
    // reorder gadgets already listed.
    T_Own<T_GadgetHost> host = T_GadgetHost::Create(&window_);
    host->SetSortedInsertion(c.sorted);
    std::vector<std::string> drawn;
    std::vector<T_Own<T_Gadget>> gadgets;
    const std::pair<const char*, int16_t> made[] = {{"5 first", 5}, {"1", 1}, {"5 second", 5}, {"3", 3}};
    for (const auto& [name, depth] : made) {
      gadgets.push_back(host->CreateGadget(depth));
      T_Own<T_RecordingShape> shape = T_RecordingShape::Create(host.Get(), name, &drawn);
      shape->SetShapeBox(T_GadRect::CreateRect(0, 0, 9, 9));
      gadgets.back()->SetModel(std::move(shape));
      gadgets.back()->SetVisible(true);
    }
    host->PaintGadgets();
    EXPECT_EQ(drawn, c.expected) << "sorted " << c.sorted;
  }
}

// Read as an unsigned 16-bit number, -2 would be 65534 and end up behind 32767; 0 and 32767 cover
// the middle and the upper limit.
TEST_F(GadgetHostTest, NegativeDepthsSortAsSignedNumbers) {
  host_->SetSortedInsertion(true);
  T_Own<T_Gadget> a = Recorded("0", 0, 0, 0, 9, 9);
  T_Own<T_Gadget> b = Recorded("-2", -2, 0, 0, 9, 9);
  T_Own<T_Gadget> c = Recorded("32767", 32767, 0, 0, 9, 9);
  host_->PaintGadgets();
  EXPECT_EQ(drawn_, (std::vector<std::string>{"-2", "0", "32767"}));
}

TEST_F(GadgetHostTest, ThePassesTestTheBoxAgainstTheClipInclusively) {
  // The visible area (the clip outside a flush) is (0, 0)-(199, 149).
  T_Own<T_Gadget> touching = Recorded("touching", 0, 199, 149, 250, 200);
  // Starts one pixel to the right of the last visible column, 199, while the gadget above shares
  // exactly the corner pixel (199, 149).
  T_Own<T_Gadget> outside = Recorded("outside", 0, 200, 0, 250, 10);
  T_Own<T_Gadget> hidden = Recorded("hidden", 0, 0, 0, 50, 50);
  hidden->SetVisible(false);
  // A painted gadget without a box is skipped, unlike the free one that follows.
  T_Own<T_Gadget> boxless = Recorded("boxless", 0, 1, 0, 0, 0);
  T_Own<T_Gadget> free_boxless = Recorded("free boxless", 0, 1, 0, 0, 0, true);
  T_Own<T_Gadget> free_outside = Recorded("free outside", 0, -20, -20, -1, -1, true);

  host_->PaintGadgets();
  EXPECT_EQ(drawn_, (std::vector<std::string>{"touching"}));
  drawn_.clear();
  host_->PaintFreeGadgets();
  EXPECT_EQ(drawn_, (std::vector<std::string>{"free boxless"}));
  // ... drawn over the clip rectangle given as its bounds.
  auto* shape = static_cast<T_RecordingShape*>(free_boxless->GetModel());
  // The inclusive clip (0, 0)-(199, 149) becomes a window rectangle with exclusive edges, hence
  // 200 and 150.
  EXPECT_TRUE(SameRect(shape->last_area, RECT{0, 0, 200, 150})) << Text(shape->last_area);
  drawn_.clear();
  // The overlay pass walks the painted list with the same culling, so neither free gadget appears.
  host_->PaintOverlays();
  EXPECT_EQ(drawn_, (std::vector<std::string>{"overlay touching"}));
}

// With origin (-5, 7), left is 10 - 5 = 5 and top 10 + 7 = 17. Right and bottom also gain one for
// the exclusive edge: 19 + 1 - 5 = 15 and 29 + 1 + 7 = 37.
TEST_F(GadgetHostTest, PaintingIsShiftedByTheOrigin) {
  window_.origin_x = -5;
  window_.origin_y = 7;
  T_Own<T_Gadget> gadget = Recorded("g", 0, 10, 10, 19, 29);
  host_->PaintGadgets();
  auto* shape = static_cast<T_RecordingShape*>(gadget->GetModel());
  EXPECT_TRUE(SameRect(shape->last_area, RECT{5, 17, 15, 37})) << Text(shape->last_area);
}

TEST_F(GadgetHostTest, RemovedAndReleasedGadgetsAreNoLongerPainted) {
  T_Own<T_Gadget> removed = Recorded("removed", 0, 10, 10, 19, 19);
  T_Own<T_Gadget> released = Recorded("released", 0, 0, 0, 9, 9);
  T_Own<T_Gadget> kept = Recorded("kept", 0, 0, 0, 9, 9);
  // Clears the invalidation caused by showing the three gadgets, so the erase region checked below
  // comes from the removal.
  Settle();
  host_->RemoveGadget(removed.Get());
  EXPECT_FALSE(removed->IsVisible());
  EXPECT_EQ(removed->Owner(), nullptr);
  EXPECT_TRUE(PtInRegion(host_->EraseRegion(), 15, 15)) << "hiding erases the gadget's area";
  // Dropping the test's handle must take the gadget off the host's list without a call to
  // RemoveGadget.
  released.Release();
  host_->PaintGadgets();
  EXPECT_EQ(drawn_, (std::vector<std::string>{"kept"}));
  host_->RemoveGadget(removed.Get());  // not listed any more: nothing happens
}

TEST_F(GadgetHostTest, ListenersAreIteratedNewestFirst) {
  T_Own<T_GadgetLink> a = host_->AddListener(T_ListenerList::kKey);
  T_Own<T_GadgetLink> b = host_->AddListener(T_ListenerList::kKey);
  // A link in another list, which must not turn up when the key list is walked.
  T_Own<T_GadgetLink> other = host_->AddListener(T_ListenerList::kPointer);
  T_Own<T_GadgetLink> c = host_->AddListener(T_ListenerList::kKey);
  std::vector<T_GadgetLink*> order;
  // The iterator answers handlers; the test reads the links' nodes through
  // a handler stored in each.
  struct Tag : IDC_InputHandler {
    T_GadgetLink* link;
    // The tags live on the stack of the test, so counting references has nothing to do.
    void AddRef() override {}
    void Release() override {}
  } tags[3];
  T_GadgetLink* links[] = {a.Get(), b.Get(), c.Get()};
  for (int i = 0; i < 3; ++i) {
    tags[i].link = links[i];
    links[i]->SetHandler(&tags[i]);
  }
  for (T_Own<T_GadgetIter> it = host_->Listeners(T_ListenerList::kKey); !it->AtEnd(); it->Advance()) {
    order.push_back(static_cast<Tag*>(it->Current())->link);
  }
  EXPECT_EQ(order, (std::vector<T_GadgetLink*>{c.Get(), b.Get(), a.Get()}));

  // Both ways out of the list are covered: b is removed explicitly but still held by the test,
  // while c leaves by being released.
  host_->RemoveListener(b.Get());
  EXPECT_EQ(b->Owner(), nullptr);
  c.Release();  // a released link leaves its list
  order.clear();
  for (T_Own<T_GadgetIter> it = host_->Listeners(T_ListenerList::kKey); !it->AtEnd(); it->Advance()) {
    order.push_back(static_cast<Tag*>(it->Current())->link);
  }
  EXPECT_EQ(order, (std::vector<T_GadgetLink*>{a.Get()}));
}

// ---------------------------------------------------------------------------
// Gadget functions

TEST_F(GadgetHostTest, ShowingTwiceShowsOnce) {
  T_Own<T_Gadget> gadget = Recorded("g", 0, 10, 10, 19, 19);
  // The helper has already shown the gadget, which requests drawing without erasing.
  EXPECT_TRUE(PtInRegion(host_->NoEraseRegion(), 15, 15));
  Settle();
  // A second show changes nothing, so the region that was just flushed must stay null; the same is
  // checked for hiding below.
  gadget->SetVisible(true);
  EXPECT_EQ(host_->NoEraseRegion(), nullptr);
  gadget->SetVisible(false);
  EXPECT_TRUE(PtInRegion(host_->EraseRegion(), 15, 15));
  Settle();
  gadget->SetVisible(false);
  EXPECT_EQ(host_->EraseRegion(), nullptr);
}

TEST_F(GadgetHostTest, MovingAndResizingKeepTheOtherHalfOfTheBox) {
  // The box is 10 wide and 20 high, since both edges count: 19 - 10 + 1 and 39 - 20 + 1.
  T_Own<T_Gadget> gadget = Recorded("g", 0, 10, 20, 19, 39);
  Settle();
  const T_GadRect* box = gadget->GetModel()->GetShapeBox();

  MoveGadgetTo(gadget.Get(), T_GadPoint::CreatePoint(10, 20).Get());
  EXPECT_EQ(host_->EraseRegion(), nullptr) << "no move, no invalidation";
  EXPECT_EQ(host_->NoEraseRegion(), nullptr);

  // Only the top left corner is given; the size must survive, which makes the new box (50,
  // 60)-(59, 79).
  MoveGadgetTo(gadget.Get(), T_GadPoint::CreatePoint(50, 60).Get());
  box = gadget->GetModel()->GetShapeBox();
  EXPECT_EQ(box->Left(), 50);
  EXPECT_EQ(box->Top(), 60);
  EXPECT_EQ(box->Width(), 10);
  EXPECT_EQ(box->Height(), 20);
  EXPECT_TRUE(PtInRegion(host_->EraseRegion(), 15, 25)) << "the old place is erased";
  EXPECT_TRUE(PtInRegion(host_->NoEraseRegion(), 55, 65)) << "the new place is drawn";
  Settle();

  ResizeGadget(gadget.Get(), T_GadPoint::CreatePoint(10, 20).Get());
  EXPECT_EQ(host_->NoEraseRegion(), nullptr) << "same size, no invalidation";
  // The corner stays at (50, 60), so a size of 4 by 30 gives right 50 + 4 - 1 = 53 and bottom 60 +
  // 30 - 1 = 89.
  ResizeGadget(gadget.Get(), T_GadPoint::CreatePoint(4, 30).Get());
  box = gadget->GetModel()->GetShapeBox();
  EXPECT_EQ(box->Left(), 50);
  EXPECT_EQ(box->Right(), 53);
  EXPECT_EQ(box->Bottom(), 89);

  // An invisible gadget moves without invalidating.
  Settle();
  gadget->SetVisible(false);
  // Hiding itself erases the old area, so it is flushed before the move is judged.
  Settle();
  MoveGadgetTo(gadget.Get(), T_GadPoint::CreatePoint(0, 0).Get());
  EXPECT_EQ(host_->EraseRegion(), nullptr);
  EXPECT_EQ(host_->NoEraseRegion(), nullptr);
  EXPECT_EQ(gadget->GetModel()->GetShapeBox()->Left(), 0);
}

// With no box to take a size from, the move creates one of a single pixel at the given point.
TEST_F(GadgetHostTest, AModelWithoutABoxGetsOneWhereItIsPlaced) {
  T_Own<T_Gadget> gadget = Recorded("g", 0, 1, 0, 0, 0);
  ASSERT_EQ(gadget->GetModel()->GetShapeBox(), nullptr);
  MoveGadgetTo(gadget.Get(), T_GadPoint::CreatePoint(30, 40).Get());
  const T_GadRect* box = gadget->GetModel()->GetShapeBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Left(), 30);
  EXPECT_EQ(box->Top(), 40);
  EXPECT_EQ(box->Width(), 1);
  EXPECT_EQ(box->Height(), 1);

  // Missing pieces are no-ops.
  MoveGadgetTo(nullptr, T_GadPoint::CreatePoint(1, 1).Get());
  MoveGadgetTo(gadget.Get(), nullptr);
  // A gadget without a model has nothing to place, and moving it must not create a model.
  T_Own<T_Gadget> empty = host_->CreateGadget(0);
  MoveGadgetTo(empty.Get(), T_GadPoint::CreatePoint(1, 1).Get());
  EXPECT_EQ(empty->GetModel(), nullptr);
}

TEST_F(GadgetHostTest, FitToContentTakesTheNaturalSize) {
  T_Own<T_Gadget> gadget = host_->CreateGadget(0);
  // The largest x is 29 and the largest y is 14, on different points; counting pixel 0 this makes
  // 30 by 15.
  const T_GadXY points[] = {{0, 0}, {29, 4}, {10, 14}};
  T_Own<T_PolyShape> shape = CreatePolyShape(host_.Get(), points, 3);
  // Sets the position that fitting has to keep while it replaces the size.
  shape->SetShapeBox(T_GadRect::CreateRect(5, 5));
  gadget->SetModel(std::move(shape));
  FitGadgetToContent(gadget.Get());
  const T_GadRect* box = gadget->GetModel()->GetShapeBox();
  EXPECT_EQ(box->Left(), 5);
  EXPECT_EQ(box->Width(), 30);
  EXPECT_EQ(box->Height(), 15);
}

TEST_F(GadgetHostTest, NewTextIsShownOnlyOnAVisibleGadget) {
  T_Own<T_Gadget> gadget = host_->CreateGadget(0);
  T_Own<T_TextShape> shape = CreateTextShape(host_.Get(), "old", kCodePageSystem, 4);
  shape->SetShapeBox(T_GadRect::CreateRect(10, 10, 59, 29));
  // Kept as a plain pointer because ownership passes to the gadget on the next line, and the text
  // is read through it afterwards.
  T_TextShape* text = shape.Get();
  gadget->SetModel(std::move(shape));

  SetGadgetText(gadget.Get(), "new", kCodePageSystem);
  EXPECT_STREQ(text->Text(), "new");
  // The gadget has not been shown yet, so the text changes but no area is invalidated.
  EXPECT_EQ(host_->EraseRegion(), nullptr);
  EXPECT_EQ(host_->NoEraseRegion(), nullptr);

  gadget->SetVisible(true);
  Settle();
  SetGadgetText(gadget.Get(), "newer", kCodePageSystem);
  EXPECT_STREQ(text->Text(), "newer");
  EXPECT_TRUE(PtInRegion(host_->EraseRegion(), 20, 20)) << "the old text is erased";
  EXPECT_TRUE(PtInRegion(host_->NoEraseRegion(), 20, 20)) << "the new one drawn";
}

}  // namespace
}  // namespace canvas_test
