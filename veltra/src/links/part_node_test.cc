/*
 * Checks parts and bases through a mounted node that logs what happens to it. The log shows both
 * what a part forwards and the order in which it ends its mount: contents first, then the node.
 * Bases are tested with the real directory that NewBase mounts, since there the position it opens
 * matters.
 */
#include "links/part_node.h"

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/position.h"
#include "core/root.h"
#include "core/type_registry.h"
#include "gtest/gtest.h"
#include "veltra/testing/library_fixture.h"

namespace database {
namespace {

// A node that writes down what is done to it, so the tests can see what a
// part forwards and in which order it ends its mounted node.
class RecordingNode : public T_Node {
 public:
  explicit RecordingNode(std::vector<std::string>* log) : log_(log) {}
  ~RecordingNode() override { log_->push_back("destroyed"); }
  void ReleaseContents() override { log_->push_back("release contents"); }
  NodeHolder Clone() override { return NodeHolder(new RecordingNode(log_)); }
  bool IsContainer() const override { return true; }
  T_NameAtom* TypeAtom() const override { return BuiltinTypeAtom(BuiltinKind::kDir); }
  PositionHolder OpenPosition(T_Position* at) override {
    // Logs whether a position was passed on, then answers null, so a null result alone does not
    // show that the node was asked; the log does.
    log_->push_back(at == nullptr ? "open without position" : "open at position");
    return nullptr;
  }

 private:
  std::vector<std::string>* log_;
};

class PartNodeTest : public LibraryFixture {
 protected:
  // The nodes keep a pointer to this log and write to it even from their destructors. As a fixture
  // member it outlives the holders local to a test.
  std::vector<std::string> log_;
};

TEST_F(PartNodeTest, KindTestsAndTypeOfAPart) {
  NodeHolder part = NewPartNode(NodeHolder(new RecordingNode(&log_)));
  EXPECT_TRUE(part->IsPart());
  EXPECT_TRUE(part->IsContainer());
  EXPECT_FALSE(part->IsLink());
  EXPECT_FALSE(part->IsAnonymous());
  EXPECT_FALSE(part->IsMultiName());
  EXPECT_FALSE(part->IsRoot()) << "a part is no root even while unattached";
  EXPECT_STREQ(part->TypeAtom()->Text(), "part");
  EXPECT_EQ(part->Clone(), nullptr) << "a part cannot be copied";

  auto* mount = &static_cast<T_PartNode*>(part.get())->Mount();
  EXPECT_EQ(mount->root, Root());
  EXPECT_EQ(mount->types, &Root()->Types());
  // Mounting made the part the parent of the node.
  EXPECT_EQ(mount->node->Parent(), part.get());
  EXPECT_FALSE(mount->format_type);
}

TEST_F(PartNodeTest, EnteringGoesToTheMountedNode) {
  NodeHolder part = NewPartNode(NodeHolder(new RecordingNode(&log_)));
  EXPECT_EQ(part->OpenPosition(nullptr), nullptr);
  EXPECT_EQ(log_, std::vector<std::string>({"open without position"}));

  // Unmounting itself logs two entries, so the log is cleared before the second attempt to enter.
  static_cast<T_PartNode*>(part.get())->Mount().Unmount();
  log_.clear();
  EXPECT_EQ(part->OpenPosition(nullptr), nullptr) << "nothing mounted: nothing to enter";
  EXPECT_TRUE(log_.empty());
}

TEST_F(PartNodeTest, UnmountReleasesContentsBeforeTheNodeEnds) {
  NodeHolder part = NewPartNode(NodeHolder(new RecordingNode(&log_)));
  // Called on the part directly, so the mount ends while the part lives on. A second call, and
  // later the part's destructor, find the pointer null and do nothing.
  part->ReleaseContents();
  EXPECT_EQ(log_, std::vector<std::string>({"release contents", "destroyed"}));
  EXPECT_EQ(static_cast<T_PartNode*>(part.get())->Mounted(), nullptr);

  log_.clear();
  part->ReleaseContents();
  EXPECT_TRUE(log_.empty()) << "an emptied part has nothing left to end";
}

TEST_F(PartNodeTest, DestroyingAPartEndsItsMountedTree) {
  {
    // The inner scope ends the part before the log is read. The format type is set so that the
    // destructor also has a reference to give up.
    NodeHolder part = NewPartNode(NodeHolder(new RecordingNode(&log_)));
    static_cast<T_PartNode*>(part.get())->Mount().format_type =
        AtomRef(NewFreeAtom("format"));
  }
  EXPECT_EQ(log_, std::vector<std::string>({"release contents", "destroyed"}));
}

TEST_F(PartNodeTest, ValueRequestsWithoutMountedNodeAreNotSupported) {
  T_PartNode part;
  // The request is never looked at when nothing is mounted.
  alignas(8) char record[64] = {};
  auto& request = *reinterpret_cast<T_ValueRequest*>(record);
  // One round for each direction. ADD_FAILURE is reached only when the call returns without
  // raising.
  for (bool write : {false, true}) {
    try {
      write ? part.WriteRequest(request) : part.ReadRequest(request);
      ADD_FAILURE() << "no code raised";
    } catch (const error_type& error) {
      EXPECT_EQ(error.code, kErrNotSupported);
    }
  }
}

TEST_F(PartNodeTest, ABaseIsAPartThatIsItsOwnRoot) {
  T_BaseNode* base = NewBase();
  ASSERT_NE(base, nullptr);
  EXPECT_TRUE(base->IsRoot());
  EXPECT_TRUE(base->IsPart());
  EXPECT_STREQ(base->TypeAtom()->Text(), "part");
  EXPECT_EQ(base->Clone(), nullptr);
  T_Node* dir = base->Mounted();
  ASSERT_NE(dir, nullptr);
  EXPECT_STREQ(dir->TypeAtom()->Text(), "dir");
  EXPECT_EQ(dir->Parent(), base);

  PositionHolder top = base->OpenPosition(nullptr);
  ASSERT_NE(top, nullptr);
  // The position stands in the directory itself, not in the base: the two count as one place.
  EXPECT_EQ(top->Container(), dir);
  EXPECT_FALSE(top->HasParent()) << "nothing above a base's directory";
  // A base is held by a raw pointer, so the test must free it. The null call checks that freeing
  // nothing is accepted.
  FreeBase(base);
  FreeBase(nullptr);
}

}  // namespace
}  // namespace database
