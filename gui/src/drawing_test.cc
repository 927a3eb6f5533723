/*
 * Checks text measuring, label layout, gradients, colour kinds and theme loading against the real
 * GDI. Most tests use an off-screen bitmap that starts white, then read pixels back or compare
 * sizes with what GDI reports for the same device context, so that no font metrics are written
 * into the expectations. Tests with a table build a fresh object for each row and put the row's
 * text, name or kind into the failure message. The wide-text switch and the theme library outlive
 * a single test, so the tests that change them set the state they need first.
 */
#include "gui/drawing.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/font.h"
#include "gui/module.h"
#include "gui/theme.h"
#include "base/string.h"

namespace intui_gui {
namespace {

// A memory DC with a white 200 x 40 bitmap selected.
class Canvas {
 public:
  Canvas() {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    // Made from the screen DC, not from dc_: a new memory DC holds a 1 x 1 monochrome bitmap, and
    // a bitmap compatible with that would lose the colours the tests read back.
    bitmap_ = CreateCompatibleBitmap(screen, kWidth, kHeight);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    // GDI does not delete a bitmap while it is selected into a DC, so the old one goes back in
    // first.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  // True when any pixel of the column range differs from white.
  bool InkIn(int left, int right) const {
    // `right` is exclusive and must not exceed kWidth: GetPixel answers CLR_INVALID outside the
    // bitmap, which differs from white and would count as ink.
    for (int x = left; x < right; ++x) {
      for (int y = 0; y < kHeight; ++y) {
        if (GetPixel(dc_, x, y) != RGB(255, 255, 255)) return true;
      }
    }
    return false;
  }
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 40;

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

int LineHeight(HDC dc) {
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  return metrics.tmHeight;
}

TEST(TextMeasure, CountsLinesAtEachBreak) {
  Canvas canvas;
  const int line = LineHeight(canvas.dc());
  struct Case {
    const char* text;
    int lines;
  };
  // "\r" and "\n" each count as a break of their own, so two "\r\n" pairs make four breaks and
  // five lines. The empty text still takes one line.
  const Case cases[] = {{"one", 1}, {"a\nb\nc", 3}, {"a\r\nb\r\nc", 5}, {"", 1}};
  for (const Case& c : cases) {
    IDC_TextMeasure measure;
    measure.dc = canvas.dc();
    measure.text = c.text;
    measure.mode = kMeasurePref;
    measure.Measure();
    EXPECT_EQ(measure.height, line * c.lines) << c.text;
  }
}

TEST(TextMeasure, LimitsInCharactersAndPixels) {
  struct Case {
    const char* name;
    int32_t mode;
    // Filled by position. As the rows use it, the first field is the minimum in characters, the
    // second the minimum in pixels, the fourth the maximum in pixels, and the ninth and tenth the
    // preferred width in characters and in pixels.
    IDC_SizeLimits limits;
    int32_t size_flags;
    int32_t width;
  };
  // Measured width 50, average character width 7.
  const Case cases[] = {
      {"minimum of 10 characters raises 50 to 70", kMeasurePref, {10, 0}, 0, 70},
      {"then a maximum of 60 pixels lowers it", kMeasurePref, {10, 0, 0, 60}, 0, 60},
      {"a preferred width in characters wins", kMeasurePref, {0, 0, 0, 0, 0, 0, 0, 0, 3, 99}, 0, 21},
      {"then one in pixels", kMeasurePref, {0, 0, 0, 0, 0, 0, 0, 0, 0, 99}, 0, 99},
      {"minimum query with a given minimum starts at 0", kMeasureMin, {0, 30}, 0, 30},
      {"maximum query with a given maximum starts at 4000", kMeasureMax, {0, 0, 0, 300}, 0, 300},
      {"no-minimum flag", kMeasureMin, {}, kMeasureNoMinWidth, 0},
      {"no-maximum flag", kMeasureMax, {}, kMeasureNoMaxWidth, 4000},
      {"flags only in pure modes", kMeasurePref, {}, kMeasureNoMinWidth, 50},
  };
  for (const Case& c : cases) {
    IDC_TextMeasure measure;
    // Set by hand instead of calling Measure(), so that the rows test ApplyLimits alone and need
    // no DC.
    measure.width = 50;
    measure.height = 10;
    measure.mode = c.mode;
    measure.limits = c.limits;
    measure.size_flags = c.size_flags;
    // With 7 pixels a character, a minimum of 10 characters becomes 70 and a preferred width of 3
    // becomes 21.
    measure.ApplyLimits(7, 10);
    EXPECT_EQ(measure.width, c.width) << c.name;
  }
}

TEST(LabelLayout, SizeOfImageGapTextMarginsAndIndent) {
  Canvas canvas;
  IDC_ImageListHolder images{nullptr, 16, 20};
  IDC_LabelLayout label;
  label.dc = canvas.dc();
  label.text = "Label";
  SIZE text{};
  GetTextExtentPointA(canvas.dc(), "Label", 5, &text);
  const int line = LineHeight(canvas.dc());
  label.image = {&images, 0};
  label.gap = 4;
  label.margin_width = 8;
  label.margin_height = 6;
  label.indent = 2;
  IDC_SizePair side = label.GetSize();
  // Beside the text, the widths and the gap add up and the taller part sets the height; with the
  // image above, the heights and the gap add up and the wider part sets the width. The 24 comes
  // from the indent of 2 and is the same in both placements.
  EXPECT_EQ(side.width, text.cx + 16 + 4 + 8 + 24);
  EXPECT_EQ(side.height, std::max(line, 20) + 6);
  label.placement = kLabelImageAbove;
  IDC_SizePair stacked = label.GetSize();
  EXPECT_EQ(stacked.width, std::max<int>(text.cx, 16) + 8 + 24);
  EXPECT_EQ(stacked.height, line + 20 + 4 + 6);
  label.text = nullptr;
  EXPECT_EQ(label.GetGap().width, 0) << "no gap without text";
}

TEST(LabelLayout, TabPutsTheSecondPartAtTheRightEdge) {
  Canvas canvas;
  IDC_LabelLayout label;
  label.dc = canvas.dc();
  label.text = "ab\tcd";
  // Without a background fill the canvas stays white, so that InkIn reports nothing but the text.
  label.transparent = 1;
  label.text_color = nullptr;
  const IDC_GuiColor black{0, 0, 0, 0, 0};
  label.text_color = &black;
  label.Draw({0, 0, Canvas::kWidth - 1, Canvas::kHeight - 1});
  // The ranges leave slack because the width of a word depends on the DC's font. The last check
  // fails if the second word merely follows the first.
  EXPECT_TRUE(canvas.InkIn(0, 30)) << "the first word at the left";
  EXPECT_FALSE(canvas.InkIn(60, 160)) << "nothing in between";
  EXPECT_TRUE(canvas.InkIn(170, 200)) << "the second word right-aligned";
}

TEST(LabelLayout, BackgroundByState) {
  struct Case {
    const char* name;
    uint8_t selected, transparent;
    const IDC_GuiColor* background;
    COLORREF expected;
  };
  // A named variable, since the table stores only a pointer to it.
  const IDC_GuiColor red = MakeColor(200, 0, 0);
  const Case cases[] = {
      {"plain: dark grey", 0, 0, nullptr, RGB(90, 90, 90)},
      {"selected: highlight", 1, 0, nullptr, GetSysColor(COLOR_HIGHLIGHT)},
      {"explicit colour", 0, 0, &red, RGB(200, 0, 0)},
      {"transparent: untouched", 0, 1, nullptr, RGB(255, 255, 255)},
  };
  for (const Case& c : cases) {
    // A new canvas for each row: the transparent row has to find white, not the fill of the row
    // before.
    Canvas canvas;
    IDC_LabelLayout label;
    label.dc = canvas.dc();
    label.selected = c.selected;
    label.transparent = c.transparent;
    label.background_color = c.background;
    label.Draw({0, 0, 99, 19});
    EXPECT_EQ(GetPixel(canvas.dc(), 50, 10), c.expected) << c.name;
    EXPECT_EQ(GetPixel(canvas.dc(), 150, 10), RGB(255, 255, 255)) << c.name << ": outside the box";
  }
}

TEST(DrawTextInCodePage, DrawsUtf8WideUnderTheWideTextSwitch) {
  Canvas canvas;
  // "Ж" in UTF-8 has no form in the system code page.
  const char* text = "\xD0\x96";
  SetWideText(true);
  RECT wide_rect{0, 0, 200, 40};
  // DT_CALCRECT computes the rectangle without drawing. As the left edge is 0, the right edge is
  // the text's width.
  DrawTextInCodePage(canvas.dc(), text, kCodePageUtf8, -1, &wide_rect, DT_CALCRECT);
  SetWideText(false);
  RECT narrow_rect{0, 0, 200, 40};
  DrawTextInCodePage(canvas.dc(), text, kCodePageUtf8, -1, &narrow_rect, DT_CALCRECT);
  SIZE one{};
  GetTextExtentPoint32W(canvas.dc(), L"\x0416", 1, &one);
  EXPECT_EQ(wide_rect.right, one.cx) << "one UTF-16 character";
  EXPECT_NE(narrow_rect.right, wide_rect.right) << "two bytes drawn as they are";
  // A long text goes through a heap buffer.
  SetWideText(true);
  // ASCII letters only, so the converted text must be as wide as the ANSI call measures it.
  const std::string long_text(70, 'x');
  RECT rect{0, 0, 2000, 40};
  DrawTextInCodePage(canvas.dc(), long_text.c_str(), kCodePageUtf8, -1, &rect, DT_CALCRECT);
  SIZE all{};
  GetTextExtentPoint32A(canvas.dc(), long_text.c_str(), 70, &all);
  EXPECT_EQ(rect.right, all.cx);
  SetWideText(false);
}

TEST(FillGradient, RunsBetweenTheTwoEnds) {
  Canvas canvas;
  const IDC_GuiColor black = MakeColor(0, 0, 0);
  const IDC_GuiColor white = MakeColor(255, 255, 255);
  // ASSERT, because the pixel checks below mean nothing without a gradient.
  ASSERT_TRUE(FillGradient(canvas.dc(), 0, 0, black, 100, 20, white));
  const COLORREF left = GetPixel(canvas.dc(), 0, 10);
  const COLORREF middle = GetPixel(canvas.dc(), 50, 10);
  // Red runs from 0 at column 0 to 255 at column 100, so column 50 should be near 127; the bounds
  // leave room for rounding.
  EXPECT_LT(GetRValue(left), 10);
  EXPECT_GT(GetRValue(middle), 100);
  EXPECT_LT(GetRValue(middle), 160);
  EXPECT_EQ(GetPixel(canvas.dc(), 150, 10), RGB(255, 255, 255)) << "outside the rectangle";
}

TEST(GuiColor, KindsToColours) {
  struct Case {
    int32_t kind;
    COLORREF expected;
  };
  const Case cases[] = {
      {0, RGB(0, 0, 0)},
      {28, RGB(0, 0, 100)},
      {29, GetSysColor(COLOR_BTNFACE)},
      {6, GetSysColor(COLOR_HIGHLIGHT)},
      {17, GetSysColor(COLOR_INFOTEXT)},
      {99, GetSysColor(COLOR_WINDOWTEXT)},
  };
  for (const Case& c : cases) {
    // The components 1, 2, 3 are there to show up if a kind let them through: kind 0 must still
    // give black.
    const IDC_GuiColor color{c.kind, 1, 2, 3, 0};
    EXPECT_EQ(color.ToColorRef(), c.expected) << c.kind;
  }
  EXPECT_EQ(MakeColor(1, 2, 3).ToColorRef(), RGB(1, 2, 3));
  EXPECT_EQ(IDC_GuiColor::SystemIndex(27), COLOR_WINDOW);
  EXPECT_EQ(IDC_GuiColor::SystemIndex(26), COLOR_INACTIVECAPTION);
}

TEST(Theme, LibraryWithoutTheEntriesLeavesThemNull) {
  // The module loaded the real one at start; start again from nothing.
  UnloadThemeLibrary();
  // kernel32.dll loads on any Windows but exports no theme functions, so this reaches the lookup
  // of the entries and not just a missing file.
  EXPECT_FALSE(LoadThemeLibraryFrom("kernel32.dll"));
  EXPECT_FALSE(ThemeLoaded());
  EXPECT_EQ(Theme().DrawThemeBackground, nullptr);
  EXPECT_EQ(Theme().DrawThemeParentBackground, nullptr);
  EXPECT_FALSE(ThemeIsAppThemed());
  // Also brings the theme library back for later tests. Where it cannot be loaded, the checks are
  // skipped.
  if (LoadThemeLibrary()) {
    EXPECT_NE(Theme().IsAppThemed, nullptr);
    EXPECT_NE(Theme().DrawThemeParentBackground, nullptr);
  }
}

}  // namespace
}  // namespace intui_gui
