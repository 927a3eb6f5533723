/*
 * Routes input events to handlers kept in order of priority. An IDC_InputEvent holds a character
 * or a key code, with qualifiers and a target window; an IDC_EventMessage carries it, and
 * IDC_HandlerList::HandleEvent offers the message to its members in turn until one answers
 * non-zero. An IDC_FilterHandler asks its filter first and then runs its callback. Objects are
 * reference-counted and live in the simple pool. A list and a handler added to it hold references
 * to each other, so both stay alive until Remove or the handler's Dispose breaks the cycle.
 */
#include "gui/events.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "base/mempool.h"
#include "base/pattern.h"
#include "base/string.h"

namespace intui_msg {

// The simple pool aligns blocks to 4 bytes only; the objects here hold
// doubles and pointers. One spare word in front records the offset used.
void* IDC_SimplePoolObject::operator new(size_t size) noexcept {
  auto* raw = static_cast<unsigned char*>(SimplePoolAlloc(SimplePool(), size + 8, kMemClear));
  // As this operator is noexcept, a null result makes the new expression skip the constructor and
  // yield null. The `if (copy)` and `if (filter)` tests in the factories rely on that.
  if (raw == nullptr) return nullptr;
  // With 4-byte alignment raw % 8 is 0 or 4. At 0 the object starts 8 bytes in, at 4 it starts 4
  // bytes in; both land on a multiple of 8 with at least 4 bytes in front for the offset. The 8
  // extra bytes requested cover the larger case.
  const uint32_t offset = (reinterpret_cast<uintptr_t>(raw) % 8 == 0) ? 8 : 4;
  unsigned char* object = raw + offset;
  std::memcpy(object - 4, &offset, sizeof offset);
  return object;
}

// Reads the offset stored in front of the object and steps back to the address the pool handed
// out. Only blocks from the operator new above have that word; list nodes, keys and codes come
// straight from the pool and go through FreeInSimplePool.
void IDC_SimplePoolObject::operator delete(void* block) {
  if (block == nullptr) return;
  uint32_t offset;
  std::memcpy(&offset, static_cast<unsigned char*>(block) - 4, sizeof offset);
  SimplePoolFree(SimplePool(), static_cast<unsigned char*>(block) - offset);
}

namespace {

// A copy of `size` bytes in the simple pool; null when memory runs out.
void* CopyToSimplePool(const void* data, size_t size) {
  void* copy = SimplePoolAlloc(SimplePool(), size, 0);
  if (copy != nullptr) std::memcpy(copy, data, size);
  return copy;
}

void FreeInSimplePool(void* block) {
  if (block != nullptr) SimplePoolFree(SimplePool(), block);
}

}  // namespace

// ---------------------------------------------------------------------------
// IDC_InputEvent

IDC_Ref<IDC_InputEvent> IDC_InputEvent::Create() { return IDC_Ref<IDC_InputEvent>(new IDC_InputEvent); }
void IDC_InputEvent::Dispose() { delete this; }

IDC_Ref<IDC_InputEvent> IDC_InputEvent::Clone() {
  IDC_Ref<IDC_InputEvent> copy = Create();
  if (copy) {
    // Copied field by field, so that the copy keeps its own reference count. A new member has to
    // be added here too.
    IDC_InputEvent* c = copy.Get();
    c->qualifiers_ = qualifiers_;
    c->previous_qualifiers_ = previous_qualifiers_;
    c->character_ = character_;
    c->char_kind_ = char_kind_;
    c->code_ = code_;
    c->target_ = target_;
    c->pre_dispatch_ = pre_dispatch_;
  }
  return copy;
}

// Character and code exclude each other: this and SetWideChar clear the code, SetCode clears the
// character and its kind. EventFilterMatches chooses between its key and code tests by that kind.
void IDC_InputEvent::SetChar(int32_t character) {
  character_ = character;
  char_kind_ = kCharAnsi;
  code_ = 0;
}

int32_t IDC_InputEvent::GetChar() {
  if (char_kind_ != kCharWide || character_ == 0) return character_;
  const wchar_t wide[2] = {static_cast<wchar_t>(character_), 0};
  char narrow[8] = {};
  IDL_ToNarrowACP(narrow, wide, sizeof narrow);
  // Only the first byte is returned, sign-extended, so bytes above 0x7F come out negative: in code
  // page 1252 the euro sign 0x20AC becomes byte 0x80 and is returned as -128. In a double-byte
  // code page this may be a lead byte alone.
  return static_cast<signed char>(narrow[0]);
}

bool IDC_InputEvent::IsChar() { return char_kind_ == kCharAnsi; }

void IDC_InputEvent::SetCode(int32_t code) {
  code_ = code;
  character_ = 0;
  char_kind_ = kCharNone;
}

int32_t IDC_InputEvent::GetCode() { return code_; }
bool IDC_InputEvent::HasCode() { return code_ != 0; }
void IDC_InputEvent::SetQualifiers(int32_t qualifiers) { qualifiers_ = qualifiers; }
int32_t IDC_InputEvent::GetQualifiers() { return qualifiers_; }
void IDC_InputEvent::SetPreviousQualifiers(int32_t qualifiers) { previous_qualifiers_ = qualifiers; }
int32_t IDC_InputEvent::GetPreviousQualifiers() { return previous_qualifiers_; }
void IDC_InputEvent::SetPreDispatch() { pre_dispatch_ = 1; }
bool IDC_InputEvent::IsPreDispatch() { return pre_dispatch_ != 0; }
void IDC_InputEvent::ClearPreDispatch() { pre_dispatch_ = 0; }
// One flag holds both phases: whatever is not marked pre-dispatch counts as post-dispatch.
bool IDC_InputEvent::IsPostDispatch() { return pre_dispatch_ == 0; }
void IDC_InputEvent::SetTarget(uint64_t window) { target_ = window; }
uint64_t IDC_InputEvent::GetTarget() { return target_; }

void IDC_InputEvent::SetWideChar(int32_t character) {
  character_ = character;
  char_kind_ = kCharWide;
  code_ = 0;
}

int32_t IDC_InputEvent::GetWideChar() {
  if (char_kind_ != kCharAnsi || character_ == 0) return character_;
  // The cast keeps the low byte, so 0xE9 stored as 233 or as -23 converts alike.
  const char narrow[2] = {static_cast<char>(character_), 0};
  wchar_t wide[2] = {};
  IDL_ToWideACP(wide, narrow, 2);
  return wide[0];
}

bool IDC_InputEvent::IsWideChar() { return char_kind_ == kCharWide; }

// ---------------------------------------------------------------------------
// IDC_EventMessage

IDC_Ref<IDC_EventMessage> IDC_EventMessage::Create() {
  return IDC_Ref<IDC_EventMessage>(new IDC_EventMessage);
}
void IDC_EventMessage::Dispose() { delete this; }

IDC_Ref<IDC_EventMessage> IDC_EventMessage::Clone() {
  IDC_Ref<IDC_EventMessage> copy = Create();
  if (copy) {
    // Shares the input event and does not clone it: a change made through one message shows in the
    // other.
    copy->event_ = event_;
    copy->user_value_ = user_value_;
  }
  return copy;
}

// Takes over the caller's reference and leaves the holder empty.
void IDC_EventMessage::SetEvent(IDC_Ref<IDC_InputEvent>* holder) {
  event_ = std::move(*holder);
  holder->Reset();
}

IDC_InputEvent* IDC_EventMessage::GetEvent() { return event_.Get(); }
void IDC_EventMessage::SetUserValue(uint64_t value) { user_value_ = value; }
uint64_t IDC_EventMessage::GetUserValue() { return user_value_; }

// ---------------------------------------------------------------------------
// IDC_EventFilter

IDC_Ref<IDC_EventFilter> IDC_EventFilter::NewKeyFilter(const char* keys) {
  IDC_Ref<IDC_EventFilter> filter(new IDC_EventFilter);
  if (filter) {
    filter->SetKeys(keys);
    // Key and pattern filters look at events after dispatch; code and qualifier filters below open
    // the phase before it instead.
    filter->accept_post_ = 1;
  }
  return filter;
}

IDC_Ref<IDC_EventFilter> IDC_EventFilter::NewPatternFilter(const char* patterns) {
  IDC_Ref<IDC_EventFilter> filter = NewKeyFilter(patterns);
  // The pattern list sits in keys_ like a set of characters; this flag makes EventFilterMatches
  // read it as patterns.
  if (filter) filter->patterns_ = 1;
  return filter;
}

IDC_Ref<IDC_EventFilter> IDC_EventFilter::NewCodeFilter(const int32_t* codes) {
  IDC_Ref<IDC_EventFilter> filter(new IDC_EventFilter);
  if (filter) {
    filter->SetCodes(codes);
    filter->accept_pre_ = 1;
  }
  return filter;
}

IDC_Ref<IDC_EventFilter> IDC_EventFilter::NewQualifierFilter(int32_t mask) {
  IDC_Ref<IDC_EventFilter> filter(new IDC_EventFilter);
  if (filter) {
    filter->qualifier_mask_ = mask;
    // Watching a qualifier should not use up the event: with pass-on set,
    // IDC_FilterHandler::HandleEvent turns answers of 0 or more into 0, and the next handler is
    // asked.
    filter->pass_on_ = 1;
    filter->accept_pre_ = 1;
  }
  return filter;
}

IDC_EventFilter::~IDC_EventFilter() {
  FreeInSimplePool(keys_);
  FreeInSimplePool(codes_);
}

void IDC_EventFilter::Dispose() { delete this; }

IDC_Ref<IDC_EventFilter> IDC_EventFilter::Clone() {
  IDC_Ref<IDC_EventFilter> copy(new IDC_EventFilter);
  if (!copy) return copy;
  IDC_EventFilter* c = copy.Get();
  // Null arrays must not go through the setters, because SetKeys(nullptr) and SetCodes(nullptr)
  // mean "accept any". Those flags are copied on their own below.
  if (keys_ != nullptr) c->SetKeys(keys_);
  if (codes_ != nullptr) c->SetCodes(codes_);
  c->qualifier_mask_ = qualifier_mask_;
  c->target_ = target_;
  c->pass_on_ = pass_on_;
  c->patterns_ = patterns_;
  c->any_key_ = any_key_;
  c->any_code_ = any_code_;
  c->accept_pre_ = accept_pre_;
  c->accept_post_ = accept_post_;
  return copy;
}

void IDC_EventFilter::SetPassOn(uint8_t pass_on) { pass_on_ = pass_on; }
uint8_t IDC_EventFilter::GetPassOn() { return pass_on_; }
bool IDC_EventFilter::Matches(IDC_InputEvent* event) { return EventFilterMatches(this, event); }
void IDC_EventFilter::SetAcceptPre(uint8_t accept) { accept_pre_ = accept; }
void IDC_EventFilter::SetAcceptPost(uint8_t accept) { accept_post_ = accept; }
void IDC_EventFilter::SetTarget(uint64_t window) { target_ = window; }

void IDC_EventFilter::SetKeys(const char* keys) {
  FreeInSimplePool(keys_);
  keys_ = nullptr;
  if (keys == nullptr) {
    any_key_ = 1;
    return;
  }
  keys_ = static_cast<char*>(CopyToSimplePool(keys, std::strlen(keys) + 1));
}

void IDC_EventFilter::SetCodes(const int32_t* codes) {
  FreeInSimplePool(codes_);
  codes_ = nullptr;
  if (codes == nullptr) {
    any_code_ = 1;
    return;
  }
  // The list ends with a 0, which is copied as well because EventFilterMatches stops at it. For
  // {kKeyReturn, kKeyEscape, 0} the count is 2 and three values, 12 bytes, are copied.
  size_t count = 0;
  while (codes[count] != 0) ++count;
  codes_ = static_cast<int32_t*>(CopyToSimplePool(codes, (count + 1) * sizeof(int32_t)));
}

bool EventFilterMatches(IDC_EventFilter* filter, IDC_InputEvent* event) {
  // Phase and target must both fit before anything else is looked at. After them a qualifier
  // change, a character or a code is enough for a match.
  if (event->IsPreDispatch() ? !filter->accept_pre_ : !filter->accept_post_) return false;
  if (filter->target_ != 0 && event->GetTarget() != filter->target_) return false;
  // The XOR leaves the bits that changed. On pressing or releasing control one side has the bit
  // and the filter matches; while it is held the bits cancel. No change is not a refusal: the
  // character and code tests still follow.
  if (filter->qualifier_mask_ != 0 &&
      ((event->GetQualifiers() ^ event->GetPreviousQualifiers()) & filter->qualifier_mask_) != 0) {
    return true;
  }
  const int32_t kind = event->CharKind();
  if (kind == kCharAnsi || kind == kCharWide) {
    if (filter->any_key_) return true;
    const char text[2] = {static_cast<char>(event->GetChar()), 0};
    // Without keys, be it that none were set or that their copy found no memory, no character
    // matches.
    if (filter->keys_ == nullptr) return false;
    if (filter->patterns_) return IDL_MatchPatternList(filter->keys_, text, 1);
    // strchr also finds the terminating zero, so a zero character has to be ruled out first.
    return text[0] != 0 && std::strchr(filter->keys_, text[0]) != nullptr;
  }
  const int32_t code = event->GetCode();
  // 0 means that the event has no code, so even a filter for any code refuses it.
  if (code == 0) return false;
  if (filter->any_code_) return true;
  if (filter->codes_ == nullptr) return false;
  for (const int32_t* c = filter->codes_; *c != 0; ++c) {
    if (*c == code) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Handlers

IDC_EventHandler::~IDC_EventHandler() = default;

void IDC_EventHandler::Dispose() {
  if (parent_) {
    // With parent_ cleared, the Detach inside Remove has nothing left to release, and `keep` holds
    // the list until Remove has returned.
    IDC_Ref<IDC_EventHandler> keep = parent_;
    parent_.Reset();
    // The list's node holds a reference that its removal releases: hold one
    // more so that the release cannot dispose the handler a second time.
    AddRef();
    keep->Remove(this);
    keep.Reset();
    // A count of 1 is the AddRef above and nothing else.
    if (RefCount() > 1) {
      // Another holder still has the handler; it disposes it later.
      Release();
      return;
    }
  }
  delete this;
}

// 0 means "not handled" and lets a list go on to its next member.
int32_t IDC_EventHandler::Invoke([[maybe_unused]] IDC_EventMessage* message) { return 0; }

// Sets only the counted back reference. The node in the list is the work of IDC_HandlerList::Add,
// which calls this as its last step; Remove undoes both.
void IDC_EventHandler::Attach(IDC_HandlerList* parent) {
  if (parent_.Get() == parent) return;
  parent_.Reset(parent);
}

void IDC_EventHandler::Detach() { parent_.Reset(); }
bool IDC_EventHandler::IsAttached() { return static_cast<bool>(parent_); }
void IDC_EventHandler::SetPriority(double priority) { priority_ = priority; }
double IDC_EventHandler::GetPriority() { return priority_; }

// Raw pool memory without constructor or destructor, so the handler's reference is counted by
// hand: AddRef in Add and Clone, Release in Remove and in the list's destructor.
struct IDC_HandlerList::Node : T_ListNode {
  IDC_EventHandler* handler;  // counted
};

IDC_HandlerList::IDC_HandlerList() { members_.Init(); }

IDC_Ref<IDC_HandlerList> IDC_HandlerList::Create() {
  return IDC_Ref<IDC_HandlerList>(new IDC_HandlerList);
}

IDC_HandlerList::~IDC_HandlerList() {
  while (T_ListNode* raw = members_.RemHead()) {
    Node* node = static_cast<Node*>(raw);
    IDC_EventHandler* handler = node->handler;
    FreeInSimplePool(node);
    // Detach comes first, because Release may give up the handler's last reference.
    handler->Detach();
    handler->Release();
  }
}

IDC_HandlerList::Node* IDC_HandlerList::FindNode(IDC_EventHandler* handler) {
  for (T_ListNode* raw = members_.Next(nullptr); raw != nullptr; raw = members_.Next(raw)) {
    Node* node = static_cast<Node*>(raw);
    if (node->handler == handler) return node;
  }
  return nullptr;
}

void IDC_HandlerList::Add(IDC_EventHandler* handler) {
  if (handler == nullptr || FindNode(handler) != nullptr) return;
  auto* node = static_cast<Node*>(SimplePoolAlloc(SimplePool(), sizeof(Node), kMemClear));
  // Leaves before AddRef, so that a failed allocation does not change the handler's count.
  if (node == nullptr) return;
  handler->AddRef();
  node->handler = handler;
  const double priority = handler->GetPriority();
  T_ListNode* before = nullptr;
  // Looks for the first member of lower priority and inserts before it. With 5, 1 and 0.5 in the
  // list, a new 1 passes 5 and 1 and stops at 0.5, so equal priorities keep the order of adding.
  // The priority counts only at this moment: SetPriority on a member does not move it.
  for (T_ListNode* raw = members_.Next(nullptr); raw != nullptr; raw = members_.Next(raw)) {
    // `!(a >= b)` rather than `a < b`: an unordered comparison passes on.
    if (!(static_cast<Node*>(raw)->handler->GetPriority() >= priority)) {
      before = raw;
      break;
    }
  }
  if (before == nullptr) {
    members_.AddTail(node);
  } else {
    // The order matters: setting before->pred to the node before using the old predecessor would
    // make the node its own successor.
    node->succ = before;
    node->pred = before->pred;
    before->pred->succ = node;
    before->pred = node;
  }
  handler->Attach(this);
}

void IDC_HandlerList::Remove(IDC_EventHandler* handler) {
  Node* node = FindNode(handler);
  if (node == nullptr) return;
  // Detaching releases the member's reference to this list, which may be
  // the last one: stay alive until the node is gone.
  IDC_Ref<IDC_HandlerList> self(this);
  handler->Detach();
  T_List::Remove(node);
  FreeInSimplePool(node);
  // Gives back the reference taken in Add. It may be the last one, so the handler is not touched
  // afterwards.
  handler->Release();
}

int32_t IDC_HandlerList::HandleEvent(IDC_EventMessage* message) {
  // A callback may drop the last outside reference to this list, which is still needed for
  // FindNode on the following turns.
  IDC_Ref<IDC_HandlerList> self(this);
  // The members as they are now, each held: a handler may remove itself or
  // others while it runs; one that left this list, or is detached, is
  // skipped.
  std::vector<IDC_Ref<IDC_EventHandler>> members;
  for (T_ListNode* raw = members_.Next(nullptr); raw != nullptr; raw = members_.Next(raw)) {
    members.emplace_back(static_cast<Node*>(raw)->handler);
  }
  for (const IDC_Ref<IDC_EventHandler>& handler : members) {
    if (!handler->IsAttached() || FindNode(handler.Get()) == nullptr) continue;
    const int32_t answer = handler->HandleEvent(message);
    if (answer != 0) return answer;
  }
  return 0;
}

// A list has no filter, but the holder still ends up empty, as it does with IDC_FilterHandler.
void IDC_HandlerList::SetFilter(IDC_Ref<IDC_EventFilter>* holder) { holder->Reset(); }
IDC_EventFilter* IDC_HandlerList::GetFilter() { return nullptr; }
void IDC_HandlerList::SetCallback([[maybe_unused]] IDC_HandlerCallback callback,
                                  [[maybe_unused]] uint64_t user_value) {}

IDC_Ref<IDC_EventHandler> IDC_HandlerList::Clone() {
  IDC_Ref<IDC_HandlerList> copy = Create();
  if (!copy) return IDC_Ref<IDC_EventHandler>();
  copy->SetPriority(GetPriority());
  for (T_ListNode* raw = members_.Next(nullptr); raw != nullptr; raw = members_.Next(raw)) {
    auto* node = static_cast<Node*>(SimplePoolAlloc(SimplePool(), sizeof(Node), kMemClear));
    if (node == nullptr) break;
    // The copy counts its own reference but does not call Attach, so the member's parent stays as
    // it was. As HandleEvent skips detached handlers, the copy asks a member only while that
    // member is attached to some list.
    node->handler = static_cast<Node*>(raw)->handler;
    node->handler->AddRef();
    // The source is already sorted, so appending keeps the order without a search.
    copy->members_.AddTail(node);
  }
  return IDC_Ref<IDC_EventHandler>(std::move(copy));
}

bool IDC_HandlerList::Contains(IDC_EventHandler* handler) { return FindNode(handler) != nullptr; }

int32_t IDC_HandlerList::MemberCount() {
  int32_t count = 0;
  for (T_ListNode* raw = members_.Next(nullptr); raw != nullptr; raw = members_.Next(raw)) ++count;
  return count;
}

IDC_Ref<IDC_FilterHandler> IDC_FilterHandler::Create() {
  return IDC_Ref<IDC_FilterHandler>(new IDC_FilterHandler);
}

int32_t IDC_FilterHandler::Invoke(IDC_EventMessage* message) {
  if (callback_ == nullptr) return 0;
  // Written before each callback, because handlers on the same walk share the message and the
  // value of the one before would still be in it.
  message->SetUserValue(user_value_);
  return callback_(message);
}

// A filter handler has no members, so Add and Remove do nothing.
void IDC_FilterHandler::Add([[maybe_unused]] IDC_EventHandler* handler) {}
void IDC_FilterHandler::Remove([[maybe_unused]] IDC_EventHandler* handler) {}

int32_t IDC_FilterHandler::HandleEvent(IDC_EventMessage* message) {
  // Without a filter the callback runs for each message, even one that carries no event.
  if (!filter_) return Invoke(message);
  IDC_InputEvent* event = message->GetEvent();
  if (event == nullptr || !filter_->Matches(event)) return 0;
  const int32_t answer = Invoke(message);
  // Pass-on hides 0 and positive answers from the list, but a negative one gets through and ends
  // the walk: 5 becomes 0, -1 stays -1.
  if (filter_->GetPassOn() && answer >= 0) return 0;
  return answer;
}

void IDC_FilterHandler::SetFilter(IDC_Ref<IDC_EventFilter>* holder) {
  filter_ = std::move(*holder);
  holder->Reset();
}

IDC_EventFilter* IDC_FilterHandler::GetFilter() { return filter_.Get(); }

void IDC_FilterHandler::SetCallback(IDC_HandlerCallback callback, uint64_t user_value) {
  callback_ = callback;
  user_value_ = user_value;
}

IDC_Ref<IDC_EventHandler> IDC_FilterHandler::Clone() {
  IDC_Ref<IDC_FilterHandler> copy = Create();
  if (!copy) return IDC_Ref<IDC_EventHandler>();
  copy->SetPriority(GetPriority());
  // The filter is shared, not cloned, so changing it through one handler changes it for both. The
  // parent is not copied; the clone starts detached.
  copy->filter_ = filter_;
  copy->callback_ = callback_;
  copy->user_value_ = user_value_;
  return IDC_Ref<IDC_EventHandler>(std::move(copy));
}

}  // namespace intui_msg
