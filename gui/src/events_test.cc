/*
 * Checks handler lists, filter handlers, event filters and the conversion of characters. In most
 * handler tests each callback gets the address of a Probe as its user value; Record takes it from
 * the message, logs the name and returns the chosen answer, so that the log shows who was asked
 * and in which order. The filter tests describe events as EventCase rows, from which CheckFilter
 * builds one event at a time and compares the result of Matches with the row.
 */
#include "gui/events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace intui_msg {
namespace {

// Each handler's callback appends its name and answers its value.
struct Probe {
  std::string name;
  int32_t answer;
  // Shared by the probes of one test, so that a single vector shows their common order.
  std::vector<std::string>* log;
  // Run once inside the callback.
  void (*action)(Probe*) = nullptr;
  // Plain pointers, so that a probe adds nothing to the reference counts under test.
  IDC_HandlerList* list = nullptr;
  IDC_EventHandler* other = nullptr;
};

int32_t Record(IDC_EventMessage* message) {
  auto* probe = reinterpret_cast<Probe*>(message->GetUserValue());
  probe->log->push_back(probe->name);
  // Runs after logging, so a handler that removes itself still appears in the log. The probe
  // belongs to the test and not to the handler, so it can still be read when the action has
  // removed that handler.
  if (probe->action != nullptr) probe->action(probe);
  return probe->answer;
}

// The handler stores only the probe's address, so the probe has to outlive each walk. The priority
// is set here because Add reads it once, on insertion.
IDC_Ref<IDC_FilterHandler> MakeHandler(Probe* probe, double priority) {
  IDC_Ref<IDC_FilterHandler> handler = IDC_FilterHandler::Create();
  handler->SetCallback(Record, reinterpret_cast<uint64_t>(probe));
  handler->SetPriority(priority);
  return handler;
}

IDC_Ref<IDC_EventMessage> MessageWithEvent() {
  IDC_Ref<IDC_EventMessage> message = IDC_EventMessage::Create();
  IDC_Ref<IDC_InputEvent> event = IDC_InputEvent::Create();
  message->SetEvent(&event);
  // EXPECT, since ASSERT macros return without a value and do not compile in a function that
  // returns one.
  EXPECT_FALSE(event) << "SetEvent takes the holder's reference";
  return message;
}

TEST(HandlerList, AsksByDescendingPriorityThenInAddingOrder) {
  std::vector<std::string> log;
  Probe a{"a", 0, &log}, b{"b", 0, &log}, c{"c", 0, &log}, d{"d", 0, &log};
  IDC_Ref<IDC_HandlerList> list = IDC_HandlerList::Create();
  auto ha = MakeHandler(&a, 1.0);
  auto hb = MakeHandler(&b, 1.0);
  auto hc = MakeHandler(&c, 5.0);
  auto hd = MakeHandler(&d, 0.5);
  // Adding d before c covers both ways of inserting: a, b and d go to the tail, while c with
  // priority 5 is linked in before a.
  list->Add(ha.Get());
  list->Add(hb.Get());
  list->Add(hd.Get());
  list->Add(hc.Get());
  list->Add(ha.Get());  // already a member: stays where it is
  EXPECT_EQ(list->MemberCount(), 4);
  auto message = MessageWithEvent();
  EXPECT_EQ(list->HandleEvent(message.Get()), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"c", "a", "b", "d"}));
  EXPECT_TRUE(ha->IsAttached());

  // The first non-zero answer ends the walk, whatever its sign.
  log.clear();
  // b is third in line, so d must be missing from the log.
  b.answer = -1;
  EXPECT_EQ(list->HandleEvent(message.Get()), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"c", "a", "b"}));

  list->Remove(hb.Get());
  EXPECT_FALSE(hb->IsAttached());
  EXPECT_EQ(list->MemberCount(), 3);
  EXPECT_EQ(hb->RefCount(), 1) << "only the test's holder is left";
}

TEST(HandlerList, HandlersMayLeaveWhileTheListAsks) {
  std::vector<std::string> log;
  IDC_Ref<IDC_HandlerList> list = IDC_HandlerList::Create();
  Probe self{"self", 0, &log}, victim{"victim", 0, &log}, remover{"remover", 0, &log},
      last{"last", 0, &log};
  auto h_self = MakeHandler(&self, 4);
  auto h_remover = MakeHandler(&remover, 3);
  auto h_victim = MakeHandler(&victim, 2);
  auto h_last = MakeHandler(&last, 1);
  self.list = list.Get();
  self.other = h_self.Get();
  // A lambda without captures converts to the plain function pointer in Probe, which is why the
  // list and the handler to remove travel in the probe.
  self.action = [](Probe* p) { p->list->Remove(p->other); };
  remover.list = list.Get();
  remover.other = h_victim.Get();
  remover.action = [](Probe* p) { p->list->Remove(p->other); };
  for (auto* h : {h_self.Get(), h_remover.Get(), h_victim.Get(), h_last.Get()}) list->Add(h);
  // Only the list holds the handlers from here on.
  h_self.Reset();
  h_victim.Reset();
  auto message = MessageWithEvent();
  // "self" leaves the list during its own callback and lives on through the reference HandleEvent
  // took at the start. "victim" is in that same snapshot, but is no longer found in the list when
  // its turn comes.
  EXPECT_EQ(list->HandleEvent(message.Get()), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"self", "remover", "last"}))
      << "a handler removed by an earlier one is skipped";
  EXPECT_EQ(list->MemberCount(), 2);
}

TEST(HandlerList, DisposingAListDetachesItsMembers) {
  std::vector<std::string> log;
  Probe a{"a", 0, &log};
  auto handler = MakeHandler(&a, 0);
  {
    IDC_Ref<IDC_HandlerList> list = IDC_HandlerList::Create();
    list->Add(handler.Get());
    // The member's parent reference keeps the list alive; removing the
    // member then releases the list's last reference inside its own Remove.
    IDC_HandlerList* raw = list.Get();
    list.Reset();
    EXPECT_TRUE(handler->IsAttached());
    // After this call raw points to a disposed list, so the checks that follow look only at the
    // handler.
    raw->Remove(handler.Get());
  }
  EXPECT_FALSE(handler->IsAttached());
  EXPECT_EQ(handler->RefCount(), 1);
}

TEST(HandlerList, CloneKeepsMembersAndPriority) {
  std::vector<std::string> log;
  Probe a{"a", 0, &log}, b{"b", 0, &log};
  IDC_Ref<IDC_HandlerList> list = IDC_HandlerList::Create();
  list->SetPriority(100.0);
  auto ha = MakeHandler(&a, 2);
  auto hb = MakeHandler(&b, 1);
  list->Add(ha.Get());
  list->Add(hb.Get());
  IDC_Ref<IDC_EventHandler> copy = list->Clone();
  EXPECT_EQ(copy->GetPriority(), 100.0);
  EXPECT_FALSE(copy->IsAttached());
  EXPECT_EQ(ha->RefCount(), 3) << "test, list and copy";
  auto message = MessageWithEvent();
  // Has to run while the members are still in the original list: cloning does not attach them to
  // the copy, and HandleEvent skips a handler without a parent.
  EXPECT_EQ(copy->HandleEvent(message.Get()), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  // Breaks the cycle between the list and its members, which would keep them alive after the test.
  // The copy is not part of such a cycle and lets go of its references by itself.
  list->Remove(ha.Get());
  list->Remove(hb.Get());
}

TEST(FilterHandler, PassOnLetsTheNextHandlerRun) {
  struct Case {
    int32_t answer;
    int32_t list_answer;
    std::vector<std::string> asked;
  };
  // The answer of the first handler, the answer of the list, and who was asked. 5 is turned into 0
  // by the filter's pass-on flag, so it acts like 0; -1 gets through and "next" is not reached.
  const Case cases[] = {
      {5, 0, {"filtered", "next"}},
      {0, 0, {"filtered", "next"}},
      {-1, -1, {"filtered"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    Probe filtered{"filtered", c.answer, &log}, next{"next", 0, &log};
    IDC_Ref<IDC_HandlerList> list = IDC_HandlerList::Create();
    auto h1 = MakeHandler(&filtered, 2);
    IDC_Ref<IDC_EventFilter> filter = IDC_EventFilter::NewQualifierFilter(kQualCtrl);
    h1->SetFilter(&filter);
    EXPECT_FALSE(filter);
    auto h2 = MakeHandler(&next, 1);
    list->Add(h1.Get());
    list->Add(h2.Get());
    auto message = MessageWithEvent();
    // A qualifier filter accepts only events before dispatch, so without this the first handler
    // would not run. The second has no filter and does not look at the phase.
    message->GetEvent()->SetPreDispatch();
    message->GetEvent()->SetQualifiers(kQualCtrl);  // control pressed
    EXPECT_EQ(list->HandleEvent(message.Get()), c.list_answer) << c.answer;
    EXPECT_EQ(log, c.asked) << c.answer;
  }
}

TEST(FilterHandler, StoresItsUserValueInTheMessage) {
  auto handler = IDC_FilterHandler::Create();
  // The temporary message lasts to the end of the full expression and so through the whole call.
  EXPECT_EQ(handler->HandleEvent(MessageWithEvent().Get()), 0) << "no callback";
  // The callback answers with the user value itself, so 42 comes back only if Invoke stored it in
  // the message first.
  handler->SetCallback([](IDC_EventMessage* m) { return static_cast<int32_t>(m->GetUserValue()); },
                       42);
  EXPECT_EQ(handler->HandleEvent(MessageWithEvent().Get()), 42);
  IDC_Ref<IDC_EventHandler> copy = handler->Clone();
  EXPECT_EQ(copy->HandleEvent(MessageWithEvent().Get()), 42);
}

enum Phase { kPre, kPost };

struct EventCase {
  const char* name;
  Phase phase;
  int32_t kind;  // kCharAnsi, kCharWide or 0 for a code
  int32_t value;
  int32_t qualifiers, previous;
  // 0 is an event without a target window.
  uint64_t target;
  bool matches;
};

void Apply(IDC_InputEvent* event, const EventCase& c) {
  if (c.phase == kPre) {
    event->SetPreDispatch();
  } else {
    event->ClearPreDispatch();
  }
  // One of the three setters runs, and each clears what the others store. Kind 0 with value 0 thus
  // gives an event with neither character nor code, as the qualifier rows need it.
  if (c.kind == kCharAnsi) event->SetChar(c.value);
  if (c.kind == kCharWide) event->SetWideChar(c.value);
  if (c.kind == 0) event->SetCode(c.value);
  event->SetQualifiers(c.qualifiers);
  event->SetPreviousQualifiers(c.previous);
  event->SetTarget(c.target);
}

void CheckFilter(IDC_EventFilter* filter, const std::vector<EventCase>& cases) {
  for (const EventCase& c : cases) {
    // A new event for each row, so that no qualifiers or target are left over from the row before.
    IDC_Ref<IDC_InputEvent> event = IDC_InputEvent::Create();
    Apply(event.Get(), c);
    EXPECT_EQ(filter->Matches(event.Get()), c.matches) << c.name;
  }
}

TEST(EventFilter, KeyFilterMatchesItsCharactersAfterDispatch) {
  auto filter = IDC_EventFilter::NewKeyFilter("+-");
  // The UTF-16 row matches because GetChar narrows the character before it is looked up. The code
  // row fails because it holds no character and the filter has no codes.
  CheckFilter(filter.Get(), {
      {"plus, post", kPost, kCharAnsi, '+', 0, 0, 0, true},
      {"minus as UTF-16, post", kPost, kCharWide, L'-', 0, 0, 0, true},
      {"plus, pre", kPre, kCharAnsi, '+', 0, 0, 0, false},
      {"another character", kPost, kCharAnsi, 'x', 0, 0, 0, false},
      {"a code", kPost, 0, kKeyReturn, 0, 0, 0, false},
  });
}

TEST(EventFilter, PatternFilterTestsTheCharacterAgainstEachPattern) {
  // The text tested is always a single character: "a*" allows nothing after the a, while "b?"
  // needs a second character, so "b" alone fails.
  auto filter = IDC_EventFilter::NewPatternFilter("a*;b?");
  CheckFilter(filter.Get(), {
      {"a matches a*", kPost, kCharAnsi, 'a', 0, 0, 0, true},
      {"A matches without case", kPost, kCharAnsi, 'A', 0, 0, 0, true},
      {"b does not match b?", kPost, kCharAnsi, 'b', 0, 0, 0, false},
      {"c matches neither", kPost, kCharAnsi, 'c', 0, 0, 0, false},
  });
}

TEST(EventFilter, CodeFilterMatchesItsCodesBeforeDispatch) {
  // The closing 0 ends the list; SetCodes counts up to it.
  const int32_t codes[] = {kKeyReturn, kKeyEscape, 0};
  auto filter = IDC_EventFilter::NewCodeFilter(codes);
  CheckFilter(filter.Get(), {
      {"return, pre", kPre, 0, kKeyReturn, 0, 0, 0, true},
      {"escape, pre", kPre, 0, kKeyEscape, 0, 0, 0, true},
      {"return, post", kPost, 0, kKeyReturn, 0, 0, 0, false},
      {"tab", kPre, 0, kKeyTab, 0, 0, 0, false},
      {"no code", kPre, 0, 0, 0, 0, 0, false},
  });
  // A null list stands for any code, yet an event whose code is 0 has none and still fails.
  auto any = IDC_EventFilter::NewCodeFilter(nullptr);
  CheckFilter(any.Get(), {
      {"any code", kPre, 0, kKeyF1, 0, 0, 0, true},
      {"but not none", kPre, 0, 0, 0, 0, 0, false},
  });
}

TEST(EventFilter, QualifierFilterMatchesAChangeOfItsMask) {
  auto filter = IDC_EventFilter::NewQualifierFilter(kQualCtrl);
  // Holding control gives equal bits now and before, so their XOR is 0; shift changes a bit
  // outside the mask. Both rows then fall through to the code test and fail there, as their code
  // is 0.
  CheckFilter(filter.Get(), {
      {"control pressed", kPre, 0, 0, kQualCtrl, 0, 0, true},
      {"control released", kPre, 0, 0, 0, kQualCtrl, 0, true},
      {"control held", kPre, 0, 0, kQualCtrl, kQualCtrl, 0, false},
      {"shift pressed", kPre, 0, 0, kQualShift, 0, 0, false},
      {"control pressed, post", kPost, 0, 0, kQualCtrl, 0, 0, false},
  });
}

TEST(EventFilter, TargetedFilterMatchesOnlyItsWindow) {
  // Null keys accept any character, so the target alone decides these rows.
  auto filter = IDC_EventFilter::NewKeyFilter(nullptr);
  filter->SetTarget(0x1234);
  CheckFilter(filter.Get(), {
      {"its window", kPost, kCharAnsi, 'x', 0, 0, 0x1234, true},
      {"another window", kPost, kCharAnsi, 'x', 0, 0, 0x5678, false},
      {"no window", kPost, kCharAnsi, 'x', 0, 0, 0, false},
  });
  // The copied filter still accepts any character, so a target lost in Clone would turn this row
  // into a match.
  auto copy = filter->Clone();
  CheckFilter(copy.Get(), {{"the copy keeps the target", kPost, kCharAnsi, 'x', 0, 0, 0x5678, false}});
}

TEST(InputEvent, ConvertsCharactersBetweenCodePageAndUtf16) {
  auto event = IDC_InputEvent::Create();
  // These values hold with 1252 as the system code page. Where char is signed, the cast stores
  // -23, and GetWideChar takes the low byte 0xE9 again before converting.
  event->SetChar(static_cast<char>(0xE9));  // e acute in 1252
  EXPECT_TRUE(event->IsChar());
  EXPECT_EQ(event->GetWideChar(), 0xE9);
  event->SetWideChar(0x20AC);  // the euro sign is 0x80 in 1252
  EXPECT_TRUE(event->IsWideChar());
  EXPECT_EQ(event->GetChar(), static_cast<signed char>(0x80));
  // The conversion in GetChar works on a local copy, so the stored character is still the UTF-16
  // one.
  EXPECT_EQ(event->GetWideChar(), 0x20AC);
  event->SetCode(kKeyUp);
  EXPECT_TRUE(event->HasCode());
  // SetCode has cleared the euro sign set above.
  EXPECT_EQ(event->GetChar(), 0);
}

}  // namespace
}  // namespace intui_msg
