// Events on notification lists: the order of a list, the climb through the
// parents, monocast answers, blocking, and callbacks that free their own
// notification or change the list they are called from.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/block_pool.h"
#include "core/node.h"
#include "core/tree_events.h"
#include "notify/notify.h"
#include "notify/notify_pool.h"

namespace database {
namespace {

// A node with a watcher list of its own, as containers have.
class WatchedNode final : public T_Node {
 public:
  NodeHolder Clone() override { return nullptr; }
  T_NameAtom* TypeAtom() const override { return nullptr; }
  bool DeliverEvent(T_NotifyEvent& event) override {
    if (OfferToWatchers(watchers, event)) return true;
    return T_Node::DeliverEvent(event);
  }
  T_NotifyList* watchers = nullptr;
};

// What a callback does when called.
struct Watcher {
  std::string name;
  std::vector<std::string>* log;
  int answer = 0;
  bool free_self = false;
  T_NotifyList* raise_again = nullptr;  // list to raise an event on meanwhile
  T_Node* raise_owner = nullptr;
  T_NotifyList** drop = nullptr;        // list to destroy meanwhile
};

int32_t Record(T_Notify* notify) {
  auto* watcher = static_cast<Watcher*>(notify->argument);
  watcher->log->push_back(watcher->name);
  if (watcher->raise_again != nullptr) {
    T_NotifyEvent again;
    again.event.set = 1;
    RaiseEvent(watcher->raise_again, watcher->raise_owner, &again);
  }
  if (watcher->drop != nullptr) DropWatchers(*watcher->drop);
  if (watcher->free_self) UserRelease(notify);
  return watcher->answer;
}

class NotifyListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateBlockPool();
    top_ = new WatchedNode();
    middle_ = new WatchedNode();
    leaf_ = new WatchedNode();
    middle_->SetParent(top_);
    leaf_->SetParent(middle_);
  }
  void TearDown() override {
    for (WatchedNode* node : {leaf_, middle_, top_}) {
      DropWatchers(node->watchers);
      ReleaseNode(node);
    }
    for (T_Notify* notify : held_) ReleaseRef(notify);
    DestroyNotificationState();
    DeleteBlockPool();
  }

  T_Notify* Watch(WatchedNode* node, Watcher* watcher, int32_t order = 0) {
    watcher->log = &log_;
    T_Notify* notify = NewNotify(&Record, watcher);
    notify->order = order;
    ConnectWatcher(node->watchers, notify);
    return notify;
  }
  // A notification the test releases at the end.
  T_Notify* Held(WatchedNode* node, Watcher* watcher, int32_t order = 0) {
    T_Notify* notify = Watch(node, watcher, order);
    held_.push_back(notify);
    return notify;
  }

  bool RaiseAtLeaf() {
    T_NotifyEvent event;
    event.event.set = 1;
    return RaiseEvent(leaf_->watchers, leaf_, &event);
  }

  WatchedNode* top_ = nullptr;
  WatchedNode* middle_ = nullptr;
  WatchedNode* leaf_ = nullptr;
  std::vector<std::string> log_;
  std::vector<T_Notify*> held_;
};

using Log = std::vector<std::string>;

TEST_F(NotifyListTest, ListOrderThenTheClimb) {
  Watcher top{"top"}, middle{"middle"}, five{"five"}, nine{"nine"}, nine_too{"nine-too"};
  Held(top_, &top);
  Held(middle_, &middle);
  Held(leaf_, &five, 5);
  Held(leaf_, &nine, 9);
  Held(leaf_, &nine_too, 9);
  EXPECT_FALSE(RaiseAtLeaf());
  EXPECT_EQ(log_, (Log{"nine", "nine-too", "five", "middle", "top"}));

  log_.clear();
  held_[2]->order = 10;  // five
  ReorderNotify(held_[2]);
  RaiseAtLeaf();
  EXPECT_EQ(log_, (Log{"five", "nine", "nine-too", "middle", "top"}));
}

TEST_F(NotifyListTest, MonocastAnswerEndsTheClimbAfterItsList) {
  struct Case {
    uint8_t multicast;
    int answer;
    bool taken;
    Log seen;
  };
  const Case cases[] = {
      {0, 1, true, {"leaf", "leaf-2"}},  // the whole list still hears it
      {0, 0, false, {"leaf", "leaf-2", "top"}},
      {1, 1, false, {"leaf", "leaf-2", "top"}},
  };
  for (const Case& c : cases) {
    log_.clear();
    Watcher leaf{"leaf"}, second{"leaf-2"}, top{"top"};
    leaf.answer = c.answer;
    T_Notify* first = Watch(leaf_, &leaf);
    first->multicast = c.multicast;
    T_Notify* other = Watch(leaf_, &second);
    T_Notify* above = Watch(top_, &top);
    EXPECT_EQ(RaiseAtLeaf(), c.taken);
    EXPECT_EQ(log_, c.seen);
    for (T_Notify* notify : {first, other, above}) UserRelease(notify);
  }
}

TEST_F(NotifyListTest, BlockedNotificationsAndTheirOwnEvents) {
  Watcher blocked{"blocked"}, echo{"echo"};
  T_Notify* quiet = Held(leaf_, &blocked);
  ++quiet->enable;
  echo.raise_again = leaf_->watchers;
  echo.raise_owner = leaf_;
  Held(leaf_, &echo);
  RaiseAtLeaf();
  EXPECT_EQ(log_, (Log{"echo"})) << "its own event does not reach it again";
}

TEST_F(NotifyListTest, FreeInsideTheCallbackEndsAfterIt) {
  Watcher freeing{"freeing"}, after{"after"};
  freeing.free_self = true;
  Watch(leaf_, &freeing);
  Held(leaf_, &after);
  RaiseAtLeaf();
  RaiseAtLeaf();
  EXPECT_EQ(log_, (Log{"freeing", "after", "after"}));
}

TEST_F(NotifyListTest, CallbackMayDestroyTheListItIsCalledFrom) {
  Watcher dropping{"dropping"}, second{"second"}, top{"top"};
  dropping.drop = &leaf_->watchers;
  T_Notify* first = Held(leaf_, &dropping);
  T_Notify* other = Held(leaf_, &second);
  Held(top_, &top);
  RaiseAtLeaf();
  EXPECT_EQ(log_, (Log{"dropping", "top"})) << "a detached member is skipped";
  EXPECT_EQ(first->entry, nullptr);
  EXPECT_EQ(other->entry, nullptr);
}

TEST_F(NotifyListTest, ConnectedMonocastTakesTheEventIntoItsQueue) {
  T_NotifyPool* pool = NewNotifyPool();
  Watcher queued{"queued"}, top{"top"};
  T_Notify* notify = Held(leaf_, &queued);
  notify->multicast = 0;
  ConnectNotify(pool, notify);
  Held(top_, &top);
  EXPECT_TRUE(RaiseAtLeaf());
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(ProcessQueue(pool, 0), 0);
  EXPECT_EQ(log_, (Log{"queued"}));
  DestroyNotifyPool(pool);
}

// Ended notifications are kept for reuse, but never 102 of them: reaching the
// limit gives half back to the block pool.
TEST_F(NotifyListTest, FreeListKeepsFewerThanItsLimit) {
  Watcher unused{"unused"};
  std::vector<T_Notify*> made;
  for (int i = 0; i < 300; ++i) made.push_back(NewNotify(&Record, &unused));
  uint32_t most = 0;
  for (T_Notify* notify : made) {
    UserRelease(notify);
    most = std::max(most, CachedNotifyBlocks());
  }
  EXPECT_EQ(most, kNotifyFreeListLimit - 1);
  // 102 ends leave 51; every 51 more climb back to 102 and drop to 51; the
  // last 45 stay.
  EXPECT_EQ(CachedNotifyBlocks(), 51u + 45u);
  // The newest ended block is the next one handed out.
  T_Notify* again = NewNotify(&Record, &unused);
  EXPECT_EQ(again, made.back());
  EXPECT_EQ(CachedNotifyBlocks(), 51u + 44u);
  UserRelease(again);
}

// A notification that ends after the cleanup emptied the free list (as the
// tree's own end may do) goes straight back to the block pool: a list made
// again then would hand out blocks of a pool that is gone.
TEST_F(NotifyListTest, NotificationEndedAfterTheCleanupIsNotKept) {
  Watcher unused{"unused"};
  T_Notify* late = NewNotify(&Record, &unused);
  DestroyNotificationState();
  UserRelease(late);
  EXPECT_EQ(CachedNotifyBlocks(), 0u);
}

}  // namespace
}  // namespace database
