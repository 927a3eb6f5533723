// T_SceneDocument: the list of two-dimensional elements that a canvas draws
// over its preview, filled in the manner of a drawing context (set the
// drawing state, begin an element, add points, end it) and addressed later
// by element identifiers. As a child of a transform group it takes the
// view context (link A) and the element host (link B).
#ifndef CANVAS_SCENE_DOCUMENT_H_
#define CANVAS_SCENE_DOCUMENT_H_

#include <cstdint>

#include "base/comref.h"
#include "canvas/canvas_event.h"
#include "canvas/scene_element.h"
#include "canvas/scene_links.h"
#include "canvas/scene_listener.h"

namespace canvas_ns {

// The element classes the document makes; each answers a new element with
// count 0, or null. Registered by the library that holds the classes.
struct T_ElementMakers {
  T_SceneElement* (*edge_marker)(const T_DrawingState& state);
  T_SceneElement* (*path)(const T_DrawingState& state, bool closed);
  T_SceneElement* (*free_path)(const T_DrawingState& state);
  T_SceneElement* (*marker)(const T_DrawingState& state);
  T_SceneElement* (*label)(const T_DrawingState& state);
  // Borrows the layout handle, or owns it when `owned`.
  T_SceneElement* (*handle)(const T_DrawingState& state, void* layout_handle, bool owned);
  T_SceneElement* (*text)(const T_DrawingState& state, const void* data);
};
void SetElementMakers(const T_ElementMakers* makers);

enum T_CreationKind : int32_t { kCreateBorrowedHandle = 1, kCreateOwnedHandle = 2, kCreateText = 3 };

// As the element of an element set, the document is what the interaction
// controller offers its events to: its listeners answer for its elements.
class T_SceneDocument : public kcom::TComponent<T_SceneDocument, IDC_GroupChild, IDC_CanvasEventTarget> {
 public:
  static constexpr int kRuleEntries = 10;
  static constexpr int8_t kModeCountdown = 8;

  static const IDC_NamedGUID& ClassRecord();
  static kcom::T_ClassLock& ClassLock() { return CanvasLibraryLock(); }

  // A new document with count 1; null when it cannot be made.
  static T_Ref<T_SceneDocument> Create();

  virtual T_Ref<T_SceneDocument> Clone();
  virtual void RealizeAll();
  virtual void LayoutAll();
  virtual void SetViewContext(const T_ViewContext* context);
  virtual void SetHost(const T_ElementHost* host);
  virtual void RefreshAll();
  virtual void Clear();
  virtual void SetDrawColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b);
  virtual void SetPlacement(int32_t placement);
  virtual void BeginFreePath();
  virtual void EndElement(int32_t a, int32_t b, int32_t c);
  virtual void BeginPath(int32_t id, bool closed);
  virtual void BeginEdgeMarker(int32_t id);
  virtual void AddPoint(double x, double y);
  virtual void AddPoint3(double x, double y, double z);
  virtual void AddCurve(double cx, double cy, double ex, double ey);
  virtual void AddCurve3(const T_Point3& control, const T_Point3& end);
  virtual void AddMarker(double x, double y, int32_t id, int32_t style);
  virtual void CreateElementByKind(double x, double y, int32_t kind, const void* data);
  virtual void SetDirection(double x, double y, double z);
  virtual void SetDirectionNormalized(double x, double y, double z);
  virtual void SetEnabled(bool enabled);
  virtual void SetNextId(int32_t id);
  virtual void SetElementFlag6(int32_t id, bool flag);
  // The layer group's visibility query: the enabled flag.
  virtual bool IsGroupVisible() { return enabled_; }
  virtual void SetElementFlag2(int32_t id, bool flag);
  virtual void SetElementFlag3(int32_t id, bool flag);
  virtual void SetElementFlag4(int32_t id, bool flag);
  virtual void SetElementFlag5(int32_t id, bool flag);
  virtual void SelectElement(int32_t id, bool flag);
  virtual void SelectAll(bool flag);
  virtual bool IsElementSelected(int32_t id);
  virtual void AddLabel(double x, double y, const char* text, int32_t text_value);
  virtual void InvalidateElement(int32_t id);
  // The listener record (count 1, the caller's); null when none was made.
  virtual T_Listener* AddListener(T_ListenerCallback callback, void* user);
  // `host` null: the document's own.
  virtual void HitTest(const T_ElementHost* host, T_HitQuery* query);
  virtual void SetElementWidth(int32_t id, int32_t width, int32_t index);
  virtual void SetElementStyle(int32_t id, int32_t style, int32_t index);
  virtual void SetElementText(int32_t id, const char* text, int32_t ignored, int32_t text_value);
  virtual void SetElementPosition(int32_t id, const T_Point3& position);
  virtual void MoveElement(int32_t id, const T_Point3& offset);
  virtual void SetElementColor(int32_t id, uint8_t a, uint8_t r, uint8_t g, uint8_t b, int32_t index);
  // The identifier of the first selected element after the element with
  // `id` (from the start when id < 0); -1 when none.
  virtual int32_t NextSelectedId(int32_t id);
  virtual int32_t CountSelected();
  virtual void SetElementDepth(int32_t id, float depth);
  virtual float GetElementDepth(int32_t id);
  virtual bool HasElement(int32_t id);
  virtual int32_t DispatchEvent(T_CanvasEvent* event);
  int32_t HandleCanvasEvent(T_CanvasEvent* event) override { return DispatchEvent(event); }
  IDC_CanvasEventTarget* AsEventTarget() { return this; }
  virtual bool IsChanged() { return changed_; }
  virtual bool IsRealised() { return realised_; }
  virtual void InvalidateAll();
  // Out: left, top, right, bottom.
  virtual void GetBounds(double* out);
  virtual int32_t GetOrderKey() { return order_key_; }
  virtual void SetOrderKey(int32_t key) { order_key_ = key; }
  // True when the active flag changed (the elements are then re-attached).
  virtual bool UpdateActive();
  virtual void SetRule(int32_t key, int32_t value);
  // True when the change was counted (both modes non-zero and different).
  virtual bool SetMode(const int32_t* mode);
  virtual void SetTransform(const double* transform);

  // --- as a child of a transform group
  int32_t ChildOrderKey() override { return GetOrderKey(); }
  void ChildSetLinkA(const T_ViewContext* link) override { SetViewContext(link); }
  void ChildSetLinkB(const T_ElementHost* link) override { SetHost(link); }
  void ChildRefresh() override { LayoutAll(); }
  void ChildLeaving() override { InvalidateAll(); }
  void ChildBounds(double* box) override { GetBounds(box); }
  bool ChildVisible() override { return IsGroupVisible(); }
  bool ChildBusyA() override { return IsChanged(); }
  bool ChildBusyB() override { return IsRealised(); }
  void ChildHitTest(const T_ElementHost* host, T_HitQuery* query) override { HitTest(host, query); }
  void ChildRealize() override { RealizeAll(); }
  void ChildUpdateActive() override { UpdateActive(); }
  void ChildLayout() override { LayoutAll(); }
  void ChildRefreshAll() override { RefreshAll(); }
  // Handle elements draw on the view context when laid out.
  void ChildDraw() override { LayoutAll(); }
  void ChildSetMode(const int32_t* mode) override { SetMode(mode); }

  // --- inspection
  bool IsEnabled() const { return enabled_; }
  bool IsActive() const { return active_; }
  int32_t Count() const;
  T_SceneElement* ElementAt(int32_t index) const;
  // The element with the identifier (the current element first), or null.
  T_SceneElement* FindElement(int32_t id) const;
  T_SceneElement* CurrentElement() const { return current_.get(); }
  const T_DrawingState& DrawingState() const { return state_; }
  const uint8_t* RuleTable() const { return rules_; }
  int8_t Countdown() const { return countdown_; }

 private:
  friend class kcom::TComponent<T_SceneDocument, IDC_GroupChild, IDC_CanvasEventTarget>;
  struct Node {
    Node* next;
    Node* previous;
    T_ComRef<T_SceneElement> element;
  };

  T_SceneDocument();
  ~T_SceneDocument() override;

  template <class F>
  void EachElement(F&& f) const {
    for (Node* n = head_; n != nullptr; n = n->next) f(n->element.get());
  }
  void Append(T_SceneElement* element);
  void DropAll();
  void BeginCurrent(T_SceneElement* element, const char* what);
  void ReplaceCurrent(T_SceneElement* element);
  void Attach(T_SceneElement* element);
  void ReattachAll();
  bool EvaluateActive();
  void PositionState(double x, double y);
  template <class F>
  void WithElement(int32_t id, bool marks, F&& f);
  void InvalidateOnContext(T_SceneElement* element);

  T_DrawingState state_;
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  T_ComRef<T_SceneElement> current_;
  const T_ViewContext* context_ = nullptr;
  const T_ElementHost* host_ = nullptr;
  int32_t order_key_ = 0;
  T_EventListenerList listeners_;
  double bounds_[4] = {0, 0, 0, 0};
  uint8_t rules_[kRuleEntries] = {};
  int32_t mode_ = 0;
  bool enabled_ = true;
  bool active_ = false;
  bool realised_ = false;
  bool changed_ = false;
  bool bounds_stale_ = true;
  int8_t countdown_ = 0;
};

}  // namespace canvas_ns

#endif  // CANVAS_SCENE_DOCUMENT_H_
