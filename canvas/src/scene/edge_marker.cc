/*
 * Draws a small marker beside a rectangle given by two corner points, or a triangle at its first
 * corner, with the shape chosen by style and the side by placement. MakeShape runs the chain:
 * BuildOutline writes outline_, MapOutline turns it into device_ and box_, and Place turns box_
 * into rect_ and moves the visual. Later moves go through Place alone and reuse box_. The points
 * in device_ are relative to the top left of box_, so HitTest adds rect_ back before it measures.
 */
#include "canvas/edge_marker.h"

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

// Channels run alpha, red, green, blue, so record 0 is opaque yellow and not white.
constexpr T_AppearanceRecord kDefaultRecords[4] = {
    {255, 255, 255, 0, 0, 0},
    {255, 227, 93, 104, 12, 0},
    {255, 255, 255, 255, 12, 0},
    {255, 0, 0, 0, 0, 0},
};

// Bits combine for a corner: 5 is below and right, 10 is above and left. Where a bar tests them
// one by one, kLeft wins over kRight and kAbove over kBelow.
enum T_PlacementBit : int32_t { kRight = 1, kLeft = 2, kBelow = 4, kAbove = 8 };

// The gap between the rectangle and the marker, and the marker's size.
void GapAndSize(int32_t style, int32_t* e, int32_t* f) {
  switch (style) {
    case 6:
      *e = 2, *f = 12;
      break;
    case 7:
      *e = 4, *f = 14;
      break;
    case 8:
      *e = 4, *f = 8;
      break;
    default:
      *e = 1, *f = 3;
      break;
  }
}

}  // namespace

// A null state is allowed and leaves placement_ at its initial value; Clone relies on this and
// fills it in afterwards.
T_EdgeMarkerElement::T_EdgeMarkerElement(const T_DrawingState* state) : T_SceneElement(state, 4) {
  SetDefaultRecords(kDefaultRecords, 4);
  if (state != nullptr) placement_ = state->placement;
}

T_EdgeMarkerElement* T_EdgeMarkerElement::Make(const T_DrawingState& state) {
  return new T_EdgeMarkerElement(&state);
}

// The corner points stay behind, so the copy starts with none, and its line colour becomes opaque
// black whatever the source had. The caller takes ownership of the returned pointer.
T_SceneElement* T_EdgeMarkerElement::Clone() {
  T_EdgeMarkerElement* copy = new T_EdgeMarkerElement(nullptr);
  CopyAppearanceTo(copy);
  copy->x_ = x_, copy->y_ = y_;
  copy->placement_ = placement_;
  const uint8_t black[4] = {255, 0, 0, 0};
  std::copy(std::begin(black), std::end(black), copy->line_colour_);
  return copy;
}

// Coordinates are cut toward zero, so 10.9 is stored as 10. BuildOutline reads only the first two
// points, and style 14 only the first.
void T_EdgeMarkerElement::AddPoint(const T_DrawingState&, const T_Point3& p) {
  if (corner_count_ >= kMaxCorners) {
    CANVAS_LOG("\aEdgeMarker %p: more than %d points, (%g, %g) ignored", static_cast<void*>(this), kMaxCorners,
               p.x, p.y);
    return;
  }
  corners_[corner_count_++] = {static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)};
}

// Index 0 also resets the line colour and the colours of records 0 and 1, overwriting any set
// earlier; another index goes straight to the base class.
void T_EdgeMarkerElement::SetStyle(int32_t style, int32_t index) {
  if (index != 0) {
    T_SceneElement::SetStyle(style, index);
    return;
  }
  uint8_t line[4] = {255, 83, 86, 92};
  T_AppearanceRecord& first = records_[0];
  first.a = 255, first.r = 255, first.g = 255, first.b = 0;
  if (style == 7 || style == 14) {
    first.r = 249, first.g = 249, first.b = 206;
  } else if (style == 8) {
    line[1] = 41, line[2] = 43, line[3] = 46;
  }
  std::copy(std::begin(line), std::end(line), line_colour_);
  records_[1].a = 255, records_[1].r = 227, records_[1].g = 93, records_[1].b = 104;
  T_SceneElement::SetStyle(style, 0);
}

// The body fills the half of width a next to the flat side, and the tip reaches the full width at
// mid-height. With x = 0, y = 2, a = 8, b = 99 and left false, the body is 4 wide and the tip is
// at (8, 51), between (4, 47) and (4, 55).
void T_EdgeMarkerElement::PointedBar(int32_t x, int32_t y, int32_t a, int32_t b, bool left) {
  T_GadXY* o = outline_;
  if (left) {
    o[0] = {x + a - a / 4, y};
    o[1] = {x + a, y};
    o[2] = {x + a, y + b};
    o[3] = {x + a - a / 4, y + b};
    o[4] = {x + a / 2, y + b - a / 4};
    o[5] = {x + a / 2, y + a / 2 + b / 2};
    o[6] = {x, y + b / 2};
    o[7] = {x + a / 2, y + b / 2 - a / 2};
    o[8] = {x + a / 2, y + a / 4};
  } else {
    o[0] = {x, y};
    o[1] = {x + a / 4, y};
    o[2] = {x + a / 2, y + a / 4};
    o[3] = {x + a / 2, y + b / 2 - a / 2};
    o[4] = {x + a, y + b / 2};
    o[5] = {x + a / 2, y + b / 2 + a / 2};
    o[6] = {x + a / 2, y + b - a / 4};
    o[7] = {x + a / 4, y + b};
    o[8] = {x, y + b};
  }
  o[9] = o[0];
  outline_count_ = 10;
}

void T_EdgeMarkerElement::BuildOutline(int32_t style) {
  T_GadXY* o = outline_;
  if (style == 14) {
    const int32_t px = corners_[0].x, py = corners_[0].y;
    switch (placement_) {
      case kBelow | kRight:
        // The triangle keeps 2 units clear of the corner point and has legs of 18: for (100, 100)
        // it is (98, 80), (80, 98), (80, 80).
        o[0] = {px - 2, py - 20}, o[1] = {px - 20, py - 2}, o[2] = {px - 20, py - 20};
        break;
      case kBelow | kLeft:
        o[0] = {px + 2, py - 20}, o[1] = {px + 20, py - 20}, o[2] = {px + 20, py - 2};
        break;
      case kAbove | kRight:
        o[0] = {px - 20, py + 2}, o[1] = {px - 2, py + 20}, o[2] = {px - 20, py + 20};
        break;
      case kAbove | kLeft:
        o[0] = {px + 20, py + 2}, o[1] = {px + 20, py + 20}, o[2] = {px + 2, py + 20};
        break;
      default:
        // No corner for this placement: the triangle collapses onto (0, 0)
        // every time rather than reusing whatever an earlier style left.
        o[0] = o[1] = o[2] = {0, 0};
        break;
    }
    o[3] = o[0];
    outline_count_ = 4;
    return;
  }

  // Sorting the coordinates lets the two corners arrive in either order.
  const int32_t x0 = std::min(corners_[0].x, corners_[1].x), x1 = std::max(corners_[0].x, corners_[1].x);
  const int32_t y0 = std::min(corners_[0].y, corners_[1].y), y1 = std::max(corners_[0].y, corners_[1].y);
  const int32_t w = x1 - x0, h = y1 - y0;
  int32_t e, f;
  GapAndSize(style, &e, &f);

  // A square counts as wide and gets a horizontal marker.
  if (w < h) {
    int32_t r = y0 + 2, t = h - 1;
    // A side too short for the marker gets a bar of length 2f instead. With y0 = 20, h = 10 and f
    // = 12, t is 9, so the bar starts at 19 and ends at 43.
    if (t < f) r = y0 + h - f + 1, t = 2 * f;
    int32_t g = x0;
    if (placement_ & kLeft) {
      // This puts the marker's right edge at x0 - e: for x0 = 10, e = 2, f = 12 it spans -4 to 8.
      g -= e + f;
    } else if (placement_ & kRight) {
      g += e + 3;
    }
    const int32_t u = g + f;
    if (style == 8) {
      // PointedBar closes its own outline and sets the count, so the shared ending below must be
      // skipped.
      PointedBar(g, r, f, t, (placement_ & kLeft) != 0);
      return;
    }
    if (style == 7 && (placement_ & kLeft)) {
      // The side away from the rectangle is f shorter at each end, giving 45-degree slopes.
      o[0] = {g, r + f}, o[1] = {u, r}, o[2] = {u, r + t}, o[3] = {g, r + t - f};
    } else if (style == 7) {
      o[0] = {g, r}, o[1] = {u, r + f}, o[2] = {u, r + t - f}, o[3] = {g, r + t};
    } else {
      o[0] = {g, r}, o[1] = {u, r}, o[2] = {u, r + t}, o[3] = {g, r + t};
    }
  } else {
    int32_t t = w - 1, g = x0 + 2;
    if (t < f) g = x0 + w - f + 1, t = 2 * f;
    int32_t l = y0;
    if (placement_ & kAbove) {
      l -= e + f;
    } else if (placement_ & kBelow) {
      l += e + 2;
    }
    const int32_t b = l + f;
    // Without kAbove the wedge narrows downward, also when no placement bit is set. Style 8 has no
    // pointed form in this branch and takes the plain bar.
    if (style == 7 && !(placement_ & kAbove)) {
      o[0] = {g, l}, o[1] = {g + t, l}, o[2] = {g + t - f, b}, o[3] = {g + f, b};
    } else if (style == 7) {
      o[0] = {g + f, l}, o[1] = {g + t - f, l}, o[2] = {g + t, b}, o[3] = {g, b};
    } else {
      o[0] = {g, l}, o[1] = {g + t, l}, o[2] = {g + t, b}, o[3] = {g, b};
    }
  }
  // Repeating the first point closes the polygon; HitTest walks neighbouring pairs and would
  // otherwise miss the last edge.
  o[4] = o[0];
  outline_count_ = 5;
}

void T_EdgeMarkerElement::MapOutline() {
  const double* host = host_ != nullptr ? host_->transform : nullptr;
  for (int32_t i = 0; i < outline_count_; ++i) {
    double tx, ty;
    TransformPoint2(transform_, outline_[i].x + x_, outline_[i].y + y_, &tx, &ty);
    // An offset from the position: the host's translation reaches it
    // through the position's own device point (Place), not twice.
    double dx, dy;
    TransformOffset2(host, std::trunc(tx) - x_, std::trunc(ty) - y_, &dx, &dy);
    device_[i] = {static_cast<int32_t>(dx), static_cast<int32_t>(dy)};
  }
  if (outline_count_ == 0) {
    // With no points the right and bottom lie below the left and top, which marks the box as
    // empty.
    box_[0] = box_[1] = 0, box_[2] = box_[3] = -1;
  } else {
    box_[0] = box_[2] = device_[0].x, box_[1] = box_[3] = device_[0].y;
    for (int32_t i = 1; i < outline_count_; ++i) {
      box_[0] = std::min(box_[0], device_[i].x), box_[2] = std::max(box_[2], device_[i].x);
      box_[1] = std::min(box_[1], device_[i].y), box_[3] = std::max(box_[3], device_[i].y);
    }
    // Right and bottom become exclusive here; Place subtracts the 1 again, so rect_ is inclusive.
    box_[2] += 1, box_[3] += 1;
  }
  for (int32_t i = 0; i < outline_count_; ++i) device_[i].x -= box_[0], device_[i].y -= box_[1];
}

// Needs box_ from an earlier MapOutline. rect_ is updated even without a visual; only the gadget
// move needs one.
void T_EdgeMarkerElement::Place() {
  double hx, hy;
  TransformPoint2(host_ != nullptr ? host_->transform : nullptr, x_, y_, &hx, &hy);
  rect_[0] = static_cast<int32_t>(hx + box_[0]);
  rect_[1] = static_cast<int32_t>(hy + box_[1]);
  rect_[2] = rect_[0] + box_[2] - box_[0] - 1;
  rect_[3] = rect_[1] + box_[3] - box_[1] - 1;
  if (!visual_) return;
  T_Own<T_GadPoint> point = T_GadPoint::CreatePoint(rect_[0], rect_[1]);
  if (point) MoveGadgetTo(visual_.Get(), point.Get());
}

T_Own<T_Shape> T_EdgeMarkerElement::MakeShape(IDC_GadgetHost* host) {
  // The order is fixed: MapOutline reads the outline and its count, and Place reads the box that
  // MapOutline leaves.
  BuildOutline(RecordInForce().style);
  MapOutline();
  Place();
  return T_Own<T_Shape>(CreatePolyShape(host, device_, outline_count_).Take());
}

T_Own<T_GadRect> T_EdgeMarkerElement::ShapeRect() { return MakeIntRect(rect_[0], rect_[1], rect_[2], rect_[3]); }

void T_EdgeMarkerElement::Realize() {
  // Remembered before the base call so that the line brush is set only when that call has just
  // created the visual.
  const bool had_visual = static_cast<bool>(visual_);
  T_SceneElement::Realize();
  if (had_visual || !visual_) return;
  if (T_Shape* shape = visual_->GetModel()) {
    const uint8_t* c = line_colour_;
    shape->SetOutline(MakeBrush(host_->gadget, c[0], c[1], c[2], c[3]));
  }
}

void T_EdgeMarkerElement::SetPosition(const T_Point3& p) {
  x_ = p.x, y_ = p.y;
  // Without a visual only the position is stored; MakeShape works out rect_ from it later.
  if (visual_) Place();
}

void T_EdgeMarkerElement::MoveBy(const T_Point3& d) {
  x_ += d.x, y_ += d.y;
  if (visual_) Place();
}

void T_EdgeMarkerElement::GetDocumentBounds(T_DRect* out) {
  *out = host_ != nullptr ? DeviceRect() : NoHostBounds();
}

// A point hits when it lies within kHitTolerance of an edge, the limit included, or inside the
// polygon. Without a visual, a query or an outline nothing is hit.
bool T_EdgeMarkerElement::HitTest(const T_ElementHost*, const T_HitQuery* query) {
  if (!visual_ || query == nullptr || outline_count_ == 0) return false;
  const double x = query->x, y = query->y;
  T_GadXY points[kMaxOutline];
  for (int32_t i = 0; i < outline_count_; ++i) points[i] = {device_[i].x + rect_[0], device_[i].y + rect_[1]};
  // Comparing squared distances avoids a square root for each edge.
  const double reach2 = kHitTolerance * kHitTolerance;
  for (int32_t i = 0; i + 1 < outline_count_; ++i) {
    if (SquaredDistanceToSegment(points[i], points[i + 1], x, y) <= reach2) return true;
  }
  // The rectangle check is a cheap filter before the even-odd test, and it comes after the edge
  // loop because a near miss may lie outside rect_.
  const bool in_rect = x >= rect_[0] && x <= rect_[2] && y >= rect_[1] && y <= rect_[3];
  return in_rect && InsideEvenOdd(points, outline_count_, x, y);
}

}  // namespace canvas_ns
