/*
 * Implements the concrete shapes: polygon, path, box, image and text. Each kind has a creation
 * function, a Clone that returns an empty handle when the common properties cannot be copied, a
 * Draw and mostly its own NaturalSize. Draw receives an area already moved by the origin and a
 * device context already clipped to it, so contents larger than the area are cut off. Points are
 * stored relative to the area's top left corner, and the GDI objects made for drawing last for one
 * call.
 */
#include "canvas/shape_kinds.h"

#include <cstring>
#include <vector>

#include "base/mempool.h"
#include "base/handles.h"
#include "canvas/host_interface.h"
#include "core/canvas_log.h"

namespace canvas_ns {
namespace {

// GDI wants colours without the alpha byte.
COLORREF Gdi(const T_PaintStyle* style) { return style->ColourValue() & 0xFFFFFF; }

// The fill as a brush (the null brush without one) and the outline as a pen
// (the null pen without one), selected for the owner's lifetime.
class T_FillAndOutline {
 public:
  // A line width of zero or less is drawn as 1. Where a brush or pen could not be created, the
  // stock null object takes its place and that part is left out.
  T_FillAndOutline(HDC dc, const T_ShapeRenderer& renderer)
      : brush_(renderer.Fill() ? CreateSolidBrush(Gdi(renderer.Fill())) : nullptr),
        pen_(renderer.Outline()
                 ? CreatePen(PS_SOLID, renderer.LineWidth() > 0 ? renderer.LineWidth() : 1,
                             Gdi(renderer.Outline()))
                 : nullptr),
        select_brush_(dc, brush_ ? static_cast<HGDIOBJ>(brush_.Get()) : GetStockObject(NULL_BRUSH)),
        select_pen_(dc, pen_ ? static_cast<HGDIOBJ>(pen_.Get()) : GetStockObject(NULL_PEN)) {}

 private:
  // The order of these members matters: they are destroyed in reverse, so the selections end
  // before the brush and pen are deleted. GDI objects must not be deleted while selected into a
  // device context.
  T_GdiObject<HBRUSH> brush_;
  T_GdiObject<HPEN> pen_;
  T_Selected select_brush_;
  T_Selected select_pen_;
};

std::vector<POINT> WindowPoints(const T_PointArray& array, const RECT& area) {
  std::vector<POINT> points(static_cast<size_t>(array.Count()));
  for (int32_t i = 0; i < array.Count(); ++i) {
    points[i] = POINT{area.left + array.Points()[i].x, area.top + array.Points()[i].y};
  }
  return points;
}

template <class T>
T_Own<T> Made(T* shape, const char* what) {
  // Takes the result of new as it is, so that each creation function and Clone reports failure in
  // one way and returns an empty handle.
  if (shape == nullptr) CANVAS_LOG("\aout of memory for a %s shape", what);
  return T_Own<T>(shape);
}

}  // namespace

// ---------------------------------------------------------------------------
// T_PointArray

void T_PointArray::Assign(const T_GadXY* points, int32_t count) {
  // The old points go first, so every early return leaves an empty list. For the same reason the
  // argument must not point into this array's own storage.
  Free();
  if (points == nullptr || count < 1) {
    // A count of zero or a null pointer is a normal way to clear the list; only a negative count
    // is logged.
    if (count < 0) CANVAS_LOG("\aa point list of %d points", count);
    return;
  }
  // Widened before multiplying, so the product is not computed in 32-bit signed arithmetic.
  const size_t bytes = static_cast<size_t>(count) * sizeof(T_GadXY);
  auto* copy = static_cast<T_GadXY*>(PoolAllocMem(DefaultPool(), bytes, 0));
  if (copy == nullptr) {
    CANVAS_LOG("\aout of memory for %d points", count);
    return;
  }
  std::memcpy(copy, points, bytes);
  // Pointer and count change together and only after the copy is complete, because readers trust
  // the count alone.
  points_ = copy;
  count_ = count;
}

void T_PointArray::Free() {
  if (points_ != nullptr) PoolFreeMem(DefaultPool(), points_);
  // Resetting both fields makes a second call harmless.
  points_ = nullptr;
  count_ = 0;
}

void T_PointArray::Extent(int32_t* width, int32_t* height) const {
  *width = *height = 0;
  for (int32_t i = 0; i < count_; ++i) {
    // Measures from 0 to the largest coordinate, with one added because the pixel itself counts.
    // Negative coordinates add nothing: a single point (3, -2) gives width 4 and height 0.
    if (points_[i].x + 1 > *width) *width = points_[i].x + 1;
    if (points_[i].y + 1 > *height) *height = points_[i].y + 1;
  }
}

// ---------------------------------------------------------------------------
// Point lists

T_Own<T_PolyShape> CreatePolyShape(IDC_GadgetHost* host, const T_GadXY* points, int32_t count) {
  T_Own<T_PolyShape> shape = Made(new T_PolyShape(host), "polygon");
  if (shape) shape->points_.Assign(points, count);
  return shape;
}

T_Own<T_Shape> T_PolyShape::Clone() const {
  T_Own<T_PolyShape> copy = Made(new T_PolyShape(Host()), "polygon");
  if (copy && !copy->CopyCommon(*this)) copy.Release();
  // The points are not among the common properties, so they are copied separately into storage of
  // the clone's own.
  if (copy) copy->points_.Assign(points_.Points(), points_.Count());
  return T_Own<T_Shape>(std::move(copy));
}

void T_PolyShape::Draw(const T_ShapeRenderer& renderer, const RECT& area, HDC dc) {
  // A single point makes no line, so nothing is drawn.
  if (points_.Count() < 2) return;
  T_FillAndOutline tools(dc, renderer);
  const std::vector<POINT> points = WindowPoints(points_, area);
  Polygon(dc, points.data(), static_cast<int>(points.size()));
}

T_Own<T_GadPoint> T_PolyShape::NaturalSize() {
  int32_t width, height;
  points_.Extent(&width, &height);
  return T_GadPoint::CreatePoint(width, height);
}

T_Own<T_PathShape> CreatePathShape(IDC_GadgetHost* host, const T_GadXY* points, int32_t count) {
  T_Own<T_PathShape> shape = Made(new T_PathShape(host), "path");
  if (shape) shape->points_.Assign(points, count);
  return shape;
}

T_Own<T_Shape> T_PathShape::Clone() const {
  T_Own<T_PathShape> copy = Made(new T_PathShape(Host()), "path");
  if (copy && !copy->CopyCommon(*this)) copy.Release();
  if (copy) {
    copy->points_.Assign(points_.Points(), points_.Count());
    // Without this flag the clone could turn from an outline that closes into an open line, or the
    // reverse.
    copy->closed_ = closed_;
  }
  return T_Own<T_Shape>(std::move(copy));
}

void T_PathShape::Draw(const T_ShapeRenderer& renderer, const RECT& area, HDC dc) {
  if (points_.Count() < 2) return;
  T_FillAndOutline tools(dc, renderer);
  const std::vector<POINT> points = WindowPoints(points_, area);
  // Polygon joins the last point to the first and fills the inside. Polyline does neither, so a
  // fill has no effect on an open path.
  if (closed_) {
    Polygon(dc, points.data(), static_cast<int>(points.size()));
  } else {
    Polyline(dc, points.data(), static_cast<int>(points.size()));
  }
}

T_Own<T_GadPoint> T_PathShape::NaturalSize() {
  int32_t width, height;
  points_.Extent(&width, &height);
  return T_GadPoint::CreatePoint(width, height);
}

// ---------------------------------------------------------------------------
// Box

T_Own<T_BoxShape> CreateBoxShape(IDC_GadgetHost* host) { return Made(new T_BoxShape(host), "box"); }

T_Own<T_Shape> T_BoxShape::Clone() const {
  T_Own<T_BoxShape> copy = Made(new T_BoxShape(Host()), "box");
  if (copy && !copy->CopyCommon(*this)) copy.Release();
  return T_Own<T_Shape>(std::move(copy));
}

void T_BoxShape::Draw(const T_ShapeRenderer& renderer, const RECT& area, HDC dc) {
  if (renderer.Fill() != nullptr) {
    T_GdiObject<HBRUSH> brush(CreateSolidBrush(Gdi(renderer.Fill())));
    if (brush) FillRect(dc, &area, brush.Get());
  }
  // The frame comes after the fill, which would otherwise cover it. FrameRect draws a border one
  // unit wide, so the line width is not used here.
  if (renderer.Outline() != nullptr) {
    T_GdiObject<HBRUSH> brush(CreateSolidBrush(Gdi(renderer.Outline())));
    if (brush) FrameRect(dc, &area, brush.Get());
  }
}

// ---------------------------------------------------------------------------
// Image

T_Own<T_ImageShape> CreateImageShape(IDC_GadgetHost* host, HIMAGELIST list, int32_t index) {
  T_Own<T_ImageShape> shape = Made(new T_ImageShape(host), "image");
  // The list is only borrowed: the caller keeps ownership and must keep it alive as long as the
  // shape draws from it.
  if (shape) shape->SetImage(T_ImageShape::kImageList, list, index, false);
  return shape;
}

T_ImageShape::~T_ImageShape() { ReleaseImage(); }

void T_ImageShape::ReleaseImage() {
  // A borrowed handle is just forgotten. For an owned one the kind selects the matching destroy
  // function, so kind_ must still describe the old handle when this runs.
  if (handle_ != nullptr && owns_) {
    switch (kind_) {
      case kBitmap:
      case kBitmap2: DeleteObject(static_cast<HBITMAP>(handle_)); break;
      case kIcon: DestroyIcon(static_cast<HICON>(handle_)); break;
      case kImageList: ImageList_Destroy(static_cast<HIMAGELIST>(handle_)); break;
      case kNone: break;
    }
  }
  handle_ = nullptr;
  owns_ = false;
}

void T_ImageShape::SetImage(T_ImageKind kind, void* handle, int32_t index, bool owns) {
  // Released before kind_ is overwritten. Setting the same handle again, say with another index,
  // must not destroy the image that is about to be kept.
  if (handle != handle_) ReleaseImage();
  kind_ = kind;
  handle_ = handle;
  index_ = index;
  owns_ = owns && handle != nullptr;
}

T_Own<T_Shape> T_ImageShape::Clone() const {
  T_Own<T_ImageShape> copy = Made(new T_ImageShape(Host()), "image");
  if (copy && !copy->CopyCommon(*this)) copy.Release();
  // The clone borrows the handle, so the image is not destroyed twice; it has to stay valid for as
  // long as the clone uses it.
  if (copy) copy->SetImage(kind_, handle_, index_, false);
  return T_Own<T_Shape>(std::move(copy));
}

bool T_ImageShape::ImageSize(int* cx, int* cy) const {
  if (kind_ != kImageList) return true;
  return ImageList_GetIconSize(static_cast<HIMAGELIST>(handle_), cx, cy) != FALSE;
}

void T_ImageShape::Draw(const T_ShapeRenderer&, const RECT& area, HDC dc) {
  if (handle_ == nullptr) return;
  switch (kind_) {
    case kImageList:
      ImageList_Draw(static_cast<HIMAGELIST>(handle_), index_, dc, area.left, area.top, ILD_NORMAL);
      break;
    case kIcon:
      // Zero width and height without DI_DEFAULTSIZE make Windows draw the icon at its actual
      // size.
      DrawIconEx(dc, area.left, area.top, static_cast<HICON>(handle_), 0, 0, 0, nullptr, DI_NORMAL);
      break;
    case kBitmap:
    case kBitmap2: {
      BITMAP info{};
      // The bitmap's own size is needed because BitBlt copies without scaling; the clip set by the
      // renderer trims what does not fit.
      if (GetObjectA(handle_, sizeof info, &info) == 0) break;
      HDC memory = CreateCompatibleDC(dc);
      if (memory == nullptr) break;
      {
        // The inner block ends the selection before the memory context is deleted.
        T_Selected selected(memory, handle_);
        BitBlt(dc, area.left, area.top, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
      }
      DeleteDC(memory);
      break;
    }
    case kNone: break;
  }
}

T_Own<T_GadPoint> T_ImageShape::NaturalSize() {
  // Stays 0 by 0 without an image or when the size query fails.
  int cx = 0, cy = 0;
  if (handle_ != nullptr) {
    if (kind_ == kImageList) {
      ImageSize(&cx, &cy);
    } else if (kind_ == kBitmap || kind_ == kBitmap2) {
      BITMAP info{};
      if (GetObjectA(handle_, sizeof info, &info) != 0) cx = info.bmWidth, cy = info.bmHeight;
    } else if (kind_ == kIcon) {
      // Uses the system's standard icon size and does not inspect the icon.
      cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    }
  }
  return T_GadPoint::CreatePoint(cx, cy);
}

// ---------------------------------------------------------------------------
// Text

T_Own<T_TextShape> CreateTextShape(IDC_GadgetHost* host, const char* text, CodePageSelector selector,
                                   int32_t format) {
  T_Own<T_TextShape> shape = Made(new T_TextShape(host, format), "text");
  if (shape) shape->SetText(text, selector);
  return shape;
}

void T_TextShape::SetText(const char* text, CodePageSelector selector) {
  // The text is kept twice, as bytes labelled with their code page and as wide characters for
  // drawing, so both must be set here together. A null text counts as empty.
  text_.Set(text ? text : "");
  string_store_codepage(text_, selector);
  wide_.AssignText(text ? text : "", selector);
}

const char* T_TextShape::Text() const {
  const StrBuf* buffer = string_buffer(text_);
  // An empty string may have no buffer, so callers get "" and never a null pointer.
  return buffer ? buffer->text() : "";
}

const wchar_t* T_TextShape::WideText() const {
  const WStrBuf* buffer = wstring_buffer(wide_);
  return buffer ? buffer->text() : L"";
}

T_Own<T_Shape> T_TextShape::Clone() const {
  // The format goes through the constructor because the common copy does not include it.
  T_Own<T_TextShape> copy = Made(new T_TextShape(Host(), format_), "text");
  if (copy && !copy->CopyCommon(*this)) copy.Release();
  // Passing on the stored code page lets the clone derive the same wide text from the same bytes.
  if (copy) copy->SetText(Text(), string_codepage(text_));
  return T_Own<T_Shape>(std::move(copy));
}

void T_TextShape::Draw(const T_ShapeRenderer& renderer, const RECT& area, HDC dc) {
  T_Selected font(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  // A text has no outline of its own: a line colour, where one is given,
  // is the colour of the letters, else the fill is.
  const T_PaintStyle* colour = renderer.Outline() ? renderer.Outline() : renderer.Fill();
  // Black is used when neither a line colour nor a fill is given.
  SetTextColor(dc, colour ? Gdi(colour) : RGB(0, 0, 0));
  // DrawTextW takes a rectangle it may change, while the area is constant.
  RECT box = area;
  // DT_NOPREFIX shows an ampersand as itself; otherwise it would underline the next letter.
  DrawTextW(dc, WideText(), -1, &box, static_cast<UINT>(format_) | DT_NOPREFIX);
}

T_Own<T_GadPoint> T_TextShape::NaturalSize() {
  RECT box{0, 0, 0, 0};
  IDC_GadgetHost* host = Host();
  HDC dc = host ? host->AcquireDC() : nullptr;
  if (dc != nullptr) {
    T_Selected font(dc, GetStockObject(DEFAULT_GUI_FONT));
    // Only measures, drawing nothing, with the same font as Draw. The text is measured as a single
    // line whatever format_ says, and without a device context the size is 0 by 0.
    DrawTextW(dc, WideText(), -1, &box, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    host->ReleaseDC(dc);
  }
  return T_GadPoint::CreatePoint(box.right - box.left, box.bottom - box.top);
}

}  // namespace canvas_ns
