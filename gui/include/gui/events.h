// Input routing: every keyboard input of a window is written into its input
// event and offered, as the window's event message, to its key handler list,
// once before and (when nobody took it) once after the native window
// procedure. A list asks its handlers by descending priority until one
// answers non-zero; a filtered handler first asks its filter whether the
// event concerns it.
//
// Answers of handlers: above 0 consumed, below 0 pass the input on to the
// native window at once, 0 not handled.
#ifndef GUI_EVENTS_H_
#define GUI_EVENTS_H_

#include <cstdint>

#include "base/list.h"
#include "gui/counted.h"

namespace intui_msg {

// Qualifier bits.
constexpr int32_t kQualShift = 0x1;
constexpr int32_t kQualCtrl = 0x2;
constexpr int32_t kQualKeyUp = 0x4000;
constexpr int32_t kQualRepeat = 0x8000;

// Character kinds.
constexpr int32_t kCharNone = 0;
constexpr int32_t kCharAnsi = 1;
constexpr int32_t kCharWide = 2;

// Key codes of the input event (virtual keys are translated by the run loop).
enum IDC_KeyCode : int32_t {
  kKeyNone = 0,
  kKeyF1 = 1,   // .. kKeyF1 + 11 = F12
  kKeyLeft = 13,
  kKeyRight = 14,
  kKeyUp = 15,
  kKeyDown = 16,
  kKeyHome = 17,
  kKeyEnd = 18,
  kKeyPageDown = 19,
  kKeyPageUp = 20,
  kKeyInsert = 21,
  kKeyDelete = 22,
  kKeyReturn = 23,
  kKeyEscape = 24,
  kKeyBackspace = 25,
  kKeyTab = 26,
};

class IDC_InputEvent : public IDC_SimplePoolObject, public IDC_Counted<IDC_InputEvent> {
 public:
  static IDC_Ref<IDC_InputEvent> Create();

  virtual ~IDC_InputEvent() = default;
  virtual void Dispose();
  virtual IDC_Ref<IDC_InputEvent> Clone();
  // A character in the system code page; clears the code.
  virtual void SetChar(int32_t character);
  // The character in the system code page (a UTF-16 one converted; 0 stays 0).
  virtual int32_t GetChar();
  virtual bool IsChar();
  // A key code; clears the character.
  virtual void SetCode(int32_t code);
  virtual int32_t GetCode();
  virtual bool HasCode();
  virtual void SetQualifiers(int32_t qualifiers);
  virtual int32_t GetQualifiers();
  virtual void SetPreviousQualifiers(int32_t qualifiers);
  virtual int32_t GetPreviousQualifiers();
  virtual void SetPreDispatch();
  virtual bool IsPreDispatch();
  virtual void ClearPreDispatch();
  virtual bool IsPostDispatch();
  virtual void SetTarget(uint64_t window);
  virtual uint64_t GetTarget();
  // A UTF-16 character; clears the code.
  virtual void SetWideChar(int32_t character);
  // The character as UTF-16 (a system code page one converted).
  virtual int32_t GetWideChar();
  virtual bool IsWideChar();

  int32_t CharKind() const { return char_kind_; }

 private:
  int32_t qualifiers_ = 0;
  int32_t previous_qualifiers_ = 0;
  int32_t character_ = 0;
  int32_t char_kind_ = kCharNone;
  int32_t code_ = 0;
  uint64_t target_ = 0;
  uint8_t pre_dispatch_ = 0;
};

class IDC_EventMessage : public IDC_SimplePoolObject, public IDC_Counted<IDC_EventMessage> {
 public:
  static IDC_Ref<IDC_EventMessage> Create();

  virtual ~IDC_EventMessage() = default;
  virtual void Dispose();
  virtual IDC_Ref<IDC_EventMessage> Clone();
  // Takes over the holder's reference and empties it.
  virtual void SetEvent(IDC_Ref<IDC_InputEvent>* holder);
  virtual IDC_InputEvent* GetEvent();
  virtual void SetUserValue(uint64_t value);
  virtual uint64_t GetUserValue();

 private:
  IDC_Ref<IDC_InputEvent> event_;
  uint64_t user_value_ = 0;
};

class IDC_EventFilter : public IDC_SimplePoolObject, public IDC_Counted<IDC_EventFilter> {
 public:
  // Accepts the characters of `keys` (null: every character), post-dispatch.
  static IDC_Ref<IDC_EventFilter> NewKeyFilter(const char* keys);
  // Accepts characters that match one of the ';'-separated wildcard
  // patterns, post-dispatch.
  static IDC_Ref<IDC_EventFilter> NewPatternFilter(const char* patterns);
  // Accepts the codes of a 0-terminated array (null: every code),
  // pre-dispatch.
  static IDC_Ref<IDC_EventFilter> NewCodeFilter(const int32_t* codes);
  // Accepts a change of the masked qualifiers and passes the input on,
  // pre-dispatch.
  static IDC_Ref<IDC_EventFilter> NewQualifierFilter(int32_t mask);

  virtual ~IDC_EventFilter();
  virtual void Dispose();
  // Every field with own copies of the texts; null when memory runs out.
  virtual IDC_Ref<IDC_EventFilter> Clone();
  virtual void SetPassOn(uint8_t pass_on);
  virtual uint8_t GetPassOn();
  virtual bool Matches(IDC_InputEvent* event);
  virtual void SetAcceptPre(uint8_t accept);
  virtual void SetAcceptPost(uint8_t accept);
  virtual void SetTarget(uint64_t window);

  // Null accepts any key; otherwise an own copy (none when memory runs out,
  // then no character matches).
  void SetKeys(const char* keys);
  // Null accepts any code; otherwise an own copy up to and with the 0.
  void SetCodes(const int32_t* codes);

 private:
  friend bool EventFilterMatches(IDC_EventFilter* filter, IDC_InputEvent* event);

  char* keys_ = nullptr;
  int32_t* codes_ = nullptr;
  int32_t qualifier_mask_ = 0;
  uint64_t target_ = 0;
  uint8_t pass_on_ = 0;
  uint8_t patterns_ = 0;
  uint8_t any_key_ = 0;
  uint8_t any_code_ = 0;
  uint8_t accept_pre_ = 0;
  uint8_t accept_post_ = 0;
};

bool EventFilterMatches(IDC_EventFilter* filter, IDC_InputEvent* event);

class IDC_HandlerList;
using IDC_HandlerCallback = int32_t (*)(IDC_EventMessage* message);

// The common base of handler lists and filtered handlers.
class IDC_EventHandler : public IDC_SimplePoolObject, public IDC_Counted<IDC_EventHandler> {
 public:
  // Releases the parent.
  virtual ~IDC_EventHandler();
  // An attached handler first leaves its list.
  virtual void Dispose();
  virtual int32_t Invoke(IDC_EventMessage* message);
  virtual void Attach(IDC_HandlerList* parent);
  virtual void Detach();
  virtual bool IsAttached();
  virtual void Add(IDC_EventHandler* handler) = 0;
  virtual void Remove(IDC_EventHandler* handler) = 0;
  virtual int32_t HandleEvent(IDC_EventMessage* message) = 0;
  // Takes over the holder's reference.
  virtual void SetFilter(IDC_Ref<IDC_EventFilter>* holder) = 0;
  virtual IDC_EventFilter* GetFilter() = 0;
  virtual void SetPriority(double priority);
  virtual double GetPriority();
  virtual void SetCallback(IDC_HandlerCallback callback, uint64_t user_value) = 0;
  virtual IDC_Ref<IDC_EventHandler> Clone() = 0;

 private:
  IDC_Ref<IDC_EventHandler> parent_;
  double priority_ = 0.0;
};

class IDC_HandlerList : public IDC_EventHandler {
 public:
  // An empty list; empty when the simple pool is exhausted.
  static IDC_Ref<IDC_HandlerList> Create();

  // Detaches and releases every member.
  ~IDC_HandlerList() override;
  // Members are asked by descending priority, equal priorities in the order
  // they were added. A handler that already is a member stays where it is;
  // when no node can be had the handler is not added.
  void Add(IDC_EventHandler* handler) override;
  void Remove(IDC_EventHandler* handler) override;
  // The first non-zero answer of an attached member; members may leave (or
  // remove others) while the list asks them.
  int32_t HandleEvent(IDC_EventMessage* message) override;
  void SetFilter(IDC_Ref<IDC_EventFilter>* holder) override;
  IDC_EventFilter* GetFilter() override;
  void SetCallback(IDC_HandlerCallback callback, uint64_t user_value) override;
  IDC_Ref<IDC_EventHandler> Clone() override;

  bool Contains(IDC_EventHandler* handler);
  int32_t MemberCount();

 private:
  struct Node;
  IDC_HandlerList();
  Node* FindNode(IDC_EventHandler* handler);

  T_List members_;
};

class IDC_FilterHandler : public IDC_EventHandler {
 public:
  // No filter, no callback, priority 0; empty when the pool is exhausted.
  static IDC_Ref<IDC_FilterHandler> Create();

  ~IDC_FilterHandler() override = default;
  // The callback's answer with the user value stored in the message; 0
  // without a callback.
  int32_t Invoke(IDC_EventMessage* message) override;
  void Add(IDC_EventHandler* handler) override;
  void Remove(IDC_EventHandler* handler) override;
  int32_t HandleEvent(IDC_EventMessage* message) override;
  void SetFilter(IDC_Ref<IDC_EventFilter>* holder) override;
  IDC_EventFilter* GetFilter() override;
  void SetCallback(IDC_HandlerCallback callback, uint64_t user_value) override;
  IDC_Ref<IDC_EventHandler> Clone() override;

 private:
  IDC_FilterHandler() = default;

  IDC_Ref<IDC_EventFilter> filter_;
  IDC_HandlerCallback callback_ = nullptr;
  uint64_t user_value_ = 0;
};

// The listener of timers and of the progress bar: Sync gets a pointer to a
// byte and answers that byte.
class IDC_GuiSignature {
 public:
  virtual uint8_t Sync(uint8_t* flag) = 0;

 protected:
  ~IDC_GuiSignature() = default;
};

}  // namespace intui_msg

#endif  // GUI_EVENTS_H_
