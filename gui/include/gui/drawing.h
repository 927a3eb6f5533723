// Drawing services under the gadgets: colour records and the shared
// colours and brushes, measuring texts against limits given in characters or
// pixels, the label record (a text with up to two images) that statics,
// buttons, menus and bars measure and draw through, text in a code page and
// gradient fills.
#ifndef GUI_DRAWING_H_
#define GUI_DRAWING_H_

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "base/handles.h"
#include "gui/gui_interface.h"

namespace intui_gui {

// A colour: kind 0 black, 1 the stored RGB, 28 RGB(0,0,100), 29 the button
// face, 25 to 27 gradient ends (FillGradient), other kinds a system colour.
struct IDC_GuiColor {
  int32_t kind;
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t unused;

  COLORREF ToColorRef() const;
  // The system colour index of a kind.
  static int SystemIndex(int32_t kind);
};
static_assert(sizeof(IDC_GuiColor) == 8, "a colour record is 8 bytes");

constexpr IDC_GuiColor MakeColor(uint8_t r, uint8_t g, uint8_t b) { return {1, r, g, b, 0}; }

// The toolkit's shared colours.
namespace colors {
constexpr IDC_GuiColor kWindowText = MakeColor(255, 255, 255);
constexpr IDC_GuiColor kWindowBackground = MakeColor(30, 30, 30);
constexpr IDC_GuiColor kBarSeparator = MakeColor(130, 130, 130);
constexpr IDC_GuiColor kLabelBackground = MakeColor(140, 140, 140);
constexpr IDC_GuiColor kPushButtonBackground = MakeColor(140, 140, 140);
constexpr IDC_GuiColor kSecondBrush = MakeColor(170, 170, 170);
constexpr IDC_GuiColor kPushButtonText = MakeColor(240, 240, 240);
constexpr IDC_GuiColor kMenuBackground = MakeColor(190, 190, 190);
constexpr IDC_GuiColor kMenuBackgroundSelected = MakeColor(225, 174, 0);
constexpr IDC_GuiColor kMenuText = MakeColor(40, 40, 40);
constexpr IDC_GuiColor kMenuTextSelected = MakeColor(40, 40, 40);
constexpr IDC_GuiColor kDisabledText = MakeColor(150, 150, 150);
constexpr IDC_GuiColor kImageRelief = MakeColor(110, 110, 110);
}  // namespace colors

// The module's shared brushes (made at module start).
HBRUSH LabelBackgroundBrush();
HBRUSH SecondSharedBrush();
// The brushes behind windows and edit fields, made on first use.
HBRUSH WindowBackgroundBrush();
HBRUSH EditBackgroundBrush();

// An image list with the size of its images.
struct IDC_ImageListHolder {
  HIMAGELIST list;
  int32_t width;
  int32_t height;
};

// One image of a label: null holder = none.
struct IDC_ImageRef {
  IDC_ImageListHolder* holder;
  int32_t index;
};

// Mode bits of a text measure.
constexpr int32_t kMeasureMin = 1;
constexpr int32_t kMeasurePref = 2;
constexpr int32_t kMeasureMax = 4;

// Size flags of a text measure.
constexpr int32_t kMeasureNoMinWidth = 0x1;
constexpr int32_t kMeasureNoMaxWidth = 0x2;
constexpr int32_t kMeasureNoMinHeight = 0x4;
constexpr int32_t kMeasureNoMaxHeight = 0x8;

// The twelve limits of a gadget: 0 = not given.
struct IDC_SizeLimits {
  int32_t min_width_chars, min_width_pixels;
  int32_t max_width_chars, max_width_pixels;
  int32_t min_height_lines, min_height_pixels;
  int32_t max_height_lines, max_height_pixels;
  int32_t pref_width_chars, pref_width_pixels;
  int32_t pref_height_lines, pref_height_pixels;
};

class IDC_LabelLayout;

struct IDC_TextMeasure {
  IDC_LabelLayout* label = nullptr;  // null: measure the text itself
  HWND window = nullptr;
  HDC dc = nullptr;  // null: the window's (or the screen's) DC, released afterwards
  HFONT font = nullptr;
  int32_t width = 0;  // the result
  int32_t height = 0;
  const char* text = nullptr;
  int32_t code_page = -1;  // -1: none
  int32_t rows = 1;
  // > 0: a text wider than this many average characters of the font wraps
  // at its word breaks onto more lines of that width.
  int32_t wrap_chars = 0;
  IDC_SizeLimits limits{};
  int32_t mode = kMeasureMin | kMeasurePref | kMeasureMax;
  int32_t size_flags = 0;

  // Measures in the one mode that `mode` names and applies the limits.
  IDC_TextMeasure& Measure();
  // The widest line and the line height times the line count of `text`.
  void MeasureLines(HDC dc, int32_t line_height);
  void ApplyLimits(int32_t average_width, int32_t line_height);
};

// Placement bits of a label.
constexpr int32_t kLabelRight = 0x1;
constexpr int32_t kLabelCentre = 0x2;
constexpr int32_t kLabelTextAbove = 0x4;
constexpr int32_t kLabelImageAbove = 0x8;

class IDC_LabelLayout {
 public:
  HFONT font = nullptr;
  HWND window = nullptr;
  HDC dc = nullptr;
  IDC_ImageRef image{};
  IDC_ImageRef second_image{};
  const char* text = nullptr;
  int32_t code_page = 0;
  int32_t gap = 4;
  int32_t margin_width = 0;
  int32_t margin_height = 0;
  const IDC_GuiColor* text_color = nullptr;
  const IDC_GuiColor* background_color = nullptr;
  int32_t placement = 0;
  int32_t indent = 0;
  int32_t wrap_chars = 0;  // as in IDC_TextMeasure
  uint8_t selected = 0;
  uint8_t transparent = 0;
  uint8_t disabled = 0;

  virtual ~IDC_LabelLayout() = default;
  virtual IDC_SizePair GetSize();
  // Draws into the inclusive box.
  virtual void Draw(const IDC_Box& box);

  IDC_SizePair GetTextSize();
  IDC_SizePair GetImageSize();
  IDC_SizePair GetGap();
  bool Stacked() const { return (placement & (kLabelTextAbove | kLabelImageAbove)) != 0; }
};

// A one-pixel solid pen selected into a DC for a scope, then deleted.
class IDC_PenScope {
 public:
  IDC_PenScope(HDC dc, COLORREF colour)
      : pen_(CreatePen(PS_SOLID, 1, colour)), selected_(dc, pen_.Get()) {}

 private:
  // Declared in this order: the pen is deselected before it is deleted.
  T_GdiObject<HPEN> pen_;
  T_Selected selected_;
};

// 12 pixels per indent level.
constexpr int32_t kIndentPixels = 12;

// DrawTextA, or DrawTextW of the text converted from its code page when the
// wide-text switch is on and the selector is not 0.
int DrawTextInCodePage(HDC dc, const char* text, int32_t code_page, int length, RECT* rect,
                       UINT format);

// Fills from (left, top) to (right, bottom) between two colour ends.
bool FillGradient(HDC dc, int32_t left, int32_t top, const IDC_GuiColor& color1, int32_t right,
                  int32_t bottom, const IDC_GuiColor& color2);
bool FillGradientRect(HDC dc, int32_t left, int32_t top, COLORREF color1, int32_t right,
                      int32_t bottom, COLORREF color2, bool vertical);

}  // namespace intui_gui

#endif  // GUI_DRAWING_H_
