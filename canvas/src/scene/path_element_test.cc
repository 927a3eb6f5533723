/*
 * Checks paths at two levels. The first test calls BuildDevicePoints without a host and compares
 * the flattened points as text. The others use a document or a host over a real window and check
 * shapes, colours, pixels, hits, clones and the choice of record. Expected coordinates follow from
 * the one-pixel margin, and expected colours are packed with red in the lowest byte.
 */
#include "canvas/path_element.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "canvas/element_makers.h"
#include "canvas/scene_constants.h"
#include "testing/canvas_test_support.h"

namespace canvas_test {
namespace {

// Turns the list into one string, so a failed comparison prints all points at once.
std::string Points(const std::vector<T_GadXY>& points) {
  std::string text;
  for (const T_GadXY& p : points) text += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
  return text;
}

// Resets the state before the style is set; the reset would otherwise overwrite it.
T_DrawingState State(int32_t style) {
  T_DrawingState state;
  ResetDrawingState(&state);
  state.style = style;
  return state;
}

TEST(PathPoints, SegmentsFlattenIntoRoundedDevicePoints) {
  using Build = std::function<void(T_PathElement*, const T_DrawingState&)>;
  // The returned function keeps its own copy of the points, since it runs in the loop below, long
  // after the argument is gone.
  const auto line = [](std::vector<T_GadXY> pts) -> Build {
    return [pts](T_PathElement* p, const T_DrawingState& s) {
      for (const T_GadXY& q : pts) p->AddPoint(s, {double(q.x), double(q.y), 0});
      p->Finish(0, 0, 0);
    };
  };
  const struct {
    const char* what;
    int32_t style;
    bool closed;
    Build build;
    const char* points;  // relative to the shape's box
    bool closed_after;
  } cases[] = {
      // The box grows by a pixel on every side; the points move in by one.
      {"open polyline", 0, false, line({{10, 10}, {30, 10}, {30, 40}}), "(1, 1)(21, 1)(21, 31)", false},
      {"bare line, no margin", 3, false, line({{10, 10}, {30, 10}, {30, 40}}), "(0, 0)(20, 0)(20, 30)", false},
      {"closed triangle repeats its first point", 9, true, line({{10, 10}, {30, 10}, {30, 40}}),
       "(0, 0)(20, 0)(20, 30)(0, 0)", true},
      {"closed two points stay open", 3, true, line({{10, 10}, {30, 40}}), "(0, 0)(20, 30)", false},
      {"rounded to the nearest pixel", 3, false,
       [](T_PathElement* p, const T_DrawingState& s) {
         // The two points round to (11, 10) and (20, 13), and less the box's corner they are (0,
         // 0) and (9, 3).
         p->AddPoint(s, {10.5, 10.4, 0});
         p->AddPoint(s, {20.49, 12.5, 0});
         p->Finish(0, 0, 0);
       },
       "(0, 0)(9, 3)", false},
      // max(w, h) = 40 at step 4: ten samples (40t, 80t(1 - t)) at t = k/10,
      // the end point (40, 0) not among them (no end segment follows).
      {"curve samples", 3, false,
       [](T_PathElement* p, const T_DrawingState& s) {
         p->AddPoint(s, {0, 0, 0});
         // Without a call to Finish the end point is missing, which shows that a curve does not
         // emit it itself.
         p->AddCurve(s, {20, 40, 0}, {40, 0, 0});
       },
       "(0, 0)(4, 7)(8, 13)(12, 17)(16, 19)(20, 20)(24, 19)(28, 17)(32, 13)(36, 7)", false},
      {"a curve shorter than half a step gives its start only", 3, false,
       [](T_PathElement* p, const T_DrawingState& s) {
         p->AddPoint(s, {5, 5, 0});
         // The box around the curve is 1 by 1, which gives no samples: the start (5, 5) comes from
         // the curve and (6, 5) from the end segment.
         p->AddCurve(s, {5.5, 6, 0}, {6, 5, 0});
         p->Finish(0, 0, 0);
       },
       "(0, 0)(1, 0)", false},
  };
  for (const auto& c : cases) {
    const T_DrawingState state = State(c.style);
    T_Ref<T_PathElement> path = ShareRef(T_PathElement::Make(state, c.closed));
    c.build(path.Get(), state);
    path->BuildDevicePoints(c.style);
    EXPECT_EQ(Points(path->DevicePoints()), c.points) << c.what;
    EXPECT_EQ(path->IsClosed(), c.closed_after) << c.what;
    // A second build must neither reopen nor reclose the path, because closed_ is changed by the
    // build itself.
    path->BuildDevicePoints(c.style);
    EXPECT_EQ(path->IsClosed(), c.closed_after) << c.what << ", built again";
  }
}

class PathOnWindowTest : public DocumentOnWindowTest {
 protected:
  PathOnWindowTest() : DocumentOnWindowTest(SceneElementMakers()) {}
  // Builds the path through the document's own calls and looks it up by id. FindElement returns
  // the first match, so a test must use a different id for each path.
  T_PathElement* Add(int32_t id, bool closed, const std::vector<T_GadXY>& points) {
    doc_->BeginPath(id, closed);
    for (const T_GadXY& p : points) doc_->AddPoint(p.x, p.y);
    doc_->EndElement(0, 0, 0);
    return static_cast<T_PathElement*>(doc_->FindElement(id));
  }
  // A path of a style realised on the host directly.
  T_Ref<T_PathElement> Styled(int32_t style, uint8_t alpha) {
    const T_DrawingState state = State(style);
    T_Ref<T_PathElement> path = ShareRef(T_PathElement::Make(state, true));
    for (const T_GadXY& p : {T_GadXY{10, 10}, T_GadXY{50, 10}, T_GadXY{50, 40}})
      path->AddPoint(state, {double(p.x), double(p.y), 0});
    path->Finish(0, 0, 0);
    // Red 10, green 20 and blue 30 are 0x0A, 0x14 and 0x1E, hence the 1E140A in the expected
    // outlines.
    path->SetColor(alpha, 10, 20, 30, 0);
    // The host has to be set before Realize, which does nothing without one.
    path->SetHost(&host_);
    path->Realize();
    return path;
  }
};

// Covers both sides of the alpha limit: 251 is replaced by 64 and 250 is kept. Style 9 gives a
// polygon without fill or option, style 3 a path without fill, and style 0 a path with the fill
// (191, 199, 215), packed as 0xFFD7C7BF.
TEST_F(PathOnWindowTest, TheStyleChoosesShapeFillAndColour) {
  const struct {
    int32_t style;
    uint8_t alpha;
    bool polygon;
    uint32_t fill;  // 0: none
    uint32_t outline;
    bool option;
  } cases[] = {
      {9, 255, true, 0, 0x401E140A, false},  // opaque becomes 64
      {9, 251, true, 0, 0x401E140A, false},
      {9, 250, true, 0, 0xFA1E140A, false},
      {3, 255, false, 0, 0xFF1E140A, true},
      {0, 255, false, 0xFFD7C7BF, 0xFF1E140A, true},
  };
  for (const auto& c : cases) {
    T_Ref<T_PathElement> path = Styled(c.style, c.alpha);
    ASSERT_NE(path->Visual(), nullptr) << c.style;
    T_Shape* shape = path->Visual()->GetModel();
    EXPECT_EQ(dynamic_cast<T_PolyShape*>(shape) != nullptr, c.polygon) << c.style;
    if (auto* line = dynamic_cast<T_PathShape*>(shape)) EXPECT_TRUE(line->Closed()) << c.style;
    auto* fill = static_cast<const T_PaintStyle*>(shape->Property(T_Shape::kFill));
    EXPECT_EQ(fill ? fill->ColourValue() : 0u, c.fill) << c.style;
    auto* outline = static_cast<const T_PaintStyle*>(shape->Property(T_Shape::kOutline));
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->ColourValue(), c.outline) << c.style;
    EXPECT_EQ(shape->Property(T_Shape::kOption) != nullptr, c.option) << c.style;
  }
}

TEST_F(PathOnWindowTest, AnEmptyPathIsNeverDrawnHasNoBoundsAndIsHitEverywhere) {
  doc_->BeginPath(3, true);
  doc_->EndElement(0, 0, 0);
  T_SceneElement* path = doc_->FindElement(3);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->Visual(), nullptr);
  EXPECT_FALSE(path->IsShown());
  // Starts at ones, so that bounds left unwritten would not pass for the expected zeros.
  T_DRect bounds{1, 1, 1, 1};
  path->GetDocumentBounds(&bounds);
  EXPECT_EQ(Text(RECT{int(bounds.left), int(bounds.top), int(bounds.right), int(bounds.bottom)}), "(0, 0, 0, 0)");
  EXPECT_TRUE(Hits(path, -500, 9000));
}

TEST_F(PathOnWindowTest, OpenAndClosedPathsAreDrawnAndHitWhereTheirPointsSay) {
  T_PathElement* open = Add(1, false, {{20, 20}, {120, 20}, {120, 100}});
  T_PathElement* closed = Add(2, true, {{20, 110}, {80, 110}, {20, 140}});
  ASSERT_NE(open, nullptr);
  ASSERT_NE(closed, nullptr);
  ASSERT_NE(open->Visual(), nullptr);
  // The leftmost point is at 20 and the lowest at 100; the margin of one pixel makes them 19 and
  // 101.
  EXPECT_EQ(open->DeviceRect().left, 19);
  EXPECT_EQ(open->DeviceRect().bottom, 101);
  window_.Settle();
  // Record 0 is blue; the closed path is filled in light grey-blue.
  EXPECT_EQ(window_.Pixel(70, 20), RGB(0, 0, 255));
  EXPECT_EQ(window_.Pixel(120, 60), RGB(0, 0, 255));
  // Two pixels below the line the background shows, so the line is thin and the open path has no
  // fill there.
  EXPECT_EQ(window_.Pixel(70, 22), RGB(255, 255, 255));
  EXPECT_EQ(window_.Pixel(50, 110), RGB(0, 0, 255));
  EXPECT_EQ(window_.Pixel(30, 118), RGB(191, 199, 215));
  EXPECT_TRUE(window_.WriteBitmap(CANVAS_TEST_RESULTS_DIR "canvas_paths.bmp"));

  // The slanted side of the closed triangle is at x = 64 for y = 118 and at x = 30 for y = 135. So
  // (30, 118) is inside, and (70, 135) is outside although the box contains it.
  const struct {
    T_PathElement* path;
    double x, y;
    bool hit;
  } hits[] = {
      // One reach above and left of a line, another below and right.
      {open, 70, 20 - kPathHitToleranceNear, true},
      {open, 70, 20 - kPathHitToleranceNear - 1, false},
      {open, 70, 20 + kPathHitToleranceFar, true},
      {open, 70, 20 + kPathHitToleranceFar + 1, false},
      {open, 120 - kPathHitToleranceNear, 60, true},
      {open, 90, 60, false},  // inside the corner, not on a line
      {open, 121 + kPathHitToleranceFar + 1, 20, false},
      {closed, 30, 118, true},
      {closed, 70, 135, false},  // in the box, outside the triangle
      {closed, 20, 100, false},
  };
  for (const auto& h : hits) EXPECT_EQ(Hits(h.path, h.x, h.y), h.hit) << h.x << ", " << h.y;

  // The horizontal line moves from y = 20 to y = 40, and both the pixels and the hit area must
  // follow.
  doc_->MoveElement(1, {0, 20, 0});
  window_.Settle();
  EXPECT_EQ(window_.Pixel(70, 40), RGB(0, 0, 255));
  EXPECT_EQ(window_.Pixel(70, 20), RGB(255, 255, 255));
  EXPECT_TRUE(Hits(open, 70, 40));
}

TEST_F(PathOnWindowTest, ClonesCopyTheFiguresAndTheirClass) {
  T_PathElement* closed = Add(2, true, {{20, 110}, {80, 110}, {20, 140}});
  doc_->BeginFreePath();
  doc_->AddPoint(5, 5);
  doc_->AddCurve(10, 20, 30, 5);
  doc_->EndElement(0, 0, 0);
  // BeginFreePath takes no id, so the element is fetched as the last one in the list.
  auto* free_path = dynamic_cast<T_FreePathElement*>(doc_->ElementAt(doc_->Count() - 1));
  ASSERT_NE(free_path, nullptr);
  EXPECT_FALSE(free_path->IsClosed());

  T_Ref<T_SceneElement> copy = ShareRef(closed->Clone());
  auto* path = static_cast<T_PathElement*>(copy.Get());
  EXPECT_TRUE(path->IsClosed());
  EXPECT_FALSE(path->IsEmpty());
  ASSERT_EQ(path->Figures().size(), 1u);
  EXPECT_EQ(path->Figures()[0].size(), 4u);  // move, line, line, end
  // The flattened points are not copied; the clone builds its own when it is realised.
  EXPECT_TRUE(path->DevicePoints().empty());
  T_Ref<T_SceneElement> free_copy = ShareRef(free_path->Clone());
  // The cast succeeds only if Clone made the derived class.
  auto* again = dynamic_cast<T_FreePathElement*>(free_copy.Get());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Figures()[0][1].kind, T_PathElement::kCurve);
  EXPECT_EQ(again->Figures()[0][1].x2, 30);
}

TEST_F(PathOnWindowTest, TheFourthStateFlagSelectsRecordFourLast) {
  T_PathElement* path = Add(4, false, {{20, 20}, {120, 20}});
  // Records 1 and 4 have the same default colour, so record 4 is recoloured to tell them apart.
  // Index 5 reaches record 4, as index 1 reaches record 0.
  path->SetColor(255, 1, 2, 3, 5);
  EXPECT_FALSE(path->SetFlag4th(true));
  EXPECT_EQ(path->RecordInForce().r, 1);
  EXPECT_FALSE(path->SetFlag3(true));
  EXPECT_EQ(path->RecordInForce().r, 227);  // record 1 before record 4
  auto* outline = static_cast<const T_PaintStyle*>(path->Visual()->GetModel()->Property(T_Shape::kOutline));
  // Record 1 is (227, 104, 93), in hex E3, 68 and 5D, packed with red lowest.
  EXPECT_EQ(outline->ColourValue(), 0xFF5D68E3u);
  EXPECT_FALSE(path->SetOption3(true));
  EXPECT_TRUE(path->IsOption3());
}

}  // namespace
}  // namespace canvas_test
