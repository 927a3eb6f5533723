/*
 * Turns window input into events for the canvas elements under the pointer. A hit test collects
 * those elements into a set, and one shared event record carries the action, the point, the
 * modifiers and the served item to them. A dispatch over a whole set ends at the first nonzero
 * answer. The sets for the press, the hover and the drop outlive single events, so later input is
 * compared with them or sent to them. Because nested dispatches write to the same record, its
 * action has to be set right before each dispatch.
 */
#include "canvas/canvas_controller.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/outside_call.h"
#include "canvas/canvas_window.h"
#include "canvas/scene_constants.h"
#include "canvas/scene_document.h"
#include "core/canvas_log.h"
#include "kcom/component.h"
#include "veltratandem/canvas_identifiers.h"
#include "veltratandem/tandem_components.h"

namespace canvas_ns {

namespace {

// The set's items are the controller's own hits: each element is an event
// target (the collector below adds nothing else).
IDC_CanvasEventTarget* TargetOf(T_ElementSet* set, int32_t index) {
  return static_cast<IDC_CanvasEventTarget*>(set->GetElement(index));
}

// Passes the view's hits on to an element set, the document as event target and the element as hit
// part; this pairing is what makes the cast in TargetOf valid. The set is borrowed and must
// outlive the collector.
class T_SetCollector : public IDC_HitCollector {
 public:
  explicit T_SetCollector(T_ElementSet* set) : set_(set) {}
  void AddHit(T_SceneDocument* document, T_SceneElement* element) override {
    set_->Add(document->AsEventTarget(), element->AsHitPart());
  }
  // The collection is never cut short, because HitTest sorts and cuts by depth only once the hits
  // are complete.
  bool Continue() override { return true; }

 private:
  T_ElementSet* set_;
};

// A null set holds nothing, so the hover and drop updates can pass a missing old or new set
// without a check of their own.
bool SetHoldsHit(T_ElementSet* set, IDC_HitObject* hit) { return set != nullptr && set->IndexOf(hit) >= 0; }

// Key codes of the window layer to the elements' key actions.
int32_t ActionKeyOf(int32_t code) {
  switch (code) {
    case kEventBackspace: return 25;
    case 13: return 23;
    case 27: return 24;
    case kEventDelete: return 22;
    case kEventPageUp: return 20;
    case kEventPageDown: return 19;
    case kEventHome: return 17;
    case kEventEnd: return 18;
    case kEventLeft: return 13;
    case kEventRight: return 14;
    case kEventUp: return 15;
    case kEventDown: return 16;
    default: break;
  }
  // Ten function keys map to 1 through 10: kEventFunctionKey gives 1 and kEventFunctionKey + 9
  // gives 10. The 0 below means "no key action", which lets Key pass the code on as a character.
  if (code >= kEventFunctionKey && code <= kEventFunctionKey + 9) return code - kEventFunctionKey + 1;
  return 0;
}

std::wstring Utf16Of(const std::string& text) {
  if (text.empty()) return std::wstring();
  // The first call only measures. The size passed excludes a terminator, so n counts none either
  // and the string supplies its own. Empty text has returned before, since the conversion treats a
  // length of 0 as an error.
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

// The event record holds the dragged data for one dispatch; a dispatch that
// raised leaves no reference to the caller's object behind either.
class T_HeldDropData {
 public:
  T_HeldDropData(IDC_Unknown** slot, IDC_Unknown* data) : slot_(slot) {
    // The new reference is taken before the old one is released; if both are the same object, the
    // other order could destroy it.
    if (data != nullptr) data->AddRef();
    kcom::ReleaseThrough(*slot_);
    *slot_ = data;
  }
  ~T_HeldDropData() {
    kcom::ReleaseThrough(*slot_);
    *slot_ = nullptr;
  }
  // A copy would release the slot's single reference twice.
  T_HeldDropData(const T_HeldDropData&) = delete;
  T_HeldDropData& operator=(const T_HeldDropData&) = delete;

 private:
  IDC_Unknown** slot_;
};

}  // namespace

// ---------------------------------------------------------------------------
// The record

void T_CanvasEvent::LoadHitInfo() {
  // loaded_index names the item whose data the two buffers hold. DispatchItem sets it to -1, so
  // the first StoredHit or CurrentHit call for an item fills both buffers and later calls return
  // at once.
  if (loaded_index == hit_part_index) return;
  // Without a served item in range the buffers stay as they are and loaded_index is not advanced,
  // so a later call tries again.
  if (served_set == nullptr || served_item < 0 || served_item >= served_set->Count()) return;
  std::memcpy(stored_hit, served_set->GetItemInfo(served_item), sizeof stored_hit);
  IDC_HitObject* hit = served_set->GetHit(served_item);
  if (hit != nullptr) hit->ReadHitInfo(current_hit);
  loaded_index = hit_part_index;
}

const uint64_t* T_CanvasEvent::StoredHit() {
  LoadHitInfo();
  return stored_hit;
}

const uint64_t* T_CanvasEvent::CurrentHit() {
  LoadHitInfo();
  return current_hit;
}

IDC_Unknown* T_CanvasEvent::DropData() {
  // The caller receives a reference of its own and must release it; outside a drop dispatch the
  // answer is null.
  if (drop_data != nullptr) drop_data->AddRef();
  return drop_data;
}

void T_CanvasEvent::SetDragData(IDC_Unknown* data) {
  // AddRef comes first, so that setting the object already held does not drop its last reference.
  // The record keeps the reference until RunDragAndDrop takes it out or ReleaseData frees it.
  if (data != nullptr) data->AddRef();
  kcom::ReleaseThrough(drag_data);
  drag_data = data;
}

void T_CanvasEvent::ReleaseData() {
  kcom::ReleaseThrough(drop_data);
  kcom::ReleaseThrough(drag_data);
  drop_data = drag_data = nullptr;
}

// ---------------------------------------------------------------------------
// The context-menu builder

T_ContextMenuBuilder::~T_ContextMenuBuilder() { Clear(); }

// Called when the controller goes. The builder is reference counted and may live on, so its menu
// is freed now and the window pointer dropped; a later Run finds neither and returns false.
void T_ContextMenuBuilder::Detach() {
  Clear();
  window_ = nullptr;
}

void T_ContextMenuBuilder::SetCommand(T_MenuObject* command) {
  command_ = T_ComRef<T_MenuObject>::Retain(command);
}

// These members describe the next line only. They are reset after each item or submenu so that a
// label, an image or a disabled state does not carry over.
void T_ContextMenuBuilder::ClearLine() {
  label_.clear();
  image_ = nullptr;
  enabled_ = true;
  separator_pending_ = false;
  SetCommand(nullptr);
}

HMENU T_ContextMenuBuilder::CurrentMenu() {
  // The popup is created with the first line. A build that adds nothing leaves root_ null, and Run
  // then returns false without showing an empty menu.
  if (root_ == nullptr) root_ = current_ = CreatePopupMenu();
  return current_;
}

bool T_ContextMenuBuilder::AddPendingSeparator() {
  if (!separator_pending_) return true;
  // Cleared before the append, so a separator that could not be added is not tried again at the
  // next line.
  separator_pending_ = false;
  return AppendMenuW(CurrentMenu(), MF_SEPARATOR, 0, nullptr) != FALSE;
}

bool T_ContextMenuBuilder::AddItem() {
  HMENU menu = CurrentMenu();
  if (menu == nullptr) return false;
  AddPendingSeparator();
  // Identifiers count the commands from 1: 0 is the popup's "nothing chosen".
  const int32_t id = static_cast<int32_t>(commands_.size());
  // The command can only disable further: a line set as disabled stays grey whatever IsEnabled
  // answers. The state is read while the menu is built, not when it is shown.
  bool enabled = enabled_;
  if (!command_) {
    CANVAS_LOG("\aContextMenu: item \"%s\" without a command", label_.c_str());
  } else {
    enabled = enabled && command_->IsEnabled();
  }
  const std::wstring text = Utf16Of(label_);
  const bool added = AppendMenuW(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED),
                                 static_cast<UINT_PTR>(id + 1), text.c_str()) != FALSE;
  if (added && image_ != nullptr) {
    // The application's images are its own bitmaps: the line shows the
    // bitmap beside its text and the application keeps it.
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_BITMAP;
    info.hbmpItem = reinterpret_cast<HBITMAP>(image_);
    SetMenuItemInfoW(menu, static_cast<UINT>(id + 1), FALSE, &info);
  }
  // Stored even when the append failed or the command is null, which keeps positions and
  // identifiers in step: the third item has index 2 and identifier 3 whatever became of the first
  // two. Items of submenus count in the same list.
  commands_.push_back(std::move(command_));
  ClearLine();
  return added;
}

bool T_ContextMenuBuilder::AddSubmenu() {
  HMENU menu = CurrentMenu();
  if (menu == nullptr) return false;
  AddPendingSeparator();
  HMENU submenu = CreatePopupMenu();
  const std::wstring text = Utf16Of(label_);
  // An appended submenu belongs to its parent menu and goes with it; one that could not be
  // appended has no owner and is destroyed here.
  if (submenu == nullptr || !AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), text.c_str())) {
    if (submenu != nullptr) DestroyMenu(submenu);
    ClearLine();
    return false;
  }
  // The command of a submenu line is what fills it. It is moved out before ClearLine, which would
  // release it. Fill adds its lines through this same builder, with current_ pointing at the new
  // menu and set back afterwards, so submenus can nest.
  T_ComRef<T_MenuObject> filler = std::move(command_);
  ClearLine();
  if (filler) {
    HMENU outer = current_;
    current_ = submenu;
    filler->Fill(this);
    current_ = outer;
  }
  return true;
}

void T_ContextMenuBuilder::Clear() {
  ClearLine();
  commands_.clear();
  // The root owns its submenus.
  if (root_ != nullptr) DestroyMenu(root_);
  root_ = current_ = nullptr;
  run_ = false;
  flags_ = 0;
}

bool T_ContextMenuBuilder::Run() {
  // A menu that already ran since the last Clear is not shown a second time, so ContextPress may
  // call Run even if an element did so during the build.
  if (run_) return true;
  // The chosen command may end the controller, and with it the builder.
  T_ComRef<T_ContextMenuBuilder> self = T_ComRef<T_ContextMenuBuilder>::Retain(this);
  run_ = true;
  if (root_ == nullptr || window_ == nullptr) return false;
  const bool refresh = source_code_ != kEventContextMenu;
  if (refresh) window_->Refresh();
  const int32_t chosen = window_->TrackMenu(root_);
  if (refresh) window_->Refresh();
  // 0 means that nothing was chosen. With three commands the identifiers 1 to 3 pass; the upper
  // bound is checked against the list as it stands after the popup closed, so a list cleared
  // meanwhile is not indexed.
  if (chosen <= 0 || chosen > static_cast<int32_t>(commands_.size())) return false;
  // Held while it runs: the caller's command may start another menu, which
  // clears this one's commands.
  T_ComRef<T_MenuObject> command = T_ComRef<T_MenuObject>::Retain(commands_[static_cast<size_t>(chosen - 1)].get());
  // The command is told its zero-based position: identifier 3 arrives as 2.
  if (command) command->Execute(chosen - 1);
  return true;
}

// ---------------------------------------------------------------------------
// Cursors

HCURSOR LoadOwnCursor(int32_t id) {
  HMODULE module = nullptr;
  // Finds the module that contains this very function, because the cursor resources lie there and
  // not necessarily in the host's executable. The reference count stays unchanged, so there is
  // nothing to free.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&LoadOwnCursor), &module);
  return LoadCursorA(module, MAKEINTRESOURCEA(id));
}

// Kinds 0 and 1 are known but have no cursor, so null alone does not mean an unknown kind; known
// tells the two apart. Kinds 2 to 11 index the table, so kind 5 loads kSystem[3], which is 32651.
// Kinds 12 to 20 are the module's own resources 1 to 9.
HCURSOR LoadCursorKind(int32_t kind, bool* known) {
  static const int32_t kSystem[] = {32514, 32513, 32515, 32651, 32642, 32643, 32644, 32645, 32646, 32648};
  *known = true;
  if (kind == 0 || kind == 1) return nullptr;
  if (kind >= 2 && kind <= 11) return LoadCursorA(nullptr, MAKEINTRESOURCEA(kSystem[kind - 2]));
  if (kind >= 12 && kind <= 20) return LoadOwnCursor(kind - 11);
  *known = false;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Drag-and-drop through the companion

int32_t RunCompanionDragAndDrop(IDC_Unknown* data) {
  using namespace canvas_ids_ns;
  if (data == nullptr) return 0;
  IDC_Unknown* made = nullptr;
  // A call that raised yields -1 and is handled like any other nonzero result.
  if (seh_ns::TryOutside([&] { return Veltra_QKCom_aaa(&kDragSourceClass.guid, &made, nullptr); }).value_or(-1) != 0 ||
      made == nullptr) {
    CANVAS_LOG("\aCanvasController: no drag source");
    return 0;
  }
  T_Ref<IDC_Unknown> component(made);
  IDC_AutoSPtr<IDC_DragSource> source = kcom::QueryAs<IDC_DragSource>(component.Get());
  if (!source) return 0;
  // The drag source is the companion's: a call that raised ends the drag
  // as not dropped.
  IDC_DragSource* const dragging = source.Get();
  if (!seh_ns::TryOutside([&] {
        dragging->SetData(data);
        dragging->Run();
      }))
    return 0;
  // The outcome is read through a second interface of the same component, and only after Run has
  // returned.
  IDC_AutoSPtr<IDC_DropEffect> effect = kcom::QueryAs<IDC_DropEffect>(component.Get());
  IDC_DropEffect* const answered = effect.Get();
  if (answered == nullptr) return 0;
  const std::optional<int32_t> dropped = seh_ns::TryOutside([&] { return answered->Effect(); });
  if (!dropped) return 0;
  // Three answers are possible: 1 for a drop, -1 for a drag that ran without one, and 0 when there
  // was no drag or its result could not be read.
  return *dropped != 0 ? 1 : -1;
}

// ---------------------------------------------------------------------------
// The controller

T_CanvasController::T_CanvasController(IDC_ControllerView* view, IDC_CanvasWindowState* window)
    : view_(view),
      window_(window),
      menu_(T_ContextMenuBuilder::Create(window)),
      drag_delay_timer_(this, &T_CanvasController::DragDelayTick),
      report_timer_(this, &T_CanvasController::ReportTick) {
  // The record holds plain pointers; menu_ keeps the builder alive for it.
  record_.window = window;
  record_.menu = menu_.get();
  // Starting from the window's present state means that only a later change is reported to the
  // view.
  reported_focus_ = window_->FocusFlag();
}

T_CanvasController::~T_CanvasController() {
  // The timers call methods of this object, so they stop before anything else is torn down.
  drag_delay_timer_.Stop();
  report_timer_.Stop();
  record_.ReleaseData();
  menu_->Detach();
}

T_Ref<T_ElementSet> T_CanvasController::HitTest(double x, double y, int32_t mode) {
  T_Ref<T_ElementSet> set = CreateElementSet();
  if (!set) return set;
  T_SetCollector collector(set.Get());
  // The mode lands in the filter word: modes 1 to 3 select by option flag.
  T_HitQuery query{&collector, x, y, kHitQueryLowest, kHitQueryHighest, 0, mode};
  view_->CollectHits(&query);
  // Null means that the view reported no hit, which lets callers test the result itself. A set
  // emptied by the depth cut below comes back as an empty set instead.
  if (set->IsEmpty()) return T_Ref<T_ElementSet>();
  set->Sort(true);
  // The depth is read from the query after the collection, and hits between 0 and it are dropped.
  // Beyond kHitDepthLimit the set is cut after the first hit in the band that starts at b: with
  // first at 2, the removal starts at 3 and items 0 to 2 stay.
  const float b = query.highest_depth;
  set->RemoveDepthRange(0.0f, b);
  if (b > kHitDepthLimit) {
    const int32_t first = set->FindDepth(b, b + kHitDepthBand);
    if (first < 0)
      set->Clear();
    else
      set->RemoveRange(first + 1, -1);
  }
  return set;
}

// Without a key state both flags are written as 0, so the values of an earlier event do not
// linger.
void T_CanvasController::TakeModifiers(const T_InputEvent& event) {
  const T_KeyState* keys = event.GetKeyState();
  record_.flags[kEventFlagShift] = keys != nullptr && keys->Shift() ? 1 : 0;
  record_.flags[kEventFlagControl] = keys != nullptr && keys->Control() ? 1 : 0;
}

// A missing position counts as 0, 0. Only a press also fills the press point; moves leave it
// alone, so it keeps marking where the gesture began and PressFinished can return to it.
void T_CanvasController::StoreEventPoint(const T_InputEvent& event, bool as_press) {
  const T_GadPoint* p = event.GetPosition();
  const T_Point3 view{p != nullptr ? static_cast<double>(p->X()) : 0.0, p != nullptr ? static_cast<double>(p->Y()) : 0.0,
                      0.0};
  record_.event_view = view;
  record_.event_document = view_->ViewToDocument(view);
  if (as_press) {
    record_.press_view = record_.event_view;
    record_.press_document = record_.event_document;
  }
}

// Returns the first nonzero answer, or 0 when no element gave one. With three items, topmost_first
// serves 2, 1, 0 and otherwise 0, 1, 2. A null event leaves the point and modifiers in the record
// as the caller prepared them.
int32_t T_CanvasController::DispatchEvent(T_ElementSet* set, T_InputEvent* event, bool topmost_first) {
  record_.served_set = set;
  if (event != nullptr) {
    StoreEventPoint(*event, false);
    TakeModifiers(*event);
  }
  if (set == nullptr) return 0;
  // Hold the set: an element may end the press that keeps it.
  T_Ref<T_ElementSet> hold = ShareRef(set);
  const int32_t count = set->Count();
  // Elements may shrink the set while they are served, so its size is read again at each step. If
  // three items become two after the first call, step 1 serves index 0.
  for (int32_t step = 0; step < count && step < set->Count(); ++step) {
    const int32_t i = topmost_first ? set->Count() - 1 - step : step;
    if (i < 0) break;
    const int32_t answer = DispatchItem(set, i);
    if (answer != 0) return answer;
  }
  return 0;
}

int32_t T_CanvasController::DispatchItem(T_ElementSet* set, int32_t index) {
  record_.served_set = set;
  record_.served_item = index;
  record_.hit_part_index = index;
  // Forces a fresh read of the hit data; the same index in another set is a different item.
  record_.loaded_index = -1;
  IDC_CanvasEventTarget* target = TargetOf(set, index);
  return target != nullptr ? target->HandleCanvasEvent(&record_) : 0;
}

// While drag_delay_ is set, moves are only stored. DragDelayTick ends the delay and replays the
// last of them.
void T_CanvasController::StartDragDelay() {
  drag_delay_ = true;
  if (!drag_delay_timer_.Start(window_->TimerQueue(), kDragDelay, true)) {
    // Without a timer the delay cannot end by itself; it ends at once.
    drag_delay_ = false;
  }
}

// Asks the elements twice: first whether one captures the press for a drag-and-drop, then whether
// one takes it as an ordinary press. Only a positive answer counts as taken; a negative one merely
// ends that round.
bool T_CanvasController::PointerPressed(T_InputEvent& event) {
  const T_GadPoint* p = event.GetPosition();
  const double x = p != nullptr ? p->X() : 0, y = p != nullptr ? p->Y() : 0;
  pressed_ = HitTest(x, y, 1);
  if (!pressed_) {
    // The view hears of the press's end here as well, so that its pressed
    // state never outlives a press on empty canvas.
    view_->SetViewFlag(3);
    return false;
  }
  record_.source_code = kEventLeftButton;
  pressed_->Refresh();
  StoreEventPoint(event, true);
  record_.action = kActionCapturePress;
  if (DispatchEvent(pressed_.Get(), &event, true) > 0) {
    captured_ = true;
    StartDragDelay();
    SetCursorKind(default_cursor_kind_);
    window_->SwitchEasingOff();
    // Replayed when the delay ends, so the drag-and-drop starts even
    // without a move.
    held_back_ = event.Clone();
    // Reached when no timer could be started. held_back_ has just been filled, so the tick finds
    // its event and the drag runs within the press.
    if (!drag_delay_) DragDelayTick();
    return true;
  }
  captured_ = false;
  record_.action = kActionPress;
  // pressed_ is tested again because an element may have ended the press during the capture round.
  if (pressed_ && DispatchEvent(pressed_.Get(), &event, true) > 0) {
    CursorFromSet(pressed_.Get());
    StartDragDelay();
    window_->SwitchEasingOff();
    return true;
  }
  pressed_.Reset();
  SetCursorKind(default_cursor_kind_);
  view_->SetViewFlag(3);
  return false;
}

void T_CanvasController::ScrollAround(double x, double y) {
  const int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
  T_Own<T_GadRect> rect = T_GadRect::CreateRect(ix - kDragScrollReach, iy - kDragScrollReach,
                                                ix + kDragScrollReach - 1, iy + kDragScrollReach - 1);
  if (rect) window_->ScrollIntoView(*rect);
}

// Serves both kinds of press once the delay is over. An ordinary press gets a drag event per move,
// while a captured one runs its whole drag-and-drop inside this call and is finished afterwards.
void T_CanvasController::PointerMovedWhilePressed(T_InputEvent& event) {
  if (!pressed_) return;
  if (drag_delay_) {
    // Each move replaces the one before, so only the latest is replayed.
    held_back_ = event.Clone();
    return;
  }
  if (!captured_) {
    const T_GadPoint* p = event.GetPosition();
    if (p != nullptr) ScrollAround(p->X(), p->Y());
    record_.action = kActionDrag;
    DispatchEvent(pressed_.Get(), &event, true);
    CursorFromSet(pressed_.Get());
    window_->Refresh();
    return;
  }
  // The set is moved out so that pressed_ is empty while the drag runs; input that arrives
  // meanwhile finds no press to act on. It is put back for the closing event.
  T_Ref<T_ElementSet> set = std::move(pressed_);
  window_->PostponeEasing();
  window_->SetAnimationCountdown(kAnimationRest);
  const int32_t outcome = RunDragAndDrop();
  pressed_ = std::move(set);
  view_->SetViewFlag(3);
  // Both 0 and -1 count as an end without a drop.
  record_.action = outcome > 0 ? kActionCaptureDropped : kActionCaptureEnd;
  DispatchEvent(pressed_.Get(), &event, true);
  pressed_.Reset();
}

int32_t T_CanvasController::RunDragAndDrop() {
  // Taking the data out of the record makes it serve one drag only; the local reference goes at
  // the end of the call. Without data or a drag function the outcome is 0.
  T_ComRef<IDC_Unknown> data(std::exchange(record_.drag_data, nullptr));
  const int32_t outcome = data && drag_and_drop_ != nullptr ? drag_and_drop_(data.get()) : 0;
  window_->ReleaseDropObjects();
  return outcome;
}

void T_CanvasController::PointerReleased(T_InputEvent& event) {
  window_->SwitchEasingOn();
  // The timer stops and the stored move is dropped before the release goes out, so no late tick
  // replays a move after it.
  drag_delay_timer_.Stop();
  drag_delay_ = false;
  held_back_.Release();
  if (pressed_) {
    view_->SetViewFlag(3);
    record_.action = captured_ ? kActionCaptureEnd : kActionRelease;
    DispatchEvent(pressed_.Get(), &event, true);
    pressed_.Reset();
  }
  SetCursorKind(default_cursor_kind_);
}

// Ends a press differently from PointerReleased: an uncaptured press gets one last drag event and
// then kActionReleaseAfterMove instead of kActionRelease.
void T_CanvasController::PressFinished(T_InputEvent& event) {
  const T_GadPoint* p = event.GetPosition();
  if (p != nullptr) ScrollAround(p->X(), p->Y());
  window_->SwitchEasingOn();
  drag_delay_timer_.Stop();
  drag_delay_ = false;
  held_back_.Release();
  if (pressed_) {
    pressed_->ForEachHit();
    if (!captured_) {
      // The last drag event reports the place of the press. The dispatch gets a null event, since
      // a real one would overwrite this point.
      record_.event_view = record_.press_view;
      record_.event_document = record_.press_document;
      record_.action = kActionDrag;
      DispatchEvent(pressed_.Get(), nullptr, true);
    }
    view_->SetViewFlag(3);
    record_.action = captured_ ? kActionCaptureEnd : kActionReleaseAfterMove;
    // The drag event just sent may have ended the press, hence the second test.
    if (pressed_) DispatchEvent(pressed_.Get(), nullptr, true);
    pressed_.Reset();
  }
  SetCursorKind(default_cursor_kind_);
}

// The press begins and ends within this call, without capture or delay. The result tells only that
// something was hit; the elements' answers do not change it.
bool T_CanvasController::DoublePress(T_InputEvent& event) {
  window_->PostponeEasing();
  const T_GadPoint* p = event.GetPosition();
  pressed_ = HitTest(p != nullptr ? p->X() : 0, p != nullptr ? p->Y() : 0, 1);
  if (!pressed_) return false;
  record_.source_code = kEventDoubleClick;
  pressed_->Refresh();
  StoreEventPoint(event, true);
  record_.action = kActionDoublePress;
  DispatchEvent(pressed_.Get(), &event, true);
  pressed_.Reset();
  SetCursorKind(default_cursor_kind_);
  return true;
}

// Takes one set through prepare, build and end, in that order. The set is a local reference, so it
// outlasts whatever the chosen command does to the controller's other sets.
bool T_CanvasController::ContextPress(T_InputEvent& event) {
  const T_GadPoint* p = event.GetPosition();
  T_Ref<T_ElementSet> set = HitTest(p != nullptr ? p->X() : 0, p != nullptr ? p->Y() : 0, 2);
  if (!set) return false;
  record_.source_code = kEventContextMenu;
  menu_->SetSourceCode(kEventContextMenu);
  record_.action = kActionMenuPrepare;
  DispatchEvent(set.Get(), nullptr, true);
  StoreEventPoint(event, true);
  record_.action = kActionMenuBuild;
  // The menu is shown only on a positive answer, but the end event below is sent either way, so
  // preparations can be undone.
  if (DispatchEvent(set.Get(), &event, true) > 0) {
    SetCursorKind(default_cursor_kind_);
    view_->SetViewFlag(15);
    menu_->Run();
    view_->SetViewFlag(16);
  }
  record_.action = kActionMenuEnd;
  DispatchEvent(set.Get(), nullptr, false);
  // Comes after the end event, so elements can still reach the built menu while they handle it.
  menu_->Clear();
  return true;
}

void T_CanvasController::PointerLeftWindow() {
  window_->PostponeEasing();
  UpdateHoverSet(nullptr);
}

// Only answers whether something is hit; unlike PointerEnteredOrMoved it leaves the hover set and
// the cursor alone.
IDC_InputHandler* T_CanvasController::HoverHit(T_InputEvent& event) {
  if (!hover_hit_testing_) return nullptr;
  const T_GadPoint* p = event.GetPosition();
  T_Ref<T_ElementSet> set = HitTest(p != nullptr ? p->X() : 0, p != nullptr ? p->Y() : 0, 1);
  return set ? this : nullptr;
}

IDC_InputHandler* T_CanvasController::PointerEnteredOrMoved(T_InputEvent& event) {
  window_->PostponeEasing();
  // Flag 14 goes to the view once per stay in the window; kEventPointerLeft resets pointer_inside_
  // and sends 13.
  if (event.GetCode() == kEventPointerMove && !pointer_inside_) {
    pointer_inside_ = true;
    view_->SetViewFlag(14);
  }
  if (!press_hit_testing_) {
    // With hit testing off, the elements still hovered get their leave events here.
    UpdateHoverSet(nullptr);
    return nullptr;
  }
  const T_GadPoint* p = event.GetPosition();
  T_Ref<T_ElementSet> set = HitTest(p != nullptr ? p->X() : 0, p != nullptr ? p->Y() : 0, 1);
  UpdateHoverSet(set.Get());
  return set ? this : nullptr;
}

// Sends only the differences between two hover sets, leaves before enters. From {A, B} to {B, C},
// A gets a leave, C an enter and B nothing. A null set makes everything leave. An element is
// marked as hovered during both its enter and its leave event.
void T_CanvasController::UpdateHoverSet(T_ElementSet* set) {
  if (hover_) {
    // Held because a handler may replace hover_ while the loop still walks the old set.
    T_Ref<T_ElementSet> old = ShareRef(hover_.Get());
    for (int32_t i = old->Count() - 1; i >= 0; --i) {
      IDC_HitObject* hit = old->GetHit(i);
      if (SetHoldsHit(set, hit)) continue;
      record_.action = kActionHoverLeave;
      DispatchItem(old.Get(), i);
      if (hit != nullptr) hit->SetHovered(false);
    }
  }
  if (set != nullptr) {
    for (int32_t i = 0; i < set->Count(); ++i) {
      IDC_HitObject* hit = set->GetHit(i);
      if (SetHoldsHit(hover_.Get(), hit)) continue;
      if (hit != nullptr) hit->SetHovered(true);
      record_.action = kActionHoverEnter;
      DispatchItem(set, i);
    }
    if (!hover_) hover_ = CreateElementSet();
    if (hover_) AssignElementSet(hover_.Get(), set);
    window_->PostponeEasing();
  } else {
    hover_.Reset();
  }
  CursorFromSet(hover_.Get());
}

// Picks the request of highest priority: with priorities 1, 3 and 3, the item at index 2 decides.
// A null set or one without requests gives the default cursor.
void T_CanvasController::CursorFromSet(T_ElementSet* set) {
  int32_t kind = default_cursor_kind_;
  bool found = false;
  float best = 0.0f;
  for (int32_t i = 0; set != nullptr && i < set->Count(); ++i) {
    IDC_HitObject* hit = set->GetHit(i);
    int32_t k = 0;
    float priority = 0.0f;
    if (hit == nullptr || !hit->CursorRequest(&k, &priority)) continue;
    // On equal priority the highest index wins.
    if (!found || priority >= best) {
      found = true;
      best = priority;
      kind = k;
    }
  }
  SetCursorKind(kind);
}

bool T_CanvasController::Key(T_InputEvent& event) {
  window_->PostponeEasing();
  window_->SetAnimationCountdown(kAnimationRest);
  const int32_t code = event.GetCode();
  record_.source_code = code;
  record_.source = nullptr;
  const T_KeyState* keys = event.GetKeyState();
  TakeModifiers(event);
  record_.flags[kEventFlagRepeat] = keys != nullptr && keys->Repeat() ? 1 : 0;
  record_.flags[kEventFlagKeyUp] = keys != nullptr && keys->KeyUp() ? 1 : 0;
  record_.action = kActionKey;
  // A key event has no served element; these two values clear what the last pointer dispatch left
  // behind.
  record_.served_set = nullptr;
  record_.hit_part_index = -1;
  // A code is either an action or a character: 13 gives action 23 and character 0, while a code
  // without an action that fits in 16 bits becomes the character.
  record_.key_action = ActionKeyOf(code);
  // Codes beyond the character range (F11, F12) carry neither.
  record_.character = record_.key_action == 0 && code >= 0 && code <= 65535 ? code : 0;
  // During a press the pressed elements get the key first-hand as a raw key, and the view does not
  // hear of it.
  if (pressed_) {
    record_.action = kActionRawKey;
    return DispatchEvent(pressed_.Get(), nullptr, true) != 0;
  }
  return view_->KeyEvent(&record_) != 0;
}

// Reports changes only, comparing with what the view was last told, so calls may be repeated
// freely.
void T_CanvasController::ReportFocus() {
  const bool focus = window_->FocusFlag();
  if (focus == reported_focus_) return;
  reported_focus_ = focus;
  view_->SetViewFlag(focus ? 11 : 12);
}

// Returns false for every code: these events are noted here but not claimed.
bool T_CanvasController::WindowEvent(T_InputEvent& event) {
  switch (event.GetCode()) {
    case kEventFocusGained:
      window_->PostponeEasing();
      window_->SetFocusFlag(true);
      ReportFocus();
      break;
    case kEventFocusLost:
      window_->ClearEasingDeadline();
      window_->SetFocusFlag(false);
      // The loss is reported after a delay. If focus returns first, the flag again equals
      // reported_focus_ and neither the gain nor the tick reports anything.
      pending_action_ = 2;
      report_timer_.Start(window_->TimerQueue(), kReportDelay, true);
      break;
    case kEventHThumb:
    case kEventVThumb:
      window_->SwitchEasingOff();
      break;
    case kEventHScrollEnd:
    case kEventVScrollEnd:
      window_->SwitchEasingOn();
      break;
    case kEventPointerLeft:
      // Only a waiting request to focus the native window is dropped when the pointer leaves; a
      // waiting focus report stays.
      if (pending_action_ == 1) {
        pending_action_ = 0;
        report_timer_.Stop();
      }
      if (pointer_inside_) {
        pointer_inside_ = false;
        view_->SetViewFlag(13);
      }
      break;
    default:
      break;
  }
  return false;
}

void T_CanvasController::DragDelayTick() {
  // Has to be cleared before the replay, or PointerMovedWhilePressed would store the event again
  // instead of acting on it.
  drag_delay_ = false;
  // A captured press stored its own event, so it always goes on from here; an ordinary press does
  // so only if the pointer moved during the delay.
  if (!held_back_) return;
  T_Own<T_InputEvent> event = std::move(held_back_);
  PointerMovedWhilePressed(*event);
}

void T_CanvasController::ReportTick() {
  const int32_t action = pending_action_;
  // Cleared before acting, so that an action requested during the calls below is kept.
  pending_action_ = 0;
  if (action == 1) window_->FocusNativeWindow();
  if (action == 2) ReportFocus();
}

void T_CanvasController::SetCursorKind(int32_t kind) {
  if (kind == cursor_kind_) return;
  bool known = true;
  HCURSOR cursor = LoadCursorKind(kind, &known);
  // An unknown kind leaves both the shown cursor and cursor_kind_ as they were.
  if (!known) {
    CANVAS_LOG("\aCanvasController %p: unknown cursor kind %d", static_cast<void*>(this), kind);
    return;
  }
  // Recorded even when no cursor was loaded, so the same kind is not loaded again at every move.
  // Kinds without a cursor apply an empty handle.
  cursor_kind_ = kind;
  if (cursor != nullptr) ++cursor_loads_;
  window_->ApplyCursor(cursor != nullptr ? T_CursorHandle::Create(window_->CursorOwner(), cursor)
                                         : T_Own<T_CursorHandle>());
}

void T_CanvasController::SetDefaultCursorKind(int32_t kind) {
  default_cursor_kind_ = kind;
  SetCursorKind(kind);
}

// ---------------------------------------------------------------------------
// The window layer's queries

IDC_InputHandler* T_CanvasController::PressQuery(T_InputEvent& event) {
  // More than a question: the whole press runs here, including its dispatches, and this object
  // answers as handler only if an element took it.
  return PointerPressed(event) ? this : nullptr;
}

IDC_InputHandler* T_CanvasController::ContextQuery(T_InputEvent& event) {
  const T_GadPoint* p = event.GetPosition();
  // Only tests for a hit; ContextPress makes its own hit test when the event itself arrives.
  T_Ref<T_ElementSet> set = HitTest(p != nullptr ? p->X() : 0, p != nullptr ? p->Y() : 0, 2);
  return set ? this : nullptr;
}

bool T_CanvasController::TakePointerEvent(T_InputEvent& event) {
  switch (event.GetCode()) {
    case kEventDoubleClick: return DoublePress(event);
    case kEventContextMenu: return ContextPress(event);
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Drop handling

void T_CanvasController::StoreDropPoint(POINT view_point) {
  // The stored point lets DropOver recognise a repeated report from the same place.
  has_drop_point_ = true;
  drop_point_ = view_point;
  record_.event_view = {static_cast<double>(view_point.x), static_cast<double>(view_point.y), 0.0};
  record_.event_document = view_->ViewToDocument(record_.event_view);
}

// Returns whether at least one element accepts the data. The data is in the record only while the
// elements are asked.
bool T_CanvasController::DropHitAndUpdate(IDC_Unknown* data, POINT view_point) {
  StoreDropPoint(view_point);
  T_Ref<T_ElementSet> set = HitTest(view_point.x, view_point.y, 3);
  {
    T_HeldDropData held(&record_.drop_data, data);
    UpdateDropSet(set.Get());
  }
  return drop_ && !drop_->IsEmpty();
}

void T_CanvasController::DropEnter(IDC_Unknown* data, POINT view_point) {
  window_->PostponeEasing();
  DropHitAndUpdate(data, view_point);
}

bool T_CanvasController::DropOver(IDC_Unknown* data, POINT view_point) {
  // A pointer at rest gets the last answer without a new hit test, so the elements are not asked
  // again until the point changes.
  if (has_drop_point_ && view_point.x == drop_point_.x && view_point.y == drop_point_.y)
    return drop_ && !drop_->IsEmpty();
  const bool any = DropHitAndUpdate(data, view_point);
  window_->Refresh();
  return any;
}

void T_CanvasController::DropLeave() {
  UpdateDropSet(nullptr);
  has_drop_point_ = false;
}

bool T_CanvasController::Drop(IDC_Unknown* data, POINT view_point) {
  has_drop_point_ = false;
  if (!drop_) return false;
  StoreDropPoint(view_point);
  // StoreDropPoint has just set the flag; clearing it again makes the next drag start with a hit
  // test even at this same point.
  has_drop_point_ = false;
  T_HeldDropData held(&record_.drop_data, data);
  record_.action = kActionDrop;
  // Moved out so that drop_ is already empty while the elements handle the drop, and the set still
  // lives for removing the marks.
  T_Ref<T_ElementSet> set = std::move(drop_);
  const bool taken = DispatchEvent(set.Get(), nullptr, true) > 0;
  // Marks are removed from the whole set, including elements the dispatch did not reach because
  // one above them answered.
  for (int32_t i = 0; i < set->Count(); ++i)
    if (IDC_HitObject* hit = set->GetHit(i)) hit->SetDropMark(false);
  return taken;
}

// Moves drop_ to the new hits in three passes: over, leave, enter. From {A, B} to {B, C}, B gets
// an over, A a leave and C an enter; if C answers 0, drop_ ends up as {B}. Answers to over and
// leave are ignored.
void T_CanvasController::UpdateDropSet(T_ElementSet* set) {
  T_Ref<T_ElementSet> current = ShareRef(drop_.Get());
  // A clone, because refusing elements are removed from it and the caller's set is to stay whole.
  T_Ref<T_ElementSet> accepted = set != nullptr ? set->Clone() : T_Ref<T_ElementSet>();
  auto dispatch_one = [this](T_ElementSet* from, int32_t i, int32_t action) {
    record_.action = action;
    return DispatchItem(from, i);
  };
  // Over: in both sets.
  if (current && accepted) {
    for (int32_t i = current->Count() - 1; i >= 0; --i)
      if (SetHoldsHit(accepted.Get(), current->GetHit(i))) dispatch_one(current.Get(), i, kActionDropOver);
  }
  // Leave: no longer under the data.
  if (current) {
    for (int32_t i = current->Count() - 1; i >= 0; --i) {
      IDC_HitObject* hit = current->GetHit(i);
      if (SetHoldsHit(accepted.Get(), hit)) continue;
      dispatch_one(current.Get(), i, kActionDropLeave);
      if (hit != nullptr) hit->SetDropMark(false);
    }
  }
  if (!accepted) {
    drop_.Reset();
    return;
  }
  // Enter: new under the data; a refusal leaves the element out, so it is
  // asked again at the next move.
  for (int32_t i = 0; i < accepted->Count();) {
    IDC_HitObject* hit = accepted->GetHit(i);
    // Elements accepted earlier stay accepted without being asked again.
    if (SetHoldsHit(current.Get(), hit)) {
      ++i;
      continue;
    }
    if (dispatch_one(accepted.Get(), i, kActionDropEnter) <= 0) {
      // The next item moves into index i, so i is not advanced: when item 0 of three refuses, the
      // former item 1 is asked at index 0.
      accepted->RemoveRange(i, 1);
      continue;
    }
    if (hit != nullptr) hit->SetDropMark(true);
    ++i;
  }
  // Replaced only after the last pass, so current_ comparisons above all ran against the previous
  // set.
  drop_ = std::move(accepted);
}

}  // namespace canvas_ns
