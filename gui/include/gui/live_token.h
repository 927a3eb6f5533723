// Where the toolkit, or a library on it, runs a caller's code (a listener, a
// notification, a close, character or key callback, a timer, a menu command,
// a modal dialog), the caller may end what the call came through: the
// element, its window (and with it the window's record and timer queue), an
// editor. The frames below that code must then read nothing of it.
//
// So every such dispatch holds a T_LiveToken on each object it uses after
// the call, and every object of those kinds ends its tokens as it ends
// (EndLiveTokens in its destructor, before anything of it is freed). The
// token knows nothing of addresses after that: a new object at the same
// address does not revive it. A procedure whose element went answers 0.
//
// Tokens live on the stack of the dispatching thread and are chained per
// thread: the objects are the GUI thread's, ended on that thread.
#ifndef GUI_LIVE_TOKEN_H_
#define GUI_LIVE_TOKEN_H_

namespace intui_gui {

class IDC_GuiInterface;
class IDC_TimerQueue;

class T_LiveToken {
 public:
  // An element (a control, a group, a window) or a timer queue: the
  // overloads name it as its destructor does, whatever class the caller
  // holds it by.
  explicit T_LiveToken(const IDC_GuiInterface* element) : T_LiveToken(static_cast<const void*>(element)) {}
  explicit T_LiveToken(const IDC_TimerQueue* queue) : T_LiveToken(static_cast<const void*>(queue)) {}
  // Any other object as the ending class names itself (the pointer its
  // destructor passes to EndLiveTokens); null makes a token that is never
  // alive.
  explicit T_LiveToken(const void* object);
  ~T_LiveToken();
  T_LiveToken(const T_LiveToken&) = delete;
  T_LiveToken& operator=(const T_LiveToken&) = delete;

  bool Alive() const { return object_ != nullptr; }
  explicit operator bool() const { return Alive(); }

 private:
  friend void EndLiveTokens(const void* object);
  friend int LiveTokenCount();
  const void* object_;
  T_LiveToken* next_;
  T_LiveToken* previous_;
};

// Called by each watched object as it ends: every token on it is gone.
void EndLiveTokens(const void* object);
inline void EndLiveTokens(const IDC_GuiInterface* element) { EndLiveTokens(static_cast<const void*>(element)); }
inline void EndLiveTokens(const IDC_TimerQueue* queue) { EndLiveTokens(static_cast<const void*>(queue)); }

// How many tokens this thread holds now (what a test may look at).
int LiveTokenCount();

}  // namespace intui_gui

#endif  // GUI_LIVE_TOKEN_H_
