/*
 * Builds a scene from drawing calls and keeps its elements in a linked list in the order they were
 * added. A Begin call makes an element from state_ and holds it in current_, points and curves go
 * into it, and EndElement finishes it and appends it; markers, labels and elements made by kind
 * are appended at once. Append also hands the element the view context and host. The host's state,
 * the rules and the mode decide whether the document is active, and an inactive one gives no hits.
 * Bounds are cached until bounds_stale_ is set.
 */
#include "canvas/scene_document.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

#include "canvas/gadget_host.h"
#include "core/canvas_log.h"

namespace canvas_ns {

namespace {

// Shared by all documents and kept as a bare pointer, so the table has to outlive its use. While
// it is null, no element can be made.
const T_ElementMakers* g_makers = nullptr;

// The view's notification codes that name a rule entry, by entry.
constexpr int32_t kRuleKeys[T_SceneDocument::kRuleEntries] = {11, 12, 13, 14, 1, 3, 15, 16, 7, 8};
// A rule value's verdict, by value; value 5 is the countdown instead.
constexpr uint8_t kVerdictOfValue[8] = {0, 1, 2, 3, 4, 0, 5, 6};
// SetRule handles this value before it reads the table, so the 0 at position 5 is not used as a
// verdict. Value 6 maps to verdict 5 and value 7 to verdict 6.
constexpr int32_t kCountdownValue = 5;

}  // namespace

void SetElementMakers(const T_ElementMakers* makers) { g_makers = makers; }

const IDC_NamedGUID& T_SceneDocument::ClassRecord() {
  static const IDC_NamedGUID record = {
      {0x6c1e07b3, 0x51d3, 0x4b0e, {0x9a, 0x47, 0x20, 0x8f, 0x3c, 0x61, 0xd5, 0x13}}, "canvas_ns::T_SceneDocument"};
  return record;
}

T_Ref<T_SceneDocument> T_SceneDocument::Create() { return T_Ref<T_SceneDocument>(MakeObject()); }

T_SceneDocument::T_SceneDocument() {
  // The colour is written first and then reset with the whole state.
  state_.colour[0] = 255;
  ResetDrawingState(&state_);
}

// The listeners are detached first, while the elements still exist; then the unfinished element
// and the list are released.
T_SceneDocument::~T_SceneDocument() {
  listeners_.DetachAll();
  ReplaceCurrent(nullptr);
  DropAll();
}

// Copies the flags, the rules and a clone of each listed element. The host, context, listeners,
// mode, countdown, drawing state and any unfinished element stay behind, so the copy must be given
// its own.
T_Ref<T_SceneDocument> T_SceneDocument::Clone() {
  T_Ref<T_SceneDocument> copy = Create();
  if (!copy) return copy;
  // Set before the elements are appended, because Attach reads enabled_.
  copy->enabled_ = enabled_;
  copy->order_key_ = order_key_;
  copy->realised_ = realised_;
  copy->changed_ = changed_;
  std::memcpy(copy->rules_, rules_, sizeof rules_);
  EachElement([&copy](T_SceneElement* e) {
    T_Ref<T_SceneElement> clone = ShareRef(e->Clone());
    if (clone) copy->Append(clone.Get());
  });
  return copy;
}

// Walks the whole list, and the element still being built is not counted.
int32_t T_SceneDocument::Count() const {
  int32_t count = 0;
  EachElement([&count](T_SceneElement*) { ++count; });
  return count;
}

// Counts the index down while walking, so each call costs time in proportion to the index; an
// index past the end gives null.
T_SceneElement* T_SceneDocument::ElementAt(int32_t index) const {
  for (Node* n = head_; n != nullptr; n = n->next)
    if (index-- == 0) return n->element.get();
  return nullptr;
}

// The unfinished element is looked at first, so it can be changed by id before EndElement. Ids are
// not checked for duplicates; the earliest in the list wins.
T_SceneElement* T_SceneDocument::FindElement(int32_t id) const {
  if (current_ && current_->Id() == id) return current_.get();
  for (Node* n = head_; n != nullptr; n = n->next)
    if (n->element->Id() == id) return n->element.get();
  return nullptr;
}

// Realize comes last because it needs the host. An inactive document passes a null host instead,
// and a disabled one leaves the element untouched.
void T_SceneDocument::Attach(T_SceneElement* element) {
  if (!enabled_) return;
  if (context_ != nullptr) element->SetViewContext(context_);
  if (active_) {
    element->SetHost(host_);
    element->Realize();
  } else {
    element->SetHost(nullptr);
  }
}

// Brings the elements in line with active_ and enabled_, so EvaluateActive must have run before.
// Unlike Attach, it also takes the context away when the document is disabled.
void T_SceneDocument::ReattachAll() {
  EachElement([this](T_SceneElement* e) {
    e->SetViewContext(enabled_ ? context_ : nullptr);
    if (active_) {
      e->SetHost(host_);
      e->Realize();
    } else {
      e->SetHost(nullptr);
    }
  });
}

// Retains the element for the list; the caller keeps its own reference. If the node cannot be
// allocated, the element is logged and left out.
void T_SceneDocument::Append(T_SceneElement* element) {
  Node* node = new (std::nothrow) Node{nullptr, tail_, {}};
  if (node == nullptr) {
    CANVAS_LOG("\aSceneDocument %p: no memory for element %p", static_cast<void*>(this), static_cast<void*>(element));
    return;
  }
  node->element = T_ComRef<T_SceneElement>::Retain(element);
  (tail_ != nullptr ? tail_->next : head_) = node;
  // Moves on only after the old tail, or head_ for an empty list, has been linked to the node; the
  // other way round the node would be linked to itself.
  tail_ = node;
  bounds_stale_ = true;
  Attach(element);
}

void T_SceneDocument::DropAll() {
  Node* n = head_;
  // The list is emptied before the nodes are deleted, so code that runs while an element is
  // released finds no half-deleted nodes.
  head_ = tail_ = nullptr;
  while (n != nullptr) {
    Node* next = n->next;
    delete n;
    n = next;
  }
}

// Beginning a new element before the last one was ended drops the unfinished one, which does not
// reach the list.
void T_SceneDocument::ReplaceCurrent(T_SceneElement* element) {
  current_ = T_ComRef<T_SceneElement>::Retain(element);
}

// A null element is logged and changes nothing, neither current_ nor changed_.
void T_SceneDocument::BeginCurrent(T_SceneElement* element, const char* what) {
  if (element == nullptr) {
    CANVAS_LOG("\aSceneDocument %p: no %s was made", static_cast<void*>(this), what);
    return;
  }
  ReplaceCurrent(element);
  changed_ = true;
}

void T_SceneDocument::RealizeAll() {
  if (host_ == nullptr || !changed_) return;
  EachElement([](T_SceneElement* e) { e->Realize(); });
}

// Depends on realised_, which CreateElementByKind sets for a handle and Clear resets.
void T_SceneDocument::LayoutAll() {
  if (context_ == nullptr || !realised_) return;
  EachElement([](T_SceneElement* e) { e->Relayout(); });
}

void T_SceneDocument::SetViewContext(const T_ViewContext* context) {
  // Remembered even while the document is disabled, so that SetEnabled can hand it out later
  // through ReattachAll.
  context_ = context;
  EachElement([this](T_SceneElement* e) { e->SetViewContext(enabled_ ? context_ : nullptr); });
}

void T_SceneDocument::SetHost(const T_ElementHost* host) {
  host_ = host;
  // Comes after host_ is stored, because the evaluation reads the new host's state.
  EvaluateActive();
  EachElement([this](T_SceneElement* e) { e->SetHost(enabled_ ? host_ : nullptr); });
}

void T_SceneDocument::RefreshAll() {
  EachElement([](T_SceneElement* e) { e->Refresh(); });
}

// InvalidateAll has to run before DropAll and before realised_ is reset, since it needs the
// elements and returns early without that flag. Host, context, rules and the enabled flag are
// kept.
void T_SceneDocument::Clear() {
  ReplaceCurrent(nullptr);
  InvalidateAll();
  DropAll();
  ResetDrawingState(&state_);
  realised_ = changed_ = false;
  bounds_stale_ = true;
}

// Applies to what is drawn from now on; path segments already recorded hold their own copy of the
// colour.
void T_SceneDocument::SetDrawColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  state_.colour[0] = a, state_.colour[1] = r, state_.colour[2] = g, state_.colour[3] = b;
}

void T_SceneDocument::SetPlacement(int32_t placement) { state_.placement = placement; }

// Takes no id, so the element is made with whatever id state_ holds, from SetNextId or an earlier
// call.
void T_SceneDocument::BeginFreePath() {
  BeginCurrent(g_makers && g_makers->free_path ? g_makers->free_path(state_) : nullptr, "free path");
}

void T_SceneDocument::EndElement(int32_t a, int32_t b, int32_t c) {
  if (!current_) return;
  // Taking the element empties current_, so that it is held by the list alone once this function
  // returns.
  T_Ref<T_SceneElement> element(current_.Take());
  // Must come before Append, which may realise the element at once; a path without its end segment
  // would be drawn short of its last point.
  element->Finish(a, b, c);
  Append(element.Get());
}

void T_SceneDocument::BeginPath(int32_t id, bool closed) {
  // The id goes into state_ first, because the maker receives the whole state.
  state_.id = id;
  BeginCurrent(g_makers && g_makers->path ? g_makers->path(state_, closed) : nullptr, "path");
}

void T_SceneDocument::BeginEdgeMarker(int32_t id) {
  state_.id = id;
  BeginCurrent(g_makers && g_makers->edge_marker ? g_makers->edge_marker(state_) : nullptr, "edge marker");
}

void T_SceneDocument::AddPoint(double x, double y) { AddPoint3(x, y, 0.0); }

void T_SceneDocument::AddPoint3(double x, double y, double z) {
  // Without a begun element the point is dropped silently. The state goes along, so each point can
  // carry the colour in force.
  if (current_) current_->AddPoint(state_, {x, y, z});
}

void T_SceneDocument::AddCurve(double cx, double cy, double ex, double ey) {
  AddCurve3({cx, cy, 0.0}, {ex, ey, 0.0});
}

void T_SceneDocument::AddCurve3(const T_Point3& control, const T_Point3& end) {
  if (current_) current_->AddCurve(state_, control, end);
}

void T_SceneDocument::PositionState(double x, double y) {
  state_.position[0] = x;
  state_.position[1] = y;
  state_.reserved = 0;
}

// Leaves current_ alone, so a path being built stays open. The id, position and style remain in
// state_: a path begun after a marker of style 12 is made with style 12 unless the state is
// changed.
void T_SceneDocument::AddMarker(double x, double y, int32_t id, int32_t style) {
  state_.id = id;
  PositionState(x, y);
  state_.style = style;
  T_Ref<T_SceneElement> marker = ShareRef(g_makers && g_makers->marker ? g_makers->marker(state_) : nullptr);
  if (!marker) {
    CANVAS_LOG("\aSceneDocument %p: no marker was made", static_cast<void*>(this));
    return;
  }
  changed_ = true;
  Append(marker.Get());
}

void T_SceneDocument::AddLabel(double x, double y, const char* text, int32_t text_value) {
  PositionState(x, y);
  state_.text = text;
  state_.text_value = text_value;
  T_Ref<T_SceneElement> label = ShareRef(g_makers && g_makers->label ? g_makers->label(state_) : nullptr);
  if (!label) {
    CANVAS_LOG("\aSceneDocument %p: no label was made", static_cast<void*>(this));
    return;
  }
  changed_ = true;
  Append(label.Get());
}

// A successful case returns from inside the switch, while a break leads to the log line at the
// end. A text request with null data returns quietly.
void T_SceneDocument::CreateElementByKind(double x, double y, int32_t kind, const void* data) {
  PositionState(x, y);
  T_Ref<T_SceneElement> element;
  switch (kind) {
    case kCreateBorrowedHandle:
    case kCreateOwnedHandle:
      if (g_makers && g_makers->handle)
        element = ShareRef(g_makers->handle(state_, const_cast<void*>(data), kind == kCreateOwnedHandle));
      if (!element) break;
      realised_ = true;
      // Marks the element's area for drawing here, as a handle is shown through the context; an
      // invisible element or a disabled document needs no redraw.
      if (context_ != nullptr && enabled_ && element->IsVisible()) InvalidateOnContext(element.Get());
      Append(element.Get());
      return;
    case kCreateText:
      // A text request counts as a change whether or not an element came of it.
      changed_ = true;
      if (data == nullptr) return;
      if (g_makers && g_makers->text) element = ShareRef(g_makers->text(state_, data));
      if (!element) break;
      Append(element.Get());
      return;
    default:
      CANVAS_LOG("\aSceneDocument %p: no element of kind %d", static_cast<void*>(this), kind);
      return;
  }
  CANVAS_LOG("\aSceneDocument %p: no element of kind %d was made", static_cast<void*>(this), kind);
}

void T_SceneDocument::SetDirection(double x, double y, double z) {
  state_.direction[0] = x, state_.direction[1] = y, state_.direction[2] = z;
}

void T_SceneDocument::SetDirectionNormalized(double x, double y, double z) {
  // The direction (3, 0, 4) has length 5 and is stored as (0.6, 0, 0.8). A zero direction keeps
  // the one stored before.
  const double length = std::sqrt(x * x + y * y + z * z);
  if (length == 0.0) {
    // A zero vector has no direction; dividing would store NaNs.
    CANVAS_LOG("\aSceneDocument %p: a zero direction cannot be normalised", static_cast<void*>(this));
    return;
  }
  SetDirection(x / length, y / length, z / length);
}

void T_SceneDocument::SetEnabled(bool enabled) {
  enabled_ = enabled;
  // The evaluation has to come before ReattachAll, which hands out the host according to active_.
  EvaluateActive();
  bounds_stale_ = true;
  ReattachAll();
}

void T_SceneDocument::SetNextId(int32_t id) { state_.id = id; }

// Runs f on the element with this id and ignores an unknown id. Pass marks as true for a change
// that can alter the document's bounds, or GetBounds goes on returning the cached ones.
template <class F>
void T_SceneDocument::WithElement(int32_t id, bool marks, F&& f) {
  T_SceneElement* element = FindElement(id);
  if (element == nullptr) return;
  f(element);
  if (marks) bounds_stale_ = true;
}

void T_SceneDocument::SetElementFlag2(int32_t id, bool flag) {
  WithElement(id, false, [flag](T_SceneElement* e) { e->SetFlag2(flag); });
}
void T_SceneDocument::SetElementFlag3(int32_t id, bool flag) {
  WithElement(id, false, [flag](T_SceneElement* e) { e->SetFlag3(flag); });
}
void T_SceneDocument::SetElementFlag4(int32_t id, bool flag) {
  WithElement(id, false, [flag](T_SceneElement* e) { e->SetFlag4(flag); });
}
// Flags 5 and 6 mark the bounds as stale, unlike flags 2 to 4.
void T_SceneDocument::SetElementFlag5(int32_t id, bool flag) {
  WithElement(id, true, [flag](T_SceneElement* e) { e->SetFlag5(flag); });
}
void T_SceneDocument::SetElementFlag6(int32_t id, bool flag) {
  WithElement(id, true, [flag](T_SceneElement* e) { e->SetFlag6(flag); });
}
void T_SceneDocument::SelectElement(int32_t id, bool flag) {
  WithElement(id, true, [flag](T_SceneElement* e) { e->SetSelected(flag); });
}

// Reaches the listed elements only, whereas SelectElement also finds the one still being built.
void T_SceneDocument::SelectAll(bool flag) {
  EachElement([flag](T_SceneElement* e) { e->SetSelected(flag); });
  bounds_stale_ = true;
}

bool T_SceneDocument::IsElementSelected(int32_t id) {
  T_SceneElement* element = FindElement(id);
  return element != nullptr && element->IsSelected();
}

void T_SceneDocument::InvalidateElement(int32_t id) {
  T_SceneElement* element = FindElement(id);
  if (element == nullptr || host_ == nullptr || host_->gadget == nullptr) return;
  // Nothing is invalidated while the host is pressed or has its menu open.
  if (host_->state[kHostPressed] != 0 || host_->state[kHostMenuOpen] != 0) return;
  T_DRect b;
  element->GetDocumentBounds(&b);
  // Inverted bounds mean there is no area to redraw. Otherwise the area is widened by 24 at the
  // sides and 8 above and below: 100 to 120 across and 40 to 60 down becomes 76 to 144 and 32 to
  // 68.
  if (b.right < b.left || b.bottom < b.top) return;
  T_Own<T_GadRect> area =
      MakeIntRect(static_cast<int32_t>(b.left) - 24, static_cast<int32_t>(b.top) - 8,
                  static_cast<int32_t>(b.right) + 24, static_cast<int32_t>(b.bottom) + 8);
  if (area) host_->gadget->InvalidateHostRect(area.Get());
}

T_Listener* T_SceneDocument::AddListener(T_ListenerCallback callback, void* user) {
  return T_Listener::Create(&listeners_, callback, user);
}

// Goes through the elements in the order they were added. Hits widen the query's depth range, so
// the caller must set both limits beforehand, and are reported to the collector if there is one. A
// null host means the document's own.
void T_SceneDocument::HitTest(const T_ElementHost* host, T_HitQuery* query) {
  if (host == nullptr) host = host_;
  if (host == nullptr || !active_ || query == nullptr) return;
  for (Node* n = head_; n != nullptr; n = n->next) {
    T_SceneElement* e = n->element.get();
    // Inside this switch, continue skips to the next element, while break goes on to the hit test.
    // An unknown filter is logged and lets the element through.
    switch (query->filter) {
      case kFilterAll:
        break;
      case kFilterOption1:
        if (!e->IsOption1()) continue;
        break;
      case kFilterOption2:
        if (!e->IsOption2()) continue;
        break;
      case kFilterOption3:
        if (!e->IsOption3()) continue;
        break;
      default:
        CANVAS_LOG("\aSceneDocument %p: unknown hit filter %d", static_cast<void*>(this), query->filter);
        break;
    }
    if (!e->HitTest(host, query)) continue;
    const float depth = e->GetDepth();
    query->lowest_depth = std::min(query->lowest_depth, depth);
    query->highest_depth = std::max(query->highest_depth, depth);
    if (query->collector == nullptr) continue;
    query->collector->AddHit(this, e);
    // Mode 1 lets the collector end the search early; in other modes the remaining elements are
    // tested too.
    if (query->mode == 1 && !query->collector->Continue()) return;
  }
}

void T_SceneDocument::SetElementWidth(int32_t id, int32_t width, int32_t index) {
  WithElement(id, true, [=](T_SceneElement* e) { e->SetWidth(width, index); });
}
void T_SceneDocument::SetElementStyle(int32_t id, int32_t style, int32_t index) {
  WithElement(id, false, [=](T_SceneElement* e) { e->SetStyle(style, index); });
}
void T_SceneDocument::SetElementText(int32_t id, const char* text, int32_t ignored, int32_t text_value) {
  WithElement(id, true, [=](T_SceneElement* e) { e->SetText(text, ignored, text_value); });
}
void T_SceneDocument::SetElementPosition(int32_t id, const T_Point3& position) {
  WithElement(id, true, [&](T_SceneElement* e) { e->SetPosition(position); });
}
void T_SceneDocument::MoveElement(int32_t id, const T_Point3& offset) {
  WithElement(id, true, [&](T_SceneElement* e) { e->MoveBy(offset); });
}
void T_SceneDocument::SetElementColor(int32_t id, uint8_t a, uint8_t r, uint8_t g, uint8_t b, int32_t index) {
  WithElement(id, false, [=](T_SceneElement* e) { e->SetColor(a, r, g, b, index); });
}
void T_SceneDocument::SetElementDepth(int32_t id, float depth) {
  WithElement(id, false, [depth](T_SceneElement* e) { e->SetDepth(depth); });
}

// Start with a negative id and pass each result back in. With ids 5, 7, 9 and 5 and 9 selected,
// the calls return 5, 9 and then -1. An unknown id also gives -1. The walk relies on distinct ids,
// as a duplicate would send it back to the first match.
int32_t T_SceneDocument::NextSelectedId(int32_t id) {
  Node* n = head_;
  if (id >= 0) {
    while (n != nullptr && n->element->Id() != id) n = n->next;
    if (n == nullptr) return -1;
    n = n->next;
  }
  for (; n != nullptr; n = n->next)
    if (n->element->IsSelected()) return n->element->Id();
  return -1;
}

int32_t T_SceneDocument::CountSelected() {
  int32_t count = 0;
  EachElement([&count](T_SceneElement* e) { count += e->IsSelected() ? 1 : 0; });
  return count;
}

// An unknown id gives 0, which may also be a real depth; HasElement tells the two apart.
float T_SceneDocument::GetElementDepth(int32_t id) {
  T_SceneElement* element = FindElement(id);
  return element != nullptr ? element->GetDepth() : 0.0f;
}

bool T_SceneDocument::HasElement(int32_t id) { return FindElement(id) != nullptr; }

// Returns 0 without telling the listeners when there is no host or no event.
int32_t T_SceneDocument::DispatchEvent(T_CanvasEvent* event) {
  if (host_ == nullptr || event == nullptr) return 0;
  // A listener may release the document's last reference: the walk goes on
  // in its list, and the listeners after it are told of this document.
  T_Ref<T_SceneDocument> hold = ShareRef(this);
  event->source = this;
  return listeners_.Dispatch(event);
}

// An element without local bounds is skipped. The bounds go through the context's transform, as
// the invalidated area is in device coordinates.
void T_SceneDocument::InvalidateOnContext(T_SceneElement* element) {
  T_DRect local;
  if (!element->GetLocalBounds(&local)) return;
  InvalidateDeviceRect(context_, TransformRect(context_ != nullptr ? context_->transform : nullptr, local));
}

void T_SceneDocument::InvalidateAll() {
  if (context_ == nullptr || !realised_ || !enabled_) return;
  EachElement([this](T_SceneElement* e) {
    if (e->IsVisible()) InvalidateOnContext(e);
  });
}

// Writes left, top, right and bottom to out, which must have room for them. They are recomputed
// only when stale, and are all zero when the document is disabled or shows nothing.
void T_SceneDocument::GetBounds(double* out) {
  if (bounds_stale_) {
    std::fill(std::begin(bounds_), std::end(bounds_), 0.0);
    bounds_stale_ = false;
    bool first = true;
    if (enabled_) {
      EachElement([&](T_SceneElement* e) {
        if (!e->IsShown() || !e->IsVisible()) return;
        T_DRect b;
        e->GetDocumentBounds(&b);
        if (b.right < b.left) return;
        // The first rectangle is taken as it is. Joined with the zeros instead, a single element
        // from 100 to 120 would give bounds from 0 to 120.
        if (first) {
          bounds_[0] = b.left, bounds_[1] = b.top, bounds_[2] = b.right, bounds_[3] = b.bottom;
          first = false;
          return;
        }
        bounds_[0] = std::min(bounds_[0], b.left), bounds_[1] = std::min(bounds_[1], b.top);
        bounds_[2] = std::max(bounds_[2], b.right), bounds_[3] = std::max(bounds_[3], b.bottom);
      });
    }
  }
  std::memcpy(out, bounds_, sizeof bounds_);
}

// Starts from enabled_ and lets the rules narrow it, so a disabled document is not active. Returns
// whether the answer changed; the elements are not told here, which is the task of UpdateActive or
// ReattachAll.
bool T_SceneDocument::EvaluateActive() {
  const bool was = active_;
  active_ = enabled_;
  if (host_ != nullptr && enabled_) {
    const uint8_t* s = host_->state;
    // Each of the four host states picks one entry of its pair, so four rules apply at a time.
    const int entries[4] = {s[kHostFocus] == 0 ? 1 : 0, s[kHostPointerInside] != 0 ? 3 : 2,
                            s[kHostPressed] != 0 ? 4 : 5, s[kHostMenuOpen] != 0 ? 6 : 7};
    // Collected as a set, so the order of the rules does not matter. Values outside 1 to 6 are
    // left out, and 0 means no rule.
    bool verdict[7] = {};
    for (int entry : entries)
      if (rules_[entry] >= 1 && rules_[entry] <= 6) verdict[rules_[entry]] = true;
    const bool mode_rules = mode_ != 0 && s[kHostModeRules] != 0;
    // Verdict 3 or a running countdown switches the document off outright. Verdict 2 does so only
    // if no other rule in force gives verdict 1.
    if (verdict[3] || (verdict[2] && !verdict[1]) || countdown_ > 0) {
      active_ = false;
    } else if (verdict[4] && mode_rules) {
      active_ = (mode_ & 0x6) != 0;  // bit 1 or bit 2
    } else if (verdict[5] && mode_rules) {
      active_ = (mode_ & 0xE) != 0;  // any of bits 1 to 3
    } else if (verdict[6] && mode_rules) {
      active_ = (mode_ & 0xE) == 0;  // none of bits 1 to 3
    }
  }
  return active_ != was;
}

// Call this after the host's state, a rule or the mode has changed, since SetRule and SetMode only
// store values. Elements are reattached just when the answer differs.
bool T_SceneDocument::UpdateActive() {
  if (!EvaluateActive()) return false;
  ReattachAll();
  return true;
}

// The key's place in kRuleKeys is the index in rules_: key 1 with value 6 stores verdict 5 in
// entry 4. An unknown key or a value outside 0 to 7 is logged and ignored.
void T_SceneDocument::SetRule(int32_t key, int32_t value) {
  const int32_t* found = std::find(std::begin(kRuleKeys), std::end(kRuleKeys), key);
  if (found == std::end(kRuleKeys) || value < 0 || value > 7) {
    CANVAS_LOG("\aSceneDocument %p: no rule for key %d and value %d", static_cast<void*>(this), key, value);
    return;
  }
  if (value == kCountdownValue) {
    // The countdown belongs to the whole document; the rule stored for the key stays as it was.
    countdown_ = kModeCountdown;
    return;
  }
  rules_[found - std::begin(kRuleKeys)] = kVerdictOfValue[value];
}

// A step counts when one non-zero mode replaces a different one. From mode 1 with a countdown of
// 2, the modes 2, 2, 3 leave 1, 1 and 0. A null or zero mode ends the countdown at once.
bool T_SceneDocument::SetMode(const int32_t* mode) {
  const int32_t next = mode != nullptr ? *mode : 0;
  const bool counted = mode_ != 0 && next != 0 && next != mode_;
  if (next == 0) {
    countdown_ = 0;
  } else if (counted && countdown_ > 0) {
    --countdown_;
  }
  mode_ = next;
  return counted;
}

// Null stands for the identity; otherwise the caller must supply a whole matrix, as the copy has a
// fixed size. Just the drawing state changes, and the elements already in the list are not told.
void T_SceneDocument::SetTransform(const double* transform) {
  if (transform == nullptr) {
    SetIdentity4(state_.transform);
  } else {
    std::memcpy(state_.transform, transform, sizeof state_.transform);
  }
}

}  // namespace canvas_ns
