/*
 * Implements the common part of a scene element: a table of appearance records, flags that choose
 * the record in force, and one gadget that displays it in the host. SetHost stores the host and
 * drops the old gadget; a later Realize creates a new one, takes a shape from the MakeShape hook,
 * paints it and sets its visibility. State, visibility and colour setters write the element's
 * fields first and then update the gadget if there is one, so Realize can rebuild the display from
 * the fields. The free functions at the end pack colours and map or invalidate rectangles.
 */
#include "canvas/scene_element.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "canvas/gadget_host.h"
#include "canvas/scene_constants.h"
#include "core/canvas_log.h"

namespace canvas_ns {

// The identity must follow the memset, which would wipe it; an all-zero matrix would collapse
// points onto the origin. Clearing by bytes requires T_DrawingState to stay a plain struct.
void ResetDrawingState(T_DrawingState* state) {
  std::memset(state, 0, sizeof *state);
  SetIdentity4(state->transform);
}

const IDC_NamedGUID& T_SceneElement::ClassRecord() {
  static const IDC_NamedGUID record = {
      {0x6c1e07b2, 0x51d3, 0x4b0e, {0x9a, 0x47, 0x20, 0x8f, 0x3c, 0x61, 0xd5, 0x12}}, "canvas_ns::T_SceneElement"};
  return record;
}

// A count of 0 becomes 1, and one above kMaxRecords is cut, so loops up to record_count_ stay
// inside records_. The state's style goes into the whole array, even past record_count_.
T_SceneElement::T_SceneElement(const T_DrawingState* state, int record_count)
    : record_count_(std::clamp(record_count, 1, kMaxRecords)) {
  SetIdentity4(transform_);
  if (state == nullptr) return;
  std::memcpy(transform_, state->transform, sizeof transform_);
  id_ = state->id;
  for (T_AppearanceRecord& record : records_) record.style = state->style;
}

T_SceneElement::~T_SceneElement() { Unrealize(); }

// The words receive the bit patterns of three doubles, the translation part of the transform. Read
// them back as doubles, not as integers.
void T_SceneElement::ReadHitInfo(uint64_t* three_words) {
  if (three_words == nullptr) return;
  const double where[3] = {transform_[12], transform_[13], transform_[14]};
  std::memcpy(three_words, where, sizeof where);
}

// Kind 0 means no request, and the outputs then keep their old contents.
bool T_SceneElement::CursorRequest(int32_t* kind, float* priority) {
  if (cursor_kind_ == 0) return false;
  if (kind != nullptr) *kind = cursor_kind_;
  if (priority != nullptr) *priority = cursor_priority_;
  return true;
}

// Each default replaces a record whole, so the style that the constructor took from the drawing
// state is saved and put back.
void T_SceneElement::SetDefaultRecords(const T_AppearanceRecord* defaults, int count) {
  for (int i = 0; i < count && i < kMaxRecords; ++i) {
    const int32_t style = records_[i].style;
    records_[i] = defaults[i];
    records_[i].style = style;
  }
}

// The target keeps its own id, transform, host and record_count_. If it was built with a smaller
// count, its setters can't reach the surplus records copied here.
void T_SceneElement::CopyAppearanceTo(T_SceneElement* target) const {
  std::memcpy(target->records_, records_, sizeof records_);
  std::memcpy(target->state_flags_, state_flags_, sizeof state_flags_);
  std::memcpy(target->option_flags_, option_flags_, sizeof option_flags_);
  target->visible_ = visible_;
  target->depth_ = depth_;
}

// The first set flag wins: with flags 1 and 2 both set, the answer is 2. The result counts from 0
// while the setters count from 1, so index 3 here is record 4 for SetColor.
int T_SceneElement::RecordIndexInForce() const {
  if (state_flags_[0] != 0) return 3;
  if (state_flags_[1] != 0) return 2;
  if (state_flags_[2] != 0) return 1;
  if (record_count_ > 4 && state_flags_[3] != 0) return 4;
  return 0;
}

const T_AppearanceRecord& T_SceneElement::RecordInForce() const { return records_[RecordIndexInForce()]; }

namespace {

// The host's integer layer for a depth, kept inside its 16-bit range.
int16_t LayerOf(float depth) {
  // The clamp works on the double because casting a value outside the 16-bit range is undefined.
  // Truncation goes toward zero, so 0.7 and -0.7 both give layer 0.
  const double layer = std::trunc(static_cast<double>(depth) * kLayerFactor);
  return static_cast<int16_t>(std::clamp(layer, static_cast<double>(SHRT_MIN), static_cast<double>(SHRT_MAX)));
}

}  // namespace

// A second call is harmless, because an existing gadget ends it at once.
void T_SceneElement::Realize() {
  if (host_ == nullptr || host_->gadget == nullptr || visual_) return;
  visual_ = host_->gadget->CreateGadget(LayerOf(depth_));
  if (!visual_) {
    CANVAS_LOG("\aSceneElement %p: the host made no visual", static_cast<void*>(this));
    return;
  }
  // When MakeShape yields nothing, the gadget stays without a model. Otherwise the box and brush
  // are set first, since the move into SetModel empties the local owner.
  if (T_Own<T_Shape> shape = MakeShape(host_->gadget)) {
    shape->SetShapeBox(ShapeRect());
    const T_AppearanceRecord& record = RecordInForce();
    ApplyBrush(shape.Get(), MakeBrush(host_->gadget, record.a, record.r, record.g, record.b));
    visual_->SetModel(std::move(shape));
  }
  ApplyVisibility();
}

// Take empties visual_ before Dispose runs, so a repeated call finds nothing to do.
void T_SceneElement::Unrealize() {
  // Dispose asks the owning host to remove the gadget first.
  if (T_Gadget* visual = visual_.Take()) visual->Dispose();
}

// Hosts are compared by address, not by content. No new gadget is made here; Realize has to be
// called for that.
void T_SceneElement::SetHost(const T_ElementHost* host) {
  if (host == host_) return;
  host_ = host;
  Unrealize();
}

T_Own<T_Shape> T_SceneElement::MakeShape(IDC_GadgetHost*) { return T_Own<T_Shape>(); }

void T_SceneElement::ApplyVisibility() {
  if (!visual_) return;
  // Both conditions must hold, so a state flag that puts a record with alpha 0 in force hides an
  // element whose visible_ is 1.
  visual_->SetVisible(visible_ != 0 && RecordInForce().a != 0);
}

void T_SceneElement::Restyle() {
  if (!visual_ || host_ == nullptr) return;
  if (T_Shape* shape = visual_->GetModel()) {
    const T_AppearanceRecord& record = RecordInForce();
    ApplyBrush(shape, MakeBrush(host_->gadget, record.a, record.r, record.g, record.b));
    // IsVisible still gives the state before the new record's alpha is applied below, so a gadget
    // about to be hidden has its area invalidated too.
    if (visual_->IsVisible() && shape->GetShapeBox() != nullptr) host_->gadget->InvalidateHostRect(shape->GetShapeBox());
  }
  ApplyVisibility();
}

// The casts cut toward zero: 12.9 becomes 12. If no point can be created, the gadget stays where
// it was.
void T_SceneElement::MoveVisual(double x, double y) {
  if (!visual_ || host_ == nullptr) return;
  double hx, hy;
  TransformPoint2(host_->transform, x, y, &hx, &hy);
  T_Own<T_GadPoint> point = T_GadPoint::CreatePoint(static_cast<int32_t>(hx), static_cast<int32_t>(hy));
  if (point) MoveGadgetTo(visual_.Get(), point.Get());
}

// The answer is the caller's and is passed straight back. The index isn't checked, so it must lie
// within state_flags_.
bool T_SceneElement::SetStateFlag(int which, bool flag, bool answer) {
  state_flags_[which] = flag ? 1 : 0;
  Restyle();
  return answer;
}

// Option flags play no part in choosing the record, hence no Restyle.
bool T_SceneElement::SetOptionFlag(int which, bool flag, bool answer) {
  option_flags_[which] = flag ? 1 : 0;
  return answer;
}

bool T_SceneElement::SetVisibleFlag(bool flag) {
  visible_ = flag ? 1 : 0;
  ApplyVisibility();
  return true;
}

// Index 0 addresses the records in use, 1 to record_count_ a single one. With four records, index
// 4 changes records_[3], while 5 is logged and changes nothing.
template <class F>
void T_SceneElement::EachRecord(int32_t index, F&& f) {
  if (index == 0) {
    for (int i = 0; i < record_count_; ++i) f(records_[i]);
  } else if (index >= 1 && index <= record_count_) {
    f(records_[index - 1]);
  } else {
    CANVAS_LOG("\aSceneElement %p: no record %d", static_cast<void*>(this), index);
  }
}

// Only stored values change; the gadget isn't touched.
void T_SceneElement::SetWidth(int32_t width, int32_t index) {
  EachRecord(index, [width](T_AppearanceRecord& r) { r.width = width; });
}

void T_SceneElement::SetStyle(int32_t style, int32_t index) {
  EachRecord(index, [style](T_AppearanceRecord& r) { r.style = style; });
}

// Kept apart from SetColor so that a subclass can store a colour without repainting.
void T_SceneElement::StoreColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b, int32_t index) {
  EachRecord(index, [&](T_AppearanceRecord& rec) { rec.a = a, rec.r = r, rec.g = g, rec.b = b; });
}

void T_SceneElement::SetColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b, int32_t index) {
  StoreColor(a, r, g, b, index);
  Restyle();
}

bool T_SceneElement::GetLocalBounds(T_DRect* out) {
  *out = {0, 0, 0, 0};
  return false;
}

// Red lands in the lowest byte and blue above green. The widening casts matter: alpha 255 shifted
// by 24 as a signed int would not fit.
uint32_t PackColour(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(g) << 8 | r;
}

T_Own<T_PaintStyle> MakeBrush(IDC_GadgetHost*, uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return T_PaintStyle::CreateStyle(PackColour(a, r, g, b));
}

T_Own<T_GadRect> MakeIntRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return T_GadRect::CreateRect(left, top, right, bottom);
}

// The extra unit makes up for truncation: 5.2 to 10.9 becomes 4 to 11. It widens the area only if
// left and top are the smaller edges.
void InvalidateDeviceRect(const T_ViewContext* context, const T_DRect& rect) {
  if (context == nullptr || context->gadget == nullptr) return;
  T_Own<T_GadRect> area = MakeIntRect(static_cast<int32_t>(rect.left) - 1, static_cast<int32_t>(rect.top) - 1,
                                      static_cast<int32_t>(rect.right) + 1, static_cast<int32_t>(rect.bottom) + 1);
  if (area) context->gadget->InvalidateHostRect(area.Get());
}

// All four corners are mapped because a rotation can make any of them the extreme one. The first
// seeds the result; starting from zeros would pull the origin into the box.
T_DRect TransformRect(const double* transform, const T_DRect& rect) {
  const double xs[2] = {rect.left, rect.right};
  const double ys[2] = {rect.top, rect.bottom};
  T_DRect out{};
  bool first = true;
  for (double x : xs) {
    for (double y : ys) {
      double tx, ty;
      TransformPoint2(transform, x, y, &tx, &ty);
      if (first) {
        out = {tx, ty, tx, ty};
        first = false;
        continue;
      }
      out.left = std::min(out.left, tx), out.right = std::max(out.right, tx);
      out.top = std::min(out.top, ty), out.bottom = std::max(out.bottom, ty);
    }
  }
  return out;
}

// Maps two opposite corners without sorting them, so under a rotation left may exceed right. Use
// TransformRect for an ordered box.
T_DRect MapRectToDevice(const T_ViewContext* context, const T_DRect& rect) {
  const double* m = context != nullptr ? context->transform : nullptr;
  T_DRect out;
  TransformPoint2(m, rect.left, rect.top, &out.left, &out.top);
  TransformPoint2(m, rect.right, rect.bottom, &out.right, &out.bottom);
  return out;
}

}  // namespace canvas_ns
