/*
 * Runs the dispatch functions against a real host on an in-memory window, with handlers that
 * record what they are told. Handlers in a test share one journal, so comparing it checks the
 * order of calls across all of them. Their reference counts show whether links, sets and walks
 * give back what they took. The last two tests change links and sets from inside a handler while
 * the walk that called it is still running.
 */
#include "canvas/dispatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "canvas/gadget_host.h"
#include "testing/canvas_test_support.h"

namespace canvas_test {
namespace {

// A counted handler that writes every call it gets into a shared journal
// as "<name> <call>", and answers as it is told.
class Handler : public IDC_InputHandler {
 public:
  Handler(std::string name, std::vector<std::string>* journal) : name_(std::move(name)), journal_(journal) {}
  void AddRef() override { ++count; }
  // Only counts and never deletes: the handlers live on the test's stack, so the count can still
  // be read after the last release.
  void Release() override { --count; }

  bool TakeKeyEvent(T_InputEvent&) override { return Note("takes key", takes); }
  bool TakePointerEvent(T_InputEvent&) override { return Note("takes pointer", takes); }
  IDC_InputHandler* HoverQuery(T_InputEvent&) override {
    Note("hover query", true);
    // The comma expression adds the reference that the caller will own and then yields this; a
    // handler that does not want the event answers null and adds nothing.
    return wants ? (AddRef(), this) : nullptr;
  }
  bool Accept(T_InputEvent&) override { return Note("accept", accepts); }
  bool PointerEntered(T_InputEvent&) override { return Note("entered", enters); }
  void PointerInside(T_InputEvent&) override { Note("inside", true); }
  void PointerLeft(T_InputEvent&) override { Note("left", true); }
  bool DragEntered(T_InputEvent&, IDC_DragData* data) override {
    // Only the pointer's value is kept, for the test to compare.
    seen_data = data;
    return Note("drag entered", enters);
  }
  void DragOver(T_InputEvent&) override { Note("drag over", true); }
  void DragLeft(T_InputEvent&) override { Note("drag left", true); }
  void Dropped(T_InputEvent&, IDC_DragData* data) override {
    seen_data = data;
    Note("dropped", true);
  }
  void PressReleased(T_InputEvent&) override { Note("released", true); }

  // A new reference, as a query answers it.
  IDC_InputHandler* Ref() {
    AddRef();
    return this;
  }

  int count = 1;  // the test's own reference
  bool takes = false;
  bool wants = true;
  bool accepts = true;
  bool enters = true;
  IDC_DragData* seen_data = nullptr;
  // Run once, at the next call, after it is journaled.
  std::function<void()> then;

 private:
  bool Note(const char* call, bool answer) {
    journal_->push_back(name_ + " " + call);
    // The callback is taken out of the member before it runs, so a call that comes back to this
    // handler cannot start it again.
    if (then) std::exchange(then, nullptr)();
    return answer;
  }
  std::string name_;
  std::vector<std::string>* journal_;
};

using Journal = std::vector<std::string>;

class DispatchTest : public testing::Test {
 protected:
  void SetUp() override {
    host_ = T_GadgetHost::Create(&window_);
    event_ = host_->CreateEvent();
  }
  // A set of new references to the handlers.
  T_Own<T_HandlerSet> SetOf(std::initializer_list<Handler*> handlers) {
    T_Own<T_HandlerSet> set = host_->CreateHandlerSet();
    // Add takes over the reference made by Ref, so a handler in one set has a count of 2: the
    // test's and the set's.
    for (Handler* h : handlers) set->Add(h->Ref());
    return set;
  }

  // Members are destroyed in reverse order, so the window outlives the host that was given its
  // address.
  T_MemoryWindow window_;
  T_Own<T_GadgetHost> host_;
  T_Own<T_InputEvent> event_;
  Journal journal_;
};

TEST_F(DispatchTest, OfferAsksNewestListenerFirstAndStopsAtTheTaker) {
  Handler a("A", &journal_), b("B", &journal_), c("C", &journal_);
  b.takes = true;
  // The owners keep the links listed; clearing the vector disposes them and so takes the listeners
  // off the host.
  std::vector<T_Own<T_GadgetLink>> links;
  for (Handler* h : {&a, &b, &c}) {
    links.push_back(host_->AddListener(T_ListenerList::kKey));
    links.back()->SetHandler(h->Ref());
  }
  // C was added last and is asked first, B takes the event, and so A is never asked.
  EXPECT_TRUE(OfferEvent(host_->Listeners(T_ListenerList::kKey), *event_, T_OfferQuery::kKey));
  EXPECT_EQ(journal_, (Journal{"C takes key", "B takes key"}));

  journal_.clear();
  EXPECT_FALSE(OfferEvent(host_->Listeners(T_ListenerList::kPointer), *event_, T_OfferQuery::kPointer))
      << "an empty list";
  EXPECT_TRUE(journal_.empty());

  // A link without a handler is passed over.
  T_Own<T_GadgetLink> empty = host_->AddListener(T_ListenerList::kKey);
  // With no taker the offer goes through the whole list and answers false; the newest link, which
  // has no handler, leaves no trace in the journal.
  b.takes = false;
  EXPECT_FALSE(OfferEvent(host_->Listeners(T_ListenerList::kKey), *event_, T_OfferQuery::kKey));
  EXPECT_EQ(journal_, (Journal{"C takes key", "B takes key", "A takes key"}));

  links.clear();
  for (Handler* h : {&a, &b, &c}) EXPECT_EQ(h->count, 1) << "links release their handlers";
}

TEST_F(DispatchTest, CollectGathersWhatThePointerListenersAnswer) {
  Handler a("A", &journal_), b("B", &journal_), c("C", &journal_);
  b.wants = false;
  std::vector<T_Own<T_GadgetLink>> links;
  for (Handler* h : {&a, &b, &c}) {
    links.push_back(host_->AddListener(T_ListenerList::kPointer));
    links.back()->SetHandler(h->Ref());
  }
  // K listens for keys only, so its absence from the journal shows that collecting asks just the
  // pointer list.
  T_Own<T_GadgetLink> key_listener = host_->AddListener(T_ListenerList::kKey);
  Handler k("K", &journal_);
  key_listener->SetHandler(k.Ref());

  T_Own<T_HandlerSet> set = CollectHandlers(*host_, *event_, T_CollectQuery::kHover);
  ASSERT_TRUE(set);
  EXPECT_EQ(journal_, (Journal{"C hover query", "B hover query", "A hover query"}));
  EXPECT_TRUE(set->Contains(&a));
  EXPECT_FALSE(set->Contains(&b));
  EXPECT_TRUE(set->Contains(&c));
  EXPECT_EQ(a.count, 3);  // test, link, set

  journal_.clear();
  a.accepts = false;
  // A refuses and loses the set's reference, going from 3 to 2, while C stays in the set.
  FilterHandlers(*set, *event_);
  EXPECT_EQ(journal_, (Journal{"C accept", "A accept"}));
  EXPECT_FALSE(set->Contains(&a));
  EXPECT_EQ(a.count, 2) << "a dropped handler is released";
  set.Release();
  // Releasing the set gives back its reference to C, leaving those of the test and the link.
  EXPECT_EQ(c.count, 2);
}

TEST_F(DispatchTest, HoverUpdateEntersInsidesLeavesAndDropsWhoDeclines) {
  Handler stays("stays", &journal_), goes("goes", &journal_), declines("declines", &journal_),
      arrives("arrives", &journal_);
  declines.enters = false;
  T_Own<T_HandlerSet> old_set = SetOf({&stays, &goes});
  // The set passed in is walked first, in the order it was filled, and the old set after it, which
  // puts the leaving call last.
  T_Own<T_HandlerSet> current = UpdateHoverSet(old_set.Get(), SetOf({&stays, &declines, &arrives}), *event_);
  EXPECT_EQ(journal_, (Journal{"stays inside", "declines entered", "arrives entered", "goes left"}));
  EXPECT_FALSE(current->Contains(&declines));
  EXPECT_EQ(declines.count, 1);
  // The update only borrowed the old set, so the test still has to release it.
  old_set.Release();

  // Leaving everything: no PointerLeft for the one that declined.
  journal_.clear();
  // The new set is present but empty, so everyone in the old one leaves.
  T_Own<T_HandlerSet> none = UpdateHoverSet(current.Get(), host_->CreateHandlerSet(), *event_);
  EXPECT_EQ(journal_, (Journal{"stays left", "arrives left"}));
  current.Release();
  none.Release();
  for (Handler* h : {&stays, &goes, &declines, &arrives}) EXPECT_EQ(h->count, 1);

  // Without an old set every handler enters.
  journal_.clear();
  T_Own<T_HandlerSet> first = UpdateHoverSet(nullptr, SetOf({&goes}), *event_);
  EXPECT_EQ(journal_, (Journal{"goes entered"}));
}

TEST_F(DispatchTest, DragUpdateAndBroadcastPassTheData) {
  Handler over("over", &journal_), in("in", &journal_), out("out", &journal_);
  // A made-up address: it is passed along and compared, never followed.
  auto* data = reinterpret_cast<IDC_DragData*>(0x1234);
  T_Own<T_HandlerSet> old_set = SetOf({&over, &out});
  T_Own<T_HandlerSet> drag = UpdateDragSet(old_set.Get(), SetOf({&over, &in}), data, *event_);
  // The handler in both sets hears drag over, which carries no data, so only the newcomer has seen
  // the pointer at this stage.
  EXPECT_EQ(journal_, (Journal{"over drag over", "in drag entered", "out drag left"}));
  EXPECT_EQ(in.seen_data, data);

  journal_.clear();
  BroadcastEvent(*drag, *event_, T_Notification::kDropped, data);
  // Without a data argument; the release call does not touch seen_data, so the value from the drop
  // is still there to check.
  BroadcastEvent(*drag, *event_, T_Notification::kPressReleased);
  EXPECT_EQ(journal_, (Journal{"over dropped", "in dropped", "over released", "in released"}));
  EXPECT_EQ(over.seen_data, data);

  journal_.clear();
  // Filtering a drag asks DragEntered again, so a handler that accepted before can still be
  // dropped now.
  in.enters = false;
  FilterDragHandlers(*drag, data, *event_);
  EXPECT_TRUE(drag->Contains(&over));
  EXPECT_FALSE(drag->Contains(&in));
}

TEST_F(DispatchTest, SetCopyMovesTheReferences) {
  Handler a("A", &journal_), b("B", &journal_);
  T_Own<T_HandlerSet> set = SetOf({&a, &b});
  // The counts stay at 2 because each reference changes hands: the test holds one and the copy the
  // other.
  T_Own<T_HandlerSet> copy = set->Copy();
  EXPECT_EQ(a.count, 2) << "moved, not added";
  EXPECT_TRUE(set->IsEmpty());
  EXPECT_TRUE(copy->Contains(&a));
  EXPECT_TRUE(copy->Contains(&b));
  EXPECT_EQ(copy->Owner(), host_.Get());
  // The emptied set has nothing left to release, so A's count does not move.
  set.Release();
  EXPECT_EQ(a.count, 2);
  copy->Clear();
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(b.count, 1);

  // Removing under an iterator moves it on.
  T_Own<T_HandlerSet> again = SetOf({&a, &b});
  T_Own<T_GadgetIter> it = again->Iterate();
  // This second walk still stands on A's entry when A is removed. Locals are destroyed in reverse
  // order, so both walks end before the set goes.
  T_Own<T_GadgetIter> saved = it->Copy();
  again->RemoveAt(*it);
  // The iterator has already moved to B, the last entry, so the next Advance reaches the end.
  EXPECT_EQ(it->Current(), &b);
  EXPECT_EQ(a.count, 1);
  EXPECT_FALSE(it->Advance());
  EXPECT_TRUE(it->AtEnd());
}

TEST_F(DispatchTest, EventCopiesCloneTheirValues) {
  T_Own<T_KeyState> keys = T_KeyState::Create();
  keys->SetShift(true);
  keys->SetKeyUp(true);
  event_->SetKeyState(std::move(keys));
  event_->SetPosition(T_GadPoint::CreatePoint(3, 4));
  // Take moves the bare pointer out of the point's owner so that it can be held as a general
  // value.
  event_->SetExtra(T_Own<T_GadValue>(T_GadPoint::CreatePoint(-1, -2).Take()));
  event_->SetCode(T_InputEvent::kSizeChanged);

  T_Own<T_InputEvent> copy = event_->Clone();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetCode(), 71000);
  EXPECT_EQ(copy->GetOwner(), static_cast<IDC_GadgetHost*>(host_.Get()));
  // Different addresses with equal contents show that the parts were cloned and not shared.
  EXPECT_NE(copy->GetPosition(), event_->GetPosition());
  EXPECT_EQ(copy->GetPosition()->Y(), 4);
  EXPECT_NE(copy->GetKeyState(), event_->GetKeyState());
  EXPECT_TRUE(copy->GetKeyState()->Shift());
  // Two flags were set and two left alone, so a clone that mixed them up would fail here.
  EXPECT_FALSE(copy->GetKeyState()->Control());
  EXPECT_FALSE(copy->GetKeyState()->Repeat());
  EXPECT_TRUE(copy->GetKeyState()->KeyUp());
  auto* extra = dynamic_cast<T_GadPoint*>(copy->GetExtra());
  ASSERT_NE(extra, nullptr);
  EXPECT_NE(static_cast<T_GadValue*>(extra), event_->GetExtra());
  EXPECT_EQ(extra->X(), -1);

  // Changing the copy leaves the original alone.
  copy->GetPosition()->SetX(100);
  EXPECT_EQ(event_->GetPosition()->X(), 3);
}

TEST_F(DispatchTest, LinksSwapHandlersAndHandThemOut) {
  Handler a("A", &journal_), b("B", &journal_);
  T_Own<T_GadgetLink> link = host_->AddListener(T_ListenerList::kNotification);
  EXPECT_EQ(link->Owner(), host_.Get());
  link->SetHandler(a.Ref());
  // A goes from 2 back to 1 as B takes its place in the link.
  link->SetHandler(b.Ref());
  EXPECT_EQ(a.count, 1) << "the replaced handler is released";
  IDC_InputHandler* taken = link->TakeHandler();
  EXPECT_EQ(taken, &b);
  EXPECT_EQ(link->Handler(), nullptr);
  link.Release();
  // One reference is the test's own, the other came out with TakeHandler and is released below.
  EXPECT_EQ(b.count, 2) << "a handler moved out stays with the caller";
  taken->Release();
}

// A listener's own code may dispose links (its own or another's) and add
// new ones while an offer walks the list: the walk never steps from a freed
// node, asks no listener twice and does not reach a link added behind it.
TEST_F(DispatchTest, AnOfferSurvivesLinksDisposedAndAddedByItsListeners) {
  enum class Change { kOwnLinkAgain, kOwnLink, kNextLink };
  struct Row {
    const char* name;
    Change change;
    Journal asked;
  };
  // In the first row the new link goes to the head of the list, which the walk has already passed,
  // so A is not asked again. In the last row B removes A's link before the walk gets there, so A
  // is not asked at all.
  const Row kRows[] = {
      {"own link disposed, a new one added", Change::kOwnLinkAgain, {"B takes key", "A takes key"}},
      {"own link disposed", Change::kOwnLink, {"B takes key", "A takes key"}},
      {"the next listener's link disposed", Change::kNextLink, {"B takes key"}},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    journal_.clear();
    Handler a("A", &journal_), b("B", &journal_);
    // Newest first: B, then A.
    T_GadgetLink* link_a = host_->AddListener(T_ListenerList::kKey).Take();
    link_a->SetHandler(a.Ref());
    T_GadgetLink* link_b = host_->AddListener(T_ListenerList::kKey).Take();
    link_b->SetHandler(b.Ref());
    // Set only by the first row's callback; the cleanup passes over links that are null.
    T_GadgetLink* again = nullptr;
    switch (row.change) {
      case Change::kOwnLinkAgain:
        // Disposing the link drops its reference to A while A is still being called; the walk
        // holds one of its own until the call returns.
        a.then = [&] {
          link_a->Dispose();
          link_a = nullptr;
          again = host_->AddListener(T_ListenerList::kKey).Take();
          again->SetHandler(a.Ref());
        };
        break;
      case Change::kOwnLink:
        // The pointer is cleared as it is used, so the cleanup below does not dispose the link a
        // second time.
        a.then = [&] { std::exchange(link_a, nullptr)->Dispose(); };
        break;
      case Change::kNextLink:
        b.then = [&] { std::exchange(link_a, nullptr)->Dispose(); };
        break;
    }
    EXPECT_FALSE(OfferEvent(host_->Listeners(T_ListenerList::kKey), *event_, T_OfferQuery::kKey));
    EXPECT_EQ(journal_, row.asked);
    for (T_GadgetLink* link : {link_a, link_b, again})
      if (link != nullptr) link->Dispose();
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(b.count, 1);
    // A second offer finds nobody, which shows that no entry outlived its link.
    EXPECT_FALSE(OfferEvent(host_->Listeners(T_ListenerList::kKey), *event_, T_OfferQuery::kKey)) << "none left";
  }
}

// A handler may drop the set that is notifying it and start another (a
// press ended and a new one begun from inside its own notification): the
// handlers after it hear nothing more, the new set's handlers nothing of
// this walk, every reference is given back and the set goes once the walk
// is over.
TEST_F(DispatchTest, ABroadcastSurvivesTheSetDroppedByAHandler) {
  Handler a("A", &journal_), b("B", &journal_), c("C", &journal_), d("D", &journal_);
  T_Own<T_HandlerSet> press = SetOf({&a, &b});
  T_Own<T_HandlerSet> next_press;
  a.then = [&] {
    // The set is disposed in the middle of its own walk: B's entry is emptied at once, while the
    // set itself waits for the walk to end.
    press.Release();
    next_press = SetOf({&c, &d});
  };
  // Taken beforehand because press is emptied inside the callback. The set is gone when the
  // broadcast returns, so this pointer must not be used after it.
  T_HandlerSet* walked = press.Get();
  BroadcastEvent(*walked, *event_, T_Notification::kPressReleased);
  EXPECT_EQ(journal_, (Journal{"A released"}));
  next_press.Release();
  for (Handler* h : {&a, &b, &c, &d}) EXPECT_EQ(h->count, 1);
}

}  // namespace
}  // namespace canvas_test
