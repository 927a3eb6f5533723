// The small value objects through which the canvas's windowless gadgets pass
// coordinates, rectangles, colours and options: heap objects from the
// deliverable's simple pool, each with exactly one owner (a T_ObjectHolder)
// and released only through Dispose. Coordinates are device pixels of the
// canvas window; no operation clamps or normalises.
#ifndef CANVAS_VALUES_H_
#define CANVAS_VALUES_H_

#include <cstdint>

#include "base/objectholder.h"
#include "gui/counted.h"

namespace canvas_ns {

// The common base: the one operation every value shares is making an equal
// copy, so that an owner of "some value" (an input event's extra value, a
// shape's properties) can copy it without knowing its kind.
class T_GadValue : public intui_msg::IDC_SimplePoolObject {
 public:
  virtual ~T_GadValue() = default;
  // A new equal value owned by the caller; null when the pool is exhausted.
  virtual T_GadValue* CloneValue() const = 0;
  void Dispose() { delete this; }
};

template <class T>
using T_Own = T_ObjectHolder<T>;

// An integer pair: a position, or a size (x = width, y = height).
class T_GadPoint : public T_GadValue {
 public:
  static T_Own<T_GadPoint> CreatePoint(int32_t x, int32_t y);
  T_Own<T_GadPoint> Clone() const { return CreatePoint(x_, y_); }
  T_GadValue* CloneValue() const override { return Clone().Take(); }

  int32_t X() const { return x_; }
  int32_t Y() const { return y_; }
  void SetX(int32_t v) { x_ = v; }
  void SetY(int32_t v) { y_ = v; }
  void SetXY(int32_t x, int32_t y) { x_ = x, y_ = y; }
  void Assign(const T_GadPoint& other) { SetXY(other.X(), other.Y()); }
  void OffsetX(int32_t dx);
  void Offset(int32_t dx, int32_t dy);
  void Add(const T_GadPoint& other) { Offset(other.X(), other.Y()); }
  void Subtract(const T_GadPoint& other);

 private:
  T_GadPoint(int32_t x, int32_t y) : x_(x), y_(y) {}
  int32_t x_;
  int32_t y_;
};

// An integer rectangle whose right and bottom are inclusive.
class T_GadRect : public T_GadValue {
 public:
  // A one-pixel rectangle at (x, y).
  static T_Own<T_GadRect> CreateRect(int32_t x, int32_t y);
  // A rectangle with all four edges 0.
  static T_Own<T_GadRect> CreateEmptyRect();
  static T_Own<T_GadRect> CreateRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  T_Own<T_GadRect> Clone() const { return CreateRect(left_, top_, right_, bottom_); }
  T_GadValue* CloneValue() const override { return Clone().Take(); }

  int32_t Left() const { return left_; }
  int32_t Top() const { return top_; }
  int32_t Right() const { return right_; }
  int32_t Bottom() const { return bottom_; }
  int32_t Width() const;
  int32_t Height() const;
  void SetLeft(int32_t v) { left_ = v; }
  void SetTop(int32_t v) { top_ = v; }
  void SetRight(int32_t v) { right_ = v; }
  void SetBottom(int32_t v) { bottom_ = v; }

  T_Own<T_GadPoint> TopLeft() const { return T_GadPoint::CreatePoint(left_, top_); }
  T_Own<T_GadPoint> BottomRight() const { return T_GadPoint::CreatePoint(right_, bottom_); }
  T_Own<T_GadPoint> GetSize() const { return T_GadPoint::CreatePoint(Width(), Height()); }

  void SetBottomRight(int32_t x, int32_t y) { right_ = x, bottom_ = y; }
  void SetBottomRight(const T_GadPoint& p) { SetBottomRight(p.X(), p.Y()); }
  void SetWidth(int32_t w);
  void SetHeight(int32_t h);
  void SetSize(int32_t w, int32_t h) { SetWidth(w), SetHeight(h); }
  void SetSize(const T_GadPoint& size) { SetSize(size.X(), size.Y()); }

  void GrowLeft(int32_t d);
  void GrowTop(int32_t d);
  void GrowRight(int32_t d);
  void GrowBottom(int32_t d);
  void GrowTopLeft(int32_t dx, int32_t dy) { GrowLeft(dx), GrowTop(dy); }
  void GrowBottomRight(int32_t dx, int32_t dy) { GrowRight(dx), GrowBottom(dy); }
  void GrowBottomRight(const T_GadPoint& d) { GrowBottomRight(d.X(), d.Y()); }

  void OffsetX(int32_t d) { GrowLeft(d), GrowRight(d); }
  void OffsetY(int32_t d) { GrowTop(d), GrowBottom(d); }
  void Offset(int32_t dx, int32_t dy) { OffsetX(dx), OffsetY(dy); }
  void Offset(const T_GadPoint& d) { Offset(d.X(), d.Y()); }

  // Keep the size; answer the distance moved.
  int32_t MoveLeftTo(int32_t x);
  int32_t MoveTopTo(int32_t y);
  void MoveTo(int32_t x, int32_t y) { MoveLeftTo(x), MoveTopTo(y); }
  void MoveTo(const T_GadPoint& p) { MoveTo(p.X(), p.Y()); }

  // True when the two rectangles share a pixel (every edge inclusive).
  bool Intersects(const T_GadRect& other) const;

  // The target's edges from the source's four accessors, in that order.
  static void CopyRect(T_GadRect& target, const T_GadRect& source);

 private:
  T_GadRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
      : left_(left), top_(top), right_(right), bottom_(bottom) {}
  int32_t left_;
  int32_t top_;
  int32_t right_;
  int32_t bottom_;
};

// A colour (a COLORREF with the alpha byte in bits 24-31) and a style word.
class T_PaintStyle : public T_GadValue {
 public:
  static T_Own<T_PaintStyle> CreateStyle(uint32_t colour, int32_t style = 0);
  T_Own<T_PaintStyle> Clone() const { return CreateStyle(colour_, style_); }
  T_GadValue* CloneValue() const override { return Clone().Take(); }

  void Colour(int32_t* out) const { *out = static_cast<int32_t>(colour_); }
  void SetColour(const int32_t* in) { colour_ = static_cast<uint32_t>(*in); }
  uint32_t ColourValue() const { return colour_; }
  int32_t Style() const { return style_; }

 private:
  T_PaintStyle(uint32_t colour, int32_t style) : colour_(colour), style_(style) {}
  uint32_t colour_;
  int32_t style_;
};

// One integer option.
class T_GadOption : public T_GadValue {
 public:
  static T_Own<T_GadOption> CreateOption(int32_t value);
  T_Own<T_GadOption> Clone() const { return CreateOption(value_); }
  T_GadValue* CloneValue() const override { return Clone().Take(); }
  int32_t Value() const { return value_; }

 private:
  explicit T_GadOption(int32_t value) : value_(value) {}
  int32_t value_;
};

// A copy of an optional value of a known kind: empty for null or when the
// pool is exhausted.
template <class T>
T_Own<T> CloneOf(const T* value) {
  return value ? value->Clone() : T_Own<T>();
}

}  // namespace canvas_ns

#endif  // CANVAS_VALUES_H_
