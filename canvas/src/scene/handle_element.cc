/*
 * Draws a layout held through an LyhHandle and works out its bounds. Evaluate measures the layout
 * into box_, which is kept until a move marks it invalid; Relayout draws straight to the view's
 * renderer and does not use the box. Moves and visibility changes invalidate the covered area when
 * there is a view context.
 */
#include "canvas/handle_element.h"

#include <cmath>

#include "canvas/scene_constants.h"
#include "core/canvas_log.h"
#include "canvasrenderer/renderer.h"

namespace canvas_ns {

T_HandleElement::T_HandleElement(const T_DrawingState* state, LyhHandle* handle, bool owned)
    : T_SceneElement(state, 4), handle_(handle), owns_(owned) {
  if (state == nullptr) return;
  x_ = state->position[0];
  y_ = state->position[1];
}

T_HandleElement::~T_HandleElement() {
  if (owns_ && handle_ != nullptr) Lyh_Release(handle_);
}

T_HandleElement* T_HandleElement::Make(const T_DrawingState& state, LyhHandle* handle, bool owned) {
  return new T_HandleElement(&state, handle, owned);
}

T_SceneElement* T_HandleElement::Clone() {
  LyhHandle* handle = handle_;
  if (owns_ && handle_ != nullptr) {
    // An owned handle must be cloned, or both destructors would release the same one; a borrowed
    // one is shared.
    handle = Lyh_Clone(handle_);
    if (handle == nullptr) {
      CANVAS_LOG("\aHandleElement %p: the layout handle could not be cloned", static_cast<void*>(this));
      return nullptr;
    }
  }
  T_HandleElement* copy = new T_HandleElement(nullptr, handle, owns_);
  copy->x_ = x_, copy->y_ = y_;
  copy->visible_ = visible_;
  return copy;
}

void T_HandleElement::Evaluate() {
  // The layout as it stands at the view's playback time.
  const double time = context_ != nullptr && context_->clock != nullptr ? context_->clock->PlaybackTime() : 0.0;
  LyhEvaluated* evaluated = Lyh_Evaluate(handle_, 0, time);
  if (evaluated == nullptr) {
    CANVAS_LOG("\aHandleElement %p: layout %p could not be evaluated", static_cast<void*>(this),
               static_cast<void*>(handle_));
    box_ = {0, 0, 0, 0};
    // box_valid_ is not set here, so a later query can try again.
    return;
  }
  int32_t w = 0, h = 0;
  if (!Lyh_GetSize(evaluated, &w, &h)) w = h = 0;
  double ox = 0, oy = 0;
  if (!Lyh_GetOrigin(evaluated, &ox, &oy)) ox = oy = 0;
  const double baseline = Lyh_GetBaseline(evaluated);
  // The baseline is taken off the height: with y_ 50, origin -2 and baseline 9 the top is 39.
  const double left = ox + x_, top = oy + y_ - baseline;
  box_ = TransformRect(transform_, {left, top, left + w, top + h});
  box_valid_ = true;
  Lyh_ReleaseEvaluated(evaluated);
}

void T_HandleElement::Relayout() {
  if (!visible_ || context_ == nullptr) return;
  RndTarget* renderer = static_cast<RndTarget*>(context_->renderer);
  // The push and pop keep this element's transform from reaching whatever is drawn next.
  Rnd_PushState(renderer);
  Rnd_MultMatrix(renderer, transform_);
  Rnd_BindLayout(renderer, handle_);
  Rnd_MoveTo(renderer, x_, y_);
  Rnd_DrawBound(renderer);
  Rnd_PopState(renderer);
}

void T_HandleElement::InvalidateBox() {
  EnsureBox();
  InvalidateDeviceRect(context_, MapRectToDevice(context_, box_));
}

void T_HandleElement::MoveTo(double x, double y) {
  // An ignored move leaves the position as it was, so small MoveBy steps do not add up.
  if (std::fabs(x - x_) <= kHandleMoveThreshold && std::fabs(y - y_) <= kHandleMoveThreshold) return;
  const bool drawn = context_ != nullptr && visible_;
  // Covers the old place, so it must come before the position changes; the second call covers the
  // new one.
  if (drawn) InvalidateBox();
  // Also while not drawn: a box kept from the old place would answer the
  // old bounds.
  box_valid_ = false;
  x_ = x, y_ = y;
  if (drawn) InvalidateBox();
}

void T_HandleElement::SetPosition(const T_Point3& p) { MoveTo(p.x, p.y); }

void T_HandleElement::MoveBy(const T_Point3& d) { MoveTo(x_ + d.x, y_ + d.y); }

bool T_HandleElement::SetFlag5(bool flag) {
  if ((visible_ != 0) == flag) return false;
  visible_ = flag ? 1 : 0;
  // Needed both ways: hiding must repaint the area too.
  if (context_ != nullptr) InvalidateBox();
  return true;
}

bool T_HandleElement::GetLocalBounds(T_DRect* out) {
  EnsureBox();
  *out = box_;
  // True even after a failed evaluation, when the box is all zeros.
  return true;
}

void T_HandleElement::GetDocumentBounds(T_DRect* out) { GetLocalBounds(out); }

}  // namespace canvas_ns
