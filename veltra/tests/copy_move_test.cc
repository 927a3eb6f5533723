// Copy, move and swap through the DLL.
#include <functional>
#include <string>

#include "veltra/testing/tree_fixture.h"

namespace {

// The helpers start both source and destination at `home_`, so tests can name nodes by text alone.
// The library is called directly where a case needs another iterator, a null path or a run of
// several nodes.
class CopyMoveTest : public TreeFixture {
 protected:
  void SetInt(const char* text, int value) {
    ASSERT_EQ(Veltra_Set32Bit_tpsi(home_, nullptr, text, value), 1) << text;
  }
  // A failed read returns text such as "<code N>", which can never equal a number and puts the
  // library's error code into the test's failure message.
  std::string ReadInt(const char* text) {
    int value = 0;
    if (Veltra_Read32Bit_tpsi(home_, nullptr, text, &value) != 1) {
      return "<code " + std::to_string(Veltra_LastError()) + ">";
    }
    return std::to_string(value);
  }
  // Asks for each listed type in turn and returns the first that matches, or "?" when none does. A
  // test that expects a type outside this list has to add it here.
  std::string Type(const char* text) {
    for (const char* type : {"dir", "anonymous", "multiname", "int", "string", "link"}) {
      if (Veltra_IsEqual_tpsiys(home_, nullptr, text, 0, nullptr, type) == 1) return type;
    }
    return "?";
  }
  int Copy(const char* from, const char* to, int overwrite, int recursive) {
    return Veltra_Copy_tpstpsiii(home_, nullptr, from, home_, nullptr, to, 0, overwrite, recursive);
  }
  int Move(const char* from, const char* to, int overwrite) {
    return Veltra_Move_tpstpsi(home_, nullptr, from, home_, nullptr, to, overwrite);
  }

  // d holds v = 1, l -> v, sub/w = 2.
  void MakeSource() {
    // The directories are made first, so the children of d stand in the order sub, v, l. Several
    // tests compare against exactly that order.
    MakeDirs({"d", "d/sub"});
    SetInt("d/v", 1);
    // The link's target is plain "v", counted from the container that holds the link. A copied
    // link therefore leads to the v beside the copy.
    ASSERT_EQ(Veltra_MakeLink_tpsps(home_, nullptr, "d/l", nullptr, "v"), 1);
    SetInt("d/sub/w", 2);
  }
};

TEST_F(CopyMoveTest, ANonRecursiveCopyTakesValuesAndLinksOnly) {
  MakeSource();
  ASSERT_EQ(Copy("d", "flat", 0, 0), 1);
  EXPECT_EQ(Children("flat"), Names({"v", "l"}));
  EXPECT_EQ(Type("flat/l"), "link");
  EXPECT_EQ(ReadInt("flat/l"), "1") << "the copied link counts from its new container";

  ASSERT_EQ(Copy("d", "deep", 0, 1), 1);
  EXPECT_EQ(Children("deep"), Names({"sub", "v", "l"})) << "children keep their order";
  EXPECT_EQ(ReadInt("deep/sub/w"), "2");
}

TEST_F(CopyMoveTest, ExistingDestinationsNeedOverwrite) {
  SetInt("a", 1);
  ASSERT_EQ(Veltra_SetCString_tpss(home_, nullptr, "b", "text"), 1);
  // Without overwrite, an existing destination is refused even when its type differs from the
  // source's.
  EXPECT_EQ(Copy("a", "b", 0, 0), 0);
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_EXISTS);
  EXPECT_EQ(Copy("a", "b", 1, 0), 1);
  EXPECT_EQ(Type("b"), "int") << "the destination takes the source's value and type";
  EXPECT_EQ(ReadInt("b"), "1");
  EXPECT_EQ(Children(""), Names({"a", "b"}));
  EXPECT_EQ(Copy("a", "a", 0, 0), 1) << "a node copied onto itself: nothing happens";
  EXPECT_EQ(Children(""), Names({"a", "b"}));
}

TEST_F(CopyMoveTest, CopyingOntoAnExistingDirectoryMerges) {
  MakeSource();
  MakeDirs({"t", "t/d", "t/d/sub", "t/other"});
  SetInt("t/d/own", 9);
  ASSERT_EQ(Copy("d", "t/d", 0, 1), 1);
  // The children already there, sub and own, keep their places, and the new v and l are added
  // behind them.
  EXPECT_EQ(Children("t/d"), Names({"sub", "own", "v", "l"}));
  // Merging goes down the levels: w arrives inside the sub that was already there.
  EXPECT_EQ(ReadInt("t/d/sub/w"), "2");

  EXPECT_EQ(Copy("d", "t/d", 0, 1), 0) << "existing values need overwrite";
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_EXISTS);
  // The source changes from 1 to 5 so that an overwritten value can be told from the one the first
  // copy left.
  SetInt("d/v", 5);
  EXPECT_EQ(Copy("d", "t/d", 1, 1), 1);
  EXPECT_EQ(ReadInt("t/d/v"), "5");

  // A sub-container of another kind is no place to merge into.
  MakeDirs({"t3", "t3/d"});
  ASSERT_EQ(Veltra_MakeAnonymous_tps(home_, nullptr, "t3/d/sub"), 1);
  EXPECT_EQ(Copy("d", "t3/d", 0, 1), 0);
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_WRONG_TYPE);
}

TEST_F(CopyMoveTest, AnEmptyDestinationPathKeepsTheNameOrTakesTheContents) {
  MakeSource();
  MakeDirs({"into", "contents"});
  // These iterators stand inside the two directories, so a null destination path means the
  // directory itself.
  Veltra_Iterator into = Veltra_AllocIterator_tps(home_, nullptr, "into");
  Veltra_Iterator contents = Veltra_AllocIterator_tps(home_, nullptr, "contents");
  // Not recursive: d arrives as one child and keeps its name.
  ASSERT_EQ(Veltra_Copy_tpstpsiii(home_, nullptr, "d", into, nullptr, nullptr, 0, 0, 0), 1);
  EXPECT_EQ(Children("into"), Names({"d"}));
  // Recursive: the children of d land directly in the destination, with no d between.
  ASSERT_EQ(Veltra_Copy_tpstpsiii(home_, nullptr, "d", contents, nullptr, nullptr, 0, 0, 1), 1);
  EXPECT_EQ(Children("contents"), Children("d"));
  Veltra_Free_t(into);
  Veltra_Free_t(contents);
}

// A copy, move or swap into the source's own subtree copied without end or cut
// the nodes off the tree.
TEST_F(CopyMoveTest, DestinationsInsideTheSourceAreRefused) {
  MakeSource();
  MakeDirs({"d/sub/deeper"});
  Veltra_Iterator d = Veltra_AllocIterator_tps(home_, nullptr, "d");
  // The cases go both ways: a destination below the source, and a source below its destination,
  // such as d/sub onto d. The lambdas capture the iterator d by reference, so it is freed only
  // after the loop.
  struct Case {
    const char* name;
    std::function<int()> run;
  } cases[] = {
      {"copy into a child", [&] { return Copy("d", "d/sub/copy", 0, 1); }},
      {"flat copy into a child", [&] { return Copy("d", "d/sub/copy", 0, 0); }},
      {"copy into itself",
       [&] { return Veltra_Copy_tpstpsiii(home_, nullptr, "d", d, nullptr, nullptr, 0, 0, 1); }},
      {"copy over its own parent", [&] { return Copy("d/sub", "d", 1, 1); }},
      {"move into a child", [&] { return Move("d", "d/sub/deeper/d", 0); }},
      {"move into itself", [&] { return Move("d", "d/moved", 0); }},
      {"move over its own parent", [&] { return Move("d/sub", "d", 1); }},
      {"swap with a child",
       [&] { return Veltra_Swap_tpstps(home_, nullptr, "d", home_, nullptr, "d/sub/deeper"); }},
      {"swap a child with its parent",
       [&] { return Veltra_Swap_tpstps(home_, nullptr, "d/sub/w", home_, nullptr, "d/sub"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(), 0);
    EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_WRONG_TYPE);
    // All cases share one tree, built once. Checking every level after each refusal shows that
    // nothing was changed and that the next case starts from the same state.
    EXPECT_EQ(Children(""), Names({"d"}));
    EXPECT_EQ(Children("d"), Names({"sub", "v", "l"}));
    EXPECT_EQ(Children("d/sub"), Names({"w", "deeper"}));
    EXPECT_EQ(Children("d/sub/deeper"), Names({}));
  }
  Veltra_Free_t(d);
}

TEST_F(CopyMoveTest, MovingRenamesAndLeavesTheIteratorOnTheNextSibling) {
  MakeDirs({"a", "b", "b/inner"});
  SetInt("a/x", 1);
  SetInt("a/y", 2);
  // Stands on the node a/x itself, so the null source path in the move below means that node.
  Veltra_Iterator x = Veltra_AllocIterator_tpsi(home_, nullptr, "a/x", 0);
  ASSERT_EQ(Veltra_Move_tpstpsi(x, nullptr, nullptr, home_, nullptr, "b/renamed", 0), 1);
  EXPECT_EQ(Children("a"), Names({"y"}));
  EXPECT_EQ(ReadInt("b/renamed"), "1");
  EXPECT_EQ(Name(x), "y") << "the caller's iterator moved on";
  Veltra_Free_t(x);

  // The destination is an existing directory, so the node goes into it under its old name y. The
  // destination b/renamed further down is a value, and there the move needs overwrite.
  ASSERT_EQ(Move("a/y", "b/inner", 0), 1) << "an existing directory takes the node";
  EXPECT_EQ(ReadInt("b/inner/y"), "2");
  SetInt("a/z", 3);
  EXPECT_EQ(Move("a/z", "b/renamed", 0), 0);
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_EXISTS);
  EXPECT_EQ(Move("a/z", "b/renamed", 1), 1);
  EXPECT_EQ(ReadInt("b/renamed"), "3");
  EXPECT_EQ(Children("a"), Names({}));

  Veltra_Iterator b = Veltra_AllocIterator_tps(home_, nullptr, "b");
  // Copy accepts a null destination path, but move does not: the node stays where it is and the
  // call fails.
  EXPECT_EQ(Veltra_Move_tpstpsi(home_, nullptr, "b/renamed", b, nullptr, nullptr, 0), 0)
      << "no destination name";
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_NOT_FOUND);
  Veltra_Free_t(b);
}

TEST_F(CopyMoveTest, RunsIntoAnAnonymousContainerKeepTheirOrder) {
  MakeDirs({"src"});
  // `name[4]` is the letter after "src/", so src/p holds the code of 'p'. Each value thus
  // identifies its node once it is found by position and no longer by name.
  for (const char* name : {"src/p", "src/q", "src/r", "src/s"}) SetInt(name, name[4]);
  ASSERT_EQ(Veltra_MakeAnonymous_tps(home_, nullptr, "anon"), 1);
  // Takes three children starting at index 0, so p, q and r land at positions 0 to 2. They are
  // read back by position, not by the x in the destination path.
  ASSERT_EQ(Veltra_Copy_tpsiitpsiiiiii(home_, nullptr, "src", 0, 1, home_, nullptr, "anon/x", 0,
                                       0, 3, 0, 0, 0),
            1);
  EXPECT_EQ(ReadInt("anon/0"), std::to_string('p'));
  EXPECT_EQ(ReadInt("anon/2"), std::to_string('r'));
  EXPECT_EQ(Children("src").size(), 4u) << "a copy leaves the source";

  ASSERT_EQ(Veltra_MakeAnonymous_tps(home_, nullptr, "moved"), 1);
  // Starts at index 1 and takes three: q, r and s leave, and p stays behind.
  ASSERT_EQ(Veltra_Move_tpsiitpsiiii(home_, nullptr, "src", 1, 1, home_, nullptr, "moved/x", 0, 0,
                                     3, 0),
            1);
  EXPECT_EQ(Children("src"), Names({"p"}));
  EXPECT_EQ(ReadInt("moved/0"), std::to_string('q'));
  EXPECT_EQ(ReadInt("moved/1"), std::to_string('r'));
  EXPECT_EQ(ReadInt("moved/2"), std::to_string('s'));
}

// A run moved forward inside its own container came out split.
TEST_F(CopyMoveTest, RunsMovedInsideTheirContainerKeepTheirOrder) {
  // Rebuilds the list from scratch. On the first call there is nothing to remove, so that result
  // is ignored. The values are all 0 because only the order of the names is compared.
  auto make_list = [&] {
    Veltra_Remove_tpsi(home_, nullptr, "list", 1);
    MakeDirs({"list"});
    for (const char* name : {"list/A", "list/B", "list/C", "list/D", "list/E"}) SetInt(name, 0);
  };
  // `to` counts positions as they were before the move, with the run still in place. For from 1,
  // count 2, to 4, position 4 is E, so B and C go in front of E and the list reads A D B C E.
  struct Case {
    int from;
    int count;
    int to;
    Names order;
  } cases[] = {
      {1, 2, 4, {"A", "D", "B", "C", "E"}},  // before the child at 4 (E)
      {1, 2, 5, {"A", "D", "E", "B", "C"}},  // past the end: at the end
      {1, 2, 3, {"A", "B", "C", "D", "E"}},  // before D: where it stood
      {1, 2, 2, {"A", "B", "C", "D", "E"}},  // inside the run: stays
      {0, 3, 4, {"D", "A", "B", "C", "E"}},
      {3, 2, 1, {"A", "D", "E", "B", "C"}},  // backward
      {3, 2, 3, {"A", "B", "C", "D", "E"}},
      {1, 1, 4, {"A", "C", "D", "B", "E"}},  // one node: before the child at 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " x" + std::to_string(c.count) + " -> " +
                 std::to_string(c.to));
    make_list();
    // The destination path carries the first node's own name, so the move does not rename it: from
    // 1 gives 'A' + 1, which is "list/B".
    const std::string first = std::string("list/") + char('A' + c.from);
    ASSERT_EQ(Veltra_Move_tpsiitpsiiii(home_, nullptr, "list", c.from, 1, home_, nullptr,
                                       first.c_str(), c.to, 1, c.count, 0),
              1);
    EXPECT_EQ(Children("list"), c.order);
  }
  make_list();
  EXPECT_EQ(Veltra_Move_tpsiitpsiiii(home_, nullptr, "list", 3, 1, home_, nullptr, "list/D", 5, 1,
                                     3, 0),
            0)
      << "a run of three from the fourth of five children";
  // The run would need indexes 3 to 5, but the last child is at 4. It is not shortened to the
  // nodes that exist; the whole move fails.
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_POSITION_RANGE);
  EXPECT_EQ(Children("list"), Names({"A", "B", "C", "D", "E"}));
}

TEST_F(CopyMoveTest, SwapExchangesNamesAndPlaces) {
  MakeDirs({"a", "b"});
  SetInt("a/x", 1);
  SetInt("a/keep", 0);
  SetInt("b/y", 2);
  // Each node takes the other's name as well as its place, so both paths still exist and only the
  // values behind them trade: a/x now reads 2, and x still comes before keep.
  ASSERT_EQ(Veltra_Swap_tpstps(home_, nullptr, "a/x", home_, nullptr, "b/y"), 1);
  EXPECT_EQ(ReadInt("a/x"), "2");
  EXPECT_EQ(ReadInt("b/y"), "1");
  EXPECT_EQ(Children("a"), Names({"x", "keep"}));
  // Swapping a node with itself succeeds and changes nothing.
  ASSERT_EQ(Veltra_Swap_tpstps(home_, nullptr, "a/x", home_, nullptr, "a/x"), 1);
  EXPECT_EQ(ReadInt("a/x"), "2");
  // A container stands for itself as a child of its own container.
  Veltra_Iterator inside_b = Veltra_AllocIterator_tps(home_, nullptr, "b");
  // The iterator stands inside b and has no path, so b itself is swapped with a/keep. Afterwards b
  // is the integer, and the directory with its y is found at a/keep.
  ASSERT_EQ(Veltra_Swap_tpstps(inside_b, nullptr, nullptr, home_, nullptr, "a/keep"), 1);
  EXPECT_EQ(Type("b"), "int");
  EXPECT_EQ(ReadInt("a/keep/y"), "1");
  Veltra_Free_t(inside_b);
  EXPECT_EQ(Veltra_Swap_tpstps(home_, nullptr, "a/x", home_, nullptr, "nope"), 0);
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_NOT_FOUND);
}

}  // namespace
