/*
 * Tests the painter through a gadget host in two ways. With a real window the tests flush and then
 * compare the recorded updates, paints and pixels; with a memory window they read the collected
 * regions, cached fonts and cursor calls directly. Expected regions have exclusive right and
 * bottom edges, while the rectangles passed in are inclusive, so an ungrown edge of 19 appears as
 * 20 and a grown one as 21.
 */
#include "canvas/painter.h"

#include <gtest/gtest.h>

#include <string>

#include "canvas/gadget.h"
#include "canvas/gadget_host.h"
#include "canvas/shape_kinds.h"
#include "testing/canvas_test_support.h"

namespace canvas_test {
namespace {

// True when the region is exactly the rectangle (window coordinates,
// exclusive right and bottom).
bool RegionIs(HRGN region, const RECT& rect) {
  // The painter reports an empty collection as null, which counts here as a mismatch with whatever
  // rectangle is expected.
  if (region == nullptr) return false;
  T_GdiObject<HRGN> expected(CreateRectRgnIndirect(&rect));
  return EqualRgn(region, expected.Get()) != FALSE;
}

// PtInRect leaves out the right and bottom edges, in keeping with the exclusive RECTs of the paint
// records.
bool Contains(const RECT& r, int x, int y) {
  const POINT p{x, y};
  return PtInRect(&r, p) != FALSE;
}

class PainterWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    host_ = T_GadgetHost::Create(&window_);
    ASSERT_TRUE(host_);
    window_.SetHost(host_.Get());
  }
  // The host is destroyed before the window, so the window has to let go of it first.
  void TearDown() override { window_.SetHost(nullptr); }

  // A visible box gadget filled with `colour`.
  T_Own<T_Gadget> Box(int left, int top, int right, int bottom, COLORREF colour) {
    T_Own<T_Gadget> gadget = host_->CreateGadget(0);
    T_Own<T_BoxShape> shape = CreateBoxShape(host_.Get());
    shape->SetShapeBox(T_GadRect::CreateRect(left, top, right, bottom));
    shape->SetFill(T_PaintStyle::CreateStyle(colour));
    gadget->SetModel(std::move(shape));
    gadget->SetVisible(true);
    // Paints the new box now, so the regions a test looks at later come from its own steps and not
    // from showing the box.
    host_->FlushInvalidation();
    window_.Settle();
    return gadget;
  }

  // Declared before host_ and so destroyed after it, because the host is created with a pointer to
  // this window.
  T_TestWindow window_;
  T_Own<T_GadgetHost> host_;
};

TEST_F(PainterWindowTest, MovingRightErasesOnlyTheUncoveredStrip) {
  T_Own<T_Gadget> gadget = Box(10, 10, 19, 19, RGB(200, 0, 0));
  ASSERT_EQ(window_.Pixel(10, 15), RGB(200, 0, 0));

  T_Own<T_GadPoint> to = T_GadPoint::CreatePoint(11, 10);
  MoveGadgetTo(gadget.Get(), to.Get());
  // Column 10 is uncovered and column 20 newly covered; each strip is
  // grown by one pixel.
  EXPECT_TRUE(RegionIs(host_->EraseRegion(), RECT{9, 9, 12, 21}));
  // Column 20 is 20 to 21 as a RECT and 19 to 22 with the margin; the rows 10..19 become 9 to 21.
  EXPECT_TRUE(RegionIs(host_->NoEraseRegion(), RECT{19, 9, 22, 21}));

  host_->FlushInvalidation();
  // UpdateArea is called once, for the erase region alone; the drawn-over strip goes straight to
  // the window.
  ASSERT_EQ(window_.updates.size(), 1u);
  // The same box as the erase region, but with inclusive edges: 12 and 21 become 11 and 20.
  EXPECT_TRUE(SameRect(window_.updates[0], RECT{9, 9, 11, 20})) << Text(window_.updates[0]);
  // The drawn-over strip first, without erase; then the erased one.
  ASSERT_EQ(window_.paints.size(), 3u);
  EXPECT_FALSE(window_.paints[0].erase);
  EXPECT_TRUE(SameRect(window_.paints[0].rect, RECT{19, 9, 22, 21})) << Text(window_.paints[0].rect);
  // Belongs to the last pass of the flush, which hands over the erase region after the other strip
  // has been painted.
  EXPECT_TRUE(window_.paints[1].erase);
  EXPECT_TRUE(SameRect(window_.paints[1].rect, RECT{9, 9, 12, 21})) << Text(window_.paints[1].rect);
  EXPECT_FALSE(window_.paints[2].erase);
  EXPECT_TRUE(SameRect(window_.paints[2].rect, RECT{9, 9, 12, 21}));

  RECT pending{};
  // GetUpdateRect returns FALSE when nothing waits to be painted, so the flush has left no work
  // behind.
  EXPECT_FALSE(GetUpdateRect(window_.WindowHandle(), &pending, FALSE)) << Text(pending);
  EXPECT_EQ(host_->EraseRegion(), nullptr);
  EXPECT_EQ(host_->NoEraseRegion(), nullptr);
  // The column that the box left shows the background again, and the one it entered shows its
  // colour.
  EXPECT_EQ(window_.Pixel(10, 15), RGB(255, 255, 255));
  EXPECT_EQ(window_.Pixel(20, 15), RGB(200, 0, 0));
}

TEST_F(PainterWindowTest, WhilePaintingEraseIsDroppedAndDrawingOverIsKeptUnerased) {
  T_Own<T_GadRect> area = T_GadRect::CreateRect(10, 10, 39, 19);
  T_Own<T_GadRect> late_erase = T_GadRect::CreateRect(100, 100, 110, 110);
  T_Own<T_GadRect> late_draw = T_GadRect::CreateRect(25, 10, 39, 19);
  bool painting_seen = false;
  // Runs inside UpdateArea, while painting_ is set, which is the only time the two late requests
  // are treated differently from ordinary ones.
  window_.on_update = [&](const T_GadRect&) {
    painting_seen = host_->IsPainting();
    host_->InvalidateErase(late_erase.Get(), nullptr);
    host_->Invalidate(late_draw.Get(), nullptr);
    // The erase region still holds just the first area, since the late erase was dropped.
    EXPECT_FALSE(PtInRegion(host_->EraseRegion(), 105, 105));
    EXPECT_TRUE(PtInRegion(host_->AfterPaintRegion(), 30, 15));
    EXPECT_EQ(host_->NoEraseRegion(), nullptr);
  };
  // This gives the flush an erase region, without which it would not call UpdateArea and the
  // callback would not run.
  host_->InvalidateErase(area.Get(), nullptr);
  host_->FlushInvalidation();
  EXPECT_TRUE(painting_seen);
  EXPECT_FALSE(host_->IsPainting());

  bool late_area_painted = false;
  for (const T_PaintRecord& p : window_.paints) {
    EXPECT_FALSE(Contains(p.rect, 105, 105)) << "the dropped erase reached the window";
    // Grown, the area spans 9 to 41 and the late drawing 24 to 41 over the same rows. Cutting one
    // from the other leaves 9 to 24 to be erased, which holds x 12 but not x 30.
    if (p.erase) {
      EXPECT_FALSE(Contains(p.rect, 30, 15)) << "erased under the late drawing: " << Text(p.rect);
      EXPECT_TRUE(Contains(p.rect, 12, 15)) << Text(p.rect);
    } else if (Contains(p.rect, 30, 15)) {
      // The pass without erase covers the whole area before the late part is cut out, so x 30 is
      // painted there.
      late_area_painted = true;
    }
  }
  EXPECT_TRUE(late_area_painted);
  EXPECT_EQ(host_->AfterPaintRegion(), nullptr);
}

TEST_F(PainterWindowTest, ADisabledPainterKeepsItsRegionsUntilEnabled) {
  T_Own<T_GadRect> rect = T_GadRect::CreateRect(50, 50, 59, 59);
  // Collected while the painter is still enabled, so this is the one region that must outlast the
  // disabled flush.
  host_->Invalidate(rect.Get(), nullptr);
  host_->SetPaintingEnabled(false);
  host_->Invalidate(T_GadRect::CreateRect(0, 0, 5, 5).Get(), nullptr);  // ignored while disabled
  host_->FlushInvalidation();
  EXPECT_TRUE(window_.paints.empty());
  // 50..59 with the margin is 49 to 61. A union with the ignored rectangle would not equal this
  // box.
  EXPECT_TRUE(RegionIs(host_->NoEraseRegion(), RECT{49, 49, 61, 61}));

  host_->SetPaintingEnabled(true);
  host_->FlushInvalidation();
  // With no erase region there is a single pass, and so a single paint.
  ASSERT_EQ(window_.paints.size(), 1u);
  EXPECT_TRUE(SameRect(window_.paints[0].rect, RECT{49, 49, 61, 61})) << Text(window_.paints[0].rect);
  EXPECT_EQ(host_->NoEraseRegion(), nullptr);
}

TEST_F(PainterWindowTest, ScreenshotShowsAFilledBoxAndAPolygonOutline) {
  T_Own<T_Gadget> box = Box(20, 30, 69, 79, RGB(10, 20, 30));
  T_Own<T_Gadget> poly = host_->CreateGadget(1);
  const T_GadXY triangle[] = {{0, 0}, {40, 0}, {0, 40}};
  T_Own<T_PolyShape> shape = CreatePolyShape(host_.Get(), triangle, 3);
  // The box runs over 100..140 and 20..60, as wide and high as the triangle's points, so the two
  // straight edges lie on y 20 and x 100.
  shape->SetShapeBox(T_GadRect::CreateRect(100, 20, 140, 60));
  shape->SetOutline(T_PaintStyle::CreateStyle(RGB(0, 160, 0)));
  poly->SetModel(std::move(shape));
  poly->SetVisible(true);
  host_->FlushInvalidation();
  // Has pending painting done at once, before pixels are read.
  UpdateWindow(window_.WindowHandle());

  const struct {
    const char* what;
    int x, y;
    COLORREF colour;
  } probes[] = {
      {"box's first pixel", 20, 30, RGB(10, 20, 30)},
      {"box's last pixel", 69, 79, RGB(10, 20, 30)},
      {"right of the box", 70, 50, RGB(255, 255, 255)},
      {"polygon's top edge", 120, 20, RGB(0, 160, 0)},
      {"polygon's left edge", 100, 40, RGB(0, 160, 0)},
      {"inside the unfilled polygon", 110, 30, RGB(255, 255, 255)},
  };
  // The probes at 69 and 70 stand on either side of the box's inclusive right edge.
  for (const auto& p : probes) EXPECT_EQ(window_.Pixel(p.x, p.y), p.colour) << p.what;

  // The result is ignored because the directory may exist already; if it is really missing,
  // writing the bitmap fails below.
  CreateDirectoryA(CANVAS_TEST_RESULTS_DIR, nullptr);
  EXPECT_TRUE(window_.WriteBitmap(std::string(CANVAS_TEST_RESULTS_DIR) + "canvas_shapes.bmp"));
}

TEST(PainterTest, RecordExtentLimitsTheClientSize) {
  T_TestWindow parent;
  const struct {
    int width, height, recorded_width, recorded_height;
  } cases[] = {{500, 9000, 1000, 8000}, {1500, 2000, 1500, 2000}, {9001, 999, 8000, 1000}};
  // The sizes cover a value below the limits, one above them and one between, with width and
  // height limited separately.
  for (const auto& c : cases) {
    // A plain child has no frame, so its client area is exactly the size asked for.
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, c.width, c.height,
                                 parent.WindowHandle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(child, nullptr);
    T_CanvasPainter::RecordExtent(child);
    EXPECT_EQ(CanvasExtentWidth(), c.recorded_width) << c.width;
    EXPECT_EQ(CanvasExtentHeight(), c.recorded_height) << c.height;
    DestroyWindow(child);
  }
  // The window notifications record the painter's own window (200 x 150).
  T_Own<T_GadgetHost> host = T_GadgetHost::Create(&parent);
  // The last case left a width of 8000, so the 1000 expected next shows that the width was
  // recorded anew.
  host->PainterSized();
  EXPECT_EQ(CanvasExtentWidth(), 1000);
  EXPECT_EQ(CanvasExtentHeight(), 1000);
}

// ---------------------------------------------------------------------------
// Regions without a window

TEST(PainterTest, InvalidationsGrowByOnePixelAndSkipWhatIsOutOfSight) {
  T_MemoryWindow window;
  T_Own<T_GadgetHost> host = T_GadgetHost::Create(&window);
  T_Own<T_GadPoint> origin = T_GadPoint::CreatePoint(5, -3);

  host->InvalidateErase(T_GadRect::CreateRect(300, 0, 310, 10).Get(), origin.Get());
  EXPECT_EQ(host->EraseRegion(), nullptr) << "outside the visible area";
  // With the origin (5, -3) the left edge is 10 + 5 - 1 = 14 and the top 10 - 3 - 1 = 6; the right
  // is 19 + 5 + 2 = 26 and the bottom 19 - 3 + 2 = 18.
  host->InvalidateErase(T_GadRect::CreateRect(10, 10, 19, 19).Get(), origin.Get());
  EXPECT_TRUE(RegionIs(host->EraseRegion(), RECT{14, 6, 26, 18}));
  // Only the corner pixel lies in the visible area, yet the whole rectangle is recorded:
  // intersecting decides whether it is taken, and nothing is clipped.
  host->Invalidate(T_GadRect::CreateRect(199, 149, 205, 155).Get(), nullptr);
  EXPECT_TRUE(RegionIs(host->NoEraseRegion(), RECT{198, 148, 207, 157}));

  // The whole visible area when no rectangle is given.
  host->FlushInvalidation();
  // Shifts the visible area of 0..199 by 2, which gives 1 to 203 with the margin. The flush before
  // it emptied the regions although there is no window handle.
  window.origin_x = 2;
  host->InvalidateHostRect(nullptr);
  EXPECT_TRUE(RegionIs(host->EraseRegion(), RECT{1, -1, 203, 151}));
}

TEST(PainterTest, MoveWithWholeOldAddsTheOldBoxGrownTwice) {
  T_MemoryWindow window;
  T_Own<T_GadgetHost> host = T_GadgetHost::Create(&window);
  T_Own<T_GadRect> old_box = T_GadRect::CreateRect(10, 10, 19, 19);
  // Equal boxes have no differing parts, so whatever is recorded comes from the whole_old step.
  T_Own<T_GadRect> new_box = T_GadRect::CreateRect(10, 10, 19, 19);
  host->InvalidateMove(old_box.Get(), new_box.Get(), true, false, nullptr);
  EXPECT_TRUE(RegionIs(host->NoEraseRegion(), RECT{8, 8, 22, 22}));
  EXPECT_EQ(host->EraseRegion(), nullptr);
  host->InvalidateMove(old_box.Get(), nullptr, true, true, nullptr);
  EXPECT_EQ(host->EraseRegion(), nullptr) << "a missing rectangle changes nothing";
}

// A font description of fixed answers.
struct FontSpec : IDC_FontSpec {
  std::string face = "Arial";
  double size = -13.7;
  bool bold = false;
  bool italic = false;
  const char* FaceName() const override { return face.c_str(); }
  double Size() const override { return size; }
  bool Bold() const override { return bold; }
  bool Italic() const override { return italic; }
};

TEST(PainterTest, FontCacheHoldsEightAndStartsAfreshWithTheNinth) {
  T_MemoryWindow window;
  T_Own<T_GadgetHost> host = T_GadgetHost::Create(&window);
  FontSpec specs[9];
  HFONT fonts[9];
  // Empty slots are filled from the front, so the index of a font is also its slot.
  for (int i = 0; i < 8; ++i) {
    fonts[i] = host->GuiFontCache(&specs[i]);
    ASSERT_NE(fonts[i], nullptr);
    EXPECT_EQ(host->FontCacheSlotOf(&specs[i]), i);
  }
  EXPECT_EQ(host->GuiFontCache(&specs[3]), fonts[3]) << "found by identity";
  fonts[8] = host->GuiFontCache(&specs[8]);
  // The full cache was emptied first, so the ninth font starts again at slot 0.
  EXPECT_EQ(host->FontCacheSlotOf(&specs[8]), 0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(host->FontCacheSlotOf(&specs[i]), -1) << i;
    // GetObjectType returns 0 for a handle that is no longer a GDI object.
    EXPECT_EQ(GetObjectType(fonts[i]), 0u) << "font " << i << " was not deleted";
  }
}

TEST(PainterTest, FontsAreBuiltFromTheDefaultFont) {
  T_MemoryWindow window;
  T_Own<T_GadgetHost> host = T_GadgetHost::Create(&window);
  // Read from the same stock font as the painter's base, so the expected values hold whatever font
  // the system has.
  LOGFONTA base{};
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof base, &base);

  FontSpec plain;
  FontSpec long_bold;
  long_bold.face = std::string(40, 'F');
  long_bold.bold = true;
  long_bold.italic = true;
  long_bold.size = 20.9;
  LOGFONTA lf{};
  ASSERT_NE(GetObjectA(host->GuiFontCache(&plain), sizeof lf, &lf), 0);
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  // The fraction is cut off and not rounded: -13.7 gives -13, and 20.9 below gives 20.
  EXPECT_EQ(lf.lfHeight, -13);
  EXPECT_EQ(lf.lfWeight, base.lfWeight);
  EXPECT_EQ(lf.lfItalic, base.lfItalic);
  ASSERT_NE(GetObjectA(host->GuiFontCache(&long_bold), sizeof lf, &lf), 0);
  // lfFaceName has 32 bytes and the last is the terminator, so 31 of the 40 letters remain.
  EXPECT_EQ(std::string(lf.lfFaceName), std::string(31, 'F'));
  EXPECT_EQ(lf.lfHeight, 20);
  EXPECT_EQ(lf.lfWeight, 900);
  EXPECT_EQ(lf.lfItalic, 1);

  // Without a font description: an uncached copy of the default font.
  HFONT own = host->GuiFontCache(nullptr);
  ASSERT_NE(GetObjectA(own, sizeof lf, &lf), 0);
  EXPECT_STREQ(lf.lfFaceName, base.lfFaceName);
  EXPECT_EQ(host->FontCacheSlotOf(nullptr), -1);
  // The cache keeps no hold on this font, so the test has to delete it.
  DeleteObject(own);

  // A flush with a window empties the cache; without one it does not.
  host->FlushInvalidation();
  // The first font asked for took slot 0, and the null description used no slot.
  EXPECT_EQ(host->FontCacheSlotOf(&plain), 0);
}

TEST(PainterTest, CursorOverrideIsTakenOverAndHandedBack) {
  T_MemoryWindow window;
  T_Own<T_GadgetHost> host = T_GadgetHost::Create(&window);
  HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
  T_Own<T_CursorHandle> handle = T_CursorHandle::Create(host.Get(), cross);
  T_CursorHandle* raw = handle.Get();

  EXPECT_TRUE(host->SetCursor(T_Own<T_CursorHandle>(raw->AddRef())));
  EXPECT_EQ(host->CurrentCursor(), raw);
  // One reference is held by the test and one by the painter.
  EXPECT_EQ(raw->RefCount(), 2);
  // The same handle again: the painter keeps one reference, not two.
  host->SetCursor(T_Own<T_CursorHandle>(raw->AddRef()));
  EXPECT_EQ(raw->RefCount(), 2);
  // Setting the same handle again still applies it, hence two calls to the window.
  ASSERT_EQ(window.cursors.size(), 2u);
  EXPECT_EQ(window.cursors[1], cross);

  T_Own<T_CursorHandle> taken = host->TakeCursor();
  EXPECT_EQ(taken.Get(), raw);
  // The default handle is created with a null cursor, and that is what the window receives.
  EXPECT_EQ(window.cursors.back(), nullptr) << "the default cursor is shown again";
  EXPECT_NE(host->CurrentCursor(), raw);

  // Without an override: a new reference to the default.
  T_Own<T_CursorHandle> fallback = host->TakeCursor();
  EXPECT_EQ(fallback.Get(), host->CurrentCursor());
  // The painter keeps its default and the caller gets a second reference, unlike an override,
  // which moves out.
  EXPECT_EQ(fallback->RefCount(), 2);
}

}  // namespace
}  // namespace canvas_test
