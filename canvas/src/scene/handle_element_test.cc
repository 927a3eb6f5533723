/*
 * Tests the handle element against layout and renderer controls that record calls as text and can
 * make chosen calls fail. The fixture makes one layout handle and a context with a drawing target;
 * a test lends the handle to an element or gives it away. TearDown counts live handles and
 * evaluated layouts, so each test on that fixture also checks that what it made was released. The
 * last test has a document create the elements through the table of makers.
 */
#include "canvas/handle_element.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "canvas/element_makers.h"
#include "canvas/scene_constants.h"
#include "testing/canvas_test_support.h"
#include "canvaslayout/layout_controls.h"
#include "canvasrenderer/renderer_controls.h"

namespace canvas_test {
namespace {

// Recorded calls contain pointers as text, so expected lines need them in the same form.
std::string Ptr(const void* p) {
  char text[32];
  snprintf(text, sizeof text, "%p", p);
  return text;
}

// The space after the name keeps out calls whose longer names merely begin the same way.
int CountOf(const std::vector<std::string>& lines, const std::string& name) {
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(name + " ", 0) == 0; }));
}

// A layout of 30 x 12 with origin (1.5, -2) and baseline 9, and an element
// on it at (100, 50) through a transform that doubles.
class HandleElementTest : public testing::Test {
 protected:
  void SetUp() override {
    Lyh_ClearCalls();
    Rnd_ClearCalls();
    // Counted before the fixture's own handle is made, so that handle already stands for live_ + 1
    // in the tests.
    live_ = Lyh_LiveHandles();
    handle_ = Lyh_MakeHandle(30, 12, 1.5, -2.0, 9.0);
    ResetDrawingState(&state_);
    // Entries 0 and 5 are the x and y scale on the diagonal.
    state_.transform[0] = state_.transform[5] = 2.0;
    state_.position[0] = 100, state_.position[1] = 50;
    context_ = {&target_, nullptr, nullptr, nullptr, nullptr};
  }
  void TearDown() override {
    // A test that gives the handle to an owning element must set handle_ to null, or it would be
    // released twice.
    if (handle_ != nullptr) Lyh_Release(handle_);
    EXPECT_EQ(Lyh_LiveHandles(), live_);
    EXPECT_EQ(Lyh_LiveEvaluated(), 0);
  }
  T_Ref<T_HandleElement> Borrowing() { return ShareRef(T_HandleElement::Make(state_, handle_, false)); }

  int32_t live_ = 0;
  LyhHandle* handle_ = nullptr;
  T_DrawingState state_;
  int target_ = 0;
  T_ViewContext context_;
};

TEST_F(HandleElementTest, RelayoutMakesTheSixRendererCallsInOrder) {
  T_Ref<T_HandleElement> element = Borrowing();
  element->Relayout();  // no view context: nothing drawn
  EXPECT_TRUE(RndRecordedCalls().empty());
  element->SetViewContext(&context_);
  element->Relayout();
  const std::string t = Ptr(&target_);
  const std::vector<std::string> expected = {
      "PushState " + t,
      "MultMatrix " + t + " 2 0 0 0 0 2 0 0 0 0 1 0 0 0 0 1",
      "BindLayout " + t + " " + Ptr(handle_),
      "MoveTo " + t + " 100 50",
      "DrawBound " + t,
      "PopState " + t,
  };
  EXPECT_EQ(RndRecordedCalls(), expected);
  Rnd_ClearCalls();
  // True reports a change from visible to hidden; the element then draws nothing, though it still
  // has its context.
  EXPECT_TRUE(element->SetFlag5(false));
  element->Relayout();
  EXPECT_TRUE(RndRecordedCalls().empty());
}

TEST_F(HandleElementTest, TheBoxComesFromTheEvaluatedLayoutThroughTheTransform) {
  T_Ref<T_HandleElement> element = Borrowing();
  EXPECT_FALSE(element->BoxValid());
  T_DRect box;
  EXPECT_TRUE(element->GetLocalBounds(&box));
  // left 1.5 + 100, top -2 + 50 - 9, 30 x 12, doubled.
  EXPECT_EQ(std::vector<double>({box.left, box.top, box.right, box.bottom}),
            std::vector<double>({203, 78, 263, 102}));
  T_DRect again;
  element->GetDocumentBounds(&again);
  EXPECT_EQ(again.right, 263);
  EXPECT_EQ(CountOf(LyhRecordedCalls(), "Evaluate"), 1);  // kept while valid
  // The last 0 is the time: without a view context there is no clock to ask.
  EXPECT_EQ(LyhRecordedCalls()[0], "Evaluate " + Ptr(handle_) + " 0 0");

  // Failing size and origin queries count as zeros.
  T_Ref<T_HandleElement> other = Borrowing();
  Lyh_FailCall("GetSize", 1);
  Lyh_FailCall("GetOrigin", 1);
  other->GetLocalBounds(&box);
  // Only the position and the baseline are left: x is 100 and y is 50 - 9 = 41, doubled to 200 and
  // 82, with no width or height.
  EXPECT_EQ(std::vector<double>({box.left, box.top, box.right, box.bottom}),
            std::vector<double>({200, 82, 200, 82}));
}

// On a view the layout is evaluated at the view's playback time.
TEST_F(HandleElementTest, TheBoxIsEvaluatedAtThePlaybackTimeOfTheView) {
  struct Clock : IDC_PlaybackClock {
    double PlaybackTime() override { return time; }
    double time = 2.5;
  } clock;
  context_.clock = &clock;
  T_Ref<T_HandleElement> element = Borrowing();
  element->SetViewContext(&context_);
  T_DRect box;
  element->GetLocalBounds(&box);
  // Changing the clock evaluates nothing by itself.
  clock.time = 4.0;
  // The old place is invalidated from the box kept since 2.5; only the new place needs an
  // evaluation, now at 4.
  element->MoveBy({10, 0, 0});
  const std::vector<std::string> calls = LyhRecordedCalls();
  ASSERT_EQ(CountOf(calls, "Evaluate"), 2);
  EXPECT_EQ(calls[0], "Evaluate " + Ptr(handle_) + " 0 2.5");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Evaluate " + Ptr(handle_) + " 0 4"), calls.end());
}

TEST_F(HandleElementTest, AFailedEvaluationLeavesZerosAndIsTriedAgainAtTheNextQuery) {
  T_Ref<T_HandleElement> element = Borrowing();
  Lyh_FailCall("Evaluate", 1);
  // Filled with other values so that the zeros below must have been written by the query.
  T_DRect box{1, 2, 3, 4};
  EXPECT_TRUE(element->GetLocalBounds(&box));
  EXPECT_EQ(std::vector<double>({box.left, box.top, box.right, box.bottom}), std::vector<double>({0, 0, 0, 0}));
  EXPECT_FALSE(element->BoxValid());
  EXPECT_NE(LoggedRecords().find("could not be evaluated"), std::string::npos);
  // The failure left the box invalid, so this query evaluates again and gets the usual 203.
  element->GetLocalBounds(&box);
  EXPECT_TRUE(element->BoxValid());
  EXPECT_EQ(box.left, 203);
  EXPECT_EQ(CountOf(LyhRecordedCalls(), "Evaluate"), 2);
}

TEST_F(HandleElementTest, MovesWithinTheThresholdAreIgnoredEntirely) {
  T_Ref<T_HandleElement> element = Borrowing();
  element->SetViewContext(&context_);
  T_DRect box;
  element->GetLocalBounds(&box);
  // The y move is as large as the threshold itself, which still counts as within it.
  element->SetPosition({100 + kHandleMoveThreshold / 2, 50 - kHandleMoveThreshold, 0});
  element->MoveBy({kHandleMoveThreshold / 2, 0, 0});
  EXPECT_EQ(element->X(), 100);
  EXPECT_EQ(element->Y(), 50);
  EXPECT_TRUE(element->BoxValid());
  // The ignored moves neither dropped the box nor invalidated anything that needed a new one.
  EXPECT_EQ(CountOf(LyhRecordedCalls(), "Evaluate"), 1);

  element->MoveBy({10, 0, 0});
  EXPECT_EQ(element->X(), 110);
  element->GetLocalBounds(&box);
  // (110 + 1.5) * 2 = 223.
  EXPECT_EQ(box.left, 223);
  // Not drawn (no view context): the box still follows the move.
  T_Ref<T_HandleElement> loose = Borrowing();
  loose->GetLocalBounds(&box);
  loose->SetPosition({0, 50, 0});
  loose->GetLocalBounds(&box);
  // (0 + 1.5) * 2 = 3; a box kept from x = 100 would still answer 203.
  EXPECT_EQ(box.left, 3);
}

TEST_F(HandleElementTest, AnOwnedHandleIsClonedWithTheElementAndReleasedWithIt) {
  {
    T_Ref<T_HandleElement> owner = ShareRef(T_HandleElement::Make(state_, handle_, true));
    handle_ = nullptr;  // the element's now
    // Hidden before cloning, so the check on the clone shows that visibility is copied.
    owner->SetFlag5(false);
    T_Ref<T_SceneElement> copy = ShareRef(owner->Clone());
    auto* clone = static_cast<T_HandleElement*>(copy.Get());
    EXPECT_TRUE(clone->OwnsHandle());
    EXPECT_NE(clone->Handle(), owner->Handle());
    EXPECT_FALSE(clone->IsVisible());
    EXPECT_EQ(clone->X(), 100);
    // The fixture's handle, now the owner's, and the clone's own.
    EXPECT_EQ(Lyh_LiveHandles(), live_ + 2);
  }
  // Both elements are gone with the block, and each has released its handle.
  EXPECT_EQ(Lyh_LiveHandles(), live_);

  // A new handle for the borrowing half, released by TearDown.
  handle_ = Lyh_MakeHandle(30, 12, 1.5, -2.0, 9.0);
  T_Ref<T_HandleElement> borrower = Borrowing();
  T_Ref<T_SceneElement> shared = ShareRef(borrower->Clone());
  EXPECT_EQ(static_cast<T_HandleElement*>(shared.Get())->Handle(), handle_);
  // The clone of a borrower uses the same handle, so no second one appears.
  EXPECT_EQ(Lyh_LiveHandles(), live_ + 1);
}

TEST_F(HandleElementTest, TheVisibleSetterAnswersChangesOnly) {
  T_Ref<T_HandleElement> element = Borrowing();
  // The element starts out visible, so this asks for no change.
  EXPECT_FALSE(element->SetFlag5(true));
  EXPECT_TRUE(element->SetFlag5(false));
  EXPECT_FALSE(element->IsVisible());
  EXPECT_FALSE(element->SetFlag5(false));
  EXPECT_TRUE(element->SetFlag5(true));
}

// Made by the document and laid out on a view context.
class HandleInDocumentTest : public DocumentOnWindowTest {
 protected:
  // Gives the document the real table of makers, so its elements are of the classes under test.
  HandleInDocumentTest() : DocumentOnWindowTest(SceneElementMakers()) {}
};

TEST_F(HandleInDocumentTest, TheDocumentMakesOwningAndBorrowingHandleElements) {
  LyhHandle* borrowed = Lyh_MakeHandle(10, 10, 0, 0, 0);
  // Counted after the borrowed handle and before the owned one, so the count must return to this
  // value once the document is cleared.
  const int32_t live = Lyh_LiveHandles();
  int target = 0;
  T_ViewContext context{&target, nullptr, nullptr, nullptr, nullptr};
  doc_->SetViewContext(&context);
  doc_->CreateElementByKind(20, 30, kCreateBorrowedHandle, borrowed);
  doc_->CreateElementByKind(40, 30, kCreateOwnedHandle, Lyh_MakeHandle(10, 10, 0, 0, 0));
  ASSERT_EQ(doc_->Count(), 2);
  auto* first = dynamic_cast<T_HandleElement*>(doc_->ElementAt(0));
  auto* second = dynamic_cast<T_HandleElement*>(doc_->ElementAt(1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(first->OwnsHandle());
  EXPECT_TRUE(second->OwnsHandle());
  EXPECT_EQ(first->X(), 20);
  EXPECT_EQ(first->Visual(), nullptr);  // on the host's window it draws nothing
  Rnd_ClearCalls();
  doc_->LayoutAll();
  // Each of the two elements moves the renderer once, whether it owns its handle or not.
  EXPECT_EQ(CountOf(RndRecordedCalls(), "MoveTo"), 2);
  doc_->Clear();
  EXPECT_EQ(Lyh_LiveHandles(), live);  // the owned one released, the borrowed kept
  // The document never owned this handle, so the test releases it.
  Lyh_Release(borrowed);
}

}  // namespace
}  // namespace canvas_test
