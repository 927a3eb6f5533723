/*
 * Checks the edge marker at two levels. The first tests build a marker without a window and
 * compare its outline, colours and cloned state with exact values; the window tests create it
 * through a document and compare its device rectangle, pixels and hits. Expected numbers are
 * worked out by hand from the gap and size of each style, so a change to those constants or to the
 * outline arithmetic has to be matched here.
 */
#include "canvas/edge_marker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/element_makers.h"
#include "canvas/scene_constants.h"
#include "testing/canvas_test_support.h"

namespace canvas_test {
namespace {

// Turning the polygon into text lets one comparison cover point order, count and coordinates, and
// a failure prints both polygons in full.
std::string Points(const T_GadXY* points, int32_t count) {
  std::string text;
  for (int32_t i = 0; i < count; ++i)
    text += "(" + std::to_string(points[i].x) + ", " + std::to_string(points[i].y) + ")";
  return text;
}

// Placement must be in the state before Make, because the constructor copies it from there. The
// marker gets no host, which is enough for BuildOutline since it works only on corners, placement
// and style.
T_Ref<T_EdgeMarkerElement> Marker(int32_t placement, const std::vector<T_GadXY>& corners) {
  T_DrawingState state;
  ResetDrawingState(&state);
  state.placement = placement;
  T_Ref<T_EdgeMarkerElement> marker = ShareRef(T_EdgeMarkerElement::Make(state));
  for (const T_GadXY& c : corners) marker->AddPoint(state, {double(c.x), double(c.y), 0});
  return marker;
}

TEST(EdgeMarkerOutline, EachStyleAndPlacementGivesItsPolygon) {
  const struct {
    const char* what;
    int32_t style;
    // Bits: 1 right, 2 left, 4 below, 8 above; 5 and 10 are corners, and 0 leaves the bar starting
    // at the rectangle's own edge.
    int32_t placement;
    std::vector<T_GadXY> corners;
    // The first point appears again at the end because each outline is closed. For the bar right
    // of the tall rectangle, x starts at 10 + 2 + 3 = 15 and ends 12 further on, while y runs from
    // 20 + 2 = 22 over a length of 60 - 1 = 59 to 81.
    const char* points;
  } cases[] = {
      {"corner triangle below right", 14, 5, {{100, 100}, {140, 150}}, "(98, 80)(80, 98)(80, 80)(98, 80)"},
      {"corner triangle above left", 14, 10, {{100, 100}, {140, 150}}, "(120, 102)(120, 120)(102, 120)(120, 102)"},
      {"corner triangle, no corner placement", 14, 1, {{100, 100}, {140, 150}}, "(0, 0)(0, 0)(0, 0)(0, 0)"},
      {"bar right of a tall rectangle", 6, 1, {{10, 20}, {14, 80}}, "(15, 22)(27, 22)(27, 81)(15, 81)(15, 22)"},
      {"corners in either order", 6, 1, {{14, 80}, {10, 20}}, "(15, 22)(27, 22)(27, 81)(15, 81)(15, 22)"},
      // t = 9 < f = 12: starts f - 1 before the far edge, 2f long.
      {"short rectangle, bar on the left", 6, 2, {{10, 20}, {12, 30}}, "(-4, 19)(8, 19)(8, 43)(-4, 43)(-4, 19)"},
      {"wedge on the right", 7, 1, {{0, 0}, {4, 100}}, "(7, 2)(21, 16)(21, 87)(7, 101)(7, 2)"},
      {"wedge on the left", 7, 2, {{0, 0}, {4, 100}}, "(-18, 16)(-4, 2)(-4, 101)(-18, 87)(-18, 16)"},
      {"pointed bar to the right", 8, 0, {{0, 0}, {4, 100}},
       "(0, 2)(2, 2)(4, 4)(4, 47)(8, 51)(4, 55)(4, 99)(2, 101)(0, 101)(0, 2)"},
      {"pointed bar to the left", 8, 2, {{0, 0}, {4, 100}},
       "(-6, 2)(-4, 2)(-4, 101)(-6, 101)(-8, 99)(-8, 55)(-12, 51)(-8, 47)(-8, 4)(-6, 2)"},
      {"bar above a wide rectangle", 0, 8, {{0, 0}, {100, 10}}, "(2, -4)(101, -4)(101, -1)(2, -1)(2, -4)"},
      {"bar below", 0, 4, {{0, 0}, {100, 10}}, "(2, 3)(101, 3)(101, 6)(2, 6)(2, 3)"},
      {"wedge above", 7, 8, {{0, 0}, {100, 10}}, "(16, -18)(87, -18)(101, -4)(2, -4)(16, -18)"},
      {"wedge below", 7, 4, {{0, 0}, {100, 10}}, "(2, 6)(101, 6)(87, 20)(16, 20)(2, 6)"},
      // Never given its corners: drawn from (0, 0), the same every time.
      {"no corner points", 0, 0, {}, "(-2, 0)(4, 0)(4, 3)(-2, 3)(-2, 0)"},
  };
  for (const auto& c : cases) {
    T_Ref<T_EdgeMarkerElement> marker = Marker(c.placement, c.corners);
    // Called directly with the style, so the records and the transforms play no part in the
    // result.
    marker->BuildOutline(c.style);
    EXPECT_EQ(Points(marker->Outline(), marker->OutlineCount()), c.points) << c.what;
  }
}

TEST(EdgeMarkerOutline, ACornerStyleWithoutACornerNeverReusesAnEarlierOutline) {
  T_Ref<T_EdgeMarkerElement> marker = Marker(1, {{10, 20}, {14, 80}});
  // Leaves five real points behind, which the next call would show if it failed to write its own.
  marker->BuildOutline(6);
  // Placement 1 names a side and not a corner, so style 14 must write its collapsed triangle and
  // set the count to 4.
  marker->BuildOutline(14);
  EXPECT_EQ(Points(marker->Outline(), marker->OutlineCount()), "(0, 0)(0, 0)(0, 0)(0, 0)");
}

TEST(EdgeMarkerOutline, PointsBeyondFourteenAreIgnored) {
  std::vector<T_GadXY> corners = {{10, 20}, {14, 80}};
  // Two real corners and fourteen more make sixteen points. The extra ones lie far away, so an
  // outline that took them into account would differ clearly.
  for (int i = 0; i < 14; ++i) corners.push_back({1000 + i, 1000});
  T_Ref<T_EdgeMarkerElement> marker = Marker(1, corners);
  EXPECT_EQ(marker->CornerCount(), T_EdgeMarkerElement::kMaxCorners);
  marker->BuildOutline(6);
  // One point is enough: (15, 22) follows from the smaller corner (10, 20), which shows that the
  // first two points survived.
  EXPECT_EQ(Points(marker->Outline(), 1), "(15, 22)");
}

TEST(EdgeMarkerStyle, IndexZeroSetsTheColoursOfTheStyleAndEveryStyle) {
  // Both colour arrays run alpha, red, green, blue.
  const struct {
    int32_t style;
    uint8_t line[4];
    uint8_t first[4];
  } cases[] = {
      {7, {255, 83, 86, 92}, {255, 249, 249, 206}},
      {14, {255, 83, 86, 92}, {255, 249, 249, 206}},
      {8, {255, 41, 43, 46}, {255, 255, 255, 0}},
      {6, {255, 83, 86, 92}, {255, 255, 255, 0}},
  };
  for (const auto& c : cases) {
    T_Ref<T_EdgeMarkerElement> marker = Marker(0, {});
    // Gives the records a colour that no style uses, so the checks below can tell overwritten
    // records from untouched ones.
    marker->SetColor(10, 20, 30, 40, 0);
    marker->SetStyle(c.style, 0);
    const uint8_t* line = marker->LineColour();
    EXPECT_EQ(std::vector<int>(line, line + 4), std::vector<int>(c.line, c.line + 4)) << c.style;
    const T_AppearanceRecord& r0 = marker->Record(0);
    EXPECT_EQ(std::vector<int>({r0.a, r0.r, r0.g, r0.b}), std::vector<int>(c.first, c.first + 4)) << c.style;
    const T_AppearanceRecord& r1 = marker->Record(1);
    EXPECT_EQ(std::vector<int>({r1.a, r1.r, r1.g, r1.b}), std::vector<int>({255, 227, 93, 104})) << c.style;
    EXPECT_EQ(marker->Record(2).r, 20) << "record 2 keeps its colour";
    // Index 0 reaches the style of all four records, although only records 0 and 1 change colour.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(marker->Record(i).style, c.style);
  }
  T_Ref<T_EdgeMarkerElement> marker = Marker(0, {});
  // A nonzero index counts from one, so 3 means record 2 and its neighbours keep their style.
  marker->SetStyle(8, 3);
  EXPECT_EQ(marker->Record(2).style, 8);
  EXPECT_EQ(marker->Record(1).style, 0);
  // Style 8 darkens the line to 41 only through index 0; here the initial 83 stays.
  EXPECT_EQ(marker->LineColour()[1], 83);
}

TEST(EdgeMarkerClone, CopiesPlacementFlagsAndRecordsButNotCornersAndDrawsInBlack) {
  // Placement 6 is left and below, a value that a freshly constructed marker would be unlikely to
  // show by chance.
  T_Ref<T_EdgeMarkerElement> marker = Marker(6, {{10, 20}, {14, 80}});
  marker->SetPosition({3, 4, 0});
  marker->SetFlag2(true);
  // Index 2 is record 1, which is the one read back from the clone.
  marker->SetWidth(7, 2);
  marker->SetDepth(0.5f);
  // Clone hands back a raw pointer, and ShareRef takes charge of it.
  T_Ref<T_SceneElement> copy = ShareRef(marker->Clone());
  auto* clone = static_cast<T_EdgeMarkerElement*>(copy.Get());
  EXPECT_EQ(clone->Placement(), 6);
  EXPECT_EQ(clone->X(), 3);
  EXPECT_EQ(clone->Y(), 4);
  // The source has two corners, so zero here proves they were left out and not merely equal.
  EXPECT_EQ(clone->CornerCount(), 0);
  EXPECT_EQ(clone->Record(1).width, 7);
  EXPECT_EQ(clone->GetDepth(), 0.5f);
  EXPECT_EQ(clone->RecordInForce().r, 255);  // record 2 through the second state flag
  EXPECT_EQ(std::vector<int>(clone->LineColour(), clone->LineColour() + 4), std::vector<int>({255, 0, 0, 0}));
}

// Builds markers through the document, so that creation, hosting and drawing are exercised
// together.
class EdgeMarkerOnWindowTest : public DocumentOnWindowTest {
 protected:
  EdgeMarkerOnWindowTest() : DocumentOnWindowTest(SceneElementMakers()) {}
  T_EdgeMarkerElement* Add(int32_t id, int32_t placement, double x0, double y0, double x1, double y1) {
    // Set before BeginEdgeMarker, since a marker takes its placement from the drawing state at
    // construction and does not look at it again.
    doc_->SetPlacement(placement);
    doc_->BeginEdgeMarker(id);
    doc_->AddPoint(x0, y0);
    doc_->AddPoint(x1, y1);
    doc_->EndElement(0, 0, 0);
    return static_cast<T_EdgeMarkerElement*>(doc_->FindElement(id));
  }
};

// Style 0 has gap 1 and size 3: left is 40 + 1 + 3 = 44 and right 47, top is 30 + 2 = 32 and
// bottom 32 + 79 = 111.
TEST_F(EdgeMarkerOnWindowTest, TheBarIsDrawnHitAndBoundedWhereItsOutlineSays) {
  // Style 0 on the right of a tall rectangle: the bar from (44, 32) to
  // (47, 111), yellow inside a grey line.
  T_EdgeMarkerElement* marker = Add(5, 1, 40, 30, 60, 110);
  ASSERT_NE(marker, nullptr);
  ASSERT_NE(marker->Visual(), nullptr);
  EXPECT_EQ(Text(RECT{int(marker->DeviceRect().left), int(marker->DeviceRect().top),
                      int(marker->DeviceRect().right), int(marker->DeviceRect().bottom)}),
            "(44, 32, 47, 111)");
  T_DRect bounds;
  marker->GetDocumentBounds(&bounds);
  EXPECT_EQ(bounds.left, 44);
  EXPECT_EQ(bounds.bottom, 111);
  window_.Settle();
  // Column 45 lies inside the bar and shows the fill, column 44 lies on its line, and column 49 is
  // already background.
  EXPECT_EQ(window_.Pixel(45, 70), RGB(255, 255, 0));
  EXPECT_EQ(window_.Pixel(44, 70), RGB(83, 86, 92));
  EXPECT_EQ(window_.Pixel(49, 70), RGB(255, 255, 255));
  EXPECT_TRUE(window_.WriteBitmap(CANVAS_TEST_RESULTS_DIR "canvas_edge_marker.bmp"));

  EXPECT_TRUE(Hits(marker, 45, 70));                      // inside
  // A distance equal to the tolerance still counts as a hit; one unit more, in the next check,
  // does not.
  EXPECT_TRUE(Hits(marker, 47 + kHitTolerance, 70));      // near the right edge
  EXPECT_FALSE(Hits(marker, 47 + kHitTolerance + 1, 70));
  EXPECT_TRUE(Hits(marker, 45, 111 + kHitTolerance));     // near the bottom

  // Moving takes the drawing along; alpha 0 in the record in force hides it.
  doc_->MoveElement(5, {20, 0, 0});
  window_.Settle();
  EXPECT_EQ(window_.Pixel(65, 70), RGB(255, 255, 0));
  // The old place must return to the background, which shows that the bar moved and was not drawn
  // a second time.
  EXPECT_EQ(window_.Pixel(45, 70), RGB(255, 255, 255));
  EXPECT_TRUE(Hits(marker, 65, 70));
  // Index 1 is record 0, the one in force here, and the first colour argument is alpha.
  doc_->SetElementColor(5, 0, 255, 255, 0, 1);
  window_.Settle();
  EXPECT_EQ(window_.Pixel(65, 70), RGB(255, 255, 255));
}

TEST_F(EdgeMarkerOnWindowTest, AHostTranslationMovesTheMarkerOnce) {
  // Elements 12 and 13 of the matrix hold the x and y translation. They are set before the marker
  // is created, so its first placement already uses them.
  host_transform_[12] = 30;
  host_transform_[13] = 5;
  T_EdgeMarkerElement* marker = Add(6, 1, 40, 30, 60, 110);
  ASSERT_NE(marker, nullptr);
  // Counting the translation twice would give 104 here instead of 74.
  EXPECT_EQ(marker->DeviceRect().left, 44 + 30);
  EXPECT_EQ(marker->DeviceRect().top, 32 + 5);
  window_.Settle();
  // The moved bar covers x from 74 to 77 and y from 37 to 116, so this pixel is inside the fill.
  EXPECT_EQ(window_.Pixel(75, 75), RGB(255, 255, 0));
}

}  // namespace
}  // namespace canvas_test
