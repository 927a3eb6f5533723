/*
 * Measures and draws labels made of text, images and a background, and turns the toolkit's colour
 * kinds into GDI colours and gradients. A label's size comes from its text extent, its image size
 * and the gap between them; drawing asks for the same sizes again and places both parts inside a
 * box. Measuring and painting must therefore use the same device context, font, code page and wrap
 * flags, or the text will not fit the space reserved for it. Boxes include their right and bottom
 * pixels, while GDI rectangles exclude them, hence the many + 1 terms.
 */
#include "gui/drawing.h"

#include <algorithm>
#include <cstring>

#include "base/mempool.h"
#include "base/string.h"
#include "gui/module.h"

namespace intui_gui {

// Kinds 0, 1, 28 and 29 are settled here, and red, green and blue count for kind 1 alone.
// Everything else goes through SystemIndex, where an unlisted kind ends up as the window text
// colour, so an unknown value still gives a usable colour.
COLORREF IDC_GuiColor::ToColorRef() const {
  switch (kind) {
    case 0: return RGB(0, 0, 0);
    case 1: return RGB(red, green, blue);
    case 28: return RGB(0, 0, 100);
    case 29: return GetSysColor(COLOR_BTNFACE);
    default: return GetSysColor(SystemIndex(kind));
  }
}

int IDC_GuiColor::SystemIndex(int32_t kind) {
  switch (kind) {
    case 3: case 11: return COLOR_HIGHLIGHTTEXT;
    case 4: case 8: case 10: return COLOR_BTNFACE;
    case 5: case 27: return COLOR_WINDOW;
    case 6: case 12: return COLOR_HIGHLIGHT;
    case 13: return COLOR_BTNHIGHLIGHT;
    case 14: return COLOR_3DDKSHADOW;
    case 15: return COLOR_3DLIGHT;
    case 16: return COLOR_BTNSHADOW;
    case 17: return COLOR_INFOTEXT;
    case 18: return COLOR_INFOBK;
    case 19: return COLOR_CAPTIONTEXT;
    case 20: case 25: return COLOR_ACTIVECAPTION;
    case 21: return COLOR_INACTIVECAPTIONTEXT;
    case 22: case 26: return COLOR_INACTIVECAPTION;
    case 23: return COLOR_MENUTEXT;
    case 24: return COLOR_MENU;
    default: return COLOR_WINDOWTEXT;
  }
}

namespace {

// How a wrapping text breaks into lines, when measured and when drawn.
constexpr UINT kWrapFormat = DT_NOPREFIX | DT_WORDBREAK | DT_EDITCONTROL;

// A device context for measuring: the caller's, else the window's (or the
// screen's), released when the scope ends.
class MeasureDC {
 public:
  // Only a DC obtained here is marked as owned, so a caller's DC is not released. A null window
  // makes GetDC return the screen's DC.
  MeasureDC(HDC given, HWND window) : window_(window) {
    if (given != nullptr) {
      dc_ = given;
    } else {
      dc_ = GetDC(window);
      owned_ = true;
    }
  }
  ~MeasureDC() {
    if (owned_ && dc_ != nullptr) ReleaseDC(window_, dc_);
  }
  MeasureDC(const MeasureDC&) = delete;
  MeasureDC& operator=(const MeasureDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_ = nullptr;
  bool owned_ = false;
};

// Selects a font for the span of a scope (none: the DC keeps its own).
class SelectFont {
 public:
  SelectFont(HDC dc, HFONT font) : dc_(dc) {
    // old_ stays null when there is no font or the selection fails, and the destructor then has
    // nothing to put back.
    if (font != nullptr) old_ = SelectObject(dc, font);
  }
  ~SelectFont() {
    if (old_ != nullptr) SelectObject(dc_, old_);
  }
  SelectFont(const SelectFont&) = delete;
  SelectFont& operator=(const SelectFont&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

// A UTF-16 buffer for a text of `length` bytes: on the stack up to 64
// units, else a process-heap block.
class WideBuffer {
 public:
  explicit WideBuffer(size_t units) : units_(units) {
    // A block that could not be allocated shows up as a null get(), which callers must test before
    // converting into the buffer. The same comparison with kInline is repeated in get(), so the
    // two have to stay in step.
    if (units > kInline) heap_ = static_cast<wchar_t*>(IDL_AllocVec(units * sizeof(wchar_t), 0));
  }
  ~WideBuffer() { IDL_FreeVec(heap_); }
  WideBuffer(const WideBuffer&) = delete;
  WideBuffer& operator=(const WideBuffer&) = delete;
  wchar_t* get() { return units_ > kInline ? heap_ : inline_; }
  size_t units() const { return units_; }
  bool OnHeap() const { return units_ > kInline; }

  static constexpr size_t kInline = 64;

 private:
  size_t units_;
  wchar_t inline_[kInline];
  wchar_t* heap_ = nullptr;
};

bool UseWideText(int32_t code_page) { return WideText() && code_page > 0; }

// Measures one run of text without line breaks. A code page of 0 is read as UTF-8 and a negative
// one takes the ANSI call. If the wide buffer cannot be allocated, the ANSI call serves as the
// fallback, so a size still comes back.
SIZE TextExtent(HDC dc, const char* text, size_t length, int32_t code_page) {
  SIZE size{0, 0};
  if (length == 0) return size;
  if (WideText() && code_page >= 0) {
    // 16 bytes ask for 2 * 16 + 32 = 64 units and stay on the stack; 17 bytes ask for 66 and go to
    // the heap.
    WideBuffer wide(2 * length + 32);
    if (wide.get() != nullptr) {
      const CodePageSelector selector = code_page > 0 ? code_page : kCodePageUtf8;
      size_t units = IDL_ToWide(text, length, selector, wide.get(), wide.units());
      GetTextExtentPointW(dc, wide.get(), static_cast<int>(units), &size);
      return size;
    }
  }
  GetTextExtentPointA(dc, text, static_cast<int>(length), &size);
  return size;
}

}  // namespace

// ---------------------------------------------------------------------------
// Text measure

void IDC_TextMeasure::MeasureLines(HDC measure_dc, int32_t line_height) {
  // Null text measures 0 by 0, but an empty string still counts as one line and gets one line
  // height.
  width = 0;
  height = 0;
  if (text == nullptr) return;
  int32_t lines = 0;
  const char* line = text;
  for (;;) {
    // Each pass measures up to the next CR, LF or the terminator. "a\r\nb" gives the lines "a", ""
    // and "b", so the height is three line heights, and the width is that of the widest line.
    size_t length = std::strcspn(line, "\r\n");
    SIZE size = TextExtent(measure_dc, line, length, code_page);
    width = std::max<int32_t>(width, size.cx);
    ++lines;
    const char* end = line + length;
    if (*end == '\0') break;
    // Each CR and each LF breaks a line, so CR LF makes an empty line.
    line = end + 1;
  }
  height = line_height * lines;
}

void IDC_TextMeasure::ApplyLimits(int32_t average_width, int32_t line_height) {
  const IDC_SizeLimits& l = limits;
  struct Axis {
    int32_t* value;
    int32_t unit;
    int32_t pref_units, pref_pixels, min_units, min_pixels, max_units, max_pixels;
  };
  // Width and height follow the same rules, so both run through one loop. The unit limits are
  // multiplied by the average character width for one axis and by the line height for the other.
  const Axis axes[2] = {
      {&width, average_width, l.pref_width_chars, l.pref_width_pixels, l.min_width_chars,
       l.min_width_pixels, l.max_width_chars, l.max_width_pixels},
      {&height, line_height, l.pref_height_lines, l.pref_height_pixels, l.min_height_lines,
       l.min_height_pixels, l.max_height_lines, l.max_height_pixels},
  };
  for (const Axis& a : axes) {
    int32_t v = *a.value;
    // A preferred size replaces the measured one, and a size in units wins over one in pixels.
    if (mode & kMeasurePref) {
      if (a.pref_units != 0) {
        v = a.pref_units * a.unit;
      } else if (a.pref_pixels != 0) {
        v = a.pref_pixels;
      }
    }
    // With a minimum set, the measured size is dropped to 0 so that the clamps below lift it to
    // exactly that minimum. The maximum works the other way round, starting unbounded and being
    // cut down.
    if ((mode & kMeasureMin) && (a.min_units != 0 || a.min_pixels != 0)) v = 0;
    if ((mode & kMeasureMax) && (a.max_units != 0 || a.max_pixels != 0)) v = kUnbounded;
    // The order decides conflicts: maxima come last and win over minima. A preferred 10 units of 7
    // pixels gives 70, a minimum of 80 pixels raises it to 80, and a maximum of 75 pixels brings
    // it down to 75. Zero means that a limit is not set.
    if (a.min_units != 0) v = std::max(v, a.min_units * a.unit);
    if (a.min_pixels != 0) v = std::max(v, a.min_pixels);
    if (a.max_units != 0) v = std::min(v, a.max_units * a.unit);
    if (a.max_pixels != 0) v = std::min(v, a.max_pixels);
    *a.value = v;
  }
  // Tested for equality, not as a bit, so a query that combines several modes ignores these flags.
  // They come after the clamps and override any limit set above.
  if (mode == kMeasureMin) {
    if (size_flags & kMeasureNoMinWidth) width = 0;
    if (size_flags & kMeasureNoMinHeight) height = 0;
  } else if (mode == kMeasureMax) {
    if (size_flags & kMeasureNoMaxWidth) width = kUnbounded;
    if (size_flags & kMeasureNoMaxHeight) height = kUnbounded;
  }
}

IDC_TextMeasure& IDC_TextMeasure::Measure() {
  width = 0;
  height = 0;
  // Declared before the font selection, so it is destroyed after it: the old font is back in the
  // DC before the DC is released.
  MeasureDC measure_dc(dc, window);
  SelectFont select(measure_dc.get(), font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(measure_dc.get(), &metrics);
  const int32_t line_height = metrics.tmHeight;
  if (label != nullptr) {
    IDC_SizePair size = label->GetSize();
    width = size.width;
    height = size.height;
  } else {
    MeasureLines(measure_dc.get(), line_height);
    const int32_t wrap_width = wrap_chars * metrics.tmAveCharWidth;
    // Wrapping applies only when the widest line exceeds the wrap width. With 20 characters of 6
    // pixels the limit is 120: a 100 pixel text keeps its size, while a 300 pixel one becomes 120
    // wide and as tall as its wrapped lines. Null text has width 0 and does not reach the drawing
    // call.
    if (wrap_chars > 0 && width > wrap_width) {
      // The lines as drawn at that width; a word longer than a line is
      // broken inside, so that the width holds.
      RECT wrapped{0, 0, wrap_width, 0};
      DrawTextInCodePage(measure_dc.get(), text, code_page, -1, &wrapped, kWrapFormat | DT_CALCRECT);
      width = wrap_width;
      height = std::max<int32_t>(height, wrapped.bottom - wrapped.top);
    }
  }
  // Rows multiply the height before the limits are applied, so a height limit bounds all the rows
  // together and not each one.
  if (mode & kMeasurePref) height *= rows;
  ApplyLimits(metrics.tmAveCharWidth, line_height);
  return *this;
}

// ---------------------------------------------------------------------------
// Label layout

IDC_SizePair IDC_LabelLayout::GetTextSize() {
  // Without this check an empty string would measure one line high and make an image-only label
  // taller than its image.
  if (text == nullptr || text[0] == '\0') return {0, 0};
  IDC_TextMeasure measure;
  measure.window = window;
  measure.dc = dc;
  measure.font = font;
  measure.text = text;
  measure.code_page = code_page;
  measure.wrap_chars = wrap_chars;
  measure.mode = kMeasurePref;
  measure.Measure();
  return {measure.width, measure.height};
}

IDC_SizePair IDC_LabelLayout::GetImageSize() {
  IDC_SizePair size{0, 0};
  // Takes the larger of the two images on each axis, not their sum, because the second image gets
  // no space of its own beside the first.
  for (const IDC_ImageRef* ref : {&image, &second_image}) {
    if (ref->holder == nullptr) continue;
    size.width = std::max(size.width, ref->holder->width);
    size.height = std::max(size.height, ref->holder->height);
  }
  return size;
}

IDC_SizePair IDC_LabelLayout::GetGap() {
  const bool has_text = text != nullptr && text[0] != '\0';
  // The gap separates the first image from the text, so it vanishes when either is missing; a
  // second image alone does not create one.
  if (image.holder == nullptr || !has_text) return {0, 0};
  return Stacked() ? IDC_SizePair{0, gap} : IDC_SizePair{gap, 0};
}

IDC_SizePair IDC_LabelLayout::GetSize() {
  const IDC_SizePair t = GetTextSize();
  const IDC_SizePair i = GetImageSize();
  const IDC_SizePair g = GetGap();
  IDC_SizePair size;
  // Sizes add up along the direction of layout and take the maximum across it. Text of 40 by 13,
  // an image of 16 by 16 and a gap of 4 give 60 by 16 side by side, or 40 by 33 stacked, before
  // margins and indent.
  if (Stacked()) {
    size = {std::max(t.width, i.width), t.height + i.height + g.height};
  } else {
    size = {t.width + i.width + g.width, std::max(t.height, i.height)};
  }
  size.width += margin_width + kIndentPixels * indent;
  size.height += margin_height;
  return size;
}

namespace {

// The image's mask as relief: where the mask is black the brush colour is
// painted, once offset in the disabled text colour, once in place.
void DrawRelief(HDC dc, const IDC_ImageRef& ref, int32_t x, int32_t y) {
  const int32_t w = ref.holder->width;
  const int32_t h = ref.holder->height;
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
  } info{};
  // The positive height makes a bottom-up bitmap of one bit per pixel. Colour 0 stays black from
  // the zero initialisation and colour 1 is set to white.
  info.header.biSize = sizeof info.header;
  info.header.biWidth = w;
  info.header.biHeight = h;
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  info.colors[1] = {255, 255, 255, 0};
  void* bits = nullptr;
  T_GdiObject<HBITMAP> mask(CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info),
                                             DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!mask) return;
  HDC mask_dc = CreateCompatibleDC(dc);
  HGDIOBJ old_bitmap = SelectObject(mask_dc, mask.Get());
  PatBlt(mask_dc, 0, 0, w, h, WHITENESS);
  ImageList_Draw(ref.holder->list, ref.index, mask_dc, 0, 0, ILD_MASK);
  // Draw has already put the label's text colour into this DC, and GDI may use the DC's text and
  // background colours when it copies from a one-bit source. Black and white keep the mask's own
  // values, and the old colours are restored after the passes.
  const COLORREF old_text = SetTextColor(dc, RGB(0, 0, 0));
  const COLORREF old_back = SetBkColor(dc, RGB(255, 255, 255));
  const struct {
    int32_t offset;
    IDC_GuiColor color;
  } passes[2] = {{1, colors::kDisabledText}, {0, colors::kImageRelief}};
  // The offset pass must run first, so that the pass in place covers it and leaves only the
  // shifted edge showing. In each pass the brush is declared before its selection and so outlives
  // it.
  for (const auto& pass : passes) {
    T_GdiObject<HBRUSH> brush(CreateSolidBrush(pass.color.ToColorRef()));
    T_Selected selected(dc, brush.Get());
    BitBlt(dc, x + pass.offset, y + pass.offset, w, h, mask_dc, 0, 0, 0xB8074A);
  }
  SetTextColor(dc, old_text);
  SetBkColor(dc, old_back);
  // The mask has to leave the DC before its owner goes out of scope, since GDI does not delete a
  // bitmap that is still selected.
  SelectObject(mask_dc, old_bitmap);
  DeleteDC(mask_dc);
}

// Where a label's text and image go inside its box; the text is kept inside
// the margins.
struct LabelPlacement {
  RECT text;
  int32_t image_x;
  int32_t image_y;
};

LabelPlacement PlaceLabel(IDC_LabelLayout& label, const IDC_Box& box) {
  const IDC_SizePair t = label.GetTextSize();
  const IDC_ImageRef& image = label.image;
  const IDC_SizePair i = image.holder != nullptr
                             ? IDC_SizePair{image.holder->width, image.holder->height}
                             : IDC_SizePair{0, 0};
  const IDC_SizePair g = label.GetGap();
  const int32_t half_w = label.margin_width / 2;
  const int32_t half_h = label.margin_height / 2;
  // The indent moves the left edge only: left-aligned and centred content shifts, while
  // right-aligned content keeps its place.
  const int32_t left = box.left + kIndentPixels * label.indent;
  const int32_t limit_right = box.right - half_w;
  const int32_t limit_bottom = box.bottom - half_h;
  LabelPlacement at{};
  RECT& text_rect = at.text;
  int32_t& image_x = at.image_x;
  int32_t& image_y = at.image_y;
  if (!label.Stacked()) {
    // Image, gap and text are aligned as one block. In a box from 0 to 99 with a block of 60 and a
    // half margin of 2, right alignment starts at 99 - 2 - 60 + 1 = 38 and covers 38 to 97;
    // centring starts at (100 - 60) / 2 = 20.
    const int32_t block = i.width + g.width + t.width;
    int32_t x;
    if (label.placement & kLabelRight) {
      x = box.right - half_w - block + 1;
    } else if (label.placement & kLabelCentre) {
      x = left + (box.right - left + 1 - block) / 2;
    } else {
      x = left + half_w;
    }
    const int32_t height = box.bottom - box.top + 1;
    image_x = x;
    image_y = box.top + (height - i.height) / 2;
    const int32_t text_top = box.top + (height - t.height) / 2;
    text_rect = {x + i.width + g.width, text_top, x + i.width + g.width + t.width,
                 text_top + t.height};
  } else {
    const int32_t width = box.right - left + 1;
    image_x = left + (width - i.width) / 2;
    const int32_t text_left = left + (width - t.width) / 2;
    // The text is pinned to the top or bottom margin and the image is then placed from the text's
    // edge, one gap away.
    if (label.placement & kLabelTextAbove) {
      const int32_t text_top = box.top + half_h;
      text_rect = {text_left, text_top, text_left + t.width, text_top + t.height};
      image_y = text_top + t.height + g.height;
    } else {
      const int32_t text_bottom = box.bottom - half_h + 1;
      text_rect = {text_left, text_bottom - t.height, text_left + t.width, text_bottom};
      image_y = text_rect.top - g.height - i.height;
    }
  }
  // Trims the text rectangle alone; the image stays where it was computed. A narrowed rectangle is
  // what makes the end ellipsis in Draw take effect.
  text_rect.left = std::max<LONG>(text_rect.left, left + half_w);
  text_rect.right = std::min<LONG>(text_rect.right, limit_right + 1);
  text_rect.bottom = std::min<LONG>(text_rect.bottom, limit_bottom + 1);
  return at;
}

}  // namespace

void IDC_LabelLayout::Draw(const IDC_Box& box) {
  MeasureDC draw_dc(dc, window);
  HDC hdc = draw_dc.get();
  if (hdc == nullptr) return;
  // The size queries below must measure on the same DC.
  HDC saved_dc = dc;
  // GetTextSize, reached through PlaceLabel, reads this member. It must be put back before
  // returning, because a DC obtained here is released at the end of the function and would be left
  // dangling in the object.
  dc = hdc;
  const bool has_text = text != nullptr && text[0] != '\0';

  // Background.
  const int old_mode = GetBkMode(hdc);
  // A background colour wins over both the transparent flag and the selection fill. Passing it for
  // both ends gives a flat fill for most kinds, but FillGradient resolves kinds 25 to 27
  // differently at each end, so those come out as real gradients.
  if (background_color != nullptr) {
    FillGradient(hdc, box.left, box.top, *background_color, box.right + 1, box.bottom + 1,
                 *background_color);
  } else if (!transparent) {
    const COLORREF fill = selected ? GetSysColor(COLOR_HIGHLIGHT) : RGB(90, 90, 90);
    T_GdiObject<HBRUSH> brush(CreateSolidBrush(fill));
    RECT rect{box.left, box.top, box.right + 1, box.bottom + 1};
    FillRect(hdc, &rect, brush.Get());
  }
  if (transparent || background_color != nullptr) SetBkMode(hdc, TRANSPARENT);

  // Text colour.
  COLORREF text_rgb;
  // Disabled wins over an explicit text colour, which in turn wins over the selection colour.
  if (disabled) {
    text_rgb = colors::kDisabledText.ToColorRef();
  } else if (text_color != nullptr) {
    text_rgb = text_color->ToColorRef();
  } else {
    text_rgb = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(255, 255, 255);
  }
  const COLORREF old_text = SetTextColor(hdc, text_rgb);
  HGDIOBJ old_font = font != nullptr ? SelectObject(hdc, font) : nullptr;

  const LabelPlacement at = PlaceLabel(*this, box);
  const RECT& text_rect = at.text;
  const int32_t limit_right = box.right - margin_width / 2;

  if (has_text) {
    const char* tab = std::strchr(text, '\t');
    // For "Open\tCtrl+O" the left part is 4 characters long and the rest starts after the TAB.
    // Without a TAB, -1 means the text up to its terminator.
    const int left_length = tab != nullptr ? static_cast<int>(tab - text) : -1;
    UINT format = DT_NOPREFIX;
    if (wrap_chars > 0) {
      // The same flags as in Measure, so the lines break as they did when the height was computed.
      format = kWrapFormat;
      if (placement & kLabelRight) {
        format |= DT_RIGHT;
      } else if (placement & kLabelCentre) {
        format |= DT_CENTER;
      }
    } else if (std::strchr(text, '\n') == nullptr) {
      format |= DT_END_ELLIPSIS;
    }
    RECT rect = text_rect;
    if (tab != nullptr) {
      // The part after the TAB goes to the right edge of the same line.
      rect.right = limit_right + 1;
      RECT right_rect = rect;
      DrawTextInCodePage(hdc, tab + 1, code_page, -1, &right_rect, DT_NOPREFIX | DT_RIGHT);
    }
    DrawTextInCodePage(hdc, text, code_page, left_length, &rect, format);
  }

  if (image.holder != nullptr) {
    if (disabled) {
      DrawRelief(hdc, image, at.image_x, at.image_y);
    } else {
      ImageList_Draw(image.holder->list, image.index, hdc, at.image_x, at.image_y, ILD_TRANSPARENT);
    }
  }
  // The second image sits at the box's lower left corner, independent of the placement computed
  // above, and is left out when the label is disabled.
  if (second_image.holder != nullptr && !disabled) {
    ImageList_Draw(second_image.holder->list, second_image.index, hdc, box.left + 1,
                   box.bottom - second_image.holder->height, ILD_TRANSPARENT);
  }

  if (old_font != nullptr) SelectObject(hdc, old_font);
  SetTextColor(hdc, old_text);
  SetBkMode(hdc, old_mode);
  dc = saved_dc;
}

// ---------------------------------------------------------------------------
// Text and fills

int DrawTextInCodePage(HDC dc, const char* text, int32_t code_page, int length, RECT* rect,
                       UINT format) {
  if (!UseWideText(code_page)) return DrawTextA(dc, text, length, rect, format);
  // A negative length means that the text runs to its terminator. The converted text is passed on
  // with an explicit unit count, so it needs no terminator.
  const size_t bytes = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  WideBuffer wide(bytes + 16);
  // Unlike TextExtent, this gives up without an ANSI attempt: nothing is drawn, rect is untouched
  // and 0 is returned.
  if (wide.get() == nullptr) return 0;
  const size_t units = IDL_ToWide(text, bytes, code_page, wide.get(), wide.units());
  return DrawTextW(dc, wide.get(), static_cast<int>(units), rect, format);
}

bool FillGradientRect(HDC dc, int32_t left, int32_t top, COLORREF color1, int32_t right,
                      int32_t bottom, COLORREF color2, bool vertical) {
  // Vertex channels are 16 bits wide, so each 8-bit value moves to the high byte: 255 becomes
  // 65280. The two vertices are the upper left and lower right corners, which the rectangle below
  // names by index.
  TRIVERTEX vertices[2] = {
      {left, top, static_cast<COLOR16>(GetRValue(color1) << 8),
       static_cast<COLOR16>(GetGValue(color1) << 8), static_cast<COLOR16>(GetBValue(color1) << 8), 0},
      {right, bottom, static_cast<COLOR16>(GetRValue(color2) << 8),
       static_cast<COLOR16>(GetGValue(color2) << 8), static_cast<COLOR16>(GetBValue(color2) << 8), 0},
  };
  GRADIENT_RECT rect{0, 1};
  // gdi32's own entry (msimg32's GradientFill forwards to it): gdi32 is
  // always loaded from the system folder, msimg32 may be found beside the
  // program.
  return GdiGradientFill(dc, vertices, 2, &rect, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H) != FALSE;
}

bool FillGradient(HDC dc, int32_t left, int32_t top, const IDC_GuiColor& color1, int32_t right,
                  int32_t bottom, const IDC_GuiColor& color2) {
  // The rectangle is cut to the device before the blend, so a box that is partly outside runs
  // through the whole gradient within its visible part.
  right = std::min(right, GetDeviceCaps(dc, HORZRES));
  bottom = std::min(bottom, GetDeviceCaps(dc, VERTRES));
  left = std::max(left, 0);
  top = std::max(top, 0);
  COLORREF first;
  switch (color1.kind) {
    case 0: first = RGB(0, 0, 0); break;
    case 25: first = GetSysColor(COLOR_ACTIVECAPTION); break;
    case 26: first = GetSysColor(COLOR_INACTIVECAPTION); break;
    case 27: {
      const COLORREF w = GetSysColor(COLOR_WINDOW);
      // Three quarters of the window colour, computed in int so that the product does not overflow
      // a byte: 255 gives 765 / 4 = 191. The other end is the full window colour, and this kind as
      // the first colour also turns the blend vertical.
      first = RGB(GetRValue(w) * 3 / 4, GetGValue(w) * 3 / 4, GetBValue(w) * 3 / 4);
      break;
    }
    default: first = color1.ToColorRef();
  }
  COLORREF second;
  switch (color2.kind) {
    // Kind 0 as the second colour repeats the first, which makes a flat fill and not a blend to
    // black.
    case 0: second = first; break;
    case 25: second = GetSysColor(COLOR_GRADIENTACTIVECAPTION); break;
    case 26: second = GetSysColor(COLOR_GRADIENTINACTIVECAPTION); break;
    case 27: second = GetSysColor(COLOR_WINDOW); break;
    default: second = color2.ToColorRef();
  }
  return FillGradientRect(dc, left, top, first, right, bottom, second, color1.kind == 27);
}

}  // namespace intui_gui
