/*
 * Tests the element set, the 4 x 4 matrix inversion and the transform group, with fakes for the
 * objects that the set and the group hold. The hit fake answers a depth and information chosen by
 * the test. The child fake writes calls into a log shared by the fixture, so a test can compare
 * their order as strings; tests clear that log after set-up, since adding a child or setting a
 * link may already write to it. Reference counts are read directly to show who still holds an
 * object.
 */
#include "canvas/element_set.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "canvas/matrix4.h"
#include "canvas/transform_group.h"
#include "canvaslogger/canvas_logger_controls.h"
#include "testing/canvas_test_support.h"

namespace canvas_test {
namespace {

// A hit object with a depth whose count the test can read.
class T_TestHit : public kcom::TComponent<T_TestHit, IDC_HitObject> {
 public:
  static const IDC_NamedGUID& ClassRecord() {
    static const IDC_NamedGUID record = {{0x7a000001, 0, 0, {0}}, "canvas_test::T_TestHit"};
    return record;
  }
  static kcom::T_ClassLock& ClassLock() { return CanvasLibraryLock(); }

  float HitDepth() override { return depth; }
  void ReadHitInfo(uint64_t* words) override {
    // Three consecutive words, so a test can tell from a value which hit and which word it came
    // from: hit 1 gives 100, 101 and 102.
    for (int i = 0; i < 3; ++i) words[i] = info + i;
  }
  void ForHitItem(uint64_t first_word) override { seen->push_back(first_word); }

  float depth = 0;
  uint64_t info = 0;
  // Must be set before ForEachHit reaches this hit; Fill does so.
  std::vector<uint64_t>* seen = nullptr;
};

class ElementSetTest : public testing::Test {
 protected:
  // A set of hits with the given depths; hit i answers info 100 * i.
  void Fill(const std::vector<float>& depths) {
    for (float d : depths) {
      T_TestHit* hit = T_TestHit::MakeObject();
      hit->depth = d;
      // The size is read before the hit is stored, so it is the hit's own index. A second Fill
      // without clearing hits_ carries on with the numbers.
      hit->info = 100 * hits_.size();
      hit->seen = &seen_;
      // hits_ takes over the reference from MakeObject; the set adds its own in Add.
      hits_.emplace_back(hit);
      // Every item shares element_, so its reference count shows how many items the set holds.
      set_->Add(element_.Get(), hit);
    }
  }
  std::vector<float> Depths() {
    std::vector<float> out;
    for (int32_t i = 0; i < set_->Count(); ++i) out.push_back(set_->GetHit(i)->HitDepth());
    return out;
  }

  T_Ref<T_TestHit> element_{T_TestHit::MakeObject()};
  std::vector<T_Ref<T_TestHit>> hits_;
  std::vector<uint64_t> seen_;
  T_Ref<T_ElementSet> set_ = CreateElementSet();
};

TEST_F(ElementSetTest, RemoveRangeStopsAtTheEndAndIgnoresStartsOutside) {
  const struct {
    int32_t start, count;
    std::vector<float> left;
  } cases[] = {
      {2, -1, {0, 1}},             // -1 removes to the end
      {5, 1, {0, 1, 2, 3, 4}},     // start at Count: nothing
      {-1, 2, {0, 1, 2, 3, 4}},    // negative start: nothing
      {1, 2, {0, 3, 4}},
      {3, 10, {0, 1, 2}},          // a count past the end stops there
      {0, 0, {0, 1, 2, 3, 4}},
  };
  // RemoveRange changes the set, so each case starts again from five items. For {1, 2}, index 1 is
  // removed twice, taking depths 1 and 2 and leaving 0, 3, 4.
  for (const auto& c : cases) {
    set_->Clear();
    hits_.clear();
    Fill({0, 1, 2, 3, 4});
    set_->RemoveRange(c.start, c.count);
    EXPECT_EQ(Depths(), c.left) << c.start << ", " << c.count;
  }
}

TEST_F(ElementSetTest, DepthRangeIsHalfOpenWhileFindDepthIsClosed) {
  Fill({0.0f, 2.5f, 1.0f, 2.5f, 3.0f});
  // Depth 2.5 occurs at indexes 1 and 3; the first is answered, and equal bounds still match.
  EXPECT_EQ(set_->FindDepth(2.5f, 2.5f), 1);
  EXPECT_EQ(set_->FindDepth(1.5f, 2.0f), -1);
  // Takes out 0 and 1, but both items at 2.5 stay because the upper bound is excluded.
  set_->RemoveDepthRange(0.0f, 2.5f);
  EXPECT_EQ(Depths(), (std::vector<float>{2.5f, 2.5f, 3.0f}));
}

TEST_F(ElementSetTest, SortOrdersByDepthBothWays) {
  // All depths differ, so the expected order does not depend on how the sort places equal ones.
  Fill({2, -1, 5, 0});
  set_->Sort(true);
  EXPECT_EQ(Depths(), (std::vector<float>{-1, 0, 2, 5}));
  set_->Sort(false);
  EXPECT_EQ(Depths(), (std::vector<float>{5, 2, 0, -1}));
}

TEST_F(ElementSetTest, ItemsHoldBothReferencesUntilTheyGo) {
  Fill({1, 2});
  EXPECT_EQ(RefCount(element_.Get()), 3u);  // ours and one per item
  // One reference is held by hits_ and one by the set.
  EXPECT_EQ(RefCount(hits_[0].Get()), 2u);
  set_->Remove(hits_[0].Get());
  EXPECT_EQ(RefCount(hits_[0].Get()), 1u);
  EXPECT_EQ(RefCount(element_.Get()), 2u);
  EXPECT_EQ(set_->IndexOf(hits_[0].Get()), -1);
  // The second hit has moved down into the freed place.
  EXPECT_EQ(set_->IndexOf(hits_[1].Get()), 0);
  // Drops the only reference to the set, whose destructor then releases the remaining item.
  set_.Reset();
  EXPECT_EQ(RefCount(hits_[1].Get()), 1u);
  EXPECT_EQ(RefCount(element_.Get()), 1u);
}

TEST_F(ElementSetTest, RemovingAMissingHitIsLoggedAndChangesNothing) {
  Fill({1});
  T_Ref<T_TestHit> stranger(T_TestHit::MakeObject());
  // Cleared so that the text found below can only come from this Remove.
  Logger_ClearRecords();
  set_->Remove(stranger.Get());
  EXPECT_EQ(set_->Count(), 1);
  EXPECT_NE(LoggedRecords().find("is not in the set"), std::string::npos) << LoggedRecords();
}

TEST_F(ElementSetTest, CloneAndAssignCopyTheItemsInOrder) {
  EXPECT_TRUE(set_->IsEmpty());
  Fill({3, 1, 2});
  T_Ref<T_ElementSet> copy = set_->Clone();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Count(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(copy->GetHit(i), set_->GetHit(i));
  T_Ref<T_ElementSet> target = CreateElementSet();
  // Adds a fourth hit to set_ after the clone was made; the copy must stay at three items.
  Fill({9});
  // Gives the target an item of its own, which the assignment has to drop.
  target->Add(element_.Get(), hits_[0].Get());
  AssignElementSet(target.Get(), copy.Get());
  EXPECT_EQ(target->Count(), 3);
  EXPECT_EQ(target->GetHit(2), hits_[2].Get());
  // A null source just empties the target.
  AssignElementSet(target.Get(), nullptr);
  EXPECT_TRUE(target->IsEmpty());
}

TEST_F(ElementSetTest, RefreshCopiesTheHitInformationAndForEachHitPassesTheFirstWord) {
  Fill({0, 0});
  // Nothing has been read from the hit yet, so the word is still the zero that Add stored.
  EXPECT_EQ(set_->GetItemInfo(1)[0], 0u);
  set_->Refresh();
  EXPECT_EQ(set_->GetItemInfo(1)[0], 100u);
  EXPECT_EQ(set_->GetItemInfo(1)[2], 102u);
  set_->ForEachHit();
  // The first words are those stored by Refresh: 0 for hit 0 and 100 for hit 1.
  EXPECT_EQ(seen_, (std::vector<uint64_t>{0, 100}));
}

// ---------------------------------------------------------------------------
// InvertMatrix4

void Multiply(const double* a, const double* b, double* out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[4 * k + r] * b[4 * c + k];
      out[4 * c + r] = sum;
    }
}

TEST(InvertMatrix4Test, IdentityGivesIdentity) {
  double m[16], inverse[16];
  SetIdentity4(m);
  ASSERT_TRUE(InvertMatrix4(m, inverse));
  EXPECT_TRUE(IsIdentity4(inverse));
}

TEST(InvertMatrix4Test, ProductWithTheInverseIsTheIdentity) {
  // A fixed seed gives the same matrices on every run, so a failing round can be repeated.
  std::mt19937 random(38);
  std::uniform_real_distribution<double> value(-10.0, 10.0);
  for (int round = 0; round < 50; ++round) {
    double m[16], inverse[16], product[16];
    for (double& v : m) v = value(random);
    ASSERT_TRUE(InvertMatrix4(m, inverse)) << round;
    Multiply(m, inverse, product);
    // Indexes 0, 5, 10 and 15 are the diagonal, hence i % 5. Rounding keeps the product from being
    // exact, so it is compared with a tolerance.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], i % 5 == 0 ? 1.0 : 0.0, 1e-12) << round << " " << i;
  }
}

TEST(InvertMatrix4Test, RowExchangesAndInPlaceInversion) {
  // A permutation needs a pivot from another row in every column; its
  // inverse is its transpose.
  double m[16] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0};
  double expected[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) expected[4 * c + r] = m[4 * r + c];
  // Source and destination are the same array, so the inversion may not lose input it still needs.
  ASSERT_TRUE(InvertMatrix4(m, m));
  // The entries are only zeros and ones, so exact comparison works here.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], expected[i]) << i;
}

TEST(InvertMatrix4Test, SingularMatricesAnswerFalseAndLeaveTheDestination) {
  const int zero_columns[] = {0, 1, 2, 3};
  for (int column : zero_columns) {
    double m[16], destination[16];
    SetIdentity4(m);
    // One zero column is enough to make the determinant zero; each column takes its turn.
    for (int r = 0; r < 4; ++r) m[4 * column + r] = 0.0;
    // A value the inversion would not leave by chance, so any write to the destination shows.
    for (double& v : destination) v = 7.0;
    EXPECT_FALSE(InvertMatrix4(m, destination)) << column;
    for (double v : destination) EXPECT_EQ(v, 7.0) << column;
  }
}

// ---------------------------------------------------------------------------
// T_TransformGroup

// A group child that records what the group asks of it.
class T_FakeChild : public kcom::TComponent<T_FakeChild, IDC_GroupChild> {
 public:
  static const IDC_NamedGUID& ClassRecord() {
    static const IDC_NamedGUID record = {{0x7a000002, 0, 0, {0}}, "canvas_test::T_FakeChild"};
    return record;
  }
  static kcom::T_ClassLock& ClassLock() { return CanvasLibraryLock(); }

  int32_t ChildOrderKey() override { return key; }
  // The call is logged first and the link stored after it; a null link gets its own wording, so
  // tests can tell linking from unlinking.
  void ChildSetLinkA(const T_ViewContext* link) override { Note(link ? "A" : "A null"), link_a = link; }
  void ChildSetLinkB(const T_ElementHost* link) override { Note(link ? "B" : "B null"), link_b = link; }
  void ChildRefresh() override { Note("refresh"); }
  void ChildLeaving() override { Note("leaving"); }
  void ChildBounds(double* box) override { std::copy(bounds, bounds + 4, box); }
  bool ChildVisible() override { return visible; }
  bool ChildBusyA() override { return busy_a; }
  bool ChildBusyB() override { return false; }
  void ChildHitTest(const T_ElementHost* host, T_HitQuery*) override {
    // Compares with the link stored by ChildSetLinkB, so the log also shows whether the group
    // passed on the same host.
    Note(host == link_b ? "hit test" : "hit test elsewhere");
  }
  void ChildRealize() override { Note("realize"); }
  void ChildUpdateActive() override {}
  void ChildLayout() override {}
  void ChildRefreshAll() override {}
  void ChildDraw() override { Note("draw"); }
  void ChildSetMode(const int32_t* mode) override { Note("mode " + std::to_string(*mode)); }

  // Needs log to be set before the group makes any logged call on the child.
  void Note(const std::string& what) { log->push_back(name + ": " + what); }

  std::string name;
  int32_t key = 0;
  bool visible = true;
  bool busy_a = false;
  double bounds[4] = {0, 0, 0, 0};
  const T_ViewContext* link_a = nullptr;
  const T_ElementHost* link_b = nullptr;
  std::vector<std::string>* log = nullptr;
};

class TransformGroupTest : public testing::Test {
 protected:
  T_FakeChild* Child(const std::string& name, int32_t key) {
    T_FakeChild* child = T_FakeChild::MakeObject();
    child->name = name;
    child->key = key;
    // Set before AddChild, which already calls a child when the group has links, as the "late"
    // child below shows.
    child->log = &log_;
    // children_ keeps the child alive after the group has let it go, so tests can still look at
    // it.
    children_.emplace_back(child);
    group_.AddChild(child);
    return child;
  }
  std::vector<std::string> Order() {
    std::vector<std::string> names;
    for (int32_t i = 0; i < group_.ChildCount(); ++i)
      names.push_back(static_cast<T_FakeChild*>(group_.ChildAt(i))->name);
    return names;
  }

  // Members are destroyed in reverse order, so group_ goes first, while the log its children write
  // to still exists.
  std::vector<std::string> log_;
  std::vector<T_Ref<T_FakeChild>> children_;
  T_TransformGroup group_;
};

TEST_F(TransformGroupTest, ChildrenStayInDescendingKeyOrderAndEqualKeysInInsertionOrder) {
  Child("1 first", 1);
  Child("5", 5);
  Child("1 second", 1);
  Child("-2", -2);
  // Has to pass both children with key 1 and stop behind the earlier 5.
  Child("5 second", 5);
  EXPECT_EQ(Order(), (std::vector<std::string>{"5", "5 second", "1 first", "1 second", "-2"}));
}

TEST_F(TransformGroupTest, LinksCarryTheMatrixAddressesToEveryChild) {
  T_FakeChild* early = Child("early", 0);
  T_ViewContext context{};
  T_ElementHost host{};
  group_.SetLinkA(&context);
  group_.SetLinkB(&host);
  EXPECT_EQ(context.transform, group_.Matrix());
  EXPECT_EQ(context.inverse, group_.Inverse());
  EXPECT_EQ(host.transform, group_.Matrix());
  EXPECT_EQ(host.inverse, group_.Inverse());
  // This child was added before the links were set, so setting them must reach existing children.
  EXPECT_EQ(early->link_a, &context);
  log_.clear();
  T_FakeChild* late = Child("late", 0);
  // A child added later gets both links at once, B before A, and is then refreshed.
  EXPECT_EQ(log_, (std::vector<std::string>{"late: B", "late: A", "late: refresh"}));
  log_.clear();
  group_.RemoveChild(late);
  // The child hears that it is leaving while its links are still set; they are cleared afterwards.
  EXPECT_EQ(log_, (std::vector<std::string>{"late: leaving", "late: A null", "late: B null"}));
  EXPECT_EQ(RefCount(late), 1u);  // only the test's own reference is left
  Logger_ClearRecords();
  // A second removal finds nothing and is logged.
  group_.RemoveChild(late);
  EXPECT_NE(LoggedRecords().find("is not in the group"), std::string::npos);
}

// Pushing the links: link B when set; link A with a refresh only when the
// group is linked and has one; drawing goes to every child in list order.
TEST_F(TransformGroupTest, PushingLinksAndDrawingReachEveryChild) {
  Child("high", 2);
  Child("low", 1);
  log_.clear();
  group_.PushLinks(true);
  // Without links, a null link A is still pushed, but link B is not mentioned at all.
  EXPECT_EQ(log_, (std::vector<std::string>{"high: A null", "low: A null"})) << "no links set yet";
  T_ViewContext context{};
  T_ElementHost host{};
  group_.SetLinkA(&context);
  group_.SetLinkB(&host);
  log_.clear();
  group_.PushLinks(true);
  EXPECT_EQ(log_, (std::vector<std::string>{"high: B", "high: A", "high: refresh", "low: B", "low: A",
                                            "low: refresh"}));
  log_.clear();
  // With false, link B is pushed as before, while link A goes out as null and no refresh follows.
  group_.PushLinks(false);
  EXPECT_EQ(log_, (std::vector<std::string>{"high: B", "high: A null", "low: B", "low: A null"}));
  log_.clear();
  group_.DrawChildren();
  EXPECT_EQ(log_, (std::vector<std::string>{"high: draw", "low: draw"}));
}

TEST_F(TransformGroupTest, ScaleDiscardsAnEarlierTranslationAndTheInverseFollows) {
  const double move[3] = {10, -4, 0};
  group_.TranslateGroup(move);
  group_.TranslateGroup(move);
  // Entries 12 and 13 hold the x and y translation. Two moves of (10, -4) add up to (20, -8), so
  // the inverse has 8 in y.
  EXPECT_EQ(group_.Matrix()[12], 20);
  EXPECT_EQ(group_.Inverse()[13], 8);
  const double scale[3] = {2, 2, 1};
  group_.SetGroupScale(scale);
  // Only the scale is left; the 20 and -8 from the moves are gone.
  const double expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(group_.Matrix()[i], expected[i]) << i;
  EXPECT_EQ(group_.Inverse()[0], 0.5);
  // Translating after a scale moves by the scaled vector.
  group_.TranslateGroup(move);
  // The scale of 2 turns the move of 10 into 20. The inverse halves first, so its translation is
  // -20 / 2 = -10.
  EXPECT_EQ(group_.Matrix()[12], 20);
  EXPECT_EQ(group_.Inverse()[12], -10);
}

TEST_F(TransformGroupTest, ASingularMatrixLeavesTheInverseEqualToIt) {
  // A zero y scale flattens the matrix, so it has no inverse.
  const double flat[3] = {3, 0, 1};
  Logger_ClearRecords();
  group_.SetGroupScale(flat);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(group_.Inverse()[i], group_.Matrix()[i]) << i;
  EXPECT_NE(LoggedRecords().find("cannot be inverted"), std::string::npos);
}

TEST_F(TransformGroupTest, BoundsAreTheUnionOfTheVisibleChildren) {
  double box[4] = {9, 9, 9, 9};
  group_.GroupBounds(box);
  // An empty group overwrites the nines with zeros.
  EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{0, 0, 0, 0}));
  T_FakeChild* a = Child("a", 0);
  T_FakeChild* b = Child("b", 0);
  T_FakeChild* hidden = Child("hidden", 0);
  std::copy_n(std::begin({10.0, 5.0, 20.0, 30.0}), 4, a->bounds);
  std::copy_n(std::begin({-3.0, 8.0, 15.0, 40.0}), 4, b->bounds);
  std::copy_n(std::begin({-100.0, -100.0, 100.0, 100.0}), 4, hidden->bounds);
  hidden->visible = false;
  group_.GroupBounds(box);
  // Left and top are the smallest values, -3 and 5; right and bottom are the largest, 20 and 40.
  // The hidden child would have widened the box to -100 and 100.
  EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{-3, 5, 20, 40}));
  EXPECT_FALSE(group_.AnyChildBusyA());
  b->busy_a = true;
  EXPECT_TRUE(group_.AnyChildBusyA());
}

class T_StopAfter : public IDC_HitCollector {
 public:
  explicit T_StopAfter(int answers) : answers_(answers) {}
  void AddHit(T_SceneDocument*, T_SceneElement*) override {}
  // Counts down on each question: made with 1, it answers true once and false from then on.
  bool Continue() override { return answers_-- > 0; }

 private:
  int answers_;
};

TEST_F(TransformGroupTest, CollectHitsNeedsLinkBAndAsksTheCollectorInMode1) {
  Child("a", 2);
  Child("b", 1);
  Child("c", 0);
  T_StopAfter collector(1);
  T_HitQuery query{&collector, 0, 0, 0, 0, 1, 0};
  group_.CollectHits(&query);
  // Without link B no child is tested.
  EXPECT_TRUE(log_.empty());
  T_ElementHost host{};
  group_.SetLinkB(&host);
  log_.clear();
  group_.CollectHits(&query);
  // The collector's single yes lets child a through; its next answer stops the walk before b.
  EXPECT_EQ(log_, (std::vector<std::string>{"a: hit test"}));
  log_.clear();
  query.mode = 0;
  group_.CollectHits(&query);
  // In mode 0 all three children are tested, although the collector would by now answer false.
  EXPECT_EQ(log_.size(), 3u);
  log_.clear();
  const int32_t mode = 4;
  group_.SetChildrenMode(&mode);
  EXPECT_EQ(log_, (std::vector<std::string>{"a: mode 4", "b: mode 4", "c: mode 4"}));
}

}  // namespace
}  // namespace canvas_test
