/*
 * Carries input events from a host's listener links to the handlers behind them, and manages the
 * references held on the way. An event is either offered to listeners until one takes it, or used
 * to collect a set of handlers, which can then be compared with the previous set, filtered and
 * notified. All of these step through a T_GadgetIter, which registers its walk with the list.
 * Handlers may therefore dispose links or drop the set while a walk is running: entries are
 * emptied at once, and a dropped set deletes itself when its last walk ends.
 */
#include "canvas/dispatch.h"

#include "core/canvas_log.h"

namespace canvas_ns {

// ---------------------------------------------------------------------------
// T_GadgetLink

T_GadgetLink::~T_GadgetLink() = default;

// The link deletes itself, so the caller must not touch it afterwards.
void T_GadgetLink::Dispose() {
  // A link released while still listed would leave its host a dangling entry.
  if (owner_ != nullptr) owner_->RemoveListener(this);
  delete this;
}

// The caller's reference passes to the link, so nothing is added here; a different handler held
// before is released by the reset.
void T_GadgetLink::SetHandler(IDC_InputHandler* handler) {
  // The handler already held keeps the one reference it has.
  if (handler != handler_.get()) handler_.reset(handler);
}

// The link is left without a handler, and the caller now has to release the one it receives.
IDC_InputHandler* T_GadgetLink::TakeHandler() {
  return handler_.Take();
}

// ---------------------------------------------------------------------------
// T_KeyState, T_InputEvent

T_Own<T_KeyState> T_KeyState::Create() {
  auto* state = new T_KeyState;
  if (state == nullptr) CANVAS_LOG("\aout of memory for a key state");
  return T_Own<T_KeyState>(state);
}

// Flags are copied one by one: a flag added to the class needs a line here too, or clones will
// lose it.
T_Own<T_KeyState> T_KeyState::Clone() const {
  T_Own<T_KeyState> copy = Create();
  if (copy) {
    copy->shift_ = shift_;
    copy->control_ = control_;
    copy->repeat_ = repeat_;
    copy->key_up_ = key_up_;
  }
  return copy;
}

// Makes a deep copy that shares only the owner pointer with the original. The result is whole or
// empty: if one part cannot be copied, no half-filled event is returned.
T_Own<T_InputEvent> T_InputEvent::Clone() const {
  T_Own<T_InputEvent> copy(new T_InputEvent(owner_));
  if (!copy) {
    CANVAS_LOG("\aout of memory for an input event");
    return copy;
  }
  copy->key_state_ = CloneOf(key_state_.Get());
  copy->position_ = CloneOf(position_.Get());
  copy->extra_ = T_Own<T_GadValue>(extra_ ? extra_->CloneValue() : nullptr);
  copy->code_ = code_;
  // A part is complete if the copy has it or the original never did, so an event without a
  // position still copies, while one whose position failed to clone does not.
  const bool complete = (copy->key_state_ || !key_state_) && (copy->position_ || !position_) &&
                        (copy->extra_ || !extra_);
  if (!complete) copy.Release();
  return copy;
}

// ---------------------------------------------------------------------------
// T_GadgetIter

T_Own<T_GadgetIter> T_GadgetIter::Create(const T_RefList* list, T_Kind kind) { return Create(list, kind, nullptr); }

// With a set, the end of the walk is reported to the set, which may be waiting to delete itself;
// without one it goes to the list directly.
T_Own<T_GadgetIter> T_GadgetIter::Create(const T_RefList* list, T_Kind kind, T_HandlerSet* set) {
  auto* iter = new T_GadgetIter(list, kind, set);
  if (iter == nullptr) {
    CANVAS_LOG("\aout of memory for an iterator");
    return T_Own<T_GadgetIter>();
  }
  // Begun only once the iterator exists, because the iterator's Dispose is what ends the walk.
  list->BeginWalk();
  return T_Own<T_GadgetIter>(iter);
}

void T_GadgetIter::Dispose() {
  // Both pointers are saved first because the members are gone after delete. The iterator goes
  // before the walk is ended, since WalkEnded may delete the set together with the list this
  // iterator points into.
  const T_RefList* list = list_;
  T_HandlerSet* set = set_;
  delete this;
  if (set != nullptr) {
    set->WalkEnded();
  } else {
    list->EndWalk();
  }
}

// Once at the end it stays there and keeps answering false.
bool T_GadgetIter::Advance() {
  if (node_ != nullptr) node_ = list_->Next(node_);
  return node_ != nullptr;
}

// Null does not mean the end: an emptied entry or a link without a handler gives it too, so loops
// test AtEnd or the result of Advance. The kind decides the cast and must match what the list
// really stores.
IDC_InputHandler* T_GadgetIter::Current() const {
  if (node_ == nullptr || node_->ref == nullptr) return nullptr;
  if (kind_ == T_Kind::kHandlers) return static_cast<IDC_InputHandler*>(node_->ref);
  return static_cast<T_GadgetLink*>(node_->ref)->Handler();
}

T_Own<T_GadgetIter> T_GadgetIter::Copy() const {
  // Going through Create counts the copy as a walk of its own, with its own end to report.
  T_Own<T_GadgetIter> copy = Create(list_, kind_, set_);
  if (copy) copy->node_ = node_;
  return copy;
}

// ---------------------------------------------------------------------------
// T_HandlerSet

bool T_HandlerSet::Add(IDC_InputHandler* handler) {
  // The caller's reference is used up whether or not the handler could be stored; on failure it is
  // released here.
  if (handler == nullptr) return false;
  if (entries_.AddTail(handler) != nullptr) return true;
  handler->Release();
  return false;
}

// Emptied entries hold null, so a null handler is turned away before the search.
bool T_HandlerSet::Contains(const IDC_InputHandler* handler) const {
  return handler != nullptr && entries_.Find(handler) != nullptr;
}

// Counts references rather than nodes, because Copy leaves nodes behind whose reference has been
// moved out.
bool T_HandlerSet::IsEmpty() const {
  for (T_RefNode* node = entries_.First(); node; node = entries_.Next(node)) {
    if (node->ref != nullptr) return false;
  }
  return true;
}

T_Own<T_GadgetIter> T_HandlerSet::Iterate() const {
  // The iterator must be able to call WalkEnded, which changes the set, hence the cast on a const
  // walk.
  return T_GadgetIter::Create(&entries_, T_GadgetIter::T_Kind::kHandlers, const_cast<T_HandlerSet*>(this));
}

void T_HandlerSet::Dispose() {
  if (entries_.Walked()) {
    // Its handlers go now; the nodes and the set when the last walk ends.
    Clear();
    disposed_ = true;
    return;
  }
  delete this;
}

// With two iterators open, the first to close finds the list still walked and leaves the deletion
// to the second.
void T_HandlerSet::WalkEnded() {
  entries_.EndWalk();
  if (disposed_ && !entries_.Walked()) delete this;
}

// Afterwards the iterator already stands on the entry that followed, so a caller that also
// advances would skip one. An iterator over another list is left alone.
void T_HandlerSet::RemoveAt(T_GadgetIter& iter) {
  T_RefNode* node = iter.node_;
  if (node == nullptr || iter.list_ != &entries_) return;
  // The step comes first because the next entry is found from this node, which is about to be
  // removed.
  iter.Advance();
  if (node->ref != nullptr) static_cast<IDC_InputHandler*>(node->ref)->Release();
  entries_.RemoveNode(node);
}

void T_HandlerSet::Clear() {
  for (T_RefNode* node = entries_.First(); node; node = entries_.Next(node)) {
    if (node->ref != nullptr) static_cast<IDC_InputHandler*>(node->ref)->Release();
    // An iterator still standing in the list then finds null here instead of a handler whose
    // reference has been given back.
    node->ref = nullptr;
  }
  entries_.Clear();
}

// Moves the references instead of adding new ones, so this set is empty afterwards and the
// reference counts do not change.
T_Own<T_HandlerSet> T_HandlerSet::Copy() {
  T_Own<T_HandlerSet> copy(new T_HandlerSet(owner_));
  if (!copy) {
    CANVAS_LOG("\aout of memory for a handler set");
    return copy;
  }
  for (T_RefNode* node = entries_.First(); node; node = entries_.Next(node)) {
    if (node->ref == nullptr) continue;
    auto* handler = static_cast<IDC_InputHandler*>(node->ref);
    // Cleared before Add, which takes the reference over, so the two sets never both own it.
    node->ref = nullptr;
    copy->Add(handler);
  }
  return copy;
}

// ---------------------------------------------------------------------------
// Dispatch

namespace {

bool Takes(IDC_InputHandler& listener, T_InputEvent& event, T_OfferQuery query) {
  switch (query) {
    case T_OfferQuery::kPointer: return listener.TakePointerEvent(event);
    case T_OfferQuery::kKey: return listener.TakeKeyEvent(event);
    case T_OfferQuery::kNotification: return listener.TakeNotification(event);
  }
  return false;
}

// A handler that is returned comes with a reference, which the caller must store or release.
IDC_InputHandler* Ask(IDC_InputHandler& listener, T_InputEvent& event, T_CollectQuery query) {
  switch (query) {
    case T_CollectQuery::kPress: return listener.PressQuery(event);
    case T_CollectQuery::kDrag: return listener.DragQuery(event);
    case T_CollectQuery::kHover: return listener.HoverQuery(event);
    case T_CollectQuery::kContext: return listener.ContextQuery(event);
  }
  return nullptr;
}

// The data reaches the handler only with kDropped; the other notifications ignore it.
void Send(IDC_InputHandler& handler, T_InputEvent& event, T_Notification notification,
          IDC_DragData* data) {
  switch (notification) {
    case T_Notification::kDropped: handler.Dropped(event, data); break;
    case T_Notification::kPointerLeft: handler.PointerLeft(event); break;
    case T_Notification::kDragLeft: handler.DragLeft(event); break;
    case T_Notification::kDragMoved: handler.DragMoved(event); break;
    case T_Notification::kPressReleased: handler.PressReleased(event); break;
    case T_Notification::kPressCancelled: handler.PressCancelled(event); break;
  }
}

// The entry under a walk, held while it runs: what it calls may drop the
// reference its entry keeps (a link disposed, a set emptied).
T_ComRef<IDC_InputHandler> HeldCurrent(const T_GadgetIter& iter) {
  return T_ComRef<IDC_InputHandler>::Retain(iter.Current());
}

// The notifications of one kind of tracked set (hover or drag).
struct T_TrackedSet {
  // For a handler found in both the old and the new set.
  void (*inside)(IDC_InputHandler&, T_InputEvent&);
  // For a handler found only in the new set; answering false takes it out again.
  bool (*entered)(IDC_InputHandler&, T_InputEvent&, IDC_DragData*);
  // For a handler in the old set that is missing from the new one.
  void (*left)(IDC_InputHandler&, T_InputEvent&);
};

constexpr T_TrackedSet kHover = {
    [](IDC_InputHandler& h, T_InputEvent& e) { h.PointerInside(e); },
    [](IDC_InputHandler& h, T_InputEvent& e, IDC_DragData*) { return h.PointerEntered(e); },
    [](IDC_InputHandler& h, T_InputEvent& e) { h.PointerLeft(e); },
};
constexpr T_TrackedSet kDrag = {
    [](IDC_InputHandler& h, T_InputEvent& e) { h.DragOver(e); },
    [](IDC_InputHandler& h, T_InputEvent& e, IDC_DragData* d) { return h.DragEntered(e, d); },
    [](IDC_InputHandler& h, T_InputEvent& e) { h.DragLeft(e); },
};

// With old {A, B} and new {A, C, D}, where C declines, A hears inside, C and D hear entered, then
// B hears left, and {A, D} is returned. A null old set makes everyone enter; an empty or null new
// set makes everyone leave. The old set still belongs to the caller.
T_Own<T_HandlerSet> UpdateTracked(const T_TrackedSet& kind, T_HandlerSet* old_set,
                                  T_Own<T_HandlerSet> new_set, IDC_DragData* data,
                                  T_InputEvent& event) {
  if (new_set) {
    T_Own<T_GadgetIter> iter = new_set->Iterate();
    while (iter && !iter->AtEnd()) {
      T_ComRef<IDC_InputHandler> handler = HeldCurrent(*iter);
      if (!handler) {
        iter->Advance();
      } else if (old_set != nullptr && old_set->Contains(handler.get())) {
        kind.inside(*handler.get(), event);
        iter->Advance();
      } else if (kind.entered(*handler.get(), event, data)) {
        iter->Advance();
      } else {
        // RemoveAt moves the iterator on by itself, so this branch must not advance.
        new_set->RemoveAt(*iter);
      }
    }
  }
  // Runs after the arrivals, so departures are heard last. A handler that declined was not in the
  // old set and gets no leaving call.
  if (old_set != nullptr) {
    for (T_Own<T_GadgetIter> iter = old_set->Iterate(); iter && !iter->AtEnd(); iter->Advance()) {
      T_ComRef<IDC_InputHandler> handler = HeldCurrent(*iter);
      if (handler && !(new_set && new_set->Contains(handler.get()))) kind.left(*handler.get(), event);
    }
  }
  return new_set;
}

// Removes the handlers for which keep answers false; entries already emptied are stepped over and
// stay.
template <class Keep>
void KeepHandlers(T_HandlerSet& set, Keep keep) {
  T_Own<T_GadgetIter> iter = set.Iterate();
  while (iter && !iter->AtEnd()) {
    T_ComRef<IDC_InputHandler> handler = HeldCurrent(*iter);
    if (handler && !keep(*handler.get())) {
      set.RemoveAt(*iter);
    } else {
      iter->Advance();
    }
  }
}

}  // namespace

// Owns the iterator, so the walk ends on return, also when a listener takes the event early.
bool OfferEvent(T_Own<T_GadgetIter> iter, T_InputEvent& event, T_OfferQuery query) {
  if (!iter) return false;
  for (bool more = !iter->AtEnd(); more; more = iter->Advance()) {
    T_ComRef<IDC_InputHandler> listener = HeldCurrent(*iter);
    if (listener && Takes(*listener.get(), event, query)) return true;
  }
  return false;
}

T_Own<T_HandlerSet> CollectHandlers(IDC_GadgetHost& host, T_InputEvent& event, T_CollectQuery query) {
  T_Own<T_GadgetIter> iter = host.Listeners(T_ListenerList::kPointer);
  T_Own<T_HandlerSet> set = host.CreateHandlerSet();
  // No set at all means a failure, whereas a set without handlers means that nobody answered.
  if (!iter || !set) return T_Own<T_HandlerSet>();
  for (bool more = !iter->AtEnd(); more; more = iter->Advance()) {
    T_ComRef<IDC_InputHandler> listener = HeldCurrent(*iter);
    if (!listener) continue;
    // The reference that came with the answer passes into the set, so it is not released here.
    if (IDC_InputHandler* handler = Ask(*listener.get(), event, query)) set->Add(handler);
  }
  return set;
}

T_Own<T_HandlerSet> UpdateHoverSet(T_HandlerSet* old_set, T_Own<T_HandlerSet> new_set,
                                   T_InputEvent& event) {
  return UpdateTracked(kHover, old_set, std::move(new_set), nullptr, event);
}

T_Own<T_HandlerSet> UpdateDragSet(T_HandlerSet* old_set, T_Own<T_HandlerSet> new_set,
                                  IDC_DragData* data, T_InputEvent& event) {
  return UpdateTracked(kDrag, old_set, std::move(new_set), data, event);
}

void FilterHandlers(T_HandlerSet& set, T_InputEvent& event) {
  KeepHandlers(set, [&event](IDC_InputHandler& h) { return h.Accept(event); });
}

// The filter is DragEntered itself, so every handler asked is also told that the drag has entered.
void FilterDragHandlers(T_HandlerSet& set, IDC_DragData* data, T_InputEvent& event) {
  KeepHandlers(set, [&event, data](IDC_InputHandler& h) { return h.DragEntered(event, data); });
}

// If a handler drops the set, the remaining entries read as null and are passed over, and the set
// is deleted as the iterator goes. The caller must then not use the set after this call.
void BroadcastEvent(T_HandlerSet& set, T_InputEvent& event, T_Notification notification,
                    IDC_DragData* data) {
  for (T_Own<T_GadgetIter> iter = set.Iterate(); iter && !iter->AtEnd(); iter->Advance()) {
    if (T_ComRef<IDC_InputHandler> handler = HeldCurrent(*iter)) Send(*handler.get(), event, notification, data);
  }
}

}  // namespace canvas_ns
