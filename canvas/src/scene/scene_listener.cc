/*
 * Offers an event to listeners in order of falling priority until one gives a non-zero answer. A
 * listener is counted: its creator holds one count and a dispatch holds more while it runs, so a
 * release inside a callback is completed only when the last pin goes. List and listener point at
 * each other; a dying listener removes itself and a dying list detaches its listeners, so either
 * may go first. The factories construct first and attach second, because inserting into the list
 * can fail.
 */
#include "canvas/scene_listener.h"

#include <cstring>
#include <new>

#include "core/canvas_log.h"

namespace canvas_ns {

namespace {
// Shared by all listeners and read at the moment of each call, so a new table also reaches
// listeners that already exist.
const T_CanvasFunctionTable* g_function_table = nullptr;
}  // namespace

void SetListenerFunctionTable(const T_CanvasFunctionTable* table) { g_function_table = table; }

// Only stores the owner; the listener is not in the list until Attach succeeds.
T_Listener::T_Listener(T_EventListenerList* owner, T_ListenerCallback callback, void* user, double priority)
    : priority_(priority), owner_(owner), callback_(callback), user_(user) {}

// owner_ is null once the list has detached this listener, and the list is then left alone.
T_Listener::~T_Listener() {
  if (owner_ != nullptr) {
    T_EventListenerList* owner = owner_;
    owner_ = nullptr;
    owner->Remove(this);
  }
}

// No owner counts as success. After a failed insert owner_ is cleared, so the destructor won't
// search a list that never took the listener.
bool T_Listener::Attach() {
  if (owner_ == nullptr) return true;
  if (owner_->Insert(this)) return true;
  owner_ = nullptr;
  return false;
}

T_Listener* T_Listener::Create(T_EventListenerList* owner, T_ListenerCallback callback, void* user) {
  T_Listener* listener = new (std::nothrow) T_Listener(owner, callback, user, 0.0);
  // Deleting a null pointer does nothing, so one branch serves both failures.
  if (listener == nullptr || !listener->Attach()) {
    CANVAS_LOG("\aListener: no memory for a listener of list %p", static_cast<void*>(owner));
    delete listener;
    return nullptr;
  }
  return listener;
}

// A count left over belongs to a running dispatch. The listener is then disabled so that it gets
// no further events, and the final Unpin deletes it.
void T_Listener::Release() {
  if (--count_ == 0) {
    delete this;
    return;
  }
  enabled_ = false;
}

void T_Listener::Unpin() {
  if (--count_ == 0) delete this;
}

int32_t T_Listener::Dispatch(T_CanvasEvent* event) {
  // A callback that sends another event through the list doesn't re-enter itself: in_dispatch_
  // makes the inner call answer 0.
  if (in_dispatch_ || !enabled_ || event == nullptr) return 0;
  // Pinned while the callback runs: the client may release the record
  // inside it (the unpin then ends it), and a callback that raised leaves
  // the record dispatching again.
  struct T_DispatchPin {
    T_Listener* listener;
    ~T_DispatchPin() {
      listener->in_dispatch_ = false;
      listener->Unpin();
    }
  };
  ++count_;
  in_dispatch_ = true;
  // Declared before the first check, so each way out of the function unpins.
  const T_DispatchPin pin{this};
  if (!Matches(*event) || callback_ == nullptr) return 0;
  event->user = user_;
  // The result is computed before the pin is destroyed, so Answer still runs on a live object even
  // if the callback released it.
  return Answer(callback_(event, g_function_table));
}

T_FilteredListener::T_FilteredListener(T_EventListenerList* owner, T_ListenerCallback callback, void* user,
                                       double priority, T_ListenerKind kind)
    : T_Listener(owner, callback, user, priority), kind_(kind) {}

// Accepts the null of a failed allocation, so the factories can pass their result on unchecked.
T_FilteredListener* T_FilteredListener::Finish(T_FilteredListener* listener) {
  if (listener != nullptr && listener->Attach()) return listener;
  CANVAS_LOG("\aListener: no memory for a view listener");
  delete listener;
  return nullptr;
}

T_FilteredListener* T_FilteredListener::CreateRawKey(T_EventListenerList* owner, T_ListenerCallback callback,
                                                     void* user, double priority, const uint8_t flags[3]) {
  T_FilteredListener* listener =
      new (std::nothrow) T_FilteredListener(owner, callback, user, priority, kRawKeyListener);
  if (listener != nullptr && flags != nullptr)
    for (int i = 0; i < 3; ++i) listener->flags_[i] = flags[i] != 0 ? 1 : 0;
  return Finish(listener);
}

T_FilteredListener* T_FilteredListener::CreateChar(T_EventListenerList* owner, T_ListenerCallback callback,
                                                   void* user, double priority, const char* characters) {
  T_FilteredListener* listener =
      new (std::nothrow) T_FilteredListener(owner, callback, user, priority, kCharListener);
  // With no characters given, character_text_ stays unset, which Matches reads as accepting any
  // character.
  if (listener != nullptr && characters != nullptr && characters[0] != '\0')
    listener->character_text_ = listener->characters_.Set(characters);
  return Finish(listener);
}

T_FilteredListener* T_FilteredListener::CreateKey(T_EventListenerList* owner, T_ListenerCallback callback,
                                                  void* user, double priority, const int32_t* codes) {
  T_FilteredListener* listener =
      new (std::nothrow) T_FilteredListener(owner, callback, user, priority, kKeyListener);
  // The input ends with a zero. It is counted in full so the log can name the number given; the
  // slot after the last kept code stays 0 and ends the search in Matches.
  if (listener != nullptr && codes != nullptr) {
    int given = 0;
    while (codes[given] != 0) ++given;
    if (given > kMaxKeyCodes)
      CANVAS_LOG("Listener: %d key codes given, the first %d kept", given, kMaxKeyCodes);
    for (int i = 0; i < given && i < kMaxKeyCodes; ++i) listener->key_codes_[i] = codes[i];
  }
  return Finish(listener);
}

bool T_FilteredListener::Matches(const T_CanvasEvent& event) const {
  switch (kind_) {
    case kRawKeyListener:
      // A key event that carries neither a character nor a key action also counts as raw.
      return event.action == kActionRawKey ||
             (event.action == kActionKey && event.character == 0 && event.key_action == 0);
    case kCharListener:
      if (event.action != kActionKey) return false;
      if (event.character == 0 || character_text_ == nullptr) return true;
      // The range check comes before the cast, which could otherwise fold 256 + 'a' onto 'a'.
      return event.character > 0 && event.character < 256 &&
             std::strchr(character_text_, static_cast<char>(event.character)) != nullptr;
    case kKeyListener:
      if (event.action != kActionKey || event.key_action == 0) return false;
      for (int i = 0; i <= kMaxKeyCodes && key_codes_[i] != 0; ++i)
        if (key_codes_[i] == event.key_action) return true;
      return false;
  }
  return false;
}

T_EventListenerList::~T_EventListenerList() { DetachAll(); }

bool T_EventListenerList::Insert(T_Listener* listener) {
  Node* node = new (std::nothrow) Node{nullptr, nullptr, listener};
  if (node == nullptr) return false;
  Node* before = head_;
  while (before != nullptr && before->listener->Priority() >= listener->Priority()) before = before->next;
  node->next = before;
  node->previous = before != nullptr ? before->previous : tail_;
  (node->previous != nullptr ? node->previous->next : head_) = node;
  (before != nullptr ? before->previous : tail_) = node;
  return true;
}

// A listener that isn't in the list is ignored.
void T_EventListenerList::Remove(T_Listener* listener) {
  for (Node* n = head_; n != nullptr; n = n->next) {
    if (n->listener != listener) continue;
    (n->previous != nullptr ? n->previous->next : head_) = n->next;
    (n->next != nullptr ? n->next->previous : tail_) = n->previous;
    delete n;
    return;
  }
}

void T_EventListenerList::DetachAll() {
  Node* n = head_;
  // The list is emptied first, so a Remove arriving during the loop finds no nodes that are being
  // freed. The listeners are only detached, not deleted.
  head_ = tail_ = nullptr;
  while (n != nullptr) {
    Node* next = n->next;
    n->listener->Detach();
    delete n;
    n = next;
  }
}

int32_t T_EventListenerList::Dispatch(T_CanvasEvent* event) {
  if (head_ == nullptr) return 0;
  // A callback may release its own record or any other: each record is held
  // while the one before it is asked, so the walk never reaches a freed node.
  T_Listener* current = head_->listener;
  current->Pin();
  while (current != nullptr) {
    // The node is looked up afresh because the previous callback may have changed the list. If
    // current is no longer in it, there is no next and the walk ends.
    Node* node = head_;
    while (node != nullptr && node->listener != current) node = node->next;
    // Chosen before the callback runs, so a listener inserted right behind current during its
    // callback misses this event.
    T_Listener* next = node != nullptr && node->next != nullptr ? node->next->listener : nullptr;
    if (next != nullptr) next->Pin();
    const int32_t answer = current->Dispatch(event);
    current->Unpin();
    if (answer != 0) {
      // The walk stops before reaching next, so its pin has to be given back here or it would
      // never be freed.
      if (next != nullptr) next->Unpin();
      return answer;
    }
    current = next;
  }
  return 0;
}

}  // namespace canvas_ns
