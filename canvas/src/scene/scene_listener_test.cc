/*
 * Drives the listener list with one recording callback, whose user value is the listener's name,
 * so the order of calls can be compared as a list of strings. The fixture's Offer sends an event
 * and returns the names called; Raw and Keep register listeners that TearDown releases. Listeners
 * released within a test must stay out of Keep, or they would be released twice. The cases cover
 * priority order, early stop, release during a callback, matching by kind and detachment from a
 * dying list.
 */
#include "canvas/scene_listener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canvaslogger/canvas_logger_controls.h"
#include "testing/canvas_test_support.h"

namespace canvas_test {
namespace {

// What every test callback sees: the user value is the listener's name.
struct T_Calls {
  std::vector<std::string> names;
  // Returned by the callback; 0 lets the dispatch go on to the next listener.
  int32_t answer = 0;
  T_Listener* release_inside = nullptr;  // released from inside its own callback
};
T_Calls* g_calls = nullptr;

int32_t Record(T_CanvasEvent* event, const T_CanvasFunctionTable*) {
  g_calls->names.push_back(static_cast<const char*>(event->user));
  if (g_calls->release_inside != nullptr) {
    T_Listener* listener = g_calls->release_inside;
    // Cleared before the release so that later callbacks of the same dispatch don't release the
    // listener again.
    g_calls->release_inside = nullptr;
    listener->Release();
    // Still alive and disabled until this callback returns.
    g_calls->names.push_back(listener->IsEnabled() ? "enabled" : "disabled");
  }
  return g_calls->answer;
}

class ListenerTest : public testing::Test {
 protected:
  void SetUp() override { g_calls = &calls_; }
  // list_ is still alive here, so each release also takes the listener out of it.
  void TearDown() override {
    for (T_Listener* l : owned_) l->Release();
    g_calls = nullptr;
  }
  template <class L>
  L* Keep(L* listener) {
    EXPECT_NE(listener, nullptr);
    owned_.push_back(listener);
    return listener;
  }
  T_FilteredListener* Raw(const char* name, double priority) {
    const uint8_t flags[3] = {1, 0, 1};
    return Keep(T_FilteredListener::CreateRawKey(&list_, Record, const_cast<char*>(name), priority, flags));
  }
  // The event is taken by value because a dispatch writes the user pointer into it; the constant
  // kRawKey stays as it was.
  std::vector<std::string> Offer(T_CanvasEvent event) {
    calls_.names.clear();
    list_.Dispatch(&event);
    return calls_.names;
  }

  T_Calls calls_;
  T_EventListenerList list_;
  std::vector<T_Listener*> owned_;
};

// The first three values are the action, the key action and the character.
constexpr T_CanvasEvent kRawKey{kActionRawKey, 0, 0, nullptr, nullptr};

TEST_F(ListenerTest, PriorityOrderWithEqualPrioritiesInInsertionOrder) {
  Raw("first 1", 1.0);
  Raw("second 1", 1.0);
  Raw("low", -5.0);
  Raw("high", 2.0);
  // Added last, yet it comes before "low" and behind the two listeners that share its priority.
  Raw("third 1", 1.0);
  EXPECT_EQ(Offer(kRawKey), (std::vector<std::string>{"high", "first 1", "second 1", "third 1", "low"}));
}

TEST_F(ListenerTest, TheFirstNonZeroAnswerEndsTheDispatch) {
  Raw("a", 1.0);
  Raw("b", 0.0);
  calls_.answer = 7;
  T_CanvasEvent event = kRawKey;
  // "a" has the higher priority and answers 7, so "b" isn't asked.
  EXPECT_EQ(list_.Dispatch(&event), 7);
  EXPECT_EQ(calls_.names, (std::vector<std::string>{"a"}));
}

TEST_F(ListenerTest, AReleaseInsideTheOwnCallbackCompletesAfterIt) {
  // Create gives priority 0.0, which puts this one ahead of "other" at -1.0.
  T_Listener* doomed = T_Listener::Create(&list_, Record, const_cast<char*>("doomed"));
  Raw("other", -1.0);
  calls_.release_inside = doomed;
  // The second entry is written by the callback after it released its own listener: the dispatch's
  // pin keeps the object readable, and Release has already disabled it.
  EXPECT_EQ(Offer(kRawKey), (std::vector<std::string>{"doomed", "disabled", "other"}));
  // Destroyed on return and out of the list: later events pass it by.
  EXPECT_EQ(Offer(kRawKey), (std::vector<std::string>{"other"}));
}

TEST_F(ListenerTest, AReleaseOfTheNextRecordInsideACallbackIsCompletedSafely) {
  Raw("a", 2.0);
  T_Listener* next = T_FilteredListener::CreateRawKey(&list_, Record, const_cast<char*>("b"), 1.0, nullptr);
  Raw("c", 0.0);
  // The callback of "a" releases "b" while the walk holds a pin on it. "b" therefore survives
  // until its turn, is skipped as disabled and then destroyed, and the walk still reaches "c".
  calls_.release_inside = next;
  EXPECT_EQ(Offer(kRawKey), (std::vector<std::string>{"a", "disabled", "c"}));
  EXPECT_EQ(Offer(kRawKey), (std::vector<std::string>{"a", "c"}));
}

TEST_F(ListenerTest, AReleaseOutsideADispatchDestroysTheRecordAtOnce) {
  T_Listener* gone = T_Listener::Create(&list_, Record, const_cast<char*>("gone"));
  // No dispatch holds a pin, so the count drops to zero at once and the destructor empties the
  // list.
  gone->Release();
  EXPECT_TRUE(list_.IsEmpty());
}

TEST_F(ListenerTest, DisabledListenersAreNotCalled) {
  T_Listener* plain = Keep(T_Listener::Create(&list_, Record, const_cast<char*>("plain")));
  T_FilteredListener* raw = Raw("raw", 0.0);
  plain->SetEnabled(false);
  raw->SetEnabled(false);
  EXPECT_TRUE(Offer(kRawKey).empty());
  // Only the plain listener is switched back on, which shows that the flag belongs to the single
  // listener.
  plain->SetEnabled(true);
  EXPECT_EQ(Offer(kRawKey), (std::vector<std::string>{"plain"}));
}

TEST_F(ListenerTest, APlainListenerAnswersOneForAnyNonZeroResult) {
  T_Listener* plain = Keep(T_Listener::Create(&list_, Record, const_cast<char*>("plain")));
  calls_.answer = 42;
  T_CanvasEvent event = kRawKey;
  // Asked directly, not through the list, so the 1 is the listener's own answer: the callback's 42
  // is reduced to it.
  EXPECT_EQ(plain->Dispatch(&event), 1);
  EXPECT_STREQ(static_cast<const char*>(event.user), "plain");
}

// The priorities are all 0, so the expected names follow the order of insertion. An event with no
// character passes both character listeners, which is why they also appear for key actions 7 and
// 6. The raw listener takes a key event only when character and key action are both 0.
TEST_F(ListenerTest, MatchingByKind) {
  const int32_t codes[] = {5, 7, 0};
  Keep(T_FilteredListener::CreateChar(&list_, Record, const_cast<char*>("chars ab"), 0, "ab"));
  Keep(T_FilteredListener::CreateChar(&list_, Record, const_cast<char*>("every char"), 0, ""));
  Keep(T_FilteredListener::CreateKey(&list_, Record, const_cast<char*>("keys 5 7"), 0, codes));
  Raw("raw", 0);
  const struct {
    const char* what;
    T_CanvasEvent event;
    std::vector<std::string> called;
  } cases[] = {
      {"a character among the set", {kActionKey, 0, 'a', nullptr, nullptr}, {"chars ab", "every char"}},
      {"a character outside it", {kActionKey, 0, 'z', nullptr, nullptr}, {"every char"}},
      {"a key action in the list", {kActionKey, 7, 0, nullptr, nullptr}, {"chars ab", "every char", "keys 5 7"}},
      {"a key action outside it", {kActionKey, 6, 0, nullptr, nullptr}, {"chars ab", "every char"}},
      {"a key with neither (F11)", {kActionKey, 0, 0, nullptr, nullptr}, {"chars ab", "every char", "raw"}},
      {"a raw key event", {kActionRawKey, 7, 'a', nullptr, nullptr}, {"raw"}},
      {"a pointer event", {3, 7, 'a', nullptr, nullptr}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Offer(c.event), c.called) << c.what;
}

TEST_F(ListenerTest, AKeyListenerKeepsTheFirstFifteenCodesAndLogsTheCut) {
  int32_t codes[21];
  // Twenty codes, 100 to 119, then the zero that ends the list.
  for (int i = 0; i < 20; ++i) codes[i] = 100 + i;
  codes[20] = 0;
  Logger_ClearRecords();
  T_FilteredListener* keys = Keep(T_FilteredListener::CreateKey(&list_, Record, const_cast<char*>("keys"), 0, codes));
  for (int i = 0; i < 15; ++i) EXPECT_EQ(keys->KeyCodes()[i], 100 + i);
  // The slot after the fifteen kept codes holds the zero at which the search stops.
  EXPECT_EQ(keys->KeyCodes()[15], 0);
  EXPECT_NE(LoggedRecords().find("20 key codes given, the first 15 kept"), std::string::npos) << LoggedRecords();
  // 114 is the fifteenth code and still matches; 115 is the first one cut.
  EXPECT_EQ(Offer({kActionKey, 114, 0, nullptr, nullptr}), (std::vector<std::string>{"keys"}));
  EXPECT_TRUE(Offer({kActionKey, 115, 0, nullptr, nullptr}).empty());
}

TEST_F(ListenerTest, TheOwnerDetachesItsRecordsWhenItGoes) {
  // Declared outside the block so that it outlives the list. It isn't passed to Keep, because the
  // test releases it itself.
  T_Listener* survivor;
  {
    T_EventListenerList owner;
    survivor = T_Listener::Create(&owner, Record, const_cast<char*>("survivor"));
    EXPECT_TRUE(survivor->IsAttached());
  }
  EXPECT_FALSE(survivor->IsAttached());
  survivor->Release();  // must not reach the gone list
}

}  // namespace
}  // namespace canvas_test
