/*
 * Drives the dir, multiname and anonymous containers through positions and checks names, order,
 * renaming, removal, node release and the lazily built child index. The fixture's helpers insert,
 * look up and list children through positions of the container, so a test usually fills a
 * container, moves its own position and then checks both. A test leaf counts itself in
 * g_live_leaves and writes to g_log while that is set, which makes ownership and release order
 * observable. The last two tests work in the library's root tree instead, since they need paths
 * and a top to climb to.
 */
#include "core/containers.h"

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/path_walker.h"
#include "core/root.h"
#include "core/tree_ops.h"
#include "veltra/testing/library_fixture.h"

namespace database {
namespace {

// A leaf that records when it is released.
std::vector<std::string>* g_log = nullptr;
// Leaves constructed minus leaves destroyed. Nothing resets it between tests, so a test compares
// it with a value it saved just before the step it checks.
int g_live_leaves = 0;

class T_TestLeaf : public T_Node {
 public:
  explicit T_TestLeaf(std::string tag) : tag_(std::move(tag)) { ++g_live_leaves; }
  ~T_TestLeaf() override {
    --g_live_leaves;
    if (g_log) g_log->push_back("destroy " + tag_);
  }
  // Logged apart from the destructor, so that the log shows the contents being released before the
  // object itself goes.
  void ReleaseContents() override {
    if (g_log) g_log->push_back("release " + tag_);
  }
  NodeHolder Clone() override { return NodeHolder(new T_TestLeaf(tag_)); }
  T_NameAtom* TypeAtom() const override { return BuiltinTypeAtom(BuiltinKind::kInt); }

 private:
  std::string tag_;
};

class ContainerTest : public LibraryFixture {
 protected:
  // Inserts a child (taken over) under the name through a position on the
  // container.
  static int32_t InsertInto(T_ContainerNode& container, const char* name, T_Node* node) {
    PositionHolder at = container.OpenPosition(nullptr);
    AtomRef atom(NewFreeAtom(name));
    // The holder owns the node before Insert decides, so a refused node is destroyed without any
    // work by the caller, who must not use the pointer after a refusal.
    return at->Insert(atom.Get(), NodeHolder(node), false);
  }
  // Walks with a position of its own, so the position a test is checking keeps its current child.
  static std::vector<std::string> NamesOf(T_ContainerNode& container) {
    std::vector<std::string> names;
    PositionHolder at = container.OpenPosition(nullptr);
    for (bool more = at->Begin(); more; more = at->Next()) names.push_back(at->CurrentName()->Text());
    return names;
  }
  // Moves the caller's position. On success the child found is current, and in a multiname a
  // repeated call goes on behind it.
  static bool FindByText(T_Position& at, const char* text) {
    AtomRef atom(NewFreeAtom(text));
    return at.Find(*atom);
  }
};

TEST_F(ContainerTest, DirKeepsNamesUniqueAndReleasesTheRefusedNode) {
  T_DirNode dir;
  EXPECT_EQ(InsertInto(dir, "a", new T_TestLeaf("first")), kErrNone);
  // Saved after "first" is in. The refused "second" adds one and takes it away again, so an equal
  // count later proves it was destroyed.
  const int live = g_live_leaves;
  EXPECT_EQ(InsertInto(dir, "a", new T_TestLeaf("second")), kErrExists);
  EXPECT_EQ(g_live_leaves, live) << "the refused node is released";
  EXPECT_EQ(dir.Children().Count(), 1);
  PositionHolder at = dir.OpenPosition(nullptr);
  // A dir refuses a null name with the same code as a name already taken, and this node is
  // released as well.
  EXPECT_EQ(at->Insert(nullptr, NodeHolder(new T_TestLeaf("nameless")), false), kErrExists);
  EXPECT_EQ(g_live_leaves, live);
}

TEST_F(ContainerTest, MultinameRepeatsNamesAndFindsThemInTurn) {
  T_MultiNameNode multi;
  EXPECT_EQ(InsertInto(multi, "a", new T_TestLeaf("a1")), kErrNone);
  EXPECT_EQ(InsertInto(multi, "b", new T_TestLeaf("b")), kErrNone);
  EXPECT_EQ(InsertInto(multi, "a", new T_TestLeaf("a2")), kErrNone);
  PositionHolder at = multi.OpenPosition(nullptr);
  // With children a, b, a the first search stops at index 0, the second goes on from there to
  // index 2, and the third runs off the end and leaves the position on no child.
  ASSERT_TRUE(FindByText(*at, "a"));
  EXPECT_EQ(at->CurrentIndex(), 0u);
  ASSERT_TRUE(FindByText(*at, "a"));
  EXPECT_EQ(at->CurrentIndex(), 2u);
  EXPECT_FALSE(FindByText(*at, "a"));
  EXPECT_FALSE(at->AtChild());
  // The name "b" is already held by a child, yet it may be taken, because a multiname does not
  // keep names unique.
  EXPECT_TRUE(at->MayTakeName(*AtomRef(NewFreeAtom("b"))));
}

TEST_F(ContainerTest, AnonymousNamesArePositions) {
  T_AnonymousNode anon;
  for (const char* tag : {"x", "y", "z"}) InsertInto(anon, ".", new T_TestLeaf(tag));
  PositionHolder at = anon.OpenPosition(nullptr);
  // With three children the last index is 2. Plain numbers count from 0, and negative ones count
  // back from the last child: "-1" gives 2 - 1 = 1, while "-3" falls before the first child and
  // finds nothing.
  struct Case {
    const char* name;
    int32_t index;  // -1: none
  } cases[] = {{"#<", 0}, {".", 2}, {">#", 2}, {"-0", 2}, {"-", 2},   {"-1", 1},
               {"1", 1},  {"3", -1}, {"-3", -1}, {"abc", -1}, {"", -1}};
  for (const Case& c : cases) {
    // All rows share one position, so each failing row also shows that a failed search drops the
    // child the row before had made current.
    EXPECT_EQ(FindByText(*at, c.name), c.index >= 0) << c.name;
    EXPECT_EQ(at->CurrentIndex(), c.index >= 0 ? static_cast<uint32_t>(c.index) : kNoIndex) << c.name;
  }
  ASSERT_TRUE(at->GoToIndex(1));
  // The child was inserted under ".", but its name is made from its index and reads "1".
  EXPECT_STREQ(at->CurrentName()->Text(), "1");
  AtomRef other(NewFreeAtom("other"));
  EXPECT_FALSE(at->MayTakeName(*other));
  try {
    at->RenameCurrent(*other);
    ADD_FAILURE() << "renaming an anonymous child must fail";
  } catch (const error_type& error) {
    EXPECT_EQ(error.code, kErrExists);
  }
  at->Begin();
  // Begin made a child current, and still even "*" does not match it.
  EXPECT_FALSE(at->Match("*"));
}

TEST_F(ContainerTest, RenameInADir) {
  T_DirNode dir;
  InsertInto(dir, "a", new T_TestLeaf("a"));
  InsertInto(dir, "b", new T_TestLeaf("b"));
  PositionHolder at = dir.OpenPosition(nullptr);
  ASSERT_TRUE(FindByText(*at, "a"));
  AtomRef same(NewFreeAtom("a"));
  // Giving a child the name it already has must not count as a clash with itself, so this call
  // raises nothing.
  at->RenameCurrent(*same);
  AtomRef taken(NewFreeAtom("b"));
  EXPECT_FALSE(at->MayTakeName(*taken));
  try {
    at->RenameCurrent(*taken);
    ADD_FAILURE() << "a name another child holds";
  } catch (const error_type& error) {
    EXPECT_EQ(error.code, kErrExists);
  }
  AtomRef fresh(NewFreeAtom("c"));
  EXPECT_TRUE(at->MayTakeName(*fresh));
  at->RenameCurrent(*fresh);
  // The renamed child keeps its place: "c" stands at index 0, where "a" was.
  EXPECT_EQ(NamesOf(dir), (std::vector<std::string>{"c", "b"}));
  // Lookup has to follow the rename, so the new name is found and the old one is gone.
  EXPECT_TRUE(FindByText(*at, "c"));
  EXPECT_FALSE(FindByText(*at, "a"));
}

// The target index refers to the order before the child is taken out. Moving A from 0 to 2 puts it
// before C, giving B A C D, and moving B from 1 to 2 puts it before C, where it already stands. A
// target of 4 or more, with four children, means the end.
TEST_F(ContainerTest, ReorderMovesBeforeTheChildCountedBeforeTheMove) {
  struct Case {
    uint32_t from;
    uint32_t to;
    std::vector<std::string> order;
  } cases[] = {
      {0, 2, {"B", "A", "C", "D"}}, {0, 4, {"B", "C", "D", "A"}}, {0, 9, {"B", "C", "D", "A"}},
      {3, 0, {"D", "A", "B", "C"}}, {1, 2, {"A", "B", "C", "D"}}, {2, 1, {"A", "C", "B", "D"}},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh A B C D, so that no move builds on the one before.
    T_DirNode dir;
    for (const char* name : {"A", "B", "C", "D"}) InsertInto(dir, name, new T_TestLeaf(name));
    PositionHolder at = dir.OpenPosition(nullptr);
    ASSERT_TRUE(at->GoToIndex(c.from));
    T_Node* moved = at->CurrentNode();
    at->MoveToIndex(c.to, true);
    EXPECT_EQ(NamesOf(dir), c.order) << c.from << "->" << c.to;
    EXPECT_EQ(at->CurrentNode(), moved) << "the moved child stays current";
  }
}

TEST_F(ContainerTest, RemovalOfAFilledContainerNeedsTheRecursiveFlag) {
  T_DirNode dir;
  auto* inner = new T_DirNode();
  InsertInto(*inner, "leaf", new T_TestLeaf("leaf"));
  InsertInto(dir, "inner", inner);
  InsertInto(dir, "after", new T_TestLeaf("after"));
  PositionHolder at = dir.OpenPosition(nullptr);
  ASSERT_TRUE(FindByText(*at, "inner"));
  // The same flag goes to MayRemove and Remove: false refuses a container that still has children,
  // true takes them along.
  EXPECT_FALSE(at->MayRemove(false));
  EXPECT_TRUE(at->MayRemove(true));
  try {
    at->Remove(false, true);
    ADD_FAILURE() << "a container with children";
  } catch (const error_type& error) {
    EXPECT_EQ(error.code, kErrNotEmpty);
  }
  // The refused removal changed nothing: "inner" and "after" are both still there.
  EXPECT_EQ(dir.Children().Count(), 2);
  const int live = g_live_leaves;
  EXPECT_FALSE(at->Remove(true, true)) << "nobody watches";
  // Only the leaf inside "inner" is counted, because the dir around it is no test leaf, so the
  // count falls by exactly one.
  EXPECT_EQ(g_live_leaves, live - 1);
  EXPECT_STREQ(at->CurrentName()->Text(), "after") << "the following child becomes current";
}

// The dirs write nothing to the log, so "inner" shows only through its leaf: x is released between
// a and b, at the place "inner" holds among the children. Each leaf is destroyed before the next
// one is released.
TEST_F(ContainerTest, ReleasingAContainerReleasesChildrenFirstInOrder) {
  std::vector<std::string> log;
  g_log = &log;
  {
    auto* outer = new T_DirNode();
    auto* inner = new T_DirNode();
    InsertInto(*inner, "x", new T_TestLeaf("x"));
    InsertInto(*outer, "a", new T_TestLeaf("a"));
    InsertInto(*outer, "inner", inner);
    InsertInto(*outer, "b", new T_TestLeaf("b"));
    ReleaseNode(outer);
  }
  // The log is a local vector, so the pointer must be cleared before it goes out of scope, or
  // leaves destroyed later would write to a dead object.
  g_log = nullptr;
  EXPECT_EQ(log, (std::vector<std::string>{"release a", "destroy a", "release x", "destroy x",
                                           "release b", "destroy b"}));
}

TEST_F(ContainerTest, NodeKindsAndRoots) {
  T_DirNode dir;
  auto* leaf = new T_TestLeaf("leaf");
  // A node without a parent counts as a root whatever its kind, so a leaf is one until it is
  // inserted.
  EXPECT_TRUE(leaf->IsRoot());
  InsertInto(dir, "leaf", leaf);
  EXPECT_FALSE(leaf->IsRoot());
  EXPECT_EQ(leaf->Parent(), &dir);
  EXPECT_TRUE(dir.IsRoot());
  EXPECT_TRUE(dir.IsContainer());
  EXPECT_FALSE(dir.IsAnonymous());
  EXPECT_STREQ(T_AnonymousNode().TypeAtom()->Text(), "anonymous");
  EXPECT_STREQ(T_MultiNameNode().TypeAtom()->Text(), "multiname");
  for (T_Node* node : {static_cast<T_Node*>(&dir), static_cast<T_Node*>(new T_AnonymousNode())}) {
    try {
      // Containers refuse before they look at the request.
      alignas(8) char request[64] = {};
      node->ReadRequest(*reinterpret_cast<T_ValueRequest*>(request));
      ADD_FAILURE() << "a container carries no value";
    } catch (const error_type& error) {
      EXPECT_EQ(error.code, kErrNotSupported);
    }
    // The anonymous node was made with new and belongs to the test, while dir lives on the stack
    // and must not be released here.
    if (node != &dir) ReleaseNode(node);
  }
  NodeHolder copy = dir.Clone();
  EXPECT_STREQ(copy->TypeAtom()->Text(), "dir");
  EXPECT_EQ(static_cast<T_DirNode*>(copy.get())->Children().Count(), 0) << "clones are empty";
}

TEST_F(ContainerTest, ExchangeSwapsTheNodeOfTheCurrentEntry) {
  T_DirNode dir;
  InsertInto(dir, "slot", new T_TestLeaf("old"));
  PositionHolder at = dir.OpenPosition(nullptr);
  ASSERT_TRUE(at->Begin());
  auto* fresh = new T_TestLeaf("new");
  // ExchangeNode hands the old node back detached, with no parent, and the caller has to release
  // it, hence the holder.
  NodeHolder old(at->ExchangeNode(fresh));
  EXPECT_EQ(old->Parent(), nullptr);
  EXPECT_EQ(fresh->Parent(), &dir);
  EXPECT_EQ(at->CurrentNode(), fresh);
}

TEST_F(ContainerTest, IndexIsBuiltLazilyAndResetByRemovals) {
  T_DirNode dir;
  for (int i = 0; i < 1000; ++i) {
    InsertInto(dir, ("c" + std::to_string(i)).c_str(), new T_TestLeaf("c"));
  }
  T_ChildList& children = dir.Children();
  // A thousand insertions alone do not build the index; the first access by number does.
  EXPECT_EQ(children.Index(), nullptr);
  PositionHolder at = dir.OpenPosition(nullptr);
  ASSERT_TRUE(at->GoToIndex(700));
  ASSERT_NE(children.Index(), nullptr);
  // The index is filled only part of the way: asking for 700 fills 800 entries and leaves the last
  // 200 children out.
  EXPECT_EQ(children.Index()->used, 800);
  EXPECT_STREQ(at->CurrentName()->Text(), "c700");
  ASSERT_TRUE(at->GoToIndex(10));
  EXPECT_STREQ(at->CurrentName()->Text(), "c10");
  ASSERT_TRUE(at->GoToIndex(5));
  at->Remove(false, false);
  // Taking out child 5 shifts every later child down by one, so the entries are dropped. Index 700
  // then has to give c701.
  EXPECT_EQ(children.Index()->used, 0);
  ASSERT_TRUE(at->GoToIndex(700));
  EXPECT_STREQ(at->CurrentName()->Text(), "c701");
  InsertInto(dir, "tail", new T_TestLeaf("tail"));
  EXPECT_EQ(children.Index()->used, 800) << "appending keeps the index";
  // 1000 children less one removed plus "tail" makes 1000 again, so the appended child is at index
  // 999, beyond the 800 entries filled so far.
  ASSERT_TRUE(at->GoToIndex(999));
  EXPECT_STREQ(at->CurrentName()->Text(), "tail");
}

// Walking below a node without an inside: the walk's own code is raised,
// an error cell gets not found.
TEST_F(ContainerTest, PathBelowALeafCannotBeEntered) {
  auto* holder = static_cast<T_DirNode*>(Root()->RootNode());
  InsertInto(*holder, "leafy", new T_TestLeaf("leafy"));
  try {
    Resolve(nullptr, nullptr, nullptr, "leafy/x", false);
    ADD_FAILURE() << "no inside";
  } catch (const error_type& error) {
    EXPECT_EQ(error.code, kErrCannotEnter);
  }
  int32_t walk = 0;
  // Given an error cell, Resolve raises nothing: it answers an empty result and stores the code it
  // would have raised.
  EXPECT_FALSE(Resolve(&walk, nullptr, nullptr, "leafy/x", false));
  EXPECT_EQ(walk, kErrCannotEnter);
  int32_t wrapped = 0;
  EXPECT_FALSE(ResolveAddress(T_Address{nullptr, nullptr, "leafy/x"}, &wrapped));
  EXPECT_EQ(wrapped, kErrNotFound) << "the wrappers store 4 for any failure";
  int32_t members = 0;
  // The path "leafy" itself resolves. The failure is that the leaf has no children to stand among,
  // so the code is kErrCannotEnter and not kErrNotFound.
  EXPECT_FALSE(ResolveContainer(T_Address{nullptr, nullptr, "leafy"}, &members));
  EXPECT_EQ(members, kErrCannotEnter);
}

TEST_F(ContainerTest, ParentPositionsClimbToTheTop) {
  PositionHolder top = Root()->RootNode()->OpenPosition(nullptr);
  // A new position stands on no child and so on the container itself, and above the root node
  // there is nothing. Once it stands on "p", its parent is the root node.
  EXPECT_FALSE(top->HasParent());
  auto* root = static_cast<T_DirNode*>(Root()->RootNode());
  InsertInto(*root, "p", new T_DirNode());
  ASSERT_TRUE(FindByText(*top, "p"));
  EXPECT_TRUE(top->HasParent());
  PositionHolder up = top->ParentPosition();
  EXPECT_FALSE(up->AtChild());
  EXPECT_EQ(up->Container(), root);
  try {
    PositionHolder none = up->ParentPosition();
    ADD_FAILURE() << "nothing above the top";
  } catch (const error_type& error) {
    EXPECT_EQ(error.code, kErrNoParent);
  }
}

}  // namespace
}  // namespace database
