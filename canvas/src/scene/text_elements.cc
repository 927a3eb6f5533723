/*
 * Provides two elements that show text in a gadget, built on a common base that handles position,
 * bounds and hit testing. The base lets the scene element create the gadget, fits it to its text
 * and then places it, in that order, since a label's placement depends on the fitted size. Labels
 * shift their anchor by placement bits and repaint when their records change. The other text
 * element stores colours and state flags without repainting and shows or hides by its visible flag
 * alone.
 */
#include "canvas/text_elements.h"

#include <utility>

#include "canvas/gadget_host.h"
#include "canvas/scene_constants.h"
#include "canvas/shape_kinds.h"
#include "core/canvas_log.h"

namespace canvas_ns {

namespace {

// Listed in the order that RecordIndexInForce returns: entry 0 applies with no state flag, 1 with
// flag 2, 2 with flag 1 and 3 with flag 0.
constexpr T_AppearanceRecord kDefaultRecords[4] = {
    {255, 255, 255, 255, 0, 0},
    {255, 227, 93, 104, 12, 0},
    {255, 255, 255, 255, 12, 0},
    {255, 0, 0, 0, 0, 0},
};

// The format word the scene's texts hand their text shape.
constexpr int32_t kTextFormat = 4;

// The margin that a placement's selector bits choose: `one` alone m1,
// `two` alone m2, both m3.
double Margin(int32_t placement, int32_t one, int32_t two) {
  // With one = 0x10000 and two = 0x40000, a placement of 0x50000 has both bits and takes the third
  // margin. With neither bit set the margin is 0.
  const int32_t bits = placement & (one | two);
  if (bits == one) return kLabelMargin1;
  if (bits == two) return kLabelMargin2;
  if (bits == (one | two)) return kLabelMargin3;
  return 0.0;
}

}  // namespace

// ---------------------------------------------------------------------------
// T_TextShapeElement

T_TextShapeElement::T_TextShapeElement(const T_DrawingState* state) : T_SceneElement(state, 4) {
  // Done before the null check, so an element built without a state has usable records too.
  SetDefaultRecords(kDefaultRecords, 4);
  if (state == nullptr) return;
  x_ = state->position[0];
  y_ = state->position[1];
  placement_ = state->placement;
}

// The text itself isn't copied here; each Clone passes it on in its own way.
void T_TextShapeElement::CopyTextFieldsTo(T_TextShapeElement* copy) const {
  CopyAppearanceTo(copy);
  copy->x_ = x_, copy->y_ = y_;
  copy->option_ = option_;
  copy->placement_ = placement_;
}

// Without a host a null matrix is passed on. T_LabelElement overrides this, so calls made through
// Place include its offset.
void T_TextShapeElement::Anchor(double* x, double* y) {
  TransformPoint2(host_ != nullptr ? host_->transform : nullptr, x_, y_, x, y);
}

// The size comes from the shape's box, so it is known only while there is a gadget with a shape.
// On false the outputs are left unset.
bool T_TextShapeElement::ShapeExtent(double* w, double* h) const {
  const T_Shape* shape = visual_ ? visual_->GetModel() : nullptr;
  const T_GadRect* box = shape != nullptr ? shape->GetShapeBox() : nullptr;
  if (box == nullptr) return false;
  *w = box->Width(), *h = box->Height();
  return true;
}

T_Own<T_Shape> T_TextShapeElement::MakeShape(IDC_GadgetHost* host) {
  T_Own<T_TextShape> shape =
      CreateTextShape(host, Characters(), static_cast<CodePageSelector>(option_), kTextFormat);
  if (!shape) return T_Own<T_Shape>();
  shape->SetOption(T_GadOption::CreateOption(1));
  // Take hands the same shape to an owner of the base type and empties the first one, so it isn't
  // freed twice.
  return T_Own<T_Shape>(shape.Take());
}

T_Own<T_GadRect> T_TextShapeElement::ShapeRect() {
  // Before the shape exists, so without a placement's offset.
  double x, y;
  // The qualified name bypasses the override in T_LabelElement.
  T_TextShapeElement::Anchor(&x, &y);
  return T_GadRect::CreateRect(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

void T_TextShapeElement::Realize() {
  // The base Realize doesn't report whether it made a gadget, so the earlier state is noted to fit
  // and place only a new one.
  const bool had_visual = static_cast<bool>(visual_);
  T_SceneElement::Realize();
  if (had_visual || !visual_) return;
  FitGadgetToContent(visual_.Get());
  Place();
  ApplyNewVisibility();
}

void T_TextShapeElement::Place() {
  if (!visual_) return;
  double x, y;
  Anchor(&x, &y);
  T_Own<T_GadPoint> point = T_GadPoint::CreatePoint(static_cast<int32_t>(x), static_cast<int32_t>(y));
  if (point) MoveGadgetTo(visual_.Get(), point.Get());
}

// The position is stored even without a gadget; Realize then uses it.
void T_TextShapeElement::SetPosition(const T_Point3& p) {
  x_ = p.x, y_ = p.y;
  Place();
}

void T_TextShapeElement::MoveBy(const T_Point3& d) {
  x_ += d.x, y_ += d.y;
  Place();
}

void T_TextShapeElement::GetDocumentBounds(T_DRect* out) {
  if (host_ == nullptr) {
    *out = NoHostBounds();
    return;
  }
  double x, y, w, h;
  Anchor(&x, &y);
  // The edges are inclusive: a text 10 wide at x = 20 spans 20 to 29, and an unknown size gives
  // the single point 20 to 20.
  if (!ShapeExtent(&w, &h)) w = h = 1;  // the point alone
  *out = {x, y, x + w - 1, y + h - 1};
}

// Compares against the inclusive document bounds, so a query on the right or bottom edge still
// hits. Without a gadget nothing is hit.
bool T_TextShapeElement::HitTest(const T_ElementHost*, const T_HitQuery* query) {
  if (!visual_ || query == nullptr) return false;
  T_DRect b;
  GetDocumentBounds(&b);
  return query->x >= b.left && query->x <= b.right && query->y >= b.top && query->y <= b.bottom;
}

// ---------------------------------------------------------------------------
// T_LabelElement

T_LabelElement::T_LabelElement(const T_DrawingState* state) : T_TextShapeElement(state) {
  if (state == nullptr) return;
  // A null text is stored as an empty one.
  text_.Set(state->text != nullptr ? state->text : "");
  option_ = state->text_value;
}

T_LabelElement* T_LabelElement::Make(const T_DrawingState& state) { return new T_LabelElement(&state); }

T_SceneElement* T_LabelElement::Clone() {
  // The copy starts without state, host or gadget, and has to be given a host and realized before
  // it shows.
  T_LabelElement* copy = new T_LabelElement(nullptr);
  CopyTextFieldsTo(copy);
  copy->text_.Set(Characters());
  return copy;
}

const char* T_LabelElement::Characters() const {
  const StrBuf* buffer = string_buffer(text_);
  return buffer != nullptr ? buffer->text() : "";
}

// The low two bits of the placement choose the horizontal rule and the next two the vertical one;
// 0x10000 and 0x40000 pick the horizontal margin, 0x20000 and 0x80000 the vertical. With x = 100,
// a width of 40 and rule 2, the result is 60 less the margin. Until the size is known the plain
// anchor is returned.
void T_LabelElement::Anchor(double* x, double* y) {
  T_TextShapeElement::Anchor(x, y);
  double w, h;
  if (placement_ == 0 || !ShapeExtent(&w, &h)) return;
  const double mh = Margin(placement_, 0x10000, 0x40000);
  switch (placement_ & 3) {
    case 1:
      *x += mh;
      break;
    case 2:
      *x -= w + mh;
      break;
    case 3:
      *x += w * kLabelCentring;
      break;
    default:
      break;
  }
  const double mv = Margin(placement_, 0x20000, 0x80000);
  switch (placement_ & 0xC) {
    case 4:
      *y += mv;
      break;
    case 8:
      *y -= h + mv;
      break;
    case 0xC:
      *y += h * 0.5;
      break;
    default:
      break;
  }
}

void T_LabelElement::ApplyBrush(T_Shape* shape, T_Own<T_PaintStyle> brush) {
  // The text in the record's colour over nothing.
  shape->SetOutline(std::move(brush));
  shape->SetFill(T_PaintStyle::CreateStyle(0));
}

// The base only stores the style, so the repaint is added here.
void T_LabelElement::SetStyle(int32_t style, int32_t index) {
  T_SceneElement::SetStyle(style, index);
  Restyle();
}

// The fields are set before the check for a gadget, so a later Realize picks up the new text. With
// a gadget, it is refitted before it is placed, because the offset uses the new size; with
// placement 0 the anchor doesn't depend on the size and no move is needed.
void T_LabelElement::SetText(const char* text, int32_t, int32_t option) {
  text_.Set(text != nullptr ? text : "");
  option_ = option;
  if (!visual_) return;
  SetGadgetText(visual_.Get(), Characters(), static_cast<CodePageSelector>(option_));
  FitGadgetToContent(visual_.Get());
  if (placement_ != 0) Place();
}

// ---------------------------------------------------------------------------
// T_TextElement

T_TextElement::T_TextElement(const T_DrawingState* state, const char* text, int32_t option)
    : T_TextShapeElement(state), text_(text) {
  option_ = option;
}

// Without data there is no element and the caller gets null. The record points to a pointer to the
// characters, hence the extra dereference; a missing record gives a null text.
T_TextElement* T_TextElement::Make(const T_DrawingState& state, const T_TextElementData* data) {
  if (data == nullptr) return nullptr;
  const char* text = data->record != nullptr ? *static_cast<const char* const*>(data->record) : nullptr;
  return new T_TextElement(&state, text, data->option);
}

T_SceneElement* T_TextElement::Clone() {
  T_TextElement* copy = new T_TextElement(nullptr, text_, option_);
  CopyTextFieldsTo(copy);
  return copy;
}

void T_TextElement::Realize() {
  T_TextShapeElement::Realize();
  // Comes last so that the flag overrides the visibility the base chose from the record's alpha.
  ShowByFlag();
}

// Alpha isn't considered: an element whose record in force has alpha 0 is still set visible.
void T_TextElement::ShowByFlag() {
  if (visual_) visual_->SetVisible(visible_ != 0);
}

// Stores the flag without Restyle, so the gadget keeps its present look although another record
// may now be in force.
bool T_TextElement::SetStateOnly(int which, bool flag, bool answer) {
  state_flags_[which] = flag ? 1 : 0;
  return answer;
}

bool T_TextElement::SetFlag5(bool flag) {
  visible_ = flag ? 1 : 0;
  ShowByFlag();
  return true;
}

// The colour is only stored; the records are read again when a gadget is next realized.
void T_TextElement::SetColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b, int32_t index) {
  StoreColor(a, r, g, b, index);
}

}  // namespace canvas_ns
