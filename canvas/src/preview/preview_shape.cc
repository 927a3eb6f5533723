/*
 * Puts a preview object's picture on the screen through GDI. On paint, the shape's renderer works
 * out which part of the picture lies in the painted area and asks the preview object to render
 * just that part into a sink made for this one paint. The sink cuts the request to the image it is
 * handed and sends the rows to the drawing context, either straight from the image's memory or
 * through a buffer of a few rows at a time. The shape owns the preview object; the sink only
 * borrows the drawing context, which is released after the sink is gone.
 */
#include "canvas/preview_shape.h"

#include <algorithm>
#include <cstring>

#include "base/mempool.h"
#include "canvas/host_interface.h"
#include "core/canvas_log.h"

namespace canvas_ns {
namespace {

// GDI wants each DIB row to fill whole 4-byte words. A pixel count that is a multiple of 4 ensures
// that at any whole-byte pixel size: 5 becomes 8, and 8 * 3 = 24 bytes.
int32_t RoundUp4(int32_t width) { return (width + 3) & ~3; }

// The sign of the height sets the row order: positive means the first row in memory is the lowest,
// negative means it is the top one. Fields not set here stay zero, which BI_RGB allows for the
// image size.
BITMAPINFO Header(int32_t width, int32_t height, int bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bits);
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

// ---------------------------------------------------------------------------
// T_DibSink

T_DibSink::~T_DibSink() { IDL_FreeVec(buffer_); }

// All drawing goes through this one call, so a subclass can override it and see what would be
// sent. The result is GDI's count of scan lines, 0 on failure.
int T_DibSink::SetBits(HDC dc, int x, int y, DWORD w, DWORD h, int src_x, int src_y, UINT start_scan,
                       UINT lines, const void* bits, const BITMAPINFO* info) {
  return SetDIBitsToDevice(dc, x, y, w, h, src_x, src_y, start_scan, lines, bits, info, DIB_RGB_COLORS);
}

// The buffer is allocated on first need and kept for later bands and images; images sent straight
// from their own memory never cause it. After a failed allocation the pointer stays null, so the
// next call tries again.
bool T_DibSink::Buffer() {
  if (buffer_ == nullptr && buffer_size_ > 0) {
    buffer_ = static_cast<uint8_t*>(IDL_AllocVec(static_cast<size_t>(buffer_size_), 0));
    if (buffer_ == nullptr) CANVAS_LOG("\aa preview band buffer of %lld bytes cannot be had", buffer_size_);
  }
  return buffer_ != nullptr;
}

// Pixels are read from the image's own (0, 0) and the request's source position is not consulted,
// so the image must already hold just the wanted part. An unknown kind is returned as the result
// with nothing drawn, so a non-zero answer does not prove that something was drawn.
int32_t T_DibSink::WriteImage(const T_PreviewRequest& wanted, const T_ImageBuffer* image) {
  // The image's size may come from the renderer's description: never read
  // past it, whatever the request says.
  T_PreviewRequest request = wanted;
  request.width = static_cast<int32_t>(std::min<int64_t>(request.width, image->width));
  request.height = static_cast<int32_t>(std::min<int64_t>(request.height, image->height));
  if (request.width <= 0 || request.height <= 0) return 0;
  if (image->kind >= 1 && image->kind <= kImagePlanar) return WritePlanar(request, image);
  if (image->kind == kImagePacked) return WritePacked(request, image);
  return image->kind;
}

int32_t T_DibSink::WritePlanar(const T_PreviewRequest& request, const T_ImageBuffer* image) {
  if (!Buffer()) return 0;
  const int32_t width = request.width;
  const BITMAPINFO info = Header(RoundUp4(width), kBandRows, 24);
  // This must equal the header's row size: width 5 gives 2 * 12 = 24 bytes, the same as 8 pixels
  // of 3 bytes. The padding is left unset, since only the request's width is drawn.
  const int64_t pitch = int64_t{(width + 3) / 4} * 12;
  int32_t result = 0;
  // Bottom-up bands: the first row in the buffer is the band's lowest.
  for (int32_t bottom = request.height; bottom > 0;) {
    // A height of 70 goes out as rows 38 to 69, then 6 to 37, then 0 to 5. The short band comes
    // last and reuses the same header, because the line count passed along says how many rows are
    // valid.
    const int32_t rows = std::min(bottom, kBandRows);
    const int32_t first = bottom - rows;
    for (int32_t i = 0; i < rows; ++i) {
      const int32_t y = bottom - 1 - i;
      const uint8_t* red = image->At(0, 0, y);
      const uint8_t* green = image->At(1, 0, y);
      const uint8_t* blue = image->At(2, 0, y);
      uint8_t* out = buffer_ + i * pitch;
      for (int32_t x = 0; x < width; ++x, out += 3) {
        out[0] = blue[x];
        out[1] = green[x];
        out[2] = red[x];
      }
    }
    result = SetBits(dc_, request.dest_x, request.dest_y + first, static_cast<DWORD>(width),
                     static_cast<DWORD>(rows), 0, 0, 0, static_cast<UINT>(rows), buffer_, &info);
    bottom = first;
  }
  // This is the answer for the last band only; a failure in an earlier band does not show in it.
  return result;
}

int32_t T_DibSink::WritePacked(const T_PreviewRequest& request, const T_ImageBuffer* image) {
  const int32_t format = image->packed.format;
  // The difference cannot be 0 here, so a refused format stays distinct from the 0 of an empty
  // request or a missing buffer.
  if (format != kPackedFormat && format != kPackedFormatAlt) return format - kPackedFormatAlt;
  // The band buffer holds rows of at most 4-byte pixels, and a pixel size
  // comes from the renderer's description: refuse any other.
  const int bpp = image->packed.bytes_per_pixel;
  if (bpp != 3 && bpp != 4) return kUnsupportedPixelSize;
  // GDI steps through memory by the header's width, so the full stride counts here, not the
  // requested width. 1000 pixels of 3 bytes make 3000 and can be sent directly; 1001 make 3003 and
  // need the copy. Rows of 4-byte pixels always qualify.
  const int64_t row_bytes = int64_t{image->Stride()} * bpp;
  if (row_bytes % 4 == 0) {
    const BITMAPINFO info = Header(image->Stride(), -request.height, bpp * 8);
    return SetBits(dc_, request.dest_x, request.dest_y, static_cast<DWORD>(request.width),
                   static_cast<DWORD>(request.height), 0, 0, 0, static_cast<UINT>(request.height), image->planes[0],
                   &info);
  }
  if (!Buffer()) return 0;
  const int32_t rounded = RoundUp4(request.width);
  // The negative height marks the bands as top-down, so rows are copied in image order and the
  // bands move down the screen: 40 rows go as 32 and then 8.
  const BITMAPINFO info = Header(rounded, -kBandRows, bpp * 8);
  const int64_t pitch = int64_t{rounded} * bpp;
  int32_t result = 0;
  for (int32_t written = 0; written < request.height;) {
    const int32_t rows = std::min(request.height - written, kBandRows);
    for (int32_t i = 0; i < rows; ++i) {
      std::memcpy(buffer_ + i * pitch, image->PackedAt(0, written + i), static_cast<size_t>(request.width) * bpp);
    }
    result = SetBits(dc_, request.dest_x, request.dest_y + written, static_cast<DWORD>(request.width),
                     static_cast<DWORD>(rows), 0, 0, 0, static_cast<UINT>(rows), buffer_, &info);
    written += rows;
  }
  return result;
}

// ---------------------------------------------------------------------------
// T_PreviewShape and its renderer

class T_PreviewRenderer : public T_ShapeRenderer {
 public:
  explicit T_PreviewRenderer(T_PreviewShape* shape) : T_ShapeRenderer(shape) {}
  void Paint() override;
};

// Bounds and clip are in the shape's coordinates, so the origin is added to both before they are
// compared on screen.
void T_PreviewRenderer::Paint() {
  const T_GadRect* bounds = Bounds();
  if (bounds == nullptr || host() == nullptr) return;
  const int32_t ox = Origin() ? Origin()->X() : 0, oy = Origin() ? Origin()->Y() : 0;
  // The picture on screen, right and bottom exclusive, kept within the
  // limits GDI coordinates take.
  RECT r{bounds->Left() + ox, bounds->Top() + oy, bounds->Right() + 1 + ox, bounds->Bottom() + 1 + oy};
  // Limiting comes before sizes and source positions are derived, so both count from the limited
  // edge: with a limit of 8000, a picture from -9000 to 99 is handed on as 8100 pixels wide.
  r.left = std::max<LONG>(r.left, -kPreviewScreenLimit);
  r.top = std::max<LONG>(r.top, -kPreviewScreenLimit);
  r.right = std::min<LONG>(r.right, kPreviewScreenLimit);
  r.bottom = std::min<LONG>(r.bottom, kPreviewScreenLimit);
  HDC dc = host()->AcquireDC();
  if (dc == nullptr) return;
  // The cast holds because the renderer's constructor accepts nothing but a preview shape.
  IDC_PreviewObject* preview = static_cast<T_PreviewShape*>(model())->Preview();
  if (preview != nullptr && RectVisible(dc, &r)) {
    // The painted area, widened a little, inclusive edges; the whole
    // picture when the painter knows no area.
    RECT a{r.left, r.top, r.right - 1, r.bottom - 1};
    if (const T_GadRect* clip = host()->ClipRect()) {
      a = RECT{clip->Left() + ox - kPreviewPaintMargin, clip->Top() + oy - kPreviewPaintMargin,
               clip->Right() + ox + kPreviewPaintMargin, clip->Bottom() + oy + kPreviewPaintMargin};
    }
    // All four edges are inclusive here, hence the - 1 on the exclusive right and bottom. Without
    // any overlap left exceeds right, or top exceeds bottom, and nothing is requested.
    const LONG left = std::max(a.left, r.left), top = std::max(a.top, r.top);
    const LONG right = std::min(a.right, r.right - 1), bottom = std::min(a.bottom, r.bottom - 1);
    if (left <= right && top <= bottom) {
      const T_PreviewRequest request{left - r.left, top - r.top, left, top, right - left + 1, bottom - top + 1};
      // The sink gets the whole picture's size for the preview object to scale by, but its row
      // buffer is sized from the requested width. Its scope ends before the drawing context is
      // released.
      T_DibSink sink(r.right - r.left, r.bottom - r.top, dc, request.width);
      preview->RenderPreview(request, &sink);
    }
  }
  // Every path after a successful acquire must reach this line, so a new early return above would
  // leak the drawing context.
  host()->ReleaseDC(dc);
}

T_PreviewShape::~T_PreviewShape() {
  if (preview_ != nullptr) preview_->Dispose();
}

// Copying the pointer would leave two shapes disposing of the same preview object, so callers get
// an empty result and must be ready for it.
T_Own<T_Shape> T_PreviewShape::Clone() const {
  CANVAS_LOG("\aa preview shape is not copied");
  return T_Own<T_Shape>();
}

T_Own<T_ShapeRenderer> T_PreviewShape::CreateRenderer() {
  return SetUpRenderer(T_Own<T_ShapeRenderer>(new T_PreviewRenderer(this)));
}

T_Own<T_PreviewShape> CreatePreviewShape(IDC_GadgetHost* host, T_Own<IDC_PreviewObject> preview) {
  T_Own<T_PreviewShape> shape(new T_PreviewShape(host));
  if (!shape) {
    CANVAS_LOG("\aout of memory for a preview shape");
    return shape;
  }
  // Ownership moves only once the shape exists. If its allocation fails, the preview object is
  // still held by the parameter; from here on the shape's destructor disposes of it.
  shape->preview_ = preview.Take();
  return shape;
}

}  // namespace canvas_ns
