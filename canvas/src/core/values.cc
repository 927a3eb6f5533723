/*
 * Creates and changes the small value objects that drawing passes around: points, rectangles,
 * paint styles and options. Rectangle edges are inclusive, which is why sizes carry a 1, and
 * coordinate sums go through Plus and Minus so that they wrap.
 */
#include "canvas/values.h"

#include "core/canvas_log.h"

namespace canvas_ns {
namespace {

// Two's-complement arithmetic without overflow traps: the values never clamp.
int32_t Plus(int32_t a, int32_t b) {
  // Unsigned sums wrap where signed overflow would be undefined: the largest int32_t plus 1 gives
  // the smallest.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Minus(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

template <class T>
T_Own<T> Made(T* object, const char* what) {
  if (object == nullptr) CANVAS_LOG("\aout of memory for a %s", what);
  return T_Own<T>(object);
}

}  // namespace

T_Own<T_GadPoint> T_GadPoint::CreatePoint(int32_t x, int32_t y) {
  return Made(new T_GadPoint(x, y), "point");
}
void T_GadPoint::OffsetX(int32_t dx) { x_ = Plus(x_, dx); }
void T_GadPoint::Offset(int32_t dx, int32_t dy) { x_ = Plus(x_, dx), y_ = Plus(y_, dy); }
void T_GadPoint::Subtract(const T_GadPoint& other) {
  x_ = Minus(x_, other.X()), y_ = Minus(y_, other.Y());
}

T_Own<T_GadRect> T_GadRect::CreateRect(int32_t x, int32_t y) { return CreateRect(x, y, x, y); }
// With inclusive edges this still measures 1 by 1.
T_Own<T_GadRect> T_GadRect::CreateEmptyRect() { return CreateRect(0, 0, 0, 0); }
T_Own<T_GadRect> T_GadRect::CreateRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return Made(new T_GadRect(left, top, right, bottom), "rectangle");
}
int32_t T_GadRect::Width() const { return Plus(Minus(right_, left_), 1); }
int32_t T_GadRect::Height() const { return Plus(Minus(bottom_, top_), 1); }
// The left edge stays: with left 10, a width of 10 puts right at 19 and a width of 0 puts it at 9.
void T_GadRect::SetWidth(int32_t w) { right_ = Minus(Plus(left_, w), 1); }
void T_GadRect::SetHeight(int32_t h) { bottom_ = Minus(Plus(top_, h), 1); }
void T_GadRect::GrowLeft(int32_t d) { left_ = Plus(left_, d); }
void T_GadRect::GrowTop(int32_t d) { top_ = Plus(top_, d); }
void T_GadRect::GrowRight(int32_t d) { right_ = Plus(right_, d); }
void T_GadRect::GrowBottom(int32_t d) { bottom_ = Plus(bottom_, d); }

// Keeps the width and returns the distance moved: 10..19 moved to 15 becomes 15..24 and returns 5.
int32_t T_GadRect::MoveLeftTo(int32_t x) {
  const int32_t d = Minus(x, left_);
  left_ = x;
  right_ = Plus(right_, d);
  return d;
}

int32_t T_GadRect::MoveTopTo(int32_t y) {
  const int32_t d = Minus(y, top_);
  top_ = y;
  bottom_ = Plus(bottom_, d);
  return d;
}

// Sharing one edge pixel is enough: 0..10 meets 10..20 but not 11..20.
bool T_GadRect::Intersects(const T_GadRect& other) const {
  return !(other.left_ > right_ || other.right_ < left_ || other.top_ > bottom_ ||
           other.bottom_ < top_);
}

void T_GadRect::CopyRect(T_GadRect& target, const T_GadRect& source) {
  target.SetLeft(source.Left());
  target.SetTop(source.Top());
  target.SetRight(source.Right());
  target.SetBottom(source.Bottom());
}

T_Own<T_PaintStyle> T_PaintStyle::CreateStyle(uint32_t colour, int32_t style) {
  return Made(new T_PaintStyle(colour, style), "paint style");
}

T_Own<T_GadOption> T_GadOption::CreateOption(int32_t value) {
  return Made(new T_GadOption(value), "option");
}

}  // namespace canvas_ns
