/*
 * Checks label and text elements through a document whose host paints into a real window. The
 * tests change an element through the document or directly, then compare its visual's shape box,
 * the pixels on screen, its hit answers and its clone. Pixel checks need a Settle() first, because
 * a change reaches the window's surface when it is painted. Boxes hold whole pixels with inclusive
 * edges, while document bounds and positions keep their fractions, so several expectations differ
 * by a truncation or by one.
 */
#include "canvas/text_elements.h"

#include <gtest/gtest.h>

#include <string>

#include "canvas/element_makers.h"
#include "canvas/scene_constants.h"
#include "canvas/shape_kinds.h"
#include "testing/canvas_test_support.h"

namespace canvas_test {
namespace {

class TextElementsTest : public DocumentOnWindowTest {
 protected:
  TextElementsTest() : DocumentOnWindowTest(SceneElementMakers()) {}
  // The placement is set on the document before AddLabel, which takes no placement argument of its
  // own. The new element is then fetched as the last one, so earlier labels in the same document
  // do no harm. The cast is unchecked and relies on the makers building a T_LabelElement for
  // labels.
  T_LabelElement* Label(double x, double y, int32_t placement, const char* text) {
    doc_->SetPlacement(placement);
    doc_->AddLabel(x, y, text, 0);
    return static_cast<T_LabelElement*>(doc_->ElementAt(doc_->Count() - 1));
  }
  static const T_GadRect* Box(T_SceneElement* e) { return e->Visual()->GetModel()->GetShapeBox(); }
  // Whether any pixel of the box has the colour.
  bool Shows(const T_GadRect* box, COLORREF colour) {
    // Both edges are inclusive, hence <= in the two loops. The box coordinates serve directly as
    // client coordinates of the window.
    for (int y = box->Top(); y <= box->Bottom(); ++y)
      for (int x = box->Left(); x <= box->Right(); ++x)
        if (window_.Pixel(x, y) == colour) return true;
    return false;
  }
};

TEST_F(TextElementsTest, ThePlacementPutsTheLabelBesideAboveBelowOrOnTheAnchor) {
  const double x = 100, y = 70;
  // Offsets are split into a share of the measured text size and a fixed part, because the size
  // depends on the font. For 2 | 0x10000 and a text 40 wide, the expected left is 100 - 40 -
  // kLabelMargin1, and the top stays 70.
  const struct {
    int32_t placement;
    double dx_w, dx;  // left = x + dx_w * w + dx
    double dy_h, dy;  // top = y + dy_h * h + dy
  } cases[] = {
      {0, 0, 0, 0, 0},
      {0x10000, 0, 0, 0, 0},  // a margin without a side moves nothing
      {1, 0, 0, 0, 0},        // a side without a margin
      {1 | 0x10000, 0, kLabelMargin1, 0, 0},
      {2 | 0x10000, -1, -kLabelMargin1, 0, 0},
      {2 | 0x40000, -1, -kLabelMargin2, 0, 0},
      {1 | 0x50000, 0, kLabelMargin3, 0, 0},
      {3, kLabelCentring, 0, 0, 0},
      {4 | 0x20000, 0, 0, 0, kLabelMargin1},
      {8 | 0x80000, 0, 0, -1, -kLabelMargin2},
      {4 | 0xA0000, 0, 0, 0, kLabelMargin3},
      {0xC, 0, 0, 0.5, 0},
      {2 | 8 | 0x30000, -1, -kLabelMargin1, -1, -kLabelMargin1},
  };
  for (const auto& c : cases) {
    T_LabelElement* label = Label(x, y, c.placement, "Anchor");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->Visual(), nullptr);
    const T_GadRect* box = Box(label);
    const double w = box->Width(), h = box->Height();
    EXPECT_GT(w, 20);
    // The cast truncates as the whole-pixel box does; the document bounds below are compared
    // without it.
    EXPECT_EQ(box->Left(), int32_t(x + c.dx_w * w + c.dx)) << std::hex << c.placement;
    EXPECT_EQ(box->Top(), int32_t(y + c.dy_h * h + c.dy)) << std::hex << c.placement;
    T_DRect b;
    label->GetDocumentBounds(&b);
    // The box width counts both edge pixels, whereas the bounds are a plain difference of
    // coordinates, which gives one less.
    EXPECT_EQ(b.right - b.left, w - 1);
    EXPECT_EQ(b.left, x + c.dx_w * w + c.dx);
  }
}

TEST_F(TextElementsTest, ALabelShowsItsRecordColourRefitsItsTextAndIsHitInItsBox) {
  T_LabelElement* label = Label(150, 40, 2 | 0x10000, "Red");
  ASSERT_NE(label, nullptr);
  doc_->SetElementColor(label->Id(), 255, 200, 0, 0, 1);  // record 0, in force
  // Without this repaint the pixels would still show the window from before the label and its
  // colour.
  window_.Settle();
  EXPECT_TRUE(Shows(Box(label), RGB(200, 0, 0)));
  EXPECT_TRUE(window_.WriteBitmap(CANVAS_TEST_RESULTS_DIR "canvas_labels.bmp"));
  auto* fill = static_cast<const T_PaintStyle*>(label->Visual()->GetModel()->Property(T_Shape::kFill));
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->ColourValue(), 0u);  // transparent

  // A longer text widens the box; placed to the left, it grows leftwards.
  const int32_t right = Box(label)->Right(), width = Box(label)->Width();
  // The side placement computes left as x - width - margin, so the extra width goes to the left
  // and the right edge must stay where it was.
  label->SetText("Red and longer", 0, 0);
  EXPECT_STREQ(label->Characters(), "Red and longer");
  EXPECT_GT(Box(label)->Width(), width);
  EXPECT_EQ(Box(label)->Right(), right);
  EXPECT_STREQ(static_cast<T_TextShape*>(label->Visual()->GetModel())->Text(), "Red and longer");

  const T_GadRect* box = Box(label);
  EXPECT_TRUE(Hits(label, box->Left(), box->Bottom()));
  EXPECT_FALSE(Hits(label, box->Right() + 1, box->Top()));
  // The label ends a margin to the left of x = 150, so its own anchor point is no hit.
  EXPECT_FALSE(Hits(label, 150, 40));  // the anchor lies beside the text

  // The third state flag restyles and answers false; the clone copies the
  // text into its own string.
  EXPECT_FALSE(label->SetFlag3(true));
  auto* line = static_cast<const T_PaintStyle*>(label->Visual()->GetModel()->Property(T_Shape::kOutline));
  EXPECT_EQ(line->ColourValue(), 0xFF685DE3u);  // record 1
  T_Ref<T_SceneElement> copy = ShareRef(label->Clone());
  auto* clone = static_cast<T_LabelElement*>(copy.Get());
  EXPECT_STREQ(clone->Characters(), "Red and longer");
  // Compares the addresses, not the characters: equal pointers would mean that both labels share
  // one string.
  EXPECT_NE(clone->Characters(), label->Characters());
  EXPECT_EQ(clone->Placement(), 2 | 0x10000);
  T_DRect bounds;
  clone->GetDocumentBounds(&bounds);
  // Text and placement come over with the clone, but its bounds still report the empty extent.
  EXPECT_EQ(bounds.right, kEmptyExtent);
}

TEST_F(TextElementsTest, ATextElementKeepsTheClientsTextAndItsOwnColours) {
  static const char kText[] = "Client text";
  // The creation data points to a record whose first entry is the text pointer. The element keeps
  // that very pointer, as the address comparison below shows, so the characters have to outlive
  // the element and its clone; a static array does.
  const char* record[1] = {kText};
  T_TextElementData data{record, 0};
  doc_->CreateElementByKind(30, 60, kCreateText, &data);
  ASSERT_EQ(doc_->Count(), 1);
  auto* text = dynamic_cast<T_TextElement*>(doc_->ElementAt(0));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->TextPointer(), kText);
  ASSERT_NE(text->Visual(), nullptr);
  EXPECT_EQ(Box(text)->Left(), 30);
  EXPECT_EQ(Box(text)->Top(), 60);
  window_.Settle();
  EXPECT_TRUE(Shows(Box(text), RGB(0, 0, 0)));

  // Colours are stored, never drawn; a record of alpha 0 hides nothing.
  doc_->SetElementColor(text->Id(), 0, 0, 200, 0, 0);
  // The new values arrive in record 0, yet the later pixel checks still find black and no green.
  EXPECT_EQ(text->Record(0).g, 200);
  EXPECT_TRUE(text->Visual()->IsVisible());
  window_.Settle();
  EXPECT_TRUE(Shows(Box(text), RGB(0, 0, 0)));
  EXPECT_FALSE(Shows(Box(text), RGB(0, 200, 0)));

  // The state flags only store; the visible flag shows and hides at once.
  EXPECT_FALSE(text->SetFlag3(true));
  EXPECT_TRUE(text->SetSelected(true));
  // This call must act on the visual by itself: visibility is checked before Settle(), and the
  // pixels after it.
  EXPECT_TRUE(text->SetFlag5(false));
  EXPECT_FALSE(text->Visual()->IsVisible());
  window_.Settle();
  EXPECT_FALSE(Shows(Box(text), RGB(0, 0, 0)));
  EXPECT_TRUE(text->SetFlag5(true));
  EXPECT_TRUE(text->Visual()->IsVisible());

  // x becomes 30 + 10.7 = 40.7, which the box truncates to 40, and y becomes 55. The hits at x =
  // 41 and 39 therefore lie on either side of the left edge, and the clone's X() below still has
  // the fraction.
  doc_->MoveElement(text->Id(), {10.7, -5, 0});
  EXPECT_EQ(Box(text)->Left(), 40);
  EXPECT_TRUE(Hits(text, 41, 56));
  EXPECT_FALSE(Hits(text, 39, 56));

  T_Ref<T_SceneElement> copy = ShareRef(text->Clone());
  auto* clone = static_cast<T_TextElement*>(copy.Get());
  EXPECT_EQ(clone->TextPointer(), kText);
  EXPECT_TRUE(clone->IsSelected());
  EXPECT_EQ(clone->X(), 40.7);

  // Null creation data must add no element, so the count stays at 1.
  doc_->CreateElementByKind(30, 60, kCreateText, nullptr);
  EXPECT_EQ(doc_->Count(), 1);
}

}  // namespace
}  // namespace canvas_test
