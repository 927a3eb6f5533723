// Links and bases through the DLL.
#include <string>

#include "veltra/testing/tree_fixture.h"

namespace {

class LinksTest : public TreeFixture {
 protected:
  // The assertion leaves this helper alone, so the test that called it runs on after a failure.
  void SetInt(const char* text, int value) {
    ASSERT_EQ(Veltra_Set32Bit_tpsi(home_, nullptr, text, value), 1) << text;
  }

  // The 32-bit value at the address (read through links), or
  // "<code N>" with the last error when the read fails.
  std::string ReadInt(const char* text, Veltra_Iterator from = nullptr) {
    int value = 0;
    // A null `from` means the test's directory here, not the root as it does in the library's
    // calls.
    if (Veltra_Read32Bit_tpsi(from ? from : home_, nullptr, text, &value) != 1) {
      return "<code " + std::to_string(Veltra_LastError()) + ">";
    }
    return std::to_string(value);
  }

  // The stored path of the link at the address, or "<code N>".
  std::string LinkText(const char* text) {
    char buffer[256];
    if (Veltra_ReadLink_tpssi(home_, nullptr, text, buffer, sizeof buffer) != 1) {
      return "<code " + std::to_string(Veltra_LastError()) + ">";
    }
    return buffer;
  }

  void Link(const char* text, const char* target) {
    ASSERT_EQ(Veltra_MakeLink_tpsps(home_, nullptr, text, nullptr, target), 1) << text;
  }
};

TEST_F(LinksTest, ARelativeLinkReadsItsTargetsValue) {
  MakeDirs({"a", "a/b", "c", "c/b"});
  SetInt("a/b/x", 7);
  SetInt("c/b/x", 8);
  // The stored path counts from the container that holds the link: "b/x" in "a" leads to a/b/x,
  // which is 7. The same text in "c" leads to c/b/x, which is 8, so the two values tell which
  // target was reached.
  Link("a/l", "b/x");
  EXPECT_EQ(ReadInt("a/l"), "7");
  EXPECT_EQ(LinkText("a/l"), "b/x");
  EXPECT_EQ(Veltra_IsLink_tps(home_, nullptr, "a/l"), 1);

  // Moved along with its container, the link counts from its new place.
  ASSERT_EQ(Veltra_Move_tpstpsi(home_, nullptr, "a/l", home_, nullptr, "c/l", 0), 1);
  EXPECT_EQ(ReadInt("c/l"), "8");

  const std::string absolute = top_ + "/a/b/x";
  Link("abs", absolute.c_str());
  EXPECT_EQ(ReadInt("abs"), "7");
  EXPECT_EQ(LinkText("abs"), absolute);

  // The path lists alternatives split by '|'. Nothing is called "none", so the second one, a/b/x,
  // gives the value.
  Link("alt", "none|a/b/x");
  EXPECT_EQ(ReadInt("alt"), "7");
}

TEST_F(LinksTest, ReadingTheStoredPathNeedsRoomForItsTerminator) {
  Link("l", "one/two");
  char buffer[16];
  // "one/two" has 7 characters and takes 8 bytes with its terminator, so 7 is one short and 8 fits
  // exactly.
  EXPECT_EQ(Veltra_ReadLink_tpssi(home_, nullptr, "l", buffer, 7), 0);
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(buffer[0], 0) << "a failed read leaves an empty text";
  EXPECT_EQ(Veltra_ReadLink_tpssi(home_, nullptr, "l", buffer, 8), 1);
  EXPECT_STREQ(buffer, "one/two");
  EXPECT_EQ(Veltra_LastError(), VELTRA_OK);
}

// A link cycle, or a link with an empty path, was followed without end.
TEST_F(LinksTest, SelfLinksAndCyclesFailFast) {
  Link("self", "self");
  Link("ping", "pong");
  Link("pong", "ping");
  Link("empty", "");
  for (const char* link : {"self", "ping", "empty"}) {
    SCOPED_TRACE(link);
    EXPECT_EQ(ReadInt(link), "<code 3>") << "a value read finds no target";
    // The last argument 1 asks to enter what the address leads to; 0 stops at the node itself,
    // which is why the same address succeeds further down.
    EXPECT_EQ(Veltra_AllocIterator_tpsi(home_, nullptr, link, 1), nullptr);
    EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_WRONG_TYPE) << "the link cannot be entered";
    // Here the link is a middle part of the path, so it must be followed to go on; the lookup has
    // to end with an error instead of circling.
    const std::string below = std::string(link) + "/x";
    EXPECT_EQ(Veltra_IsExists_tps(home_, nullptr, below.c_str()), 0);
    EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_NOT_FOUND);
    Veltra_Iterator at = Veltra_AllocIterator_tpsi(home_, nullptr, link, 0);
    EXPECT_NE(at, nullptr) << "without following, the link itself is there";
    Veltra_Free_t(at);
  }
}

TEST_F(LinksTest, LinksToAnIteratorsPlace) {
  MakeDirs({"a", "a/b", "far"});
  SetInt("a/b/x", 3);
  Veltra_Iterator target = Veltra_AllocIterator_tpsi(home_, nullptr, "a/b/x", 0);
  ASSERT_NE(target, nullptr);
  // The last argument chooses the stored form: 0 asks for a path relative to the link's container,
  // 1 for the full path from the root. With "a" as the container, the target a/b/x becomes "b/x".
  ASSERT_EQ(Veltra_MakeLink_tpstpsi(home_, nullptr, "a/rel", target, nullptr, nullptr, 0), 1);
  ASSERT_EQ(Veltra_MakeLink_tpstpsi(home_, nullptr, "a/abs", target, nullptr, nullptr, 1), 1);
  EXPECT_EQ(LinkText("a/rel"), "b/x");
  EXPECT_EQ(LinkText("a/abs"), top_ + "/a/b/x");
  EXPECT_EQ(ReadInt("a/rel"), "3");

  // An iterator standing inside a container makes the same relative path.
  Veltra_Iterator inside_a = Veltra_AllocIterator_tps(home_, nullptr, "a");
  // The iterator stands inside "a", so the new link lands there and its path is again counted from
  // "a", although the address has no container part.
  ASSERT_EQ(Veltra_MakeLink_tpstpsi(inside_a, nullptr, "rel2", target, nullptr, nullptr, 0), 1);
  EXPECT_EQ(LinkText("a/rel2"), "b/x");
  Veltra_Free_t(inside_a);

  // A target path after the iterator's place; a link to its own container
  // cannot be relative (an empty path leads to the link itself).
  Veltra_Iterator b = Veltra_AllocIterator_tpsi(home_, nullptr, "a/b", 0);
  // The target is the iterator's place with "x" added: a/b and "x" give a/b/x, which is "b/x" seen
  // from "a".
  ASSERT_EQ(Veltra_MakeLink_tpstpsi(home_, nullptr, "a/via", b, nullptr, "x", 0), 1);
  EXPECT_EQ(LinkText("a/via"), "b/x");
  // The link lies in a/b and leads to a/b. The relative path would be empty, so the full path is
  // stored although 0 was passed.
  ASSERT_EQ(Veltra_MakeLink_tpstpsi(home_, nullptr, "a/b/home", b, nullptr, nullptr, 0), 1);
  EXPECT_EQ(LinkText("a/b/home"), top_ + "/a/b");
  // The link is followed in the middle of the address: a/b/home leads to a/b, and "x" is then
  // looked up there.
  EXPECT_EQ(ReadInt("a/b/home/x"), "3");
  Veltra_Free_t(b);

  // Without a target iterator the given text is stored as it stands; from "a", "../far" names the
  // directory beside it.
  ASSERT_EQ(Veltra_WriteLink_tpstpsi(home_, nullptr, "a/rel", nullptr, nullptr, "../far", 0), 1);
  EXPECT_EQ(LinkText("a/rel"), "../far");
  EXPECT_EQ(Veltra_WriteLink_tpstpsi(home_, nullptr, "a/b/x", target, nullptr, nullptr, 0), 0)
      << "a value node takes no link path";
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_WRONG_TYPE);
  // Neither an iterator nor a path is given, so there is no target to store and the call fails.
  EXPECT_EQ(Veltra_MakeLink_tpstpsi(home_, nullptr, "none", nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_NO_LINK_TARGET);
  // Making does not replace a node that is already there; changing a link's path is done with the
  // write call above.
  EXPECT_EQ(Veltra_MakeLink_tpsps(home_, nullptr, "a/rel", nullptr, "x"), 0);
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_EXISTS);
  Veltra_Free_t(target);
}

TEST_F(LinksTest, LinkValueRequests) {
  SetInt("x", 5);
  Link("l", "x");
  int value = 0;
  EXPECT_EQ(Veltra_Read32Bit_tpsi(home_, nullptr, "l", &value), 1);
  EXPECT_EQ(value, 5) << "a value read reaches the target, not the link";
  // Writes go through the link as reads do, so "x" changes and the link keeps its path.
  EXPECT_EQ(Veltra_Write32Bit_tpsi(home_, nullptr, "l", 6), 1);
  EXPECT_EQ(ReadInt("x"), "6");
  ASSERT_EQ(Veltra_Remove_tpsi(home_, nullptr, "x", 0), 1);
  EXPECT_EQ(ReadInt("l"), "<code 3>") << "the target is gone";
  EXPECT_EQ(Veltra_AllocIterator_tpsi(home_, nullptr, "l", 1), nullptr);
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_WRONG_TYPE) << "nothing to enter";
  EXPECT_EQ(LinkText("l"), "x") << "the link does not notice";
  // The new "x" is a different node from the removed one. The link finds it because it holds a
  // path, not a reference to a node.
  SetInt("x", 8);
  EXPECT_EQ(ReadInt("l"), "8") << "it is resolved anew each time";
}

TEST_F(LinksTest, ABaseIsATreeOfItsOwn) {
  Veltra_Base base = Veltra_AllocBase();
  ASSERT_NE(base, nullptr);
  Veltra_Iterator it = Veltra_AllocIterator_b(base);
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(Veltra_IsRoot_tps(it, nullptr, nullptr), 1);
  EXPECT_EQ(Veltra_IsDir_tps(it, nullptr, nullptr), 1);
  EXPECT_EQ(Veltra_MakeDir_tps(it, nullptr, "d"), 1);
  EXPECT_EQ(Veltra_Set32Bit_tpsi(it, nullptr, "d/x", 4), 1);
  // The path starts at the top of the tree the iterator belongs to, so the same "/d/x" gives 4
  // from the base and an error from the test's directory.
  EXPECT_EQ(ReadInt("/d/x", it), "4") << "an absolute path stays inside the base";
  EXPECT_EQ(ReadInt("/d/x", nullptr).substr(0, 6), "<code ") << "the root does not see it";
  Veltra_Iterator d = Veltra_AllocIterator_tps(it, nullptr, "d");
  // From inside "d", two steps up reach the base's root; a third has nowhere to go and fails with
  // VELTRA_ERR_NO_PARENT.
  Veltra_Iterator top = Veltra_AllocParent_ti(d, 2);
  EXPECT_EQ(Veltra_IsRoot_tps(top, nullptr, nullptr), 1);
  Veltra_Free_t(top);
  EXPECT_EQ(Veltra_AllocParent_ti(d, 3), nullptr);
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_NO_PARENT) << "the base's directory is its top";
  Veltra_Free_t(d);
  Veltra_Free_t(it);
  // The iterators into the base are freed before the base itself.
  Veltra_Free_b(base);
  EXPECT_EQ(Veltra_LastError(), VELTRA_OK);
  Veltra_Free_b(nullptr);
  EXPECT_EQ(Veltra_AllocIterator_b(nullptr), nullptr);
  EXPECT_EQ(Veltra_LastError(), VELTRA_ERR_GENERAL);
}

}  // namespace
