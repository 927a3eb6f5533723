/*
 * Tests shapes together with the renderers and hit areas they create. The fixture gives each test
 * its own host on a memory window, and recording shapes append a string to a shared vector when
 * they draw, so the drawing order can be read back from it. Ownership is checked by measurement:
 * bytes in use in the default pool for point arrays, and handle queries for image lists and
 * bitmaps. Text sizes are compared with one another, apart from loose lower limits.
 */
#include "canvas/shape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/mempool.h"
#include "canvas/gadget.h"
#include "canvas/gadget_host.h"
#include "canvas/shape_kinds.h"
#include "testing/canvas_test_support.h"
#include "canvaslogger/canvas_logger_controls.h"

namespace canvas_test {
namespace {

// Members are destroyed in reverse order, so the host goes before the window it was created on,
// and shapes, being locals of a test body, go before both.
class ShapeTest : public testing::Test {
 protected:
  void SetUp() override { host_ = T_GadgetHost::Create(&window_); }
  T_MemoryWindow window_;
  T_Own<T_GadgetHost> host_;
  std::vector<std::string> drawn_;
};

TEST_F(ShapeTest, RendererGetsCopiesOfAllButTheModelOnlyProperty) {
  T_Own<T_RecordingShape> shape = T_RecordingShape::Create(host_.Get(), "s", &drawn_);
  shape->SetOption(T_GadOption::CreateOption(7));
  shape->SetFill(T_PaintStyle::CreateStyle(0x112233));
  shape->SetOutline(T_PaintStyle::CreateStyle(0x445566));
  // Take() passes the option on to an owner of the base type, so the value keeps a single owner on
  // its way into the property.
  shape->SetProperty(T_Shape::kModelOnly, T_Own<T_GadValue>(T_GadOption::CreateOption(9).Take()));
  shape->SetShapeBox(T_GadRect::CreateRect(1, 2, 3, 4));
  shape->SetOverlay(T_PaintStyle::CreateStyle(0x778899));
  shape->SetLineWidth(3);
  shape->SetWord(-1);

  T_Own<T_ShapeRenderer> renderer = shape->CreateRenderer();
  ASSERT_TRUE(renderer);
  EXPECT_EQ(renderer->Fill()->ColourValue(), 0x112233u);
  EXPECT_EQ(renderer->Outline()->ColourValue(), 0x445566u);
  EXPECT_EQ(renderer->OverlayStyle()->ColourValue(), 0x778899u);
  EXPECT_EQ(static_cast<const T_GadOption*>(renderer->Property(T_Shape::kOption))->Value(), 7);
  EXPECT_EQ(renderer->Property(T_Shape::kModelOnly), nullptr);
  EXPECT_EQ(renderer->LineWidth(), 3);
  EXPECT_EQ(renderer->Word(), -1);
  ASSERT_NE(renderer->Bounds(), nullptr);
  // The four arguments of CreateRect are edges, not a position and a size: a width of 3 from x = 1
  // would not give a right edge of 3.
  EXPECT_EQ(renderer->Bounds()->Right(), 3);
  // Copies, not the model's own objects.
  EXPECT_NE(renderer->Bounds(), shape->GetShapeBox());
  // Compares addresses; the equal colours above have already shown that the contents match.
  EXPECT_NE(renderer->Property(T_Shape::kFill), shape->Property(T_Shape::kFill));
}

TEST_F(ShapeTest, WithoutABoxNothingIsHitOrDrawnUnlessBoundsAreGiven) {
  T_Own<T_RecordingShape> shape = T_RecordingShape::Create(host_.Get(), "s", &drawn_);
  // Made while the shape has no box and used again after SetShapeBox below. The later answers
  // therefore show that a hit area asks its shape at each call, whereas a renderer works on
  // copies.
  T_Own<T_ShapeHitArea> area = shape->CreateHitArea();
  EXPECT_FALSE(area->Contains(0, 0));
  T_Own<T_GadPoint> position = area->Position();
  EXPECT_EQ(position->X(), 0);
  EXPECT_EQ(position->Y(), 0);

  T_Own<T_ShapeRenderer> renderer = shape->CreateRenderer();
  renderer->Paint();
  EXPECT_TRUE(drawn_.empty());
  // Gives bounds to the renderer alone; the shape still has no box at this point. The single "s"
  // expected next also shows that the Paint before it drew nothing.
  renderer->SetBounds(T_GadRect::CreateRect(0, 0, 4, 4));
  renderer->Paint();
  EXPECT_EQ(drawn_, (std::vector<std::string>{"s"}));

  shape->SetShapeBox(T_GadRect::CreateRect(10, 20, 19, 29));
  // Both corners of the box count as inside, so x = 20 is the first column beyond the right edge
  // 19 and y = 19 is the last row above the top edge 20.
  const struct {
    int x, y;
    bool inside;
  } points[] = {{10, 20, true}, {19, 29, true}, {20, 25, false}, {15, 19, false}};
  for (const auto& p : points) EXPECT_EQ(area->Contains(p.x, p.y), p.inside) << p.x << ", " << p.y;
  position = area->Position();
  EXPECT_EQ(position->X(), 10);
  EXPECT_EQ(position->Y(), 20);
}

TEST_F(ShapeTest, PaintToDrawsTheOverlayFirstAndRefreshFollowsTheState) {
  T_Own<T_RecordingShape> shape = T_RecordingShape::Create(host_.Get(), "s", &drawn_);
  shape->SetShapeBox(T_GadRect::CreateRect(10, 10, 19, 19));
  T_Own<T_ShapeRenderer> renderer = shape->CreateRenderer();
  T_Own<T_GadRect> overlay = T_GadRect::CreateRect(0, 0, 30, 30);
  renderer->PaintTo(nullptr, overlay.Get());
  EXPECT_EQ(drawn_, (std::vector<std::string>{"overlay s", "s"}));

  // No state object counts as state 1: hidden.
  renderer->Refresh();
  EXPECT_TRUE(PtInRegion(host_->EraseRegion(), 15, 15));
  // Empties the regions collected by the first Refresh. Without it the erase region would still
  // hold the box, and the null check after the second Refresh could not tell the two states apart.
  host_->FlushInvalidation();
  renderer->SetState(T_GadOption::CreateOption(3));
  renderer->Refresh();
  EXPECT_EQ(host_->EraseRegion(), nullptr);
  EXPECT_TRUE(PtInRegion(host_->NoEraseRegion(), 15, 15));
}

// Counts the whole pool, so callers take a reading first and compare differences. Those
// differences equal the point arrays exactly, which leaves no room for the shape objects in this
// pool.
uint64_t DefaultPoolBytes() { return DefaultPool()->Pool()->BytesInUse(); }

TEST_F(ShapeTest, PointShapeCopiesOwnTheirOwnArrays) {
  const uint64_t before = DefaultPoolBytes();
  const T_GadXY points[] = {{1, 2}, {3, 4}, {5, 6}};
  for (bool path : {false, true}) {
    // Both branches are converted to an owner of the base type because a conditional expression
    // needs one common type.
    T_Own<T_Shape> shape = path ? T_Own<T_Shape>(CreatePathShape(host_.Get(), points, 3))
                                : T_Own<T_Shape>(CreatePolyShape(host_.Get(), points, 3));
    // Points() is reached through the concrete class, so the cast must follow the same flag that
    // chose the factory.
    auto array_of = [path](const T_Shape* s) -> const T_PointArray& {
      return path ? static_cast<const T_PathShape*>(s)->Points() : static_cast<const T_PolyShape*>(s)->Points();
    };
    EXPECT_EQ(DefaultPoolBytes(), before + sizeof points);
    T_Own<T_Shape> copy = shape->Clone();
    EXPECT_EQ(DefaultPoolBytes(), before + 2 * sizeof points);
    EXPECT_NE(array_of(copy.Get()).Points(), array_of(shape.Get()).Points());
    EXPECT_NE(array_of(shape.Get()).Points(), points) << "the caller's array is copied";
    // The copy goes first and the original is read afterwards; with a shared array those reads
    // would touch freed memory and the byte count would fall too far.
    copy.Release();
    EXPECT_EQ(DefaultPoolBytes(), before + sizeof points);
    EXPECT_EQ(array_of(shape.Get()).Count(), 3);
    EXPECT_EQ(array_of(shape.Get()).Points()[2].y, 6);
    shape.Release();
    EXPECT_EQ(DefaultPoolBytes(), before);
  }
}

TEST_F(ShapeTest, PathShapesWithoutPointsHaveNoArray) {
  const T_GadXY point{1, 1};
  const uint64_t before = DefaultPoolBytes();
  // The whole log is compared at the end, so records left by earlier tests must go first.
  Logger_ClearRecords();
  const struct {
    const T_GadXY* points;
    int32_t count;
    // Only a negative count leaves a record; a null pointer and a count of zero give the same
    // empty shape silently.
    bool logged;
  } cases[] = {{nullptr, 3, false}, {&point, 0, false}, {&point, -4, true}};
  for (const auto& c : cases) {
    T_Own<T_PathShape> shape = CreatePathShape(host_.Get(), c.points, c.count);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->Points().Points(), nullptr);
    EXPECT_EQ(shape->Points().Count(), 0);
    EXPECT_FALSE(shape->Closed());
    EXPECT_EQ(DefaultPoolBytes(), before);
  }
  EXPECT_EQ(LoggedRecords(), "CanvasEditor: \aa point list of -4 points\n");
}

TEST_F(ShapeTest, AnImageShapeReleasesOnlyWhatItOwns) {
  // Width and height differ so that a swapped pair would show up in the size checks.
  HIMAGELIST list = ImageList_Create(16, 12, ILC_COLOR24, 1, 1);
  ASSERT_NE(list, nullptr);
  {
    T_Own<T_ImageShape> shape = CreateImageShape(host_.Get(), list, 0);
    EXPECT_EQ(shape->Kind(), T_ImageShape::kImageList);
    EXPECT_FALSE(shape->OwnsHandle());
    int cx = 0, cy = 0;
    EXPECT_TRUE(shape->ImageSize(&cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 12);
    // Shape and copy both end with this block, so the query after it covers the destructors of
    // both.
    T_Own<T_Shape> copy = shape->Clone();
  }
  int cx = 0, cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(list, &cx, &cy)) << "the image list was destroyed";
  ImageList_Destroy(list);

  HDC screen = GetDC(nullptr);
  HBITMAP owned = CreateCompatibleBitmap(screen, 8, 8);
  HBITMAP lent = CreateCompatibleBitmap(screen, 8, 8);
  // The bitmaps do not depend on the screen DC once they are created, so it can be given back
  // before they are used.
  ReleaseDC(nullptr, screen);
  {
    T_Own<T_ImageShape> shape = CreateImageShape(host_.Get(), nullptr, 0);
    // The last argument hands the bitmap over to the shape; the second shape below passes false
    // and leaves its bitmap with the test.
    shape->SetImage(T_ImageShape::kBitmap, owned, 0, true);
    T_Own<T_Shape> copy = shape->Clone();  // never owns
    T_Own<T_ImageShape> other = CreateImageShape(host_.Get(), nullptr, 0);
    other->SetImage(T_ImageShape::kBitmap, lent, 0, false);
    T_Own<T_GadPoint> size = other->NaturalSize();
    EXPECT_EQ(size->X(), 8);
    // One variable can serve for both results because neither is expected to be written: the call
    // succeeds and leaves the 0 in place.
    int unused = 0;
    EXPECT_TRUE(other->ImageSize(&unused, &unused));
    EXPECT_EQ(unused, 0) << "only an image list answers a size";
    copy.Release();
    EXPECT_EQ(GetObjectType(owned), static_cast<DWORD>(OBJ_BITMAP));
  }
  // GetObjectType returns 0 for a handle that is no longer valid, which is how the deletion is
  // seen.
  EXPECT_EQ(GetObjectType(owned), 0u) << "the owned bitmap survived its shape";
  EXPECT_EQ(GetObjectType(lent), static_cast<DWORD>(OBJ_BITMAP));
  DeleteObject(lent);
}

TEST_F(ShapeTest, TextShapesKeepTheTextAndItsUtf16Form) {
  // The first two rows spell the same word, once with two bytes for each special letter and once
  // with one, so both must reach the same wide text through their own code page.
  const struct {
    const char* text;
    CodePageSelector selector;
    const wchar_t* wide;
  } cases[] = {
      {"Gr\xC3\xBC\xC3\x9F", kCodePageUtf8, L"Gr\u00FC\u00DF"},
      {"Gr\xFC\xDF", kCodePage1252, L"Gr\u00FC\u00DF"},
      {"", kCodePageSystem, L""},
  };
  for (const auto& c : cases) {
    T_Own<T_TextShape> shape = CreateTextShape(host_.Get(), c.text, c.selector, 4);
    EXPECT_STREQ(shape->Text(), c.text);
    EXPECT_STREQ(shape->WideText(), c.wide);
    EXPECT_EQ(shape->Format(), 4);
    T_Own<T_Shape> copy = shape->Clone();
    auto* text_copy = static_cast<T_TextShape*>(copy.Get());
    // Different addresses mean that the copy holds its own text and does not point into the
    // original.
    EXPECT_NE(text_copy->Text(), shape->Text());
    EXPECT_STREQ(text_copy->WideText(), c.wide);
  }
}

TEST_F(ShapeTest, ATextShapeMeasuresItsText) {
  T_Own<T_TextShape> empty = CreateTextShape(host_.Get(), "", kCodePageSystem, 0);
  T_Own<T_TextShape> word = CreateTextShape(host_.Get(), "Canvas", kCodePageSystem, 0);
  T_Own<T_TextShape> words = CreateTextShape(host_.Get(), "Canvas Canvas", kCodePageSystem, 0);
  // Exact sizes depend on the font, so only relations are tested: more text is wider, and a second
  // word on the same line adds no height.
  T_Own<T_GadPoint> one = word->NaturalSize();
  T_Own<T_GadPoint> two = words->NaturalSize();
  EXPECT_GT(one->X(), 10);
  EXPECT_GT(one->Y(), 5);
  EXPECT_GT(two->X(), one->X());
  EXPECT_EQ(two->Y(), one->Y());
  EXPECT_EQ(empty->NaturalSize()->X(), 0);
}

}  // namespace
}  // namespace canvas_test
