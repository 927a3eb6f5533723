#include "core/name_atom.h"

#include <cstring>
#include <iterator>
#include <map>
#include <string>

#include "core/block_pool.h"
#include "core/errors.h"
#include "core/path.h"
#include "core/root.h"
#include "core/selector.h"
#include "veltra/testing/library_fixture.h"

namespace database {
namespace {

using NameAtomTest = LibraryFixture;

TEST_F(NameAtomTest, RegistryInternsOnceAndOrdersByUnsignedBytes) {
  T_NameRegistry& names = Names();
  const size_t before = names.Count();
  bool added = false;
  T_NameRegistryEntry* a = names.FindOrAdd("alpha", &added);
  EXPECT_TRUE(added);
  EXPECT_EQ(names.FindOrAdd("alpha", &added), a);
  EXPECT_FALSE(added);
  EXPECT_EQ(names.Find("Alpha"), nullptr) << "case matters";
  EXPECT_EQ(names.Find("alph"), nullptr);
  names.FindOrAdd("alph");
  names.FindOrAdd("\xE9t\xE9");
  EXPECT_EQ(names.Count(), before + 3);
  EXPECT_STREQ(names.Find("\xE9t\xE9")->text, "\xE9t\xE9");
}

TEST_F(NameAtomTest, StatesTextsAndEquality) {
  AtomRef bound(NewBoundAtom(Names().FindOrAdd("name")));
  AtomRef free_same(NewFreeAtom("name"));
  AtomRef free_other(NewFreeAtom("other"));
  T_NameAtom empty_a, empty_b;
  InitEmbeddedAtom(empty_a);
  InitEmbeddedAtom(empty_b);

  EXPECT_TRUE(bound->IsBound());
  EXPECT_TRUE(free_same->HasOwnText());
  EXPECT_TRUE(empty_a.IsEmpty());
  EXPECT_STREQ(bound->Text(), "name");
  EXPECT_STREQ(empty_a.Text(), "");
  EXPECT_EQ(empty_a.Length(), 0u);

  EXPECT_TRUE(AtomsEqual(*bound, *free_same)) << "bound and free atoms of one text";
  EXPECT_FALSE(AtomsEqual(*bound, *free_other));
  EXPECT_TRUE(AtomsEqual(empty_a, empty_b));
  EXPECT_FALSE(AtomsEqual(empty_a, *bound));
  DestroyEmbeddedAtom(empty_a);
  DestroyEmbeddedAtom(empty_b);
}

// An own text is a copy of the bytes up to the first NUL among them; the
// empty text is still a text of its own, unlike the empty (anonymous) name.
TEST_F(NameAtomTest, OwnTextsAreCopiedUpToTheirFirstNul) {
  const struct {
    const char* bytes;
    size_t length;
    const char* text;
  } cases[] = {{"a|b", 3, "a|b"}, {"ab\0cd", 5, "ab"}, {"abcdef", 3, "abc"}, {"", 0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    AtomRef atom(NewFreeAtom(c.bytes, c.length));
    EXPECT_TRUE(atom->HasOwnText());
    EXPECT_FALSE(atom->IsEmpty());
    EXPECT_STREQ(atom->Text(), c.text);
    EXPECT_EQ(atom->Length(), std::strlen(c.text));
    AtomRef copy(NewAtomCopy(*atom));
    EXPECT_NE(copy->Text(), atom->Text()) << "a copy has a text of its own";
    EXPECT_TRUE(AtomsEqual(*copy, *atom));
  }
}

TEST_F(NameAtomTest, BindingInternsPlainNamesButNotExpressions) {
  struct Case {
    const char* text;
    int flags;
  } cases[] = {{"plain", 0}, {"a|b", 1}, {"$var", 2}, {"$a|b", 3}, {"", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ExpressionFlags(c.text), c.flags) << c.text;
    AtomRef atom(NewFreeAtom(c.text));
    T_NameRegistryEntry* entry = BindAtom(*atom, Names());
    if (c.flags == 0) {
      EXPECT_EQ(entry, Names().Find(c.text)) << c.text;
      EXPECT_TRUE(atom->IsBound()) << c.text;
    } else {
      EXPECT_EQ(entry, nullptr) << c.text;
      EXPECT_TRUE(atom->HasOwnText()) << c.text;
      EXPECT_EQ(Names().Find(c.text), nullptr) << c.text;
    }
    EXPECT_STREQ(atom->Text(), c.text);
  }
}

TEST_F(NameAtomTest, BindIfKnownAddsNothing) {
  AtomRef unknown(NewFreeAtom("never-registered"));
  EXPECT_EQ(BindAtomIfKnown(*unknown, Names()), nullptr);
  EXPECT_TRUE(unknown->HasOwnText());
  EXPECT_EQ(Names().Find("never-registered"), nullptr);
  AtomRef known(NewFreeAtom("dir"));
  EXPECT_NE(BindAtomIfKnown(*known, Names()), nullptr);
  EXPECT_TRUE(known->IsBound());
}

TEST_F(NameAtomTest, AssignTakesTextOrEntry) {
  T_NameAtom target;
  InitEmbeddedAtom(target);
  AtomRef free_src(NewFreeAtom("x|y"));
  AssignAtom(target, *free_src);
  EXPECT_STREQ(target.Text(), "x|y");
  AtomRef bound_src(NewBoundAtom(Names().FindOrAdd("bound")));
  AssignAtom(target, *bound_src);
  EXPECT_TRUE(target.IsBound());
  EXPECT_STREQ(target.Text(), "bound");
  DestroyEmbeddedAtom(target);
}

TEST_F(NameAtomTest, ReleasedAtomsAreRecycledWithinTheLimit) {
  FreeList& pool = AtomFreeList();
  const uint32_t start = pool.CachedCount();
  T_NameAtom* first = NewFreeAtom("a");
  {
    AtomRef hold(first);
  }
  EXPECT_EQ(pool.CachedCount(), start + 1);
  T_NameAtom* again = NewFreeAtom("b");
  EXPECT_EQ(again, first) << "the free list serves before the block pool";
  AtomRef keep(again);

  // Releasing 64 at once keeps the cache below its limit: it halves on reaching it.
  std::vector<T_NameAtom*> many;
  for (int i = 0; i < 80; ++i) many.push_back(NewFreeAtom("m"));
  for (T_NameAtom* atom : many) ReleaseAtomHolder((AddAtomHolder(atom), atom));
  EXPECT_LT(pool.CachedCount(), pool.Limit());
}

// A name stays in the registry while any holder uses it (pooled and
// embedded atoms, caches, selectors) and leaves with the last one.
TEST_F(NameAtomTest, NamesLeaveTheRegistryWithTheirLastUse) {
  T_NameRegistry& names = Names();
  const size_t before = names.Count();
  T_NameAtom embedded;
  InitEmbeddedAtom(embedded);
  T_Selector* selector = T_Selector::New();
  ASSERT_NE(selector, nullptr);
  {
    AtomRef pooled(NewBoundAtom(names.FindOrAdd("leaving")));
    AtomRef copy(NewAtomCopy(*pooled));
    AssignAtom(embedded, *copy);
    EntryRef cached(names.Find("leaving"));
    ASSERT_TRUE(selector->Append(names.FindOrAdd("selected"), 7));
    AtomRef rebound(NewFreeAtom("rebound"));
    BindAtom(*rebound, names);
    EXPECT_EQ(names.Count(), before + 3);
  }
  EXPECT_EQ(names.Find("rebound"), nullptr) << "bound from its own text, then let go";
  ASSERT_NE(names.Find("leaving"), nullptr) << "the embedded atom still uses it";
  DestroyEmbeddedAtom(embedded);
  EXPECT_EQ(names.Find("leaving"), nullptr);
  ASSERT_NE(names.Find("selected"), nullptr);
  EXPECT_EQ(selector->IdOf(names.Find("selected")), 7);
  T_Selector::Release(selector);
  EXPECT_EQ(names.Find("selected"), nullptr);
  EXPECT_EQ(names.Count(), before);
}

// While a load holds the registry, a name whose last use goes stays at its
// address (the load's caches compare addresses); when the last hold ends it
// goes unless something took it up again. A name made and never used goes too.
TEST_F(NameAtomTest, AHeldRegistryKeepsUnusedNamesUntilTheHoldEnds) {
  T_NameRegistry& names = Names();
  AtomRef taken_up;
  {
    NameRegistryHold hold(names);
    names.FindOrAdd("made");
    { AtomRef passing(NewBoundAtom(names.FindOrAdd("passing"))); }
    { AtomRef again(NewBoundAtom(names.FindOrAdd("again"))); }
    taken_up = AtomRef(NewBoundAtom(names.Find("again")));
    {
      NameRegistryHold inner(names);
    }
    EXPECT_NE(names.Find("made"), nullptr) << "the outer hold still lasts";
    EXPECT_NE(names.Find("passing"), nullptr);
  }
  EXPECT_EQ(names.Find("made"), nullptr);
  EXPECT_EQ(names.Find("passing"), nullptr);
  EXPECT_NE(names.Find("again"), nullptr);
  taken_up.Reset();
  EXPECT_EQ(names.Find("again"), nullptr);
}

// The registry's table, with names coming and going in random order against
// a plain set: every name present is found, every name gone is not, also
// after the table grew and shrank.
TEST_F(NameAtomTest, NamesComingAndGoingStayFindable) {
  T_NameRegistry& names = Names();
  std::map<std::string, AtomRef> present;
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFF; };
  for (int round = 0; round < 3; ++round) {
    // Up to some thousands, then down to a few.
    for (int i = 0; i < 6000; ++i) {
      const std::string text = "n" + std::to_string(next() % 9000);
      if (present.count(text) == 0) present.emplace(text, AtomRef(NewBoundAtom(names.FindOrAdd(text.c_str()))));
    }
    while (present.size() > 20) {
      auto at = present.begin();
      std::advance(at, next() % present.size());
      const std::string gone = at->first;
      present.erase(at);
      ASSERT_EQ(names.Find(gone.c_str()), nullptr) << gone;
      if (present.size() % 97 == 0) {
        for (const auto& kept : present) {
          ASSERT_EQ(names.Find(kept.first.c_str()), kept.second->entry) << kept.first;
        }
      }
    }
  }
}

}  // namespace
// Paths split through the registry one after another, each sharing more or
// less of its leading parts with the one before: every split gives the parts
// that a split without the registry gives, bound unless they are expressions.
TEST_F(NameAtomTest, PathsSplitThroughTheRegistryKeepTheirParts) {
  const std::string long_part(128, 'n');
  const struct {
    std::string text;
    bool accepted;
  } cases[] = {
      {"a/b/c", true},          {"a/b/d", true},         {"a/b/d", true},
      {"a/bb/d", true},         {"a\\b/e", true},        {"/a/b/c", true},
      {"//a//b/", true},        {"a/b|x/c", true},       {"a/b|x/d", true},
      {"x:/y/z", true},         {"x:/y/w", true},        {"a/b/", true},
      {"a/b/" + long_part, false}, {"a/" + long_part + "/c", false}, {"a/b/c", true},
      {"single", true},         {"a/$n/c", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    T_Path free_parts;
    T_Path bound_parts;
    ASSERT_EQ(free_parts.Parse(c.text.c_str()), c.accepted);
    ASSERT_EQ(bound_parts.Parse(c.text.c_str(), &Names()), c.accepted);
    ASSERT_EQ(bound_parts.Count(), free_parts.Count());
    for (int32_t i = 0; i < free_parts.Count(); ++i) {
      const std::string text = free_parts.Part(i).Text();
      EXPECT_EQ(bound_parts.Part(i).Text(), text);
      EXPECT_EQ(bound_parts.Part(i).IsBound(), ExpressionFlags(text.c_str()) == 0) << text;
    }
  }
}

}  // namespace database
