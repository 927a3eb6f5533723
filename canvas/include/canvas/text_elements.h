// The elements that show a text through one text shape: T_LabelElement (a
// text it owns, placed beside, above, below or centred on an anchor point,
// in the colour of the record in force) and T_TextElement (a text the
// client keeps alive, at a point, in the text shape's own colours).
#ifndef CANVAS_TEXT_ELEMENTS_H_
#define CANVAS_TEXT_ELEMENTS_H_

#include <cstdint>

#include "base/string.h"
#include "canvas/scene_element.h"

namespace canvas_ns {

// What the two text elements share: the position, the text option handed
// to the shape, the placement, and bounds from the shape's top-left corner.
class T_TextShapeElement : public T_SceneElement {
 public:
  void Realize() override;
  bool HitTest(const T_ElementHost* host, const T_HitQuery* query) override;
  T_Point3 GetPosition() override { return {x_, y_, 0}; }
  T_WidthAndDepth CurrentWidthAndDepth() override { return WidthAndDepthInForce(); }
  void SetPosition(const T_Point3& p) override;
  void MoveBy(const T_Point3& d) override;
  void GetDocumentBounds(T_DRect* out) override;
  T_Own<T_Shape> MakeShape(IDC_GadgetHost* host) override;
  T_Own<T_GadRect> ShapeRect() override;

  // The device point of the shape's top-left corner.
  virtual void Anchor(double* x, double* y);
  virtual const char* Characters() const = 0;
  int32_t TextOption() const { return option_; }
  int32_t Placement() const { return placement_; }
  double X() const { return x_; }
  double Y() const { return y_; }

 protected:
  explicit T_TextShapeElement(const T_DrawingState* state);
  void CopyTextFieldsTo(T_TextShapeElement* copy) const;
  // The shape's width and height; false without a visual.
  bool ShapeExtent(double* w, double* h) const;
  // Shows or hides a new visual after it was fitted to its text.
  virtual void ApplyNewVisibility() { ApplyVisibility(); }
  // The visual to the (truncated) anchor point.
  void Place();

  double x_ = 0, y_ = 0;
  int32_t option_ = 0;
  int32_t placement_ = 0;
};

class T_LabelElement : public T_TextShapeElement {
 public:
  // A new label (count 0) with a copy of the drawing state's text.
  static T_LabelElement* Make(const T_DrawingState& state);

  T_SceneElement* Clone() override;
  bool SetFlag3(bool flag) override { return SetStateFlag(2, flag, false); }
  void SetStyle(int32_t style, int32_t index) override;
  void SetText(const char* text, int32_t ignored, int32_t option) override;
  void Anchor(double* x, double* y) override;
  const char* Characters() const override;

 private:
  explicit T_LabelElement(const T_DrawingState* state);
  void ApplyBrush(T_Shape* shape, T_Own<T_PaintStyle> brush) override;

  T_String text_;
};

// The data record of a text element: `record` begins with the text pointer.
struct T_TextElementData {
  const void* record;
  int32_t option;
};

class T_TextElement : public T_TextShapeElement {
 public:
  // A new text element (count 0) on the data record; null without one. The
  // element keeps the record's text pointer, not a copy.
  static T_TextElement* Make(const T_DrawingState& state, const T_TextElementData* data);

  T_SceneElement* Clone() override;
  void Realize() override;
  // The state flags only store: the text shape keeps its own colours.
  bool SetSelected(bool flag) override { return SetStateOnly(0, flag, true); }
  bool SetFlag2(bool flag) override { return SetStateOnly(1, flag, true); }
  bool SetFlag3(bool flag) override { return SetStateOnly(2, flag, false); }
  bool SetFlag5(bool flag) override;
  // Colours are stored and reported, never drawn.
  void SetColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b, int32_t index) override;
  const char* Characters() const override { return text_ != nullptr ? text_ : ""; }
  const char* TextPointer() const { return text_; }

 private:
  T_TextElement(const T_DrawingState* state, const char* text, int32_t option);
  void ApplyBrush(T_Shape*, T_Own<T_PaintStyle>) override {}
  void ApplyNewVisibility() override { ShowByFlag(); }
  bool SetStateOnly(int which, bool flag, bool answer);
  void ShowByFlag();

  const char* text_;
};

}  // namespace canvas_ns

#endif  // CANVAS_TEXT_ELEMENTS_H_
