/*
 * Records points and curves as segments, flattens them into whole device points and turns those
 * into a polygon or path shape. MakeShape drives the work: BuildDevicePoints fills points_, box_
 * and margin_, then Place derives rect_ from them, so that order has to stay. ShapeRect and
 * HitTest read the results. A move goes through Place alone and leaves the flattened points as
 * they are.
 */
#include "canvas/path_element.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "canvas/gadget_host.h"
#include "canvas/scene_constants.h"
#include "core/canvas_log.h"
#include "scene/outline_geometry.h"

namespace canvas_ns {

namespace {

constexpr T_AppearanceRecord kDefaultRecords[5] = {
    {255, 0, 0, 255, 0, 0},
    {255, 227, 104, 93, 12, 0},
    {255, 255, 255, 255, 12, 0},
    {255, 0, 0, 0, 0, 0},
    {255, 227, 104, 93, 12, 0},
};

// Style 3 is a bare line; style 9 a filled polygon drawn with a light touch.
constexpr int32_t kBareLineStyle = 3;
constexpr int32_t kFilledStyle = 9;
// The translucent alpha of a filled path whose colour asks for opaque.
constexpr uint8_t kFilledAlpha = 64;

// Styles 3 and 9 get no margin. The points (10, 10), (30, 10), (30, 40) therefore start at (0, 0)
// in style 3 but at (1, 1) in style 0.
bool HasMargin(int32_t style) { return style != kBareLineStyle && style != kFilledStyle; }

}  // namespace

// One empty figure exists from the start, because the other methods call figures_.back() without a
// check. Clone passes a null state and fills in the values afterwards.
T_PathElement::T_PathElement(const T_DrawingState* state, bool closed)
    : T_SceneElement(state, 5), figures_(1), closed_(closed ? 1 : 0) {
  SetDefaultRecords(kDefaultRecords, 5);
  points_.reserve(10);
}

T_PathElement* T_PathElement::Make(const T_DrawingState& state, bool closed) {
  return new T_PathElement(&state, closed);
}

// Copies what was recorded, not what was built from it: points_, box_, rect_ and margin_ are left
// for the copy's own MakeShape. A path that BuildDevicePoints has already turned open is copied as
// open.
void T_PathElement::CopyPathTo(T_PathElement* copy) const {
  CopyAppearanceTo(copy);
  copy->figures_ = figures_;
  copy->x_ = x_, copy->y_ = y_;
  copy->closed_ = closed_;
  copy->empty_ = empty_;
}

T_SceneElement* T_PathElement::Clone() {
  T_PathElement* copy = new T_PathElement(nullptr, false);
  CopyPathTo(copy);
  return copy;
}

// The first point of a figure becomes a move and later ones become lines. Each segment takes the
// colour in force at the call, so a later colour change leaves it alone.
void T_PathElement::AddPoint(const T_DrawingState& state, const T_Point3& p) {
  empty_ = 0;
  T_Figure& figure = figures_.back();
  T_Segment segment{figure.empty() ? kMove : kLine, p.x, p.y, {}, 0, 0, {255, 0, 0, 0}};
  std::copy(std::begin(state.colour), std::end(state.colour), segment.colour);
  figure.push_back(segment);
}

// For a curve x, y hold the control point and x2, y2 the end; the start is wherever the segment
// before it ended. Add a point first: a curve does not clear empty_, and Realize skips a path
// still marked empty.
void T_PathElement::AddCurve(const T_DrawingState& state, const T_Point3& control, const T_Point3& end) {
  T_Segment segment{kCurve, control.x, control.y, {}, end.x, end.y, {255, 0, 0, 0}};
  std::copy(std::begin(state.colour), std::end(state.colour), segment.colour);
  figures_.back().push_back(segment);
}

// Lines and curves emit their start but not their end, so without this closing segment the last
// point would be missing from the outline.
void T_PathElement::Finish(int32_t, int32_t, int32_t) {
  if (empty_) return;
  figures_.back().push_back(T_Segment{kEnd, 0, 0, {}, 0, 0, {255, 0, 0, 0}});
}

void T_PathElement::Emit(double x, double y) {
  double tx, ty;
  TransformPoint2(transform_, x + x_, y + y_, &tx, &ty);
  // An offset from the position: the host's translation reaches it through
  // the position's own device point (Place), not twice.
  double dx, dy;
  TransformOffset2(host_ != nullptr ? host_->transform : nullptr, tx - x_, ty - y_, &dx, &dy);
  // Adding 0.5 before the cast rounds to the nearest pixel: 10.5 becomes 11 and 20.49 becomes 20.
  points_.push_back({static_cast<int32_t>(dx + 0.5), static_cast<int32_t>(dy + 0.5)});
}

// Samples the quadratic curve from its start up to, but not including, its end; the next segment
// or the end segment emits that point, so it is not doubled.
void T_PathElement::FlattenCurve(double ax, double ay, const T_Segment& curve) {
  const double cx = curve.x, cy = curve.y, bx = curve.x2, by = curve.y2;
  const double w = std::max({ax, cx, bx}) - std::min({ax, cx, bx});
  const double h = std::max({ay, cy, by}) - std::min({ay, cy, by});
  // The longer side of the box around start, control and end sets the sample count: 40 units at a
  // step of 4 give 10 samples. A side of 1 gives 0.75, cut to 0, and just the start is emitted.
  const int32_t n = static_cast<int32_t>(std::max(w, h) / kFlatteningStep + 0.5);
  if (n <= 0) {
    Emit(ax, ay);
    return;
  }
  for (int32_t k = 0; k < n; ++k) {
    const double t = static_cast<double>(k) / n, s = 1.0 - t;
    // The weights s², 2ts and t² add up to 1. For (0, 0), control (20, 40) and end (40, 0), t =
    // 0.5 gives (20, 20).
    Emit(s * s * ax + 2 * t * s * cx + t * t * bx, s * s * ay + 2 * t * s * cy + t * t * by);
  }
}

// Walks the last figure with (cx, cy) as the pen. Afterwards points_ are relative to the shape's
// corner, while box_ still holds the offsets from the position that Place needs. It may be run
// again, since it starts from the segments.
void T_PathElement::BuildDevicePoints(int32_t style) {
  points_.clear();
  double cx = 0, cy = 0;
  for (const T_Segment& segment : figures_.back()) {
    switch (segment.kind) {
      case kMove:
        cx = segment.x, cy = segment.y;
        break;
      case kLine:
        Emit(cx, cy);
        cx = segment.x, cy = segment.y;
        break;
      case kEnd:
        Emit(cx, cy);
        break;
      case kCurve:
        FlattenCurve(cx, cy, segment);
        cx = segment.x2, cy = segment.y2;
        break;
      default:
        CANVAS_LOG("\aPath %p: segment kind %d skipped", static_cast<void*>(this), segment.kind);
        break;
    }
  }
  // Two points enclose nothing: such a path is drawn open, for good.
  if (points_.size() <= 2) {
    closed_ = 0;
  } else if (closed_ && (points_.back().x != points_.front().x || points_.back().y != points_.front().y)) {
    // The outline returns to its start explicitly, so a triangle has four points. The comparison
    // avoids a doubled point when the last one already lies on the first.
    points_.push_back(points_.front());
  }
  if (points_.empty()) {
    // Right and bottom below left and top mark a box without points.
    box_[0] = box_[1] = 0, box_[2] = box_[3] = -1;
  } else {
    box_[0] = box_[2] = points_[0].x, box_[1] = box_[3] = points_[0].y;
    for (const T_GadXY& p : points_) {
      box_[0] = std::min(box_[0], p.x), box_[2] = std::max(box_[2], p.x);
      box_[1] = std::min(box_[1], p.y), box_[3] = std::max(box_[3], p.y);
    }
  }
  // A margin of one pixel on every side keeps a wide line's edge inside the
  // shape's box; the points stay where they belong on the device.
  margin_ = HasMargin(style) ? 1 : 0;
  // Needs the finished box_: its corner moves to (margin_, margin_), and Place takes the same
  // amounts into rect_, so rect_ plus a point gives the device position again.
  for (T_GadXY& p : points_) p.x += margin_ - box_[0], p.y += margin_ - box_[1];
}

// With offsets from 20 to 120 across and 20 to 100 down, a margin of 1 and the position at the
// origin, rect_ becomes 19, 19, 121, 101.
void T_PathElement::Place() {
  double hx, hy;
  TransformPoint2(host_ != nullptr ? host_->transform : nullptr, x_, y_, &hx, &hy);
  rect_[0] = static_cast<int32_t>(hx + box_[0]) - margin_;
  rect_[1] = static_cast<int32_t>(hy + box_[1]) - margin_;
  rect_[2] = rect_[0] + box_[2] - box_[0] + 2 * margin_;
  rect_[3] = rect_[1] + box_[3] - box_[1] + 2 * margin_;
  // rect_ is set before this return because MakeShape calls Place while the visual may not exist
  // yet, and ShapeRect needs the result.
  if (!visual_) return;
  T_Own<T_GadPoint> point = T_GadPoint::CreatePoint(rect_[0], rect_[1]);
  if (point) MoveGadgetTo(visual_.Get(), point.Get());
}

T_Own<T_Shape> T_PathElement::MakeShape(IDC_GadgetHost* host) {
  const int32_t style = RecordInForce().style;
  BuildDevicePoints(style);
  Place();
  const int32_t count = static_cast<int32_t>(points_.size());
  if (style == kFilledStyle) return T_Own<T_Shape>(CreatePolyShape(host, points_.data(), count).Take());
  T_Own<T_PathShape> shape = CreatePathShape(host, points_.data(), count);
  if (!shape) return T_Own<T_Shape>();
  // Read closed_ only after BuildDevicePoints, which clears it for two points or fewer.
  shape->SetClosed(closed_ != 0);
  if (style != kBareLineStyle) shape->SetFill(T_PaintStyle::CreateStyle(PackColour(255, 191, 199, 215)));
  shape->SetOption(T_GadOption::CreateOption(1));
  return T_Own<T_Shape>(shape.Take());
}

T_Own<T_GadRect> T_PathElement::ShapeRect() { return MakeIntRect(rect_[0], rect_[1], rect_[2], rect_[3]); }

// Lightens the brush of a polygon, which is the shape of style 9, when its alpha is above 250:
// 0xFF1E140A becomes 0x401E140A, while alpha 250 stays. Other shapes take the brush unchanged.
void T_PathElement::ApplyBrush(T_Shape* shape, T_Own<T_PaintStyle> brush) {
  if (brush && dynamic_cast<T_PolyShape*>(shape) != nullptr) {
    int32_t colour;
    brush->Colour(&colour);
    // Unsigned, so that the shift by 24 yields the plain alpha; a signed value with alpha 128 or
    // more would be negative.
    const uint32_t packed = static_cast<uint32_t>(colour);
    if ((packed >> 24) > 250) {
      const int32_t lighter = static_cast<int32_t>((packed & 0x00FFFFFFu) | uint32_t{kFilledAlpha} << 24);
      brush->SetColour(&lighter);
    }
  }
  shape->SetOutline(std::move(brush));
}

void T_PathElement::Realize() {
  if (empty_ || host_ == nullptr) return;
  T_SceneElement::Realize();
}

void T_PathElement::SetPosition(const T_Point3& p) {
  x_ = p.x, y_ = p.y;
  if (visual_) Place();
}

void T_PathElement::MoveBy(const T_Point3& d) {
  x_ += d.x, y_ += d.y;
  if (visual_) Place();
}

void T_PathElement::GetDocumentBounds(T_DRect* out) {
  if (empty_) {
    *out = {0, 0, 0, 0};
  } else {
    *out = host_ != nullptr ? DeviceRect() : NoHostBounds();
  }
}

// An empty path is hit by every query, even a null one; a path with points needs a visual. A
// closed path is hit inside its outline, without tolerance, and an open one near its lines.
bool T_PathElement::HitTest(const T_ElementHost*, const T_HitQuery* query) {
  if (empty_) return true;
  if (!visual_ || query == nullptr) return false;
  const double x = query->x, y = query->y;
  std::vector<T_GadXY> device(points_);
  for (T_GadXY& p : device) p.x += rect_[0], p.y += rect_[1];
  const int32_t count = static_cast<int32_t>(device.size());
  if (closed_) {
    const bool in_rect = x >= rect_[0] && x <= rect_[2] && y >= rect_[1] && y <= rect_[3];
    return in_rect && InsideEvenOdd(device.data(), count, x, y);
  }
  // The reach is uneven: the near tolerance applies to the left and above, the far one to the
  // right and below.
  const double lead = kPathHitToleranceNear, trail = kPathHitToleranceFar;
  const auto within = [&](double left, double top, double right, double bottom) {
    return x >= left - lead && x <= right + trail && y >= top - lead && y <= bottom + trail;
  };
  if (!within(rect_[0], rect_[1], rect_[2], rect_[3])) return false;
  for (int32_t i = 0; i + 1 < count; ++i) {
    const T_GadXY& a = device[i];
    const T_GadXY& b = device[i + 1];
    if (!within(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y))) continue;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // The differences are whole numbers, so this means a horizontal or vertical edge, for which
    // the box test above is already exact.
    if (std::fabs(dx) < 1 || std::fabs(dy) < 1) return true;
    const double cross = (x - a.x) * dy - (y - a.y) * dx;
    // The squared cross product over the squared length is the squared distance to the line, which
    // saves a root. For the edge (0, 0) to (30, 40) and the point (10, 10) it is 10000 / 2500 = 4,
    // a distance of 2.
    if (cross * cross / (dx * dx + dy * dy) <= lead * lead) return true;
  }
  return false;
}

T_FreePathElement* T_FreePathElement::Make(const T_DrawingState& state) { return new T_FreePathElement(&state); }

// Overridden so that the copy is a T_FreePathElement too; the inherited Clone would make a plain
// T_PathElement.
T_SceneElement* T_FreePathElement::Clone() {
  T_FreePathElement* copy = new T_FreePathElement(nullptr);
  CopyPathTo(copy);
  return copy;
}

}  // namespace canvas_ns
