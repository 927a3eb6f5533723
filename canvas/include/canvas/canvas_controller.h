// T_CanvasController: turns the canvas window's input events into canvas
// events for the elements under the pointer. It hit-tests through the view,
// keeps the hover set and the pressed set, fills its one event record and
// offers it to the hit elements, topmost first, until one handles it. It
// supplies the pointer shape the hit parts ask for, starts drag-and-drop
// when a pressed element asks for it, runs the context menus elements build
// and tells the view about state changes (SetViewFlag).
//
// It is the handler of the canvas gadget's three listener links; the window
// layer's queries and notifications map onto the operations below.
#ifndef CANVAS_CANVAS_CONTROLLER_H_
#define CANVAS_CANVAS_CONTROLLER_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/comref.h"
#include "canvas/canvas_event.h"
#include "canvas/dispatch.h"
#include "canvas/element_set.h"
#include "canvas/member_timer.h"
#include "canvas/popup_menu.h"
#include "canvas/scene_links.h"

namespace canvas_ns {

// The gadget's window state and canvas window, as the controller uses them.
class IDC_CanvasWindowState {
 public:
  virtual intui_gui::IDC_TimerQueue* TimerQueue() = 0;
  // Scroll easing: every input postpones it; a press and scroll-bar
  // tracking switch it off until the release.
  virtual void PostponeEasing() = 0;
  virtual void SwitchEasingOff() = 0;
  virtual void SwitchEasingOn() = 0;
  virtual void ClearEasingDeadline() = 0;
  virtual void SetAnimationCountdown(int8_t ticks) = 0;
  virtual bool FocusFlag() = 0;
  virtual void SetFocusFlag(bool focus) = 0;
  // The last pointer position in screen coordinates (where menus open).
  virtual POINT LastPointerOnScreen() = 0;
  virtual void FocusNativeWindow() = 0;
  virtual void Refresh() = 0;
  // The two drop objects the window state caches during a drag-and-drop.
  virtual void ReleaseDropObjects() = 0;
  // The canvas window's cursor operation takes the handle over; null: the
  // window's default.
  virtual void ApplyCursor(T_Own<T_CursorHandle> cursor) = 0;
  virtual void ScrollIntoView(const T_GadRect& rect) = 0;
  // Opens the popup menu at the last pointer position; the chosen line's
  // identifier, 0 when none was chosen.
  virtual int32_t TrackMenu(HMENU menu) = 0;
  // A screen point to the canvas window's view coordinates.
  virtual POINT ScreenToView(POINT screen) = 0;
  virtual IDC_GadgetHost* CursorOwner() = 0;

 protected:
  ~IDC_CanvasWindowState() = default;
};

// The view's side (T_CanvasView, through the gadget).
class IDC_ControllerView {
 public:
  virtual void CollectHits(T_HitQuery* query) = 0;
  virtual void SetViewFlag(int32_t code) = 0;
  virtual T_Point3 ViewToDocument(const T_Point3& p) = 0;
  virtual int32_t KeyEvent(T_CanvasEvent* event) = 0;

 protected:
  ~IDC_ControllerView() = default;
};

// The context-menu builder inside the record: lines are described one at a
// time and added; Run shows the menu once and runs the chosen command.
//
// Counted: the controller holds it, and so does a menu popup that a client
// made on it, which may be kept after the controller has gone. The
// controller detaches it as it ends: its menu and commands are dropped and
// a later Run shows nothing.
class T_ContextMenuBuilder final : public IDC_ContextMenuBuilder {
 public:
  // With the controller's reference.
  static T_ComRef<T_ContextMenuBuilder> Create(IDC_CanvasWindowState* window) {
    return T_ComRef<T_ContextMenuBuilder>(new T_ContextMenuBuilder(window));
  }
  T_ContextMenuBuilder(const T_ContextMenuBuilder&) = delete;
  T_ContextMenuBuilder& operator=(const T_ContextMenuBuilder&) = delete;

  void AddRef() override { InterlockedIncrement(&count_); }
  void Release() override {
    if (InterlockedDecrement(&count_) == 0) delete this;
  }
  void SetSeparatorPending() override { separator_pending_ = true; }
  void SetCommand(T_MenuObject* command) override;
  void SetLabel(const char* text) override { label_ = text != nullptr ? text : ""; }
  void SetImage(main_ns::T_Image* image) override { image_ = image; }
  void SetFlags(uint32_t flags) override { flags_ = flags; }
  bool AddItem() override;
  bool AddSubmenu() override;
  // The menu, its commands and the run mark are dropped; the line
  // description is cleared.
  void Clear() override;
  bool Run() override;

  // Between runs; for source codes other than the context press, the menu
  // runs between two refreshes of the window.
  void SetSourceCode(int32_t code) { source_code_ = code; }
  HMENU Menu() const { return root_; }
  int32_t CommandCount() const { return static_cast<int32_t>(commands_.size()); }
  bool WasRun() const { return run_; }
  uint32_t Flags() const { return flags_; }
  // The controller's end: the window is no longer shown to.
  void Detach();

 private:
  explicit T_ContextMenuBuilder(IDC_CanvasWindowState* window) : window_(window) {}
  ~T_ContextMenuBuilder();
  void ClearLine();
  bool AddPendingSeparator();
  HMENU CurrentMenu();

  IDC_CanvasWindowState* window_;
  HMENU root_ = nullptr;
  HMENU current_ = nullptr;
  volatile LONG count_ = 1;
  std::vector<T_ComRef<T_MenuObject>> commands_;
  T_ComRef<T_MenuObject> command_;
  std::string label_;  // UTF-8
  main_ns::T_Image* image_ = nullptr;
  uint32_t flags_ = 0;
  bool enabled_ = true;
  bool separator_pending_ = false;
  bool run_ = false;
  int32_t source_code_ = 0;
};

// The pointer shape of a cursor kind: 0 and 1 the window's default, 2 to 11
// system cursors, 12 to 20 the library's own cursor resources 1 to 9.
// Null for the default; `known` false for a kind outside the table.
HCURSOR LoadCursorKind(int32_t kind, bool* known);
// The library's own cursor resource (1 to 9), or null.
HCURSOR LoadOwnCursor(int32_t id);

// The outcome of a drag-and-drop: 1 dropped, -1 not dropped, 0 unknown.
using T_DragAndDropRunner = int32_t (*)(IDC_Unknown* data);
// The companion's drag source (the default runner).
int32_t RunCompanionDragAndDrop(IDC_Unknown* data);

class T_CanvasController : public IDC_InputHandler {
 public:
  T_CanvasController(IDC_ControllerView* view, IDC_CanvasWindowState* window);
  virtual ~T_CanvasController();
  T_CanvasController(const T_CanvasController&) = delete;
  T_CanvasController& operator=(const T_CanvasController&) = delete;

  // --- hit testing and dispatch
  // A new set of the hits at the view point in mode 1, 2 or 3 (option flag
  // filters); null when nothing is hit.
  T_Ref<T_ElementSet> HitTest(double x, double y, int32_t mode);
  int32_t DispatchEvent(T_ElementSet* set, T_InputEvent* event, bool topmost_first);
  // The record to one item of the set (the served fields set); its answer.
  int32_t DispatchItem(T_ElementSet* set, int32_t index);

  // --- the interaction
  bool PointerPressed(T_InputEvent& event);
  void PointerMovedWhilePressed(T_InputEvent& event);
  void PointerReleased(T_InputEvent& event);
  void PressFinished(T_InputEvent& event);
  bool DoublePress(T_InputEvent& event);
  bool ContextPress(T_InputEvent& event);
  void PointerLeftWindow();
  // The controller (a new reference) when something is under the pointer.
  IDC_InputHandler* HoverHit(T_InputEvent& event);
  IDC_InputHandler* PointerEnteredOrMoved(T_InputEvent& event);
  bool Key(T_InputEvent& event);
  bool WindowEvent(T_InputEvent& event);
  // The hover set becomes `set` (or nothing); actions 7 and 8, the hover
  // marks and the cursor follow.
  void UpdateHoverSet(T_ElementSet* set);

  // --- drop handling (the gadget's drop handler)
  // `data` holds the dragged data; `view_point` is where it is.
  void DropEnter(IDC_Unknown* data, POINT view_point);
  // Whether the drop set is non-empty after the move.
  bool DropOver(IDC_Unknown* data, POINT view_point);
  void DropLeave();
  // Whether an element took the data.
  bool Drop(IDC_Unknown* data, POINT view_point);
  void UpdateDropSet(T_ElementSet* set);

  // --- cursors
  void SetCursorKind(int32_t kind);
  void SetDefaultCursorKind(int32_t kind);
  int32_t CursorKind() const { return cursor_kind_; }
  int32_t DefaultCursorKind() const { return default_cursor_kind_; }
  // How many cursors were loaded (a kind set twice loads once).
  int32_t CursorLoads() const { return cursor_loads_; }

  // --- timer callbacks (what tests drive as the timers firing)
  void DragDelayTick();
  void ReportTick();

  // --- IDC_InputHandler: the window layer's queries and notifications
  void AddRef() override {}
  void Release() override {}
  bool TakePointerEvent(T_InputEvent& event) override;
  bool TakeKeyEvent(T_InputEvent& event) override { return Key(event); }
  bool TakeNotification(T_InputEvent& event) override { return WindowEvent(event); }
  IDC_InputHandler* PressQuery(T_InputEvent& event) override;
  IDC_InputHandler* HoverQuery(T_InputEvent& event) override { return PointerEnteredOrMoved(event); }
  IDC_InputHandler* ContextQuery(T_InputEvent& event) override;
  void PointerLeft(T_InputEvent&) override { PointerLeftWindow(); }
  void DragMoved(T_InputEvent& event) override { PointerMovedWhilePressed(event); }
  void PressReleased(T_InputEvent& event) override { PressFinished(event); }
  void PressCancelled(T_InputEvent& event) override { PointerReleased(event); }

  // --- state, for the gadget and tests
  T_CanvasEvent& Record() { return record_; }
  T_ElementSet* HoverSet() const { return hover_.Get(); }
  T_ElementSet* PressedSet() const { return pressed_.Get(); }
  T_ElementSet* DropSet() const { return drop_.Get(); }
  bool Captured() const { return captured_; }
  bool DragDelayRunning() const { return drag_delay_; }
  bool HasHeldBackEvent() const { return static_cast<bool>(held_back_); }
  int32_t PendingAction() const { return pending_action_; }
  void SetPendingAction(int32_t action) { pending_action_ = action; }
  bool PointerIsInside() const { return pointer_inside_; }
  void SetHoverHitTesting(bool on) { hover_hit_testing_ = on; }
  void SetPressHitTesting(bool on) { press_hit_testing_ = on; }
  T_ContextMenuBuilder& MenuBuilder() { return *menu_.get(); }
  void SetDragAndDropRunner(T_DragAndDropRunner runner) { drag_and_drop_ = runner; }

 private:
  void StoreEventPoint(const T_InputEvent& event, bool as_press);
  void TakeModifiers(const T_InputEvent& event);
  void CursorFromSet(T_ElementSet* set);
  void StartDragDelay();
  void ScrollAround(double x, double y);
  int32_t RunDragAndDrop();
  void ReportFocus();
  bool DropHitAndUpdate(IDC_Unknown* data, POINT view_point);
  void StoreDropPoint(POINT view_point);

  IDC_ControllerView* view_;
  IDC_CanvasWindowState* window_;
  T_Ref<T_ElementSet> hover_;
  T_Ref<T_ElementSet> pressed_;
  T_Ref<T_ElementSet> drop_;
  T_CanvasEvent record_{};
  T_ComRef<T_ContextMenuBuilder> menu_;
  int32_t cursor_kind_ = 0;
  int32_t default_cursor_kind_ = 0;
  int32_t cursor_loads_ = 0;
  bool hover_hit_testing_ = true;
  bool press_hit_testing_ = true;
  bool reported_focus_ = false;
  bool pointer_inside_ = true;
  int32_t pending_action_ = 0;
  T_MemberTimer<T_CanvasController> drag_delay_timer_;
  T_MemberTimer<T_CanvasController> report_timer_;
  T_Own<T_InputEvent> held_back_;
  bool drag_delay_ = false;
  bool captured_ = false;
  bool has_drop_point_ = false;
  POINT drop_point_{0, 0};
  T_DragAndDropRunner drag_and_drop_ = RunCompanionDragAndDrop;
};

}  // namespace canvas_ns

#endif  // CANVAS_CANVAS_CONTROLLER_H_
