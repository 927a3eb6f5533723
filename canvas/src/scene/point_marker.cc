/*
 * Draws a marker of fixed size, a box or a diamond, around one point. The style of record 0 picks
 * size and form, MakeShape builds the shape at the origin, and Place moves the visual to the
 * point. element_x_ and element_y_ cache the position after the element's own transform; bounds
 * and hit tests start from them, so a change of x_ or y_ has to go through Place.
 */
#include "canvas/point_marker.h"

#include "canvas/gadget_host.h"
#include "canvas/scene_constants.h"
#include "canvas/shape_kinds.h"

namespace canvas_ns {

namespace {

constexpr T_AppearanceRecord kDefaultRecords[4] = {
    {255, 228, 224, 161, 0, 0},
    {255, 227, 93, 104, 12, 0},
    {255, 255, 255, 255, 12, 0},
    {255, 0, 0, 0, 0, 0},
};

}  // namespace

// With a null state, as Clone passes, the position stays for the caller to fill in.
T_PointMarkerElement::T_PointMarkerElement(const T_DrawingState* state) : T_SceneElement(state, 4) {
  SetDefaultRecords(kDefaultRecords, 4);
  if (state == nullptr) return;
  x_ = state->position[0];
  y_ = state->position[1];
  TransformPoint2(transform_, x_, y_, &element_x_, &element_y_);
}

T_PointMarkerElement* T_PointMarkerElement::Make(const T_DrawingState& state) {
  return new T_PointMarkerElement(&state);
}

// The sizes listed are all even, so half a size is exact. Kinds not named here get 8.
int32_t T_PointMarkerElement::SizeOfKind(int32_t kind) {
  switch (kind) {
    case 4:
      return 10;
    case 10:
      return 12;
    case 11:
    case 12:
      return 16;
    case 13:
      return 20;
    default:
      return 8;
  }
}

bool T_PointMarkerElement::IsDiamondKind(int32_t kind) { return kind == 4 || kind == 12 || kind == 13; }

T_SceneElement* T_PointMarkerElement::Clone() {
  T_PointMarkerElement* copy = new T_PointMarkerElement(nullptr);
  CopyAppearanceTo(copy);
  copy->x_ = x_, copy->y_ = y_;
  copy->element_x_ = element_x_, copy->element_y_ = element_y_;
  return copy;
}

// Takes the kind from record 0 and not from the record in force, so selecting or flagging a marker
// does not change its form.
T_Own<T_Shape> T_PointMarkerElement::MakeShape(IDC_GadgetHost* host) {
  const int32_t kind = records_[0].style;
  const int32_t s = SizeOfKind(kind);
  if (!IsDiamondKind(kind)) return T_Own<T_Shape>(CreateBoxShape(host).Take());
  // Runs from the top tip through right, bottom and left and back to the top. For size 10 that is
  // (5, 0), (10, 5), (5, 10), (0, 5), (5, 0).
  const T_GadXY points[5] = {{s / 2, 0}, {s, s / 2}, {s / 2, s}, {0, s / 2}, {s / 2, 0}};
  return T_Own<T_Shape>(CreatePolyShape(host, points, 5).Take());
}

T_Own<T_GadRect> T_PointMarkerElement::ShapeRect() { return MakeIntRect(0, 0, Size(), Size()); }

void T_PointMarkerElement::Realize() {
  const bool had_visual = static_cast<bool>(visual_);
  T_SceneElement::Realize();
  // The black outline and the first placing are needed once, when the visual has just been
  // created.
  if (had_visual || !visual_) return;
  if (T_Shape* shape = visual_->GetModel()) shape->SetOutline(MakeBrush(host_->gadget, 255, 0, 0, 0));
  Place();
  ApplyVisibility();
}

// Updates the cached point before the early return, so bounds and hit tests are right even without
// a visual.
void T_PointMarkerElement::Place() {
  TransformPoint2(transform_, x_, y_, &element_x_, &element_y_);
  if (!visual_ || host_ == nullptr) return;
  double dx, dy;
  TransformPoint2(host_->transform, element_x_, element_y_, &dx, &dy);
  // A marker of size 20 at x = 50 gets its left side at 50 - 9 = 41.
  const int32_t half = Size() / 2 - 1;
  T_Own<T_GadPoint> point =
      T_GadPoint::CreatePoint(static_cast<int32_t>(dx + 0.5) - half, static_cast<int32_t>(dy + 0.5) - half);
  if (point) MoveGadgetTo(visual_.Get(), point.Get());
}

void T_PointMarkerElement::SetPosition(const T_Point3& p) {
  x_ = p.x, y_ = p.y;
  Place();
}

void T_PointMarkerElement::MoveBy(const T_Point3& d) {
  x_ += d.x, y_ += d.y;
  Place();
}

// Uses the exact half size and leaves out the host's transform: size 8 at 60 spans 56 to 64.
void T_PointMarkerElement::GetDocumentBounds(T_DRect* out) {
  const double half = Size() / 2.0;
  *out = {element_x_ - half, element_y_ - half, element_x_ + half, element_y_ + half};
}

// Needs no visual, so a hidden marker can still be hit. The area is a square, also for a diamond,
// and its edges count as inside.
bool T_PointMarkerElement::HitTest(const T_ElementHost* host, const T_HitQuery* query) {
  if (query == nullptr) return false;
  double dx, dy;
  TransformPoint2(host != nullptr ? host->transform : nullptr, element_x_, element_y_, &dx, &dy);
  const double reach = Size() / 2.0 + kMarkerHitTolerance;
  return query->x >= dx - reach && query->x <= dx + reach && query->y >= dy - reach && query->y <= dy + reach;
}

}  // namespace canvas_ns
