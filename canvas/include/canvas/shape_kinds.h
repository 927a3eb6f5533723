// The five shape kinds the scene elements draw with: point lists (closed
// polygons and paths), boxes, images and texts.
#ifndef CANVAS_SHAPE_KINDS_H_
#define CANVAS_SHAPE_KINDS_H_

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "base/string.h"
#include "canvas/shape.h"

namespace canvas_ns {

// One point of a point list: x and y, 8 bytes.
struct T_GadXY {
  int32_t x;
  int32_t y;
};

// The point array of the point-list kinds: a copy in the default pool,
// owned by its shape. Points are offsets from the box's top-left corner.
class T_PointArray {
 public:
  T_PointArray() = default;
  T_PointArray(const T_PointArray&) = delete;
  T_PointArray& operator=(const T_PointArray&) = delete;
  ~T_PointArray() { Free(); }

  // A copy of `count` points; none for no points, a count below 1, or when
  // the pool refuses the memory.
  void Assign(const T_GadXY* points, int32_t count);
  const T_GadXY* Points() const { return points_; }
  int32_t Count() const { return count_; }
  // The size of the smallest box that holds every point.
  void Extent(int32_t* width, int32_t* height) const;

 private:
  void Free();
  int32_t count_ = 0;
  T_GadXY* points_ = nullptr;
};

// A closed polygon, filled with the fill and outlined with the outline.
class T_PolyShape : public T_Shape {
 public:
  T_Own<T_Shape> Clone() const override;
  void Draw(const T_ShapeRenderer& renderer, const RECT& area, HDC dc) override;
  T_Own<T_GadPoint> NaturalSize() override;
  const T_PointArray& Points() const { return points_; }

 private:
  friend T_Own<T_PolyShape> CreatePolyShape(IDC_GadgetHost*, const T_GadXY*, int32_t);
  using T_Shape::T_Shape;
  T_PointArray points_;
};

// A point list drawn as an open line, or as a polygon when closed.
class T_PathShape : public T_Shape {
 public:
  T_Own<T_Shape> Clone() const override;
  void Draw(const T_ShapeRenderer& renderer, const RECT& area, HDC dc) override;
  T_Own<T_GadPoint> NaturalSize() override;
  const T_PointArray& Points() const { return points_; }
  bool Closed() const { return closed_; }
  void SetClosed(bool closed) { closed_ = closed; }

 private:
  friend T_Own<T_PathShape> CreatePathShape(IDC_GadgetHost*, const T_GadXY*, int32_t);
  using T_Shape::T_Shape;
  T_PointArray points_;
  bool closed_ = false;
};

// The box itself: filled with the fill, framed with the outline.
class T_BoxShape : public T_Shape {
 public:
  T_Own<T_Shape> Clone() const override;
  void Draw(const T_ShapeRenderer& renderer, const RECT& area, HDC dc) override;

 private:
  friend T_Own<T_BoxShape> CreateBoxShape(IDC_GadgetHost*);
  using T_Shape::T_Shape;
};

// An image at the box's top-left corner.
class T_ImageShape : public T_Shape {
 public:
  enum T_ImageKind : uint8_t { kNone = 0, kBitmap = 1, kBitmap2 = 2, kIcon = 3, kImageList = 4 };

  ~T_ImageShape() override;
  T_Own<T_Shape> Clone() const override;
  void Draw(const T_ShapeRenderer& renderer, const RECT& area, HDC dc) override;
  T_Own<T_GadPoint> NaturalSize() override;

  // Replaces the image; an owned handle is destroyed with the shape (or
  // when replaced) by its kind's own call.
  void SetImage(T_ImageKind kind, void* handle, int32_t index, bool owns);
  // An image list's image size; true without filling anything for the
  // other kinds.
  bool ImageSize(int* cx, int* cy) const;
  T_ImageKind Kind() const { return kind_; }
  bool OwnsHandle() const { return owns_; }
  void* Handle() const { return handle_; }

 private:
  friend T_Own<T_ImageShape> CreateImageShape(IDC_GadgetHost*, HIMAGELIST, int32_t);
  using T_Shape::T_Shape;
  void ReleaseImage();
  T_ImageKind kind_ = kNone;
  bool owns_ = false;
  void* handle_ = nullptr;
  int32_t index_ = 0;
};

// A text in the box, drawn with DrawTextW and the shape's format word.
class T_TextShape : public T_Shape {
 public:
  T_Own<T_Shape> Clone() const override;
  void Draw(const T_ShapeRenderer& renderer, const RECT& area, HDC dc) override;
  T_Own<T_GadPoint> NaturalSize() override;
  // Replaces the text and its UTF-16 form.
  void SetText(const char* text, CodePageSelector selector) override;

  const char* Text() const;
  const wchar_t* WideText() const;
  int32_t Format() const { return format_; }

 private:
  friend T_Own<T_TextShape> CreateTextShape(IDC_GadgetHost*, const char*, CodePageSelector, int32_t);
  T_TextShape(IDC_GadgetHost* host, int32_t format) : T_Shape(host), format_(format) {}
  T_String text_;
  T_WString wide_;
  int32_t format_;
};

// Each answers null when the pool refuses the object.
T_Own<T_PolyShape> CreatePolyShape(IDC_GadgetHost* host, const T_GadXY* points, int32_t count);
T_Own<T_PathShape> CreatePathShape(IDC_GadgetHost* host, const T_GadXY* points, int32_t count);
T_Own<T_BoxShape> CreateBoxShape(IDC_GadgetHost* host);
// An image-list shape that never owns the list.
T_Own<T_ImageShape> CreateImageShape(IDC_GadgetHost* host, HIMAGELIST list, int32_t index);
// The scene's text element passes format 4.
T_Own<T_TextShape> CreateTextShape(IDC_GadgetHost* host, const char* text, CodePageSelector selector,
                                   int32_t format);

}  // namespace canvas_ns

#endif  // CANVAS_SHAPE_KINDS_H_
