// Event listeners: a client callback with a user value and a priority in an
// owner's list. The client holds the record once and releases it once; a
// release inside the record's own callback is completed when the callback
// returns.
#ifndef CANVAS_SCENE_LISTENER_H_
#define CANVAS_SCENE_LISTENER_H_

#include <cstdint>

#include "base/string.h"
#include "canvas/canvas_event.h"

namespace canvas_ns {

// The library's function table handed to every callback (made by the
// library entry; opaque here).
struct T_CanvasFunctionTable;
void SetListenerFunctionTable(const T_CanvasFunctionTable* table);

// Non-zero answers "handled".
using T_ListenerCallback = int32_t (*)(T_CanvasEvent* event, const T_CanvasFunctionTable* functions);

class T_EventListenerList;

// A plain listener (the document's): called for every event it is offered.
class T_Listener {
 public:
  virtual ~T_Listener();
  T_Listener(const T_Listener&) = delete;
  T_Listener& operator=(const T_Listener&) = delete;

  // The callback's answer (a plain listener answers 1 for any non-zero),
  // 0 when no call was made.
  virtual int32_t Dispatch(T_CanvasEvent* event);

  // The owner forgets the record (it drops its list).
  void Detach() { owner_ = nullptr; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  // The client's release: destroyed at count 0, else disabled.
  void Release();

  double Priority() const { return priority_; }
  bool IsEnabled() const { return enabled_; }
  bool IsAttached() const { return owner_ != nullptr; }

  // A record with count 1 in the owner's list; null when it cannot be made.
  static T_Listener* Create(T_EventListenerList* owner, T_ListenerCallback callback, void* user);

 protected:
  T_Listener(T_EventListenerList* owner, T_ListenerCallback callback, void* user, double priority);
  // Inserts the record into its owner's list; false when no node was made.
  bool Attach();
  virtual bool Matches(const T_CanvasEvent&) const { return true; }
  virtual int32_t Answer(int32_t result) const { return result != 0 ? 1 : 0; }

 private:
  friend class T_EventListenerList;
  // Keeps the record (and so its node) alive across another record's
  // callback, which may release it.
  void Pin() { ++count_; }
  void Unpin();

  double priority_;
  int32_t count_ = 1;
  T_EventListenerList* owner_;
  T_ListenerCallback callback_;
  void* user_;
  bool in_dispatch_ = false;
  bool enabled_ = true;
};

enum T_ListenerKind : int32_t { kRawKeyListener = 0, kCharListener = 1, kKeyListener = 2 };

// A view listener: matched by kind before its callback is called.
class T_FilteredListener : public T_Listener {
 public:
  static constexpr int kMaxKeyCodes = 15;

  static T_FilteredListener* CreateRawKey(T_EventListenerList* owner, T_ListenerCallback callback, void* user,
                                          double priority, const uint8_t flags[3]);
  // Null or empty characters: every character matches.
  static T_FilteredListener* CreateChar(T_EventListenerList* owner, T_ListenerCallback callback, void* user,
                                        double priority, const char* characters);
  // `codes` ends at its first 0; more than 15 codes are logged and cut.
  static T_FilteredListener* CreateKey(T_EventListenerList* owner, T_ListenerCallback callback, void* user,
                                       double priority, const int32_t* codes);

  T_ListenerKind Kind() const { return kind_; }
  const int32_t* KeyCodes() const { return key_codes_; }
  const uint8_t* Flags() const { return flags_; }

 protected:
  bool Matches(const T_CanvasEvent& event) const override;
  int32_t Answer(int32_t result) const override { return result; }

 private:
  T_FilteredListener(T_EventListenerList* owner, T_ListenerCallback callback, void* user, double priority,
                     T_ListenerKind kind);
  static T_FilteredListener* Finish(T_FilteredListener* listener);

  T_ListenerKind kind_;
  uint8_t flags_[3] = {0, 0, 0};
  T_String characters_;
  const char* character_text_ = nullptr;  // inside characters_; null = every character
  int32_t key_codes_[kMaxKeyCodes + 1] = {};
};

// An owner's list, ordered by priority from high to low; it does not count
// its records.
class T_EventListenerList {
 public:
  T_EventListenerList() = default;
  // Detaches every record still in the list.
  ~T_EventListenerList();
  T_EventListenerList(const T_EventListenerList&) = delete;
  T_EventListenerList& operator=(const T_EventListenerList&) = delete;

  // After every record of the same or higher priority.
  bool Insert(T_Listener* listener);
  void Remove(T_Listener* listener);
  void DetachAll();
  // Asks each record in order; the first non-zero answer.
  int32_t Dispatch(T_CanvasEvent* event);
  bool IsEmpty() const { return head_ == nullptr; }

 private:
  struct Node {
    Node* next;
    Node* previous;
    T_Listener* listener;
  };
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
};

}  // namespace canvas_ns

#endif  // CANVAS_SCENE_LISTENER_H_
