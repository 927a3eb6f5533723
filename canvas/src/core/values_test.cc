/*
 * Checks the rectangle, point, style and option values through their public calls. Rectangle edges
 * are inclusive: a rectangle from 0 to 99 is 100 wide, and one whose left and right are equal is
 * one pixel wide. Each rectangle is turned into a plain Edges before comparing, so a failure shows
 * all four numbers at once. The remaining tests show that clones stand apart from their source and
 * keep their concrete type when copied through the base class.
 */
#include "canvas/values.h"

#include <gtest/gtest.h>

#include <functional>

namespace canvas_ns {
namespace {

// The tables below fill this by position, so the order left, top, right, bottom must stay as it
// is.
struct Edges {
  int32_t left, top, right, bottom;
};

Edges EdgesOf(const T_GadRect& r) { return {r.Left(), r.Top(), r.Right(), r.Bottom()}; }
bool operator==(const Edges& a, const Edges& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Lets gtest print the four edges when a comparison fails, and lets the intersection test name its
// case.
std::ostream& operator<<(std::ostream& out, const Edges& e) {
  return out << "(" << e.left << ", " << e.top << ", " << e.right << ", " << e.bottom << ")";
}

TEST(GadRectTest, OperationsChangeExactlyTheEdgesTheyName) {
  // Both the answer and all four edges are compared, so an operation that also moves an edge it
  // should leave alone is caught.
  struct Case {
    const char* what;
    Edges start;
    std::function<int32_t(T_GadRect&)> op;  // answers what the operation answers (0 for none)
    Edges expected;
    int32_t answer;
  };
  // The far edge is start plus size minus 1: SetSize(10, 2) at (3, 4) gives right 3 + 10 - 1 = 12
  // and bottom 4 + 2 - 1 = 5. Moves keep the size, so left 2 to 10 is a distance of 8 and takes
  // right from 5 to 13. In the last row right goes from 2147483647 to INT32_MIN by wrapping.
  const Case cases[] = {
      {"MoveLeftTo answers the distance", {2, 0, 5, 0}, [](T_GadRect& r) { return r.MoveLeftTo(10); }, {10, 0, 13, 0}, 8},
      {"MoveLeftTo backwards", {10, 0, 13, 0}, [](T_GadRect& r) { return r.MoveLeftTo(4); }, {4, 0, 7, 0}, -6},
      {"MoveTopTo", {0, 3, 0, 9}, [](T_GadRect& r) { return r.MoveTopTo(-1); }, {0, -1, 0, 5}, -4},
      {"MoveTo keeps the size", {1, 2, 4, 8}, [](T_GadRect& r) { r.MoveTo(10, 20); return 0; }, {10, 20, 13, 26}, 0},
      {"SetWidth 0 leaves right = left - 1", {5, 5, 9, 9}, [](T_GadRect& r) { r.SetWidth(0); return r.Width(); }, {5, 5, 4, 9}, 0},
      {"a negative width is stored", {5, 5, 9, 9}, [](T_GadRect& r) { r.SetWidth(-3); return r.Width(); }, {5, 5, 1, 9}, -3},
      {"SetSize keeps left and top", {3, 4, 3, 4}, [](T_GadRect& r) { r.SetSize(10, 2); return 0; }, {3, 4, 12, 5}, 0},
      {"SetBottomRight", {0, 0, 1, 1}, [](T_GadRect& r) { r.SetBottomRight(7, 9); return 0; }, {0, 0, 7, 9}, 0},
      {"GrowTopLeft moves one corner", {4, 4, 8, 8}, [](T_GadRect& r) { r.GrowTopLeft(-2, 1); return 0; }, {2, 5, 8, 8}, 0},
      {"GrowBottomRight moves the other", {4, 4, 8, 8}, [](T_GadRect& r) { r.GrowBottomRight(3, -1); return 0; }, {4, 4, 11, 7}, 0},
      {"OffsetX moves left and right", {4, 4, 8, 8}, [](T_GadRect& r) { r.OffsetX(-5); return 0; }, {-1, 4, 3, 8}, 0},
      {"OffsetY moves top and bottom", {4, 4, 8, 8}, [](T_GadRect& r) { r.OffsetY(2); return 0; }, {4, 6, 8, 10}, 0},
      {"no clamping at the int32 edge", {2147483646, 0, 2147483647, 0}, [](T_GadRect& r) { r.OffsetX(1); return 0; }, {2147483647, 0, INT32_MIN, 0}, 0},
  };
  for (const Case& c : cases) {
    T_Own<T_GadRect> r = T_GadRect::CreateRect(c.start.left, c.start.top, c.start.right, c.start.bottom);
    ASSERT_TRUE(r);
    // The operation runs here, inside the comparison, so the edges must be read after this line.
    EXPECT_EQ(c.op(*r), c.answer) << c.what;
    EXPECT_EQ(EdgesOf(*r), c.expected) << c.what;
  }
}

TEST(GadRectTest, MadeRectanglesAndDerivedPoints) {
  T_Own<T_GadRect> pixel = T_GadRect::CreateRect(5, 7);
  // The parentheses around Edges{...} keep the macro from splitting the braces at their commas.
  EXPECT_EQ(EdgesOf(*pixel), (Edges{5, 7, 5, 7}));
  EXPECT_EQ(pixel->Width(), 1);
  EXPECT_EQ(pixel->Height(), 1);
  EXPECT_EQ(EdgesOf(*T_GadRect::CreateEmptyRect()), (Edges{0, 0, 0, 0}));

  T_Own<T_GadRect> r = T_GadRect::CreateRect(0, 0, 99, 49);
  // The size counts pixels, 99 - 0 + 1 = 100 by 49 - 0 + 1 = 50, while BottomRight answers the
  // edges themselves, 99 and 49.
  T_Own<T_GadPoint> size = r->GetSize();
  EXPECT_EQ(size->X(), 100);
  EXPECT_EQ(size->Y(), 50);
  T_Own<T_GadPoint> corner = r->BottomRight();
  EXPECT_EQ(corner->X(), 99);
  EXPECT_EQ(corner->Y(), 49);

  // Copies are independent objects.
  T_Own<T_GadRect> copy = r->Clone();
  copy->SetLeft(-1);
  EXPECT_EQ(r->Left(), 0);
}

TEST(GadRectTest, CopyRectCopiesAllFourEdges) {
  T_Own<T_GadRect> target = T_GadRect::CreateRect(1, 2, 3, 4);
  T_GadRect::CopyRect(*target, *T_GadRect::CreateRect(-8, 9));
  EXPECT_EQ(EdgesOf(*target), (Edges{-8, 9, -8, 9}));
  // Four different numbers show up a swapped or forgotten edge, which the one-pixel source above
  // could hide.
  T_GadRect::CopyRect(*target, *T_GadRect::CreateRect(10, 20, 30, 40));
  EXPECT_EQ(EdgesOf(*target), (Edges{10, 20, 30, 40}));
}

TEST(GadRectTest, IntersectionIsInclusiveOnEveryEdge) {
  T_Own<T_GadRect> box = T_GadRect::CreateRect(10, 10, 19, 19);
  const struct {
    Edges other;
    bool intersects;
  } cases[] = {
      {{19, 19, 30, 30}, true},   // shares the bottom-right pixel
      {{0, 0, 10, 10}, true},     // shares the top-left pixel
      {{20, 10, 30, 19}, false},  // just right of it
      {{10, 0, 19, 9}, false},    // just above it
  };
  // Each pair is asked both ways round, since the answer must not depend on which rectangle is
  // asked. The box spans 10 to 19, so an edge at 19 still touches it and one at 20 does not.
  for (const auto& c : cases) {
    T_Own<T_GadRect> other = T_GadRect::CreateRect(c.other.left, c.other.top, c.other.right, c.other.bottom);
    EXPECT_EQ(box->Intersects(*other), c.intersects) << c.other;
    EXPECT_EQ(other->Intersects(*box), c.intersects) << c.other;
  }
}

TEST(GadPointTest, ArithmeticReadsTheOtherPoint) {
  T_Own<T_GadPoint> p = T_GadPoint::CreatePoint(3, 4);
  T_Own<T_GadPoint> q = T_GadPoint::CreatePoint(10, -2);
  p->Add(*q);
  EXPECT_EQ(p->X(), 13);
  EXPECT_EQ(p->Y(), 2);
  // Subtracting twice goes past the starting point: 13 - 10 - 10 = -7 and 2 + 2 + 2 = 6.
  p->Subtract(*q);
  p->Subtract(*q);
  EXPECT_EQ(p->X(), -7);
  EXPECT_EQ(p->Y(), 6);
  p->OffsetX(7);
  EXPECT_EQ(p->X(), 0);
  p->Assign(*q);
  EXPECT_EQ(p->X(), 10);
  EXPECT_EQ(p->Y(), -2);
}

TEST(ValuesTest, CopiesThroughTheCommonBaseKeepKindAndNumbers) {
  T_Own<T_PaintStyle> style = T_PaintStyle::CreateStyle(0x80112233);
  // CloneValue answers a bare pointer that the caller owns, so it goes straight into an owner.
  T_Own<T_GadValue> copy(style->CloneValue());
  // The cast gives null if the copy lost its concrete type, which is why the test stops there
  // before using it.
  const auto* copied = dynamic_cast<const T_PaintStyle*>(copy.Get());
  ASSERT_NE(copied, nullptr);
  int32_t colour = 0;
  copied->Colour(&colour);
  // The top bit is set, so the number is negative as an int32_t and is compared as unsigned.
  EXPECT_EQ(static_cast<uint32_t>(colour), 0x80112233u);
  EXPECT_NE(copy.Get(), static_cast<T_GadValue*>(style.Get()));

  const int32_t red = 0x000000FF;
  style->SetColour(&red);
  EXPECT_EQ(style->ColourValue(), 0xFFu);

  // The source option is a temporary that is gone after this statement, so the clone must hold its
  // own number.
  T_Own<T_GadValue> option(T_GadOption::CreateOption(-5)->CloneValue());
  EXPECT_EQ(dynamic_cast<T_GadOption*>(option.Get())->Value(), -5);
}

}  // namespace
}  // namespace canvas_ns
