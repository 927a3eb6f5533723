/*
 * Holds what the shape kinds share: copying of properties, creation of renderers and hit areas,
 * and the frame around a painted area. A shape hands copies of its properties to a renderer, which
 * then supplies the device context, clipping and origin and calls back into the shape's Draw or
 * DrawOverlay. Gadget rectangles include their right and bottom edges, and they are turned into
 * window rectangles just before GDI sees them. Showing, hiding and changing go to the host as
 * invalidations.
 */
#include "canvas/shape.h"

#include "base/handles.h"
#include "canvas/host_interface.h"
#include "core/canvas_log.h"

namespace canvas_ns {
namespace {

T_Own<T_GadValue> CopyOf(const T_GadValue* value) {
  return T_Own<T_GadValue>(value ? value->CloneValue() : nullptr);
}

template <class T>
const T* As(const T_GadValue* value) {
  // The cast is unchecked, so the caller must ask for the type that is stored in that property
  // slot.
  return static_cast<const T*>(value);
}

// Window rectangle (exclusive right and bottom) of a gadget rectangle.
RECT WindowRect(const T_GadRect& rect, const T_GadPoint* origin) {
  const int32_t ox = origin ? origin->X() : 0, oy = origin ? origin->Y() : 0;
  return RECT{rect.Left() + ox, rect.Top() + oy, rect.Right() + 1 + ox, rect.Bottom() + 1 + oy};
}

}  // namespace

// ---------------------------------------------------------------------------
// T_Shape

bool T_Shape::CopyCommon(const T_Shape& source) {
  line_width_ = source.line_width_;
  word_ = source.word_;
  for (int i = 0; i < kPropertyCount; ++i) {
    props_[i] = CopyOf(source.props_[i].Get());
    // An empty source slot is fine; a set one that came out empty is a failed copy. The target is
    // then only partly filled, and the Clone methods discard it.
    if (source.props_[i] && !props_[i]) return false;
  }
  return true;
}

T_Own<T_ShapeRenderer> T_Shape::CreateRenderer() {
  return SetUpRenderer(T_Own<T_ShapeRenderer>(new T_ShapeRenderer(this)));
}

// Takes any renderer, so a shape kind can pass its own type. The renderer gets copies and does not
// follow later changes to the shape's properties.
T_Own<T_ShapeRenderer> T_Shape::SetUpRenderer(T_Own<T_ShapeRenderer> renderer) {
  if (!renderer) {
    CANVAS_LOG("\aout of memory for a shape renderer");
    return renderer;
  }
  renderer->SetProperty(kOption, CopyOf(props_[kOption].Get()));
  renderer->SetLineWidth(line_width_);
  renderer->SetWord(word_);
  renderer->SetProperty(kFill, CopyOf(props_[kFill].Get()));
  renderer->SetProperty(kOutline, CopyOf(props_[kOutline].Get()));
  renderer->SetBounds(Box());
  renderer->SetProperty(kOverlay, CopyOf(props_[kOverlay].Get()));
  return renderer;
}

T_Own<T_ShapeHitArea> T_Shape::CreateHitArea() {
  T_Own<T_ShapeHitArea> area(new T_ShapeHitArea(this));
  if (!area) {
    CANVAS_LOG("\aout of memory for a shape hit area");
    return area;
  }
  area->SetOption(CopyOf(props_[kOption].Get()));
  return area;
}

void T_Shape::DrawOverlay(const T_ShapeRenderer& renderer, const RECT& area, HDC dc) {
  const T_PaintStyle* style = renderer.OverlayStyle();
  if (style == nullptr) return;
  // The mask drops the top byte, which is not part of an RGB colour for GDI.
  T_GdiObject<HBRUSH> brush(CreateSolidBrush(style->ColourValue() & 0xFFFFFF));
  if (brush) FrameRect(dc, &area, brush.Get());
}

T_Own<T_GadPoint> T_Shape::NaturalSize() {
  const T_GadRect* box = Box();
  return box ? box->GetSize() : T_GadPoint::CreatePoint(0, 0);
}

// ---------------------------------------------------------------------------
// T_ShapeRenderer

void T_ShapeRenderer::SetProperty(T_Shape::T_Property which, T_Own<T_GadValue> value) {
  // The box is not kept in the property array but as the bounds that the paint calls use.
  if (which == T_Shape::kBox) {
    bounds_ = T_Own<T_GadRect>(static_cast<T_GadRect*>(value.Take()));
    return;
  }
  props_[which] = std::move(value);
}

const T_PaintStyle* T_ShapeRenderer::Fill() const { return As<T_PaintStyle>(props_[T_Shape::kFill].Get()); }
const T_PaintStyle* T_ShapeRenderer::Outline() const {
  return As<T_PaintStyle>(props_[T_Shape::kOutline].Get());
}
const T_PaintStyle* T_ShapeRenderer::OverlayStyle() const {
  return As<T_PaintStyle>(props_[T_Shape::kOverlay].Get());
}

void T_ShapeRenderer::Run(const T_GadRect& rect, const T_GadRect* overlay, T_Drawing drawing) {
  HDC dc = host_ ? host_->AcquireDC() : nullptr;
  if (dc == nullptr) return;
  // Saving the context lets the single restore at the end undo both clip changes and whatever the
  // shape selected.
  const int saved = SaveDC(dc);
  // Drawing stays inside the clip rectangle, whatever the kind does.
  if (clip_) {
    const RECT clip = WindowRect(*clip_, origin_.Get());
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  }
  // Drawn before the clip is narrowed to the shape's area, so an overlay rectangle may reach
  // beyond the shape, and the shape is painted on top of it.
  if (overlay != nullptr) model_->DrawOverlay(*this, WindowRect(*overlay, origin_.Get()), dc);
  const RECT area = WindowRect(rect, origin_.Get());
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  if (drawing == T_Drawing::kShape) {
    model_->Draw(*this, area, dc);
  } else {
    model_->DrawOverlay(*this, area, dc);
  }
  RestoreDC(dc, saved);
  host_->ReleaseDC(dc);
}

void T_ShapeRenderer::Paint() {
  if (bounds_) Run(*bounds_, nullptr, T_Drawing::kShape);
}

void T_ShapeRenderer::PaintOverlay() {
  if (bounds_) Run(*bounds_, nullptr, T_Drawing::kOverlay);
}

void T_ShapeRenderer::PaintTo(const T_GadRect* rect, const T_GadRect* overlay) {
  // Without a rectangle the shape is painted at its own bounds; if these are missing too, nothing
  // is drawn.
  if (rect == nullptr) rect = bounds_.Get();
  if (rect != nullptr) Run(*rect, overlay, T_Drawing::kShape);
}

void T_ShapeRenderer::Shown() {
  if (host_ && bounds_) host_->Invalidate(bounds_.Get(), origin_.Get());
}

void T_ShapeRenderer::Hidden() {
  if (host_ && bounds_) host_->InvalidateErase(bounds_.Get(), origin_.Get());
}

void T_ShapeRenderer::InvalidateChange(bool erase, const T_GadRect* new_box) {
  // Passes the old bounds and the new box together, so one call covers both places.
  if (host_) host_->InvalidateMove(bounds_.Get(), new_box, false, erase, origin_.Get());
}

void T_ShapeRenderer::Refresh() {
  // A missing state counts as 1 and so takes the erasing branch, as 2 does. Any other value, such
  // as 0, redraws without erasing unless the model's HideQuery is true.
  const int32_t state = state_ ? state_->Value() : 1;
  if (model_->HideQuery() || state == 1 || state == 2) {
    Hidden();
  } else {
    Shown();
  }
}

// ---------------------------------------------------------------------------
// T_ShapeHitArea

bool T_ShapeHitArea::Contains(int32_t x, int32_t y) const {
  const T_GadRect* box = model_->GetShapeBox();
  // All four edges belong to the area: a box from 10 to 19 is hit at both 10 and 19, but not at
  // 20.
  return box && x >= box->Left() && x <= box->Right() && y >= box->Top() && y <= box->Bottom();
}

T_Own<T_GadPoint> T_ShapeHitArea::Position() const {
  const T_GadRect* box = model_->GetShapeBox();
  return box ? box->TopLeft() : T_GadPoint::CreatePoint(0, 0);
}

}  // namespace canvas_ns
