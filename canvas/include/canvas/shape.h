// Shapes: what a windowless gadget shows. A shape (the model) holds the
// drawing properties and makes two short-lived companions on demand: a
// renderer, which paints it through the host's painter, and a hit area,
// which answers whether a point lies on it and how large its content
// naturally is. The kinds (shape_kinds.h) add their own fields and drawing.
#ifndef CANVAS_SHAPE_H_
#define CANVAS_SHAPE_H_

#include <windows.h>

#include <cstdint>

#include "base/string.h"
#include "canvas/values.h"

namespace canvas_ns {

class IDC_GadgetHost;
class T_ShapeRenderer;
class T_ShapeHitArea;

class T_Shape : public intui_msg::IDC_SimplePoolObject {
 public:
  // The six reference properties. The renderer gets copies of all but
  // kModelOnly; the hit area gets kOption.
  enum T_Property : int32_t {
    kOption = 0,     // T_GadOption
    kFill = 1,       // T_PaintStyle
    kOutline = 2,    // T_PaintStyle
    kModelOnly = 3,  // stays with the model
    kBox = 4,        // T_GadRect: place and size in gadget coordinates
    kOverlay = 5,    // T_PaintStyle of the overlay frame
    kPropertyCount = 6
  };

  virtual ~T_Shape() = default;
  void Dispose() { delete this; }

  // An equal model of the same kind, owned by the caller; null on failure.
  virtual T_Own<T_Shape> Clone() const = 0;
  // A renderer with copies of the drawing properties; null on failure.
  virtual T_Own<T_ShapeRenderer> CreateRenderer();
  // A hit area with a copy of the option; null on failure.
  virtual T_Own<T_ShapeHitArea> CreateHitArea();

  // Paints the shape (or its overlay) into `area`, window coordinates with
  // exclusive right and bottom; the renderer has clipped the context.
  virtual void Draw(const T_ShapeRenderer& renderer, const RECT& area, HDC dc) = 0;
  virtual void DrawOverlay(const T_ShapeRenderer& renderer, const RECT& area, HDC dc);
  // The size the content wants: by default the box's size, (0, 0) without.
  virtual T_Own<T_GadPoint> NaturalSize();
  // True when the shape wants to be hidden whatever its renderer's state.
  virtual bool HideQuery() { return false; }
  // A new text for the kinds that show one; the others ignore it.
  virtual void SetText(const char* text, CodePageSelector selector) {
    (void)text, (void)selector;
  }

  const T_GadRect* GetShapeBox() const { return Box(); }
  // Each setter takes ownership and releases the value held before.
  void SetShapeBox(T_Own<T_GadRect> box) { props_[kBox] = std::move(box); }
  void SetFill(T_Own<T_PaintStyle> fill) { props_[kFill] = std::move(fill); }
  void SetOutline(T_Own<T_PaintStyle> outline) { props_[kOutline] = std::move(outline); }
  void SetOption(T_Own<T_GadOption> option) { props_[kOption] = std::move(option); }
  void SetOverlay(T_Own<T_PaintStyle> overlay) { props_[kOverlay] = std::move(overlay); }
  void SetProperty(T_Property which, T_Own<T_GadValue> value) { props_[which] = std::move(value); }
  const T_GadValue* Property(T_Property which) const { return props_[which].Get(); }

  // The outline width in pixels (0 is drawn as 1) and a second word for
  // the kinds.
  int32_t LineWidth() const { return line_width_; }
  void SetLineWidth(int32_t width) { line_width_ = width; }
  int32_t Word() const { return word_; }
  void SetWord(int32_t word) { word_ = word; }

  IDC_GadgetHost* Host() const { return host_; }

 protected:
  explicit T_Shape(IDC_GadgetHost* host) : host_(host) {}
  // The common copy: both integers and a copy of every property. False
  // when a copy could not be made.
  bool CopyCommon(const T_Shape& source);
  // Hands a new renderer of any kind the copies every renderer gets; an
  // empty holder stays empty (logged).
  T_Own<T_ShapeRenderer> SetUpRenderer(T_Own<T_ShapeRenderer> renderer);
  const T_GadRect* Box() const { return static_cast<const T_GadRect*>(props_[kBox].Get()); }

 private:
  int32_t line_width_ = 0;
  int32_t word_ = 0;
  T_Own<T_GadValue> props_[kPropertyCount];
  IDC_GadgetHost* host_;
};

class T_ShapeRenderer : public intui_msg::IDC_SimplePoolObject {
 public:
  virtual ~T_ShapeRenderer() = default;
  void Dispose() { delete this; }

  // The properties handed over by the model (the setters take ownership).
  void SetLineWidth(int32_t width) { line_width_ = width; }
  void SetWord(int32_t word) { word_ = word; }
  void SetProperty(T_Shape::T_Property which, T_Own<T_GadValue> value);
  const T_GadValue* Property(T_Shape::T_Property which) const { return props_[which].Get(); }
  const T_PaintStyle* Fill() const;
  const T_PaintStyle* Outline() const;
  const T_PaintStyle* OverlayStyle() const;
  int32_t LineWidth() const { return line_width_; }
  int32_t Word() const { return word_; }

  void SetOrigin(T_Own<T_GadPoint> origin) { origin_ = std::move(origin); }
  void SetClip(const T_GadRect* clip) { clip_ = CloneOf(clip); }
  void SetBounds(const T_GadRect* bounds) { bounds_ = CloneOf(bounds); }
  void SetBounds(T_Own<T_GadRect> bounds) { bounds_ = std::move(bounds); }
  void SetState(T_Own<T_GadOption> state) { state_ = std::move(state); }
  const T_GadRect* Bounds() const { return bounds_.Get(); }
  const T_GadPoint* Origin() const { return origin_.Get(); }

  // The model's drawing into the bounds; nothing without bounds.
  virtual void Paint();
  virtual void PaintOverlay();
  // The same into `rect` (the bounds when null); with `overlay`, the
  // model's overlay is drawn there first.
  void PaintTo(const T_GadRect* rect, const T_GadRect* overlay);
  // The gadget's area is drawn (Shown) or erased (Hidden) at the next paint.
  void Shown();
  void Hidden();
  // Invalidates the change from the current bounds to `new_box`.
  void InvalidateChange(bool erase, const T_GadRect* new_box);
  void Refresh();

 protected:
  friend class T_Shape;
  explicit T_ShapeRenderer(T_Shape* model) : host_(model->Host()), model_(model) {}
  IDC_GadgetHost* host() const { return host_; }
  T_Shape* model() const { return model_; }

 private:
  enum class T_Drawing { kShape, kOverlay };
  void Run(const T_GadRect& rect, const T_GadRect* overlay, T_Drawing drawing);

  int32_t line_width_ = 0;
  int32_t word_ = 0;
  T_Own<T_GadValue> props_[T_Shape::kPropertyCount];
  T_Own<T_GadRect> bounds_;
  T_Own<T_GadRect> clip_;
  T_Own<T_GadPoint> origin_;
  T_Own<T_GadOption> state_;
  IDC_GadgetHost* host_;
  T_Shape* model_;
};

class T_ShapeHitArea : public intui_msg::IDC_SimplePoolObject {
 public:
  virtual ~T_ShapeHitArea() = default;
  void Dispose() { delete this; }

  void SetOption(T_Own<T_GadValue> option) { option_ = std::move(option); }
  // True when the model has a box and (x, y) lies inside it.
  bool Contains(int32_t x, int32_t y) const;
  // The box's top-left corner; (0, 0) without a box.
  T_Own<T_GadPoint> Position() const;
  T_Own<T_GadPoint> NaturalSize() const { return model_->NaturalSize(); }

 protected:
  friend class T_Shape;
  explicit T_ShapeHitArea(T_Shape* model) : model_(model) {}

 private:
  T_Own<T_GadValue> option_;
  T_Shape* model_;
};

}  // namespace canvas_ns

#endif  // CANVAS_SHAPE_H_
