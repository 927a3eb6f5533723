// Events climbing through a part: a part and the tree it mounts are one
// place, and the watchers above still see the event as having come up to
// their own container.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/iterator.h"
#include "links/part_node.h"
#include "notify/notify.h"
#include "veltra/testing/tree_builder_test_support.h"

namespace database {
namespace {

struct Seen {
  std::vector<std::string> places;
};

class NotifyThroughPartTest : public TreeBuilderFixture {
 protected:
  // Records where the event's iterator stands: the path of the container the
  // event came up to, or of the place it was raised at.
  static int32_t RecordPlace(T_Notify* notify) {
    auto* seen = static_cast<Seen*>(notify->argument);
    const T_NotifyEvent* event = notify->current;
    PositionHolder at;
    if (event->container != nullptr) {
      at = event->container->OpenPosition(nullptr);
    } else if (event->position != nullptr) {
      at = event->position->Clone();
    }
    seen->places.push_back(at ? PathText(*at) : "-");
    return 0;
  }

  void TearDown() override {
    for (T_Notify* notify : watching_) UserRelease(notify);
    RemoveTree();
    TreeBuilderFixture::TearDown();
  }

  void RemoveTree() {
    PositionHolder top = At("/parted");
    top->Remove(true, false);
  }

  // A directory notification on the container at the address.
  void WatchInside(const char* text, Seen* seen) {
    PositionHolder inside = At(text);
    EnterDesignated(inside);
    T_Notify* notify = NewNotify(&RecordPlace, seen);
    inside->ConnectContainerWatcher(notify);
    watching_.push_back(notify);
  }

  std::vector<T_Notify*> watching_;
};

TEST_F(NotifyThroughPartTest, ContainersAboveAPartSeeTheEventInsideThemselves) {
  Make("/parted", BuiltinKind::kDir);
  NodeHolder mounted = Types().Create(*BuiltinTypeAtom(BuiltinKind::kDir));
  InsertAtAddress(T_Address{nullptr, nullptr, "/parted/p"}, NewPartNode(std::move(mounted)),
                  nullptr);
  MakeInt("/parted/p/x", 1);

  Seen in_part, above;
  WatchInside("/parted/p", &in_part);
  WatchInside("/parted", &above);
  WriteInt32Value(*At("/parted/p/x"), 2);
  EXPECT_EQ(in_part.places, (std::vector<std::string>{"/parted/p"}));
  EXPECT_EQ(above.places, (std::vector<std::string>{"/parted"}));
}

}  // namespace
}  // namespace database
