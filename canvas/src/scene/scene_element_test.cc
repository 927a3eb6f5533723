/*
 * Checks scene elements at two levels: colour packing and rectangle mapping as plain functions,
 * then layer, visibility, movement and gadget lifetime on elements that a document creates. One
 * fixture uses test elements that record what they draw, the other the regular element classes.
 * Painted clears that record before it settles the window, so it returns only the drawing done
 * since the call. The document's colour and width calls count records from 1 and take 0 for the
 * whole table, while comments and RecordInForce count from 0.
 */
#include "canvas/scene_element.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvas/element_makers.h"
#include "canvas/scene_constants.h"
#include "canvas/scene_document.h"
#include "canvaslayout/layout_controls.h"
#include "testing/canvas_test_support.h"

namespace canvas_test {
namespace {

// Four different bytes in the first case expose a swap of any two channels; the second could not
// tell alpha from red, as both are 0xFF.
TEST(SceneElementValuesTest, BrushesPackAlphaBlueGreenRed) {
  const struct {
    uint8_t a, r, g, b;
    uint32_t packed;
  } cases[] = {
      {0x11, 0x22, 0x33, 0x44, 0x11443322u},
      {0xFF, 0xFF, 0, 0, 0xFF0000FFu},
      {0, 0, 0, 0xFF, 0x00FF0000u},
  };
  for (const auto& c : cases) {
    T_Own<T_PaintStyle> brush = MakeBrush(nullptr, c.a, c.r, c.g, c.b);
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->ColourValue(), c.packed);
  }
}

// The matrix maps (x, y) to (10 - y, x), so (1, 2) goes to (8, 1) and (3, 5) to (5, 3).
// TransformRect sorts these into 5, 1, 8, 3, while MapRectToDevice leaves 8 on the left and 5 on
// the right.
TEST(SceneElementValuesTest, RectanglesThroughTransforms) {
  double m[16];
  SetIdentity4(m);
  m[0] = 0, m[1] = 1, m[4] = -1, m[5] = 0;  // a quarter turn
  m[12] = 10;
  const T_DRect turned = TransformRect(m, {1, 2, 3, 5});
  EXPECT_EQ(std::vector<double>({turned.left, turned.top, turned.right, turned.bottom}),
            (std::vector<double>{5, 1, 8, 3}));
  // The device mapping keeps the corners as they come.
  T_ViewContext context{nullptr, nullptr, m, nullptr, nullptr};
  const T_DRect mapped = MapRectToDevice(&context, {1, 2, 3, 5});
  EXPECT_EQ(std::vector<double>({mapped.left, mapped.top, mapped.right, mapped.bottom}),
            (std::vector<double>{8, 1, 5, 3}));
  // Without a context the rectangle comes back unchanged.
  const T_DRect same = MapRectToDevice(nullptr, {1, 2, 3, 5});
  EXPECT_EQ(same.right, 3);
}

// A document made by test element makers.
class SceneElementTest : public DocumentOnWindowTest {
 protected:
  SceneElementTest() : DocumentOnWindowTest(TestElementMakers()) {}
  // The new element is the last in the document. The downcast holds only because the fixture was
  // built with TestElementMakers.
  T_TestElement* Add(double x, double y, int32_t id) {
    doc_->AddMarker(x, y, id, 0);
    return static_cast<T_TestElement*>(doc_->ElementAt(doc_->Count() - 1));
  }
  std::vector<std::string> Painted(T_TestElement* element) {
    element->drawn.clear();
    window_.Settle();
    return element->drawn;
  }

};

// Each depth gets a new document, so id 1 and index 0 refer to the element just made. Its depth is
// set before EndElement, and the gadget is looked at after it. The fractional and negative depths
// check the cut toward zero.
TEST_F(SceneElementTest, TheVisualIsALayerChildAtTheScaledDepth) {
  const float depths[] = {0.0f, 1.237f, -0.5f, 2.0f};
  for (float depth : depths) {
    T_Ref<T_SceneDocument> doc = T_SceneDocument::Create();
    doc->SetHost(&host_);
    doc->BeginEdgeMarker(1);
    doc->AddPoint(10, 10);
    doc->AddPoint(30, 20);
    doc->SetElementDepth(1, depth);
    doc->EndElement(0, 0, 0);
    T_Gadget* visual = doc->ElementAt(0)->Visual();
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->GetDepth(), static_cast<int16_t>(static_cast<int>(depth * kLayerFactor))) << depth;
    EXPECT_EQ(visual->Owner(), static_cast<IDC_GadgetHost*>(gadgets_.Get()));
  }
}

TEST_F(SceneElementTest, TheVisualHidesWhileTheRecordInForceHasAlphaZero) {
  T_TestElement* element = Add(40, 40, 1);
  ASSERT_NE(element->Visual(), nullptr);
  EXPECT_FALSE(element->Visual()->IsVisible());  // every record starts at 0, 0, 0, 0
  EXPECT_TRUE(Painted(element).empty());
  // Index 1 addresses record 0, which is in force while no state flag is set. Its alpha of 255 is
  // what makes the gadget appear.
  doc_->SetElementColor(1, 255, 10, 20, 30, 1);  // record 0 only
  EXPECT_TRUE(element->Visual()->IsVisible());
  EXPECT_EQ(Painted(element), (std::vector<std::string>{"marker", "overlay marker"}));
  const auto* fill = static_cast<const T_PaintStyle*>(element->Visual()->GetModel()->Property(T_Shape::kFill));
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->ColourValue(), PackColour(255, 10, 20, 30));
  // Selected: record 3 is in force, still transparent.
  doc_->SelectElement(1, true);
  // The colour given to record 0 no longer counts, because selecting switched to a record whose
  // alpha is still 0.
  EXPECT_FALSE(element->Visual()->IsVisible());
  // Index 4 is record 3. An alpha of 128 is enough, as visibility asks only for a value other than
  // 0.
  doc_->SetElementColor(1, 128, 1, 2, 3, 4);
  EXPECT_TRUE(element->Visual()->IsVisible());
  EXPECT_EQ(static_cast<const T_PaintStyle*>(element->Visual()->GetModel()->Property(T_Shape::kFill))->ColourValue(),
            PackColour(128, 1, 2, 3));
  // The visible flag hides it whatever the colour.
  doc_->SetElementFlag5(1, false);
  EXPECT_FALSE(element->Visual()->IsVisible());
  EXPECT_TRUE(Painted(element).empty());
}

TEST_F(SceneElementTest, RecordInForceFollowsTheStateFlags) {
  T_TestElement* element = Add(0, 0, 1);
  const struct {
    bool selected, flag2, flag3;
    int record;
  } cases[] = {
      {false, false, false, 0}, {false, false, true, 1}, {false, true, true, 2},
      {true, true, true, 3},    {true, false, false, 3},
  };
  // Each record's alpha serves as its label: record 0 gets 1 and record 3 gets 4. Reading the
  // alpha in force thus tells which record was chosen, hence the record + 1 below.
  for (int i = 0; i < 4; ++i) element->SetColor(static_cast<uint8_t>(i + 1), 0, 0, 0, i + 1);
  // Flags persist from one case to the next, so each case sets all three. The case with flag2 and
  // flag3 both set shows flag2 winning.
  for (const auto& c : cases) {
    element->SetSelected(c.selected);
    element->SetFlag2(c.flag2);
    element->SetFlag3(c.flag3);
    EXPECT_EQ(element->RecordInForce().a, c.record + 1) << c.selected << c.flag2 << c.flag3;
  }
}

TEST_F(SceneElementTest, MovesMapThroughTheHostTransform) {
  // The host transform doubles both axes and shifts x by 3. The box edge 25 therefore lands at 53
  // and the edge 35 at 70; leaving out the host mapping would give 25 and 35.
  host_transform_[0] = host_transform_[5] = 2;
  host_transform_[12] = 3;
  T_TestElement* element = Add(20, 20, 1);
  doc_->SetElementPosition(1, {30, 40, 0});  // box 25..35, 35..45
  const T_GadRect* box = element->Visual()->GetModel()->GetShapeBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Left(), 2 * 25 + 3);
  EXPECT_EQ(box->Top(), 2 * 35);
}

TEST_F(SceneElementTest, AnotherHostOrTheLastReleaseRemovesTheVisual) {
  T_TestElement* element = Add(40, 40, 1);
  // Index 0 colours the whole table, so the element shows whichever record is in force.
  doc_->SetElementColor(1, 255, 0, 0, 0, 0);
  EXPECT_FALSE(Painted(element).empty());
  // A copy has the same contents but another address, and SetHost goes by the address.
  T_ElementHost elsewhere = host_;
  element->SetHost(&host_);  // the same host keeps the visual
  EXPECT_NE(element->Visual(), nullptr);
  element->SetHost(&elsewhere);
  EXPECT_EQ(element->Visual(), nullptr);
  EXPECT_TRUE(Painted(element).empty());
  // SetHost dropped the gadget without making a new one, so it has to be asked for here.
  element->Realize();
  EXPECT_NE(element->Visual(), nullptr);
  doc_->SetEnabled(false);  // re-attached without a host
  EXPECT_EQ(element->Visual(), nullptr);
  doc_->SetEnabled(true);
  EXPECT_NE(element->Visual(), nullptr);
  // This extra reference keeps the element alive through Clear. Its gadget stays as well, since it
  // goes with the element and not with the document's entry.
  T_Ref<T_SceneElement> held = ShareRef<T_SceneElement>(element);
  doc_->Clear();
  EXPECT_EQ(RefCount(held.Get()), 1u);
  EXPECT_NE(element->Visual(), nullptr);
  // Destroyed, and its visual with it: a gadget left in the host would be
  // painted after its shape was gone.
  held.Reset();
  // Settling once more gives the window a chance to paint after the element has gone; the check is
  // that this completes.
  window_.Settle();
}

}  // namespace
}  // namespace canvas_test

namespace canvas_test {
namespace {

// The position and the width-and-depth queries of every element class, on
// elements the document makes.
class ElementQueriesTest : public DocumentOnWindowTest {
 protected:
  ElementQueriesTest() : DocumentOnWindowTest(SceneElementMakers()) {}
};

TEST_F(ElementQueriesTest, EachClassAnswersItsPositionAndTheWidthOfTheRecordInForce) {
  // The text is reached through two pointers: the first entry holds the address of the variable,
  // which in turn points to the characters.
  const char* text = "text";
  const void* record[2] = {&text, nullptr};
  doc_->BeginEdgeMarker(1);
  doc_->AddPoint(0, 0);
  doc_->AddPoint(10, 10);
  doc_->EndElement(0, 0, 0);
  doc_->AddMarker(11, 12, 2, 0);
  doc_->BeginPath(3, 0);
  doc_->AddPoint(5, 5);
  doc_->AddPoint(9, 9);
  doc_->EndElement(0, 0, 0);
  // AddLabel and CreateElementByKind take no id, so the next one is set before each call. This
  // keeps ids 1 to 6 in the order of creation.
  doc_->SetNextId(4);
  doc_->AddLabel(21, 22, "label", 0);
  doc_->SetNextId(5);
  doc_->CreateElementByKind(31, 32, kCreateText, record);
  doc_->SetNextId(6);
  doc_->CreateElementByKind(41, 42, kCreateOwnedHandle, Lyh_MakeHandle(10, 10, 0, 0, 0));
  ASSERT_EQ(doc_->Count(), 6);
  // First the whole table gets width 7, then record 4 alone gets 9. An answer of 7 below would
  // mean that a record other than the selected one was read.
  for (int32_t id = 1; id <= 6; ++id) {
    doc_->SetElementWidth(id, 7, 0);
    doc_->SetElementDepth(id, 0.5f);
    doc_->SelectElement(id, true);
    // Only the record in force answers: record 4 (selected) gets width 9.
    doc_->SetElementWidth(id, 9, 4);
  }
  // Ids 1 and 3 are missing here because only their width and depth are checked, in the second
  // loop.
  const struct {
    int32_t id;
    T_Point3 position;
    int32_t width;
    float depth;
  } cases[] = {
      {2, {11, 12, 0}, 9, 0.5f},
      {4, {21, 22, 0}, 9, 0.5f},
      {5, {31, 32, 0}, 9, 0.5f},
      {6, {0, 0, 0}, 0, 0.0f},  // a handle element keeps no records: zeros
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    T_SceneElement* element = doc_->FindElement(c.id);
    ASSERT_NE(element, nullptr);
    const T_Point3 p = element->GetPosition();
    EXPECT_EQ(std::vector<double>({p.x, p.y, p.z}), std::vector<double>({c.position.x, c.position.y, c.position.z}));
    const T_WidthAndDepth wd = element->CurrentWidthAndDepth();
    EXPECT_EQ(wd.width, c.width);
    EXPECT_EQ(wd.depth, c.depth);
  }
  // Edge marker and path answer the width in force and the depth as well.
  for (int32_t id : {1, 3}) {
    const T_WidthAndDepth wd = doc_->FindElement(id)->CurrentWidthAndDepth();
    EXPECT_EQ(wd.width, 9) << id;
    EXPECT_EQ(wd.depth, 0.5f) << id;
  }
}

}  // namespace
}  // namespace canvas_test
