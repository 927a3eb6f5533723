// The video picture under the scene as a shape of its own: its renderer works
// out which part of the picture the window needs, asks the preview object
// for exactly that part and hands it a sink that writes the pixels into the
// window's drawing context, in bands of at most 32 rows.
#ifndef CANVAS_PREVIEW_SHAPE_H_
#define CANVAS_PREVIEW_SHAPE_H_

#include <windows.h>

#include <cstdint>

#include "canvas/image_buffer.h"
#include "canvas/shape.h"

namespace canvas_ns {

// One paint's wish: the part of the shape at (source x, source y), shown at
// (destination x, destination y) of the window, width x height pixels.
struct T_PreviewRequest {
  int32_t source_x;
  int32_t source_y;
  int32_t dest_x;
  int32_t dest_y;
  int32_t width;
  int32_t height;
};

// Where a produced picture part goes.
class IDC_ImageSink {
 public:
  // Writes the image's top-left width x height pixels at the request's
  // destination; answers as T_DibSink::WriteImage.
  virtual int32_t WriteImage(const T_PreviewRequest& request, const T_ImageBuffer* image) = 0;

 protected:
  ~IDC_ImageSink() = default;
};

// The bitmap output of one paint: SetDIBitsToDevice into a drawing context,
// through one band buffer of (width + 3) x 128 bytes made on first use.
class T_DibSink : public IDC_ImageSink {
 public:
  T_DibSink(int32_t full_width, int32_t full_height, HDC dc, int32_t width)
      : full_width_(full_width), full_height_(full_height), dc_(dc), buffer_size_((int64_t{width} + 3) * 128) {}
  virtual ~T_DibSink();
  T_DibSink(const T_DibSink&) = delete;
  T_DibSink& operator=(const T_DibSink&) = delete;

  // Planar kinds (1 to 3) go out converted to 24 bits from the bottom up;
  // packed ones (kind 5) in one call from their own memory when a row is a
  // whole number of 4-byte words, else in top-down bands. Answers the last
  // SetDIBitsToDevice result; 0 when the band buffer cannot be had or
  // nothing is left of the request once it is cut to the image; the kind
  // for another kind; the format word minus 66051 for another packed format,
  // kUnsupportedPixelSize for a packed pixel that is not 3 or 4 bytes.
  int32_t WriteImage(const T_PreviewRequest& request, const T_ImageBuffer* image) override;

  static constexpr int32_t kUnsupportedPixelSize = -1;
  static constexpr int32_t kBandRows = 32;

  int32_t FullWidth() const { return full_width_; }
  int32_t FullHeight() const { return full_height_; }
  int64_t BufferSize() const { return buffer_size_; }
  bool HasBuffer() const { return buffer_ != nullptr; }

 protected:
  // The one place the pixels leave; tests record it.
  virtual int SetBits(HDC dc, int x, int y, DWORD w, DWORD h, int src_x, int src_y, UINT start_scan,
                      UINT lines, const void* bits, const BITMAPINFO* info);

 private:
  bool Buffer();
  int32_t WritePlanar(const T_PreviewRequest& request, const T_ImageBuffer* image);
  int32_t WritePacked(const T_PreviewRequest& request, const T_ImageBuffer* image);

  int32_t full_width_;
  int32_t full_height_;
  HDC dc_;
  uint8_t* buffer_ = nullptr;
  int64_t buffer_size_;
};

// What the preview shape holds: produces a part of the picture.
class IDC_PreviewObject {
 public:
  virtual void RenderPreview(const T_PreviewRequest& request, IDC_ImageSink* sink) = 0;
  virtual void Dispose() = 0;

 protected:
  ~IDC_PreviewObject() = default;
};

class T_PreviewShape : public T_Shape {
 public:
  ~T_PreviewShape() override;
  // The preview object has one owner: a preview shape is not copied (null).
  T_Own<T_Shape> Clone() const override;
  T_Own<T_ShapeRenderer> CreateRenderer() override;
  // The renderer's own paint does the drawing.
  void Draw(const T_ShapeRenderer&, const RECT&, HDC) override {}
  IDC_PreviewObject* Preview() const { return preview_; }

 private:
  friend T_Own<T_PreviewShape> CreatePreviewShape(IDC_GadgetHost*, T_Own<IDC_PreviewObject>);
  friend class T_PreviewRenderer;
  using T_Shape::T_Shape;
  IDC_PreviewObject* preview_ = nullptr;  // owned
};

// The preview object moves out of the holder into the new shape; null (the
// holder keeps it) when the pool is exhausted.
T_Own<T_PreviewShape> CreatePreviewShape(IDC_GadgetHost* host, T_Own<IDC_PreviewObject> preview);

// Screen limits of the picture rectangle.
constexpr int32_t kPreviewScreenLimit = 8000;
// The painted area is widened by this on every side before it is requested.
constexpr int32_t kPreviewPaintMargin = 16;

}  // namespace canvas_ns

#endif  // CANVAS_PREVIEW_SHAPE_H_
