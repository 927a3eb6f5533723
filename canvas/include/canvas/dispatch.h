// Input for the canvas scene: listener links registered at the gadget host,
// input events with their key state, handler sets with their iterator, and
// the functions with which the window layer offers an event to listeners,
// collects the handlers that want it and keeps the sets of handlers under
// the pointer and under a drag up to date.
#ifndef CANVAS_DISPATCH_H_
#define CANVAS_DISPATCH_H_

#include <cstdint>

#include "base/comref.h"
#include "canvas/host_interface.h"
#include "canvas/ref_list.h"
#include "canvas/values.h"

namespace canvas_ns {

class T_InputEvent;

// Dragged data: an object of the window layer's drag and drop, passed
// through unchanged.
class IDC_DragData;

// A listener or handler object of the scene. Listener links hold one
// reference each, and so does every entry of a handler set; a query that
// answers a handler hands over a new reference. Every operation has a
// default that takes nothing and declines nothing.
class IDC_InputHandler {
 public:
  virtual void AddRef() = 0;
  virtual void Release() = 0;

  // Offered events: true when the listener takes the event.
  virtual bool TakePointerEvent(T_InputEvent&) { return false; }
  virtual bool TakeKeyEvent(T_InputEvent&) { return false; }
  virtual bool TakeNotification(T_InputEvent&) { return false; }

  // Collecting queries: a handler (a new reference) that wants the event.
  virtual IDC_InputHandler* PressQuery(T_InputEvent&) { return nullptr; }
  virtual IDC_InputHandler* DragQuery(T_InputEvent&) { return nullptr; }
  virtual IDC_InputHandler* HoverQuery(T_InputEvent&) { return nullptr; }
  virtual IDC_InputHandler* ContextQuery(T_InputEvent&) { return nullptr; }

  // Handler notifications; the ones answering bool may decline.
  virtual bool Accept(T_InputEvent&) { return true; }
  virtual bool PointerEntered(T_InputEvent&) { return true; }
  virtual void PointerInside(T_InputEvent&) {}
  virtual void PointerLeft(T_InputEvent&) {}
  virtual bool DragEntered(T_InputEvent&, IDC_DragData*) { return true; }
  virtual void DragOver(T_InputEvent&) {}
  virtual void DragLeft(T_InputEvent&) {}
  virtual void Dropped(T_InputEvent&, IDC_DragData*) {}
  virtual void DragMoved(T_InputEvent&) {}
  virtual void PressReleased(T_InputEvent&) {}
  virtual void PressCancelled(T_InputEvent&) {}

 protected:
  ~IDC_InputHandler() = default;
};

enum class T_OfferQuery { kPointer, kKey, kNotification };
enum class T_CollectQuery { kPress, kDrag, kHover, kContext };
enum class T_Notification { kDropped, kPointerLeft, kDragLeft, kDragMoved, kPressReleased, kPressCancelled };

// A listener registered at a host: owns one reference to its handler.
class T_GadgetLink : public intui_msg::IDC_SimplePoolObject {
 public:
  // Unregisters the link (when its host still lists it), releases the
  // handler and frees the link.
  void Dispose();
  // Takes over the caller's reference and releases the handler replaced.
  void SetHandler(IDC_InputHandler* handler);
  // Moves the reference out to the caller.
  IDC_InputHandler* TakeHandler();
  IDC_InputHandler* Handler() const { return handler_.get(); }
  IDC_GadgetHost* Owner() const { return owner_; }
  void ClearOwner() { owner_ = nullptr; }

 private:
  friend class T_GadgetHost;
  explicit T_GadgetLink(IDC_GadgetHost* owner) : owner_(owner) {}
  ~T_GadgetLink();
  T_ComRef<IDC_InputHandler> handler_;
  IDC_GadgetHost* owner_;
};

// Qualifier keys at the time of an event.
class T_KeyState : public T_GadValue {
 public:
  static T_Own<T_KeyState> Create();
  T_Own<T_KeyState> Clone() const;
  T_GadValue* CloneValue() const override { return Clone().Take(); }

  bool Shift() const { return shift_; }
  bool Control() const { return control_; }
  // From the window layer's qualifier bits 0x8000 and 0x4000.
  bool Repeat() const { return repeat_; }
  bool KeyUp() const { return key_up_; }
  void SetShift(bool v) { shift_ = v; }
  void SetControl(bool v) { control_ = v; }
  void SetRepeat(bool v) { repeat_ = v; }
  void SetKeyUp(bool v) { key_up_ = v; }

 private:
  T_KeyState() = default;
  bool shift_ = false;
  bool control_ = false;
  bool repeat_ = false;
  bool key_up_ = false;
};

class T_InputEvent : public intui_msg::IDC_SimplePoolObject {
 public:
  static constexpr int32_t kSizeChanged = 71000;

  void Dispose() { delete this; }
  // A copy with copies of the key state, position and extra value.
  T_Own<T_InputEvent> Clone() const;

  T_KeyState* GetKeyState() const { return key_state_.Get(); }
  void SetKeyState(T_Own<T_KeyState> state) { key_state_ = std::move(state); }
  T_GadPoint* GetPosition() const { return position_.Get(); }
  void SetPosition(T_Own<T_GadPoint> position) { position_ = std::move(position); }
  T_GadValue* GetExtra() const { return extra_.Get(); }
  void SetExtra(T_Own<T_GadValue> extra) { extra_ = std::move(extra); }
  int32_t GetCode() const { return code_; }
  void SetCode(int32_t code) { code_ = code; }
  IDC_GadgetHost* GetOwner() const { return owner_; }
  void SetOwner(IDC_GadgetHost* owner) { owner_ = owner; }

 private:
  friend class T_GadgetHost;
  explicit T_InputEvent(IDC_GadgetHost* owner) : owner_(owner) {}
  T_Own<T_KeyState> key_state_;
  T_Own<T_GadPoint> position_;
  T_Own<T_GadValue> extra_;
  int32_t code_ = 0;
  IDC_GadgetHost* owner_;
};

class T_HandlerSet;

// A position in a host's listener list or in a handler set. While it
// lives, the list keeps every node it may still step on (and a set it walks
// is not freed), whatever the handlers it reaches remove.
class T_GadgetIter : public intui_msg::IDC_SimplePoolObject {
 public:
  enum class T_Kind { kLinks, kHandlers };
  static T_Own<T_GadgetIter> Create(const T_RefList* list, T_Kind kind);

  void Dispose();
  bool AtEnd() const { return node_ == nullptr; }
  // Moves on; true when a further entry exists.
  bool Advance();
  // The handler of the current entry; null at the end or for an empty entry.
  IDC_InputHandler* Current() const;
  T_Own<T_GadgetIter> Copy() const;

 private:
  friend class T_HandlerSet;
  T_GadgetIter(const T_RefList* list, T_Kind kind, T_HandlerSet* set)
      : list_(list), node_(list->First()), kind_(kind), set_(set) {}
  static T_Own<T_GadgetIter> Create(const T_RefList* list, T_Kind kind, T_HandlerSet* set);
  const T_RefList* list_;
  T_RefNode* node_;
  T_Kind kind_;
  T_HandlerSet* set_;  // the set walked, for a set's iterator
};

// Handlers, one owned reference each, in the order added.
class T_HandlerSet : public intui_msg::IDC_SimplePoolObject {
 public:
  // Releases every handler; a set still walked goes when its last walk
  // ends (a handler may drop the set that is notifying it).
  void Dispose();

  // Takes over the reference; false (and the reference released) when no
  // node can be had.
  bool Add(IDC_InputHandler* handler);
  bool Contains(const IDC_InputHandler* handler) const;
  bool IsEmpty() const;
  T_Own<T_GadgetIter> Iterate() const;
  // Releases the handler under the iterator, drops its entry and moves the
  // iterator on.
  void RemoveAt(T_GadgetIter& iter);
  void Clear();
  // A new set that takes over every reference; this set keeps empty
  // entries and is only fit to be released afterwards.
  T_Own<T_HandlerSet> Copy();
  IDC_GadgetHost* Owner() const { return owner_; }

 private:
  friend class T_GadgetHost;
  friend class T_GadgetIter;
  explicit T_HandlerSet(IDC_GadgetHost* owner) : owner_(owner) {}
  ~T_HandlerSet() { Clear(); }
  void WalkEnded();
  IDC_GadgetHost* owner_;
  T_RefList entries_;
  bool disposed_ = false;
};

// Asks listener after listener (in list order) whether it takes the event;
// true at the first that does. The iterator is released in every case.
bool OfferEvent(T_Own<T_GadgetIter> iter, T_InputEvent& event, T_OfferQuery query);
// The handlers that the host's pointer listeners answer to the query.
T_Own<T_HandlerSet> CollectHandlers(IDC_GadgetHost& host, T_InputEvent& event, T_CollectQuery query);
// Brings the handlers under the pointer from `old_set` to `new_set`:
// PointerInside to those in both, PointerEntered to the new ones (dropped
// when they decline), PointerLeft to those no longer there. Answers the
// new set, which replaces the caller's old one.
T_Own<T_HandlerSet> UpdateHoverSet(T_HandlerSet* old_set, T_Own<T_HandlerSet> new_set,
                                   T_InputEvent& event);
// The same with DragOver, DragEntered (with the data) and DragLeft.
T_Own<T_HandlerSet> UpdateDragSet(T_HandlerSet* old_set, T_Own<T_HandlerSet> new_set,
                                  IDC_DragData* data, T_InputEvent& event);
// Keeps the handlers that accept the event.
void FilterHandlers(T_HandlerSet& set, T_InputEvent& event);
// Keeps the handlers that accept DragEntered with the data.
void FilterDragHandlers(T_HandlerSet& set, IDC_DragData* data, T_InputEvent& event);
// Sends one notification to every handler of the set.
void BroadcastEvent(T_HandlerSet& set, T_InputEvent& event, T_Notification notification,
                    IDC_DragData* data = nullptr);

}  // namespace canvas_ns

#endif  // CANVAS_DISPATCH_H_
