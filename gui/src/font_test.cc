/*
 * Tests the fonts through live GDI objects. Two tests read the LOGFONTA behind the handle back, so
 * they see what GDI stored rather than what was asked for, and take the stock font's own values as
 * the base where no setting applies. The third follows the handle itself across a rebuild.
 */
#include "gui/font.h"

#include <gtest/gtest.h>

#include <string>

namespace intui_gui {
namespace {

LOGFONTA StockFont() {
  LOGFONTA logfont{};
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof logfont, &logfont);
  return logfont;
}

// The read calls GetFont and so builds the font; the tests make all their settings before it.
LOGFONTA FontOf(IDC_GuiFontInterface* font) {
  LOGFONTA logfont{};
  GetObjectA(font->GetFont(), sizeof logfont, &logfont);
  return logfont;
}

TEST(NativeFont, SharedFontsScaleTheDefaultHeight) {
  const LONG h = StockFont().lfHeight;
  struct Case {
    const char* name;
    IDC_NativeFont* font;
    LONG height;
    LONG weight;
  };
  const LONG plain_weight = StockFont().lfWeight;
  // The division truncates toward zero, also for negative heights.
  const Case cases[] = {
      {"plain", FontPlain(), h, plain_weight},
      {"bold", FontBold(), h, 900},
      {"bold 175", FontBold175(), h + (h * 12) / 16, 900},
      {"bold 150", FontBold150(), h + (h * 8) / 16, 900},
      {"bold 125", FontBold125(), h + (h * 4) / 16, 900},
      {"small", FontSmall(), h + (h * -2) / 16, plain_weight},
      {"half", FontHalf(), h + (h * -8) / 16, plain_weight},
  };
  for (const Case& c : cases) {
    const LOGFONTA built = FontOf(c.font);
    EXPECT_EQ(built.lfHeight, c.height) << c.name;
    EXPECT_EQ(built.lfWeight, c.weight) << c.name;
  }
  // With a stock height of -11: -11 + 5 = -6 (not -11 + 6).
  IDC_NativeFont half(false, -8);
  // A set size replaces the stock height before the step applies: 11 * -8 is -88, over 16 is -5,
  // so 11 - 5 = 6.
  half.SetSize(11.0f);
  half.SetCharSet(0);
  EXPECT_EQ(FontOf(&half).lfHeight, 11 + (11 * -8) / 16);
}

TEST(NativeFont, ChangesApplyToTheStockFont) {
  IDC_NativeFont font;
  font.SetSize(14.7f);
  font.SetItalic(true);
  font.SetUnderline(true);
  font.SetCharSet(SYMBOL_CHARSET);
  // Longer than lfFaceName, which holds LF_FACESIZE (32) characters with the terminator.
  const std::string long_face(40, 'F');
  font.SetFaceName(long_face.c_str());
  const LOGFONTA built = FontOf(&font);
  EXPECT_EQ(built.lfHeight, 14) << "the size is truncated";
  EXPECT_EQ(built.lfItalic, 1);
  EXPECT_EQ(built.lfUnderline, 1);
  EXPECT_EQ(built.lfCharSet, SYMBOL_CHARSET);
  EXPECT_EQ(std::string(built.lfFaceName), std::string(31, 'F')) << "cut to 31 characters";
}

TEST(NativeFont, BuildsOnceAndReplacesOnBuild) {
  IDC_NativeFont font(true, 0);
  HFONT first = font.GetFont();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(font.GetFont(), first) << "built once";
  ASSERT_TRUE(font.BuildFont());
  HFONT second = font.GetFont();
  EXPECT_NE(second, nullptr);
  // GetObjectType gives 0 for a handle that no longer names a GDI object.
  EXPECT_EQ(GetObjectType(first), 0u) << "the old handle was deleted";
}

}  // namespace
}  // namespace intui_gui
