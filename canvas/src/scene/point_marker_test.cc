/*
 * Checks markers made through a document on a real window: the size and form of each kind, the
 * pixels drawn, hits with their tolerance, moves, flags and clones. Expected positions follow from
 * two different halves, s/2 - 1 for the visual's corner and s/2 for the document bounds.
 */
#include "canvas/point_marker.h"

#include <gtest/gtest.h>

#include <string>

#include "canvas/scene_constants.h"
#include "canvas/shape_kinds.h"
#include "testing/canvas_test_support.h"

namespace canvas_test {
namespace {

// A document with the library's own makers on a host over a real window.
class PointMarkerTest : public DocumentOnWindowTest {
 protected:
  PointMarkerTest() : DocumentOnWindowTest(SceneElementMakers()) {}
  // Fetches the marker as the last element, so the lookup does not depend on the id.
  T_PointMarkerElement* Add(double x, double y, int32_t id, int32_t style) {
    doc_->AddMarker(x, y, id, style);
    return static_cast<T_PointMarkerElement*>(doc_->ElementAt(doc_->Count() - 1));
  }
};

TEST_F(PointMarkerTest, TheKindGivesSizeAndShape) {
  // Kinds 0 and 7 have no size of their own and must fall back to a box of 8. Kinds 11 and 12
  // share size 16 but differ in form.
  const struct {
    int32_t kind;
    int32_t size;
    bool diamond;
  } cases[] = {{0, 8, false}, {4, 10, true}, {10, 12, false}, {11, 16, false},
               {12, 16, true}, {13, 20, true}, {7, 8, false}};
  int32_t id = 1;
  for (const auto& c : cases) {
    T_PointMarkerElement* marker = Add(60, 50, id++, c.kind);
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(marker->Visual(), nullptr) << c.kind;
    EXPECT_EQ(marker->Size(), c.size) << c.kind;
    T_Shape* shape = marker->Visual()->GetModel();
    auto* poly = dynamic_cast<T_PolyShape*>(shape);
    EXPECT_EQ(poly != nullptr, c.diamond) << c.kind;
    EXPECT_EQ(dynamic_cast<T_BoxShape*>(shape) != nullptr, !c.diamond) << c.kind;
    const T_GadRect* box = shape->GetShapeBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Right() - box->Left(), c.size) << c.kind;
    if (poly != nullptr) {
      const int32_t h = c.size / 2;
      ASSERT_EQ(poly->Points().Count(), 5);
      const T_GadXY* p = poly->Points().Points();
      // Point 1 is the right tip at (s, s/2) and point 2 the bottom tip at (s/2, s).
      EXPECT_EQ(p[1].x, c.size);
      EXPECT_EQ(p[1].y, h);
      EXPECT_EQ(p[2].x, h);
      EXPECT_EQ(p[2].y, c.size);
    }
    // The visual's corner is the rounded point less s/2 - 1.
    EXPECT_EQ(box->Left(), 60 - (c.size / 2 - 1)) << c.kind;
    EXPECT_EQ(box->Top(), 50 - (c.size / 2 - 1)) << c.kind;
    T_DRect bounds;
    marker->GetDocumentBounds(&bounds);
    EXPECT_EQ(bounds.right - bounds.left, c.size);
    // For size 8 the bounds start at 56, one less than the visual's left side at 57, because the
    // bounds use the full half size.
    EXPECT_EQ(bounds.left, 60 - c.size / 2.0);
  }
}

TEST_F(PointMarkerTest, ShownInItsRecordColourHiddenAtAlphaZeroAndStillHit) {
  T_PointMarkerElement* marker = Add(50, 40, 7, 13);
  ASSERT_NE(marker, nullptr);
  T_PointMarkerElement* box = Add(120, 90, 8, 0);
  window_.Settle();
  EXPECT_EQ(window_.Pixel(50, 40), RGB(228, 224, 161));
  EXPECT_EQ(window_.Pixel(120, 90), RGB(228, 224, 161));
  EXPECT_EQ(window_.Pixel(30, 20), RGB(255, 255, 255));
  EXPECT_TRUE(window_.WriteBitmap(CANVAS_TEST_RESULTS_DIR "canvas_point_markers.bmp"));

  // Within half the size plus the tolerance, and just beyond it.
  const double reach = 10 + kMarkerHitTolerance;
  // Both coordinates are at their limit here, a corner that a round or diamond-shaped hit area
  // would miss.
  EXPECT_TRUE(Hits(marker, 50 + reach, 40 - reach));
  EXPECT_FALSE(Hits(marker, 50 + reach + 1, 40));
  EXPECT_FALSE(Hits(marker, 50, 40 - reach - 1));

  doc_->SetElementColor(7, 0, 228, 224, 161, 1);  // record 0 is in force
  // Alpha 0 in the record in force hides the visual but keeps it in place, and the hit test below
  // must still succeed.
  EXPECT_FALSE(marker->Visual()->IsVisible());
  window_.Settle();
  EXPECT_EQ(window_.Pixel(50, 40), RGB(255, 255, 255));
  EXPECT_EQ(window_.Pixel(120, 90), RGB(228, 224, 161));
  EXPECT_TRUE(Hits(marker, 50, 40));

  // Moving takes the visual and the hit area along.
  box->MoveBy({-20, 10, 0});
  window_.Settle();
  EXPECT_EQ(window_.Pixel(100, 100), RGB(228, 224, 161));
  EXPECT_TRUE(Hits(box, 100, 100));
  EXPECT_FALSE(Hits(box, 120 + 4 + kMarkerHitTolerance + 1, 90));
}

// The flags are set one after another without being cleared, so each check also shows precedence:
// flag 2 wins over flag 3, and selection wins over both.
TEST_F(PointMarkerTest, FlagsAndCloneFollowTheMarkerRules) {
  T_PointMarkerElement* marker = Add(30, 30, 3, 12);
  ASSERT_NE(marker, nullptr);
  EXPECT_FALSE(marker->SetFlag3(true));
  EXPECT_EQ(marker->RecordInForce().r, 227);  // record 1
  EXPECT_TRUE(marker->SetFlag2(true));
  EXPECT_EQ(marker->RecordInForce().r, 255);  // record 2
  EXPECT_TRUE(marker->SetSelected(true));
  EXPECT_EQ(marker->RecordInForce().r, 0);  // record 3, black
  EXPECT_TRUE(marker->Visual()->IsVisible());

  // A new style for record 0 changes the size only at the next realisation.
  doc_->SetElementStyle(3, 4, 1);
  const T_GadRect* before = marker->Visual()->GetModel()->GetShapeBox();
  // The shape was built for kind 12 and keeps its 16 pixels, although record 0 now says kind 4.
  EXPECT_EQ(before->Right() - before->Left(), 16);
  T_Ref<T_SceneElement> copy = ShareRef(marker->Clone());
  auto* clone = static_cast<T_PointMarkerElement*>(copy.Get());
  EXPECT_EQ(clone->X(), 30);
  // The clone copies the new style, whose size is 10, while the original's visual still shows the
  // old one.
  EXPECT_EQ(clone->Size(), 10);
  EXPECT_TRUE(clone->IsSelected());
  EXPECT_EQ(clone->Record(1).width, 12);
  // A clone starts without a visual; it needs a host and a call to Realize, as below.
  EXPECT_EQ(clone->Visual(), nullptr);
  clone->SetHost(&host_);
  clone->Realize();
  ASSERT_NE(clone->Visual(), nullptr);
  const T_GadRect* after = clone->Visual()->GetModel()->GetShapeBox();
  EXPECT_EQ(after->Right() - after->Left(), 10);
  // Half of size 10 less 1 is 4, so the corner lies at 26.
  EXPECT_EQ(after->Left(), 30 - 4);
}

}  // namespace
}  // namespace canvas_test
