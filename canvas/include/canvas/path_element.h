// T_PathElement and T_FreePathElement: polylines and polygons built point by
// point from straight and quadratic segments, flattened on realisation into
// integer device points and shown as a path shape, or as a filled polygon
// for style 9.
#ifndef CANVAS_PATH_ELEMENT_H_
#define CANVAS_PATH_ELEMENT_H_

#include <cstdint>
#include <vector>

#include "canvas/scene_element.h"
#include "canvas/shape_kinds.h"

namespace canvas_ns {

class T_PathElement : public T_SceneElement {
 public:
  enum T_SegmentKind : int32_t { kEnd = 0, kMove = 1, kLine = 2, kCurve = 3 };
  struct T_Segment {
    int32_t kind;
    double x, y;          // the point, or the control point of a curve
    uint8_t colour[4];    // A, R, G, B: the drawing colour when added
    double x2, y2;        // the end point of a curve
    uint8_t colour2[4];
  };
  using T_Figure = std::vector<T_Segment>;

  // A new path (count 0); `closed` joins its last point to its first.
  static T_PathElement* Make(const T_DrawingState& state, bool closed);

  T_SceneElement* Clone() override;
  void Realize() override;
  bool IsShown() override { return !empty_; }
  bool SetFlag3(bool flag) override { return SetStateFlag(2, flag, false); }
  void AddPoint(const T_DrawingState& state, const T_Point3& p) override;
  void AddCurve(const T_DrawingState& state, const T_Point3& control, const T_Point3& end) override;
  void Finish(int32_t, int32_t, int32_t) override;
  bool HitTest(const T_ElementHost* host, const T_HitQuery* query) override;
  T_Point3 GetPosition() override { return {x_, y_, 0}; }
  T_WidthAndDepth CurrentWidthAndDepth() override { return WidthAndDepthInForce(); }
  void SetPosition(const T_Point3& p) override;
  void MoveBy(const T_Point3& d) override;
  void GetDocumentBounds(T_DRect* out) override;
  T_Own<T_Shape> MakeShape(IDC_GadgetHost* host) override;
  T_Own<T_GadRect> ShapeRect() override;

  // The fourth state flag (record 4 when no other state flag is set) and the
  // third option flag; both answer false, the state flag restyles.
  bool SetFlag4th(bool flag) { return SetStateFlag(3, flag, false); }
  bool SetOption3(bool flag) { return SetOptionFlag(2, flag, false); }

  // Flattens the last figure into device points with a style's rules
  // (styles 3 and 9 get no one-pixel margin).
  void BuildDevicePoints(int32_t style);
  const std::vector<T_GadXY>& DevicePoints() const { return points_; }
  // The shape's rectangle in device coordinates (right, bottom inclusive).
  T_DRect DeviceRect() const { return {double(rect_[0]), double(rect_[1]), double(rect_[2]), double(rect_[3])}; }
  const std::vector<T_Figure>& Figures() const { return figures_; }
  bool IsClosed() const { return closed_ != 0; }
  bool IsEmpty() const { return empty_ != 0; }

 protected:
  T_PathElement(const T_DrawingState* state, bool closed);
  // A copy of this path's own fields into a new element of the class.
  void CopyPathTo(T_PathElement* copy) const;

 private:
  void ApplyBrush(T_Shape* shape, T_Own<T_PaintStyle> brush) override;
  void Emit(double x, double y);
  void FlattenCurve(double ax, double ay, const T_Segment& curve);
  void Place();

  std::vector<T_Figure> figures_;
  std::vector<T_GadXY> points_;  // relative to the device box, margin included
  int32_t box_[4] = {0, 0, -1, -1};  // left, top, right, bottom around the position's device point
  int32_t margin_ = 0;
  int32_t rect_[4] = {0, 0, -1, -1};
  double x_ = 0, y_ = 0;
  uint8_t closed_ = 0;
  uint8_t empty_ = 1;
};

// The same path made by the document's free-path drawing: never closed at
// creation; its clone is a free path again.
class T_FreePathElement : public T_PathElement {
 public:
  static T_FreePathElement* Make(const T_DrawingState& state);
  T_SceneElement* Clone() override;

 private:
  explicit T_FreePathElement(const T_DrawingState* state) : T_PathElement(state, false) {}
};

}  // namespace canvas_ns

#endif  // CANVAS_PATH_ELEMENT_H_
