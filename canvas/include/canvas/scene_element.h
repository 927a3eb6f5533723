// T_SceneElement: the base of every element of a scene document. It carries
// the count, the transform and the identifier, the appearance records and
// state flags that decide how the element is drawn, and the visual: a layer
// child of the view's element host that shows the element's shape.
//
// Transforms are 4x4 column-major matrices (matrix4.h); 2-D use reads m0, m1,
// m4, m5, m12 and m13; a null transform is the identity.
#ifndef CANVAS_SCENE_ELEMENT_H_
#define CANVAS_SCENE_ELEMENT_H_

#include <cstdint>

#include "canvas/element_set.h"
#include "canvas/gadget.h"
#include "canvas/matrix4.h"
#include "canvas/scene_constants.h"
#include "canvas/scene_links.h"
#include "canvas/values.h"

namespace canvas_ns {

// The document's drawing state: the template every new element copies.
struct T_DrawingState {
  double transform[16];
  int32_t id;
  uint8_t colour[4];  // A, R, G, B
  double direction[3];
  double position[2];
  uint64_t reserved;
  const char* text;
  int32_t text_value;
  int32_t style;
  int32_t placement;
};

// Resets every field to its default: identity, zeros, no text.
void ResetDrawingState(T_DrawingState* state);

struct T_AppearanceRecord {
  uint8_t a, r, g, b;
  int32_t width;
  int32_t style;
};

// A rectangle of doubles: left, top, right, bottom; empty when right < left.
struct T_WidthAndDepth {
  int32_t width;
  float depth;
};

struct T_DRect {
  double left, top, right, bottom;
};

class IDC_SceneElement : public IDC_Unknown {
 public:
  static constexpr IDC_NamedGUID kId = {
      {0x6c1e07a5, 0x51d3, 0x4b0e, {0x9a, 0x47, 0x20, 0x8f, 0x3c, 0x61, 0xd5, 0x05}}, "canvas_ns::IDC_SceneElement"};
};

// An element is also the hit part that a hit test leaves in an element set:
// its depth, its position as hit information, and the hover, drop and
// cursor state that the interaction controller keeps on it.
class T_SceneElement : public kcom::TComponent<T_SceneElement, IDC_SceneElement, IDC_HitObject> {
 public:
  static constexpr int kMaxRecords = 5;

  static const IDC_NamedGUID& ClassRecord();
  static kcom::T_ClassLock& ClassLock() { return CanvasLibraryLock(); }

  // A new element of the same class (count 0, identity, identifier 0, no
  // host, no visual); null when it cannot be made.
  virtual T_SceneElement* Clone() = 0;
  virtual void Realize();
  virtual void Relayout() {}
  virtual void SetHost(const T_ElementHost* host);
  virtual void SetViewContext(const T_ViewContext* context) { context_ = context; }
  virtual bool IsShown() { return true; }
  // Flag setters answer true when the element must be drawn again.
  virtual bool SetSelected(bool flag) { return SetStateFlag(0, flag, true); }
  virtual bool IsSelected() { return state_flags_[0] != 0; }
  virtual bool SetFlag2(bool flag) { return SetStateFlag(1, flag, true); }
  virtual bool IsOption1() { return option_flags_[0] != 0; }
  virtual bool SetFlag3(bool flag) { return SetStateFlag(2, flag, true); }
  virtual bool IsOption2() { return option_flags_[1] != 0; }
  virtual bool SetFlag4(bool flag) { return SetOptionFlag(0, flag, false); }
  virtual bool IsOption3() { return option_flags_[2] != 0; }
  virtual bool SetFlag5(bool flag) { return SetVisibleFlag(flag); }
  virtual bool SetFlag6(bool flag) { return SetOptionFlag(1, flag, false); }
  virtual bool IsVisible() { return visible_ != 0; }
  virtual void SetDepth(float depth) { depth_ = depth; }
  virtual float GetDepth() { return depth_; }
  virtual void AddPoint(const T_DrawingState&, const T_Point3&) {}
  virtual void AddCurve(const T_DrawingState&, const T_Point3&, const T_Point3&) {}
  virtual void Finish(int32_t, int32_t, int32_t) {}
  virtual bool HitTest(const T_ElementHost*, const T_HitQuery*) { return false; }
  // Record index 0: every record; 1 to the record count: one.
  virtual void SetWidth(int32_t width, int32_t index);
  virtual void SetStyle(int32_t style, int32_t index);
  virtual void SetText(const char*, int32_t, int32_t) {}
  virtual void SetPosition(const T_Point3&) {}
  virtual void MoveBy(const T_Point3&) {}
  // The element's anchor (x, y, 0); zeros where a class has none.
  virtual T_Point3 GetPosition() { return {0, 0, 0}; }
  // The width of the record in force and the depth; zeros where a class
  // draws no records.
  virtual T_WidthAndDepth CurrentWidthAndDepth() { return {0, 0.0f}; }
  virtual void SetColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b, int32_t index);
  // False (and zeros) when the element has no local bounds.
  virtual bool GetLocalBounds(T_DRect* out);
  virtual void GetDocumentBounds(T_DRect* out) { *out = {0, 0, 0, 0}; }
  virtual void Refresh() {}

  // The shape of the visual (none by default) and its box in host gadget
  // coordinates.
  virtual T_Own<T_Shape> MakeShape(IDC_GadgetHost* host);
  virtual T_Own<T_GadRect> ShapeRect() { return T_GadRect::CreateEmptyRect(); }

  // --- as a hit part
  float HitDepth() override { return depth_; }
  // The element's translation (x, y, z) as three doubles.
  void ReadHitInfo(uint64_t* three_words) override;
  void ForHitItem(uint64_t) override {}
  void SetHovered(bool hovered) override { hovered_ = hovered; }
  void SetDropMark(bool mark) override { drop_mark_ = mark; }
  bool CursorRequest(int32_t* kind, float* priority) override;
  // Kind 0: the element asks for no cursor.
  void SetCursorRequest(int32_t kind, float priority) { cursor_kind_ = kind, cursor_priority_ = priority; }
  bool IsHovered() const { return hovered_; }
  bool HasDropMark() const { return drop_mark_; }
  IDC_HitObject* AsHitPart() { return this; }

  int32_t Id() const { return id_; }
  const double* Transform() const { return transform_; }
  T_Gadget* Visual() const { return visual_.Get(); }
  const T_ElementHost* Host() const { return host_; }
  const T_ViewContext* ViewContext() const { return context_; }
  int32_t RecordCount() const { return record_count_; }
  const T_AppearanceRecord& Record(int index) const { return records_[index]; }
  // The record that the state flags put in force.
  const T_AppearanceRecord& RecordInForce() const;
  void Unrealize();

 protected:
  // Identity and identifier 0 (a clone), or the drawing state's transform,
  // identifier and style.
  T_SceneElement(const T_DrawingState* state, int record_count);
  ~T_SceneElement() override;

  // The class's default colours and widths; each record keeps its style.
  void SetDefaultRecords(const T_AppearanceRecord* defaults, int count);
  // The records, the flags and the depth into a clone.
  void CopyAppearanceTo(T_SceneElement* target) const;
  bool SetStateFlag(int which, bool flag, bool answer);
  // The colour of one record (index 1 to the count) or all (0), not drawn.
  void StoreColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b, int32_t index);
  bool SetOptionFlag(int which, bool flag, bool answer);
  bool SetVisibleFlag(bool flag);
  // The index of the record in force among the state flags (a fourth state
  // flag, where a class has one, selects record 4 last).
  virtual int RecordIndexInForce() const;
  // The brush of the record in force to the shape; fill by default.
  virtual void ApplyBrush(T_Shape* shape, T_Own<T_PaintStyle> brush) { shape->SetFill(std::move(brush)); }
  void Restyle();
  void ApplyVisibility();
  T_WidthAndDepth WidthAndDepthInForce() const { return {RecordInForce().width, depth_}; }
  // The visual to the position mapped through the host transform.
  void MoveVisual(double x, double y);

  double transform_[16];
  int32_t id_ = 0;
  T_AppearanceRecord records_[kMaxRecords] = {};
  int record_count_;
  uint8_t state_flags_[4] = {0, 0, 0, 0};
  uint8_t option_flags_[3] = {0, 0, 0};
  uint8_t visible_ = 1;
  float depth_ = 0.0f;
  T_Own<T_Gadget> visual_;
  const T_ElementHost* host_ = nullptr;
  const T_ViewContext* context_ = nullptr;
  bool hovered_ = false;
  bool drop_mark_ = false;
  int32_t cursor_kind_ = 0;
  float cursor_priority_ = 0.0f;

 private:
  template <class F>
  void EachRecord(int32_t index, F&& f);
};

// A counted brush for the host's renderer: A<<24 | B<<16 | G<<8 | R.
T_Own<T_PaintStyle> MakeBrush(IDC_GadgetHost* host, uint8_t a, uint8_t r, uint8_t g, uint8_t b);
uint32_t PackColour(uint8_t a, uint8_t r, uint8_t g, uint8_t b);
T_Own<T_GadRect> MakeIntRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
// Truncated toward zero, grown by one on every side, invalidated on the
// context's gadget.
void InvalidateDeviceRect(const T_ViewContext* context, const T_DRect& rect);
// The bounding rectangle of the four corners through the 2-D transform.
T_DRect TransformRect(const double* transform, const T_DRect& rect);
// Both corners through the context's 2-D transform, not sorted.
T_DRect MapRectToDevice(const T_ViewContext* context, const T_DRect& rect);
// The bounds of an element without a host: (0, 0, c, c), an empty extent.
inline T_DRect NoHostBounds() { return {0, 0, kEmptyExtent, kEmptyExtent}; }

}  // namespace canvas_ns

#endif  // CANVAS_SCENE_ELEMENT_H_
