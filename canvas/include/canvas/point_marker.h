// T_PointMarkerElement: one point of a scene document marked by a small box
// or diamond. Its size and shape follow the style of its first appearance
// record, its colours the record in force.
#ifndef CANVAS_POINT_MARKER_H_
#define CANVAS_POINT_MARKER_H_

#include <cstdint>

#include "canvas/element_makers.h"
#include "canvas/scene_element.h"

namespace canvas_ns {

class T_PointMarkerElement : public T_SceneElement {
 public:
  // A new marker (count 0) at the drawing state's position.
  static T_PointMarkerElement* Make(const T_DrawingState& state);

  // The side in pixels for a marker kind, and whether it is drawn as a
  // diamond rather than a box.
  static int32_t SizeOfKind(int32_t kind);
  static bool IsDiamondKind(int32_t kind);

  T_SceneElement* Clone() override;
  void Realize() override;
  bool SetFlag3(bool flag) override { return SetStateFlag(2, flag, false); }
  bool HitTest(const T_ElementHost* host, const T_HitQuery* query) override;
  T_Point3 GetPosition() override { return {x_, y_, 0}; }
  T_WidthAndDepth CurrentWidthAndDepth() override { return WidthAndDepthInForce(); }
  void SetPosition(const T_Point3& p) override;
  void MoveBy(const T_Point3& d) override;
  void GetDocumentBounds(T_DRect* out) override;
  T_Own<T_Shape> MakeShape(IDC_GadgetHost* host) override;
  T_Own<T_GadRect> ShapeRect() override;

  double X() const { return x_; }
  double Y() const { return y_; }
  int32_t Size() const { return SizeOfKind(records_[0].style); }

 private:
  T_PointMarkerElement(const T_DrawingState* state);
  // The element position from the position, and the visual moved to it.
  void Place();

  double x_ = 0, y_ = 0;                  // document coordinates
  double element_x_ = 0, element_y_ = 0;  // through the element transform
};

}  // namespace canvas_ns

#endif  // CANVAS_POINT_MARKER_H_
