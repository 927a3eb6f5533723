// T_EdgeMarkerElement: a small polygon against one side or at one corner of
// a rectangle given by two corner points: a bar, a wedge, a bar with a
// pointed end or a corner triangle, chosen by the style of the record in
// force and by the placement flags taken from the drawing state.
#ifndef CANVAS_EDGE_MARKER_H_
#define CANVAS_EDGE_MARKER_H_

#include <cstdint>

#include "canvas/scene_element.h"
#include "canvas/shape_kinds.h"

namespace canvas_ns {

class T_EdgeMarkerElement : public T_SceneElement {
 public:
  static constexpr int32_t kMaxCorners = 14;
  static constexpr int32_t kMaxOutline = 10;

  // A new marker (count 0) with the drawing state's placement.
  static T_EdgeMarkerElement* Make(const T_DrawingState& state);

  T_SceneElement* Clone() override;
  void Realize() override;
  bool SetFlag3(bool flag) override { return SetStateFlag(2, flag, false); }
  void AddPoint(const T_DrawingState& state, const T_Point3& p) override;
  bool HitTest(const T_ElementHost* host, const T_HitQuery* query) override;
  void SetStyle(int32_t style, int32_t index) override;
  T_Point3 GetPosition() override { return {x_, y_, 0}; }
  T_WidthAndDepth CurrentWidthAndDepth() override { return WidthAndDepthInForce(); }
  void SetPosition(const T_Point3& p) override;
  void MoveBy(const T_Point3& d) override;
  void GetDocumentBounds(T_DRect* out) override;
  T_Own<T_Shape> MakeShape(IDC_GadgetHost* host) override;
  T_Own<T_GadRect> ShapeRect() override;

  // Builds the polygon for a style from the first two corner points and the
  // placement, in document coordinates before the position and transforms.
  void BuildOutline(int32_t style);
  const T_GadXY* Outline() const { return outline_; }
  int32_t OutlineCount() const { return outline_count_; }
  int32_t CornerCount() const { return corner_count_; }
  int32_t Placement() const { return placement_; }
  const uint8_t* LineColour() const { return line_colour_; }
  // The polygon as drawn: device points relative to the device rectangle's
  // top-left corner, and that rectangle (right and bottom inclusive).
  const T_GadXY* DevicePoints() const { return device_; }
  T_DRect DeviceRect() const { return {double(rect_[0]), double(rect_[1]), double(rect_[2]), double(rect_[3])}; }
  double X() const { return x_; }
  double Y() const { return y_; }

 private:
  explicit T_EdgeMarkerElement(const T_DrawingState* state);
  void PointedBar(int32_t x, int32_t y, int32_t a, int32_t b, bool left);
  // The outline through the transforms into device points and rectangle.
  void MapOutline();
  void Place();

  // Never read before they are written: a marker with fewer than two corner
  // points, or a corner style with an unknown placement, draws from (0, 0).
  T_GadXY corners_[kMaxCorners] = {};
  int32_t corner_count_ = 0;
  T_GadXY outline_[kMaxOutline] = {};
  int32_t outline_count_ = 0;
  T_GadXY device_[kMaxOutline] = {};
  // left, top, right + 1, bottom + 1 of the mapped outline around the
  // position's device point, and the device rectangle it gives.
  int32_t box_[4] = {0, 0, -1, -1};
  int32_t rect_[4] = {0, 0, -1, -1};
  double x_ = 0, y_ = 0;
  int32_t placement_ = 0;
  uint8_t line_colour_[4] = {255, 83, 86, 92};
};

}  // namespace canvas_ns

#endif  // CANVAS_EDGE_MARKER_H_
