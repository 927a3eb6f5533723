#include "core/name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/errors.h"
#include "core/root.h"
#include "veltra/testing/library_fixture.h"

namespace database {
namespace {

using NameIndexTest = LibraryFixture;

std::vector<std::string> NamesOf(T_ContainerNode& container) {
  std::vector<std::string> names;
  PositionHolder at(container.OpenPosition(nullptr));
  for (bool more = at->Begin(); more; more = at->Next()) names.push_back(at->CurrentName()->Text());
  return names;
}

// Where a find from no child lands (-1: nowhere), with the name as a free
// atom and as one bound to the registry.
int FoundAt(T_ContainerNode& container, const std::string& name, bool bound) {
  PositionHolder at(container.OpenPosition(nullptr));
  AtomRef atom(NewFreeAtom(name.c_str()));
  if (bound) BindAtom(*atom, Names());
  if (!at->Find(*atom)) return -1;
  return int(at->CurrentIndex());
}

int FirstIn(const std::vector<std::string>& names, const std::string& name) {
  auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : int(it - names.begin());
}

uint32_t Next(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// Random inserts, removals, moves and renames through positions; after each
// one, every name is found where a walk of the list finds it first.
template <class Container>
void CheckAgainstAWalk(const std::vector<std::string>& alphabet, bool unique) {
  Container container;
  uint32_t state = 12345;
  int indexed_checks = 0;
  for (int step = 0; step < 1500; ++step) {
    PositionHolder at(container.OpenPosition(nullptr));
    const int count = container.Children().Count();
    const uint32_t op = Next(state) % 10;
    AtomRef name(NewFreeAtom(alphabet[Next(state) % alphabet.size()].c_str()));
    const std::vector<std::string> before = NamesOf(container);
    const bool taken = FirstIn(before, name->Text()) >= 0;
    // Grow towards about 60 children, then hover there.
    if (op < 4 || count < 20) {
      const int32_t result = at->Insert(name.Get(), nullptr, false);
      ASSERT_EQ(result, unique && taken ? kErrExists : kErrNone) << "step " << step;
    } else if (op < 6 && count > 0) {
      ASSERT_TRUE(at->GoToIndex(Next(state) % uint32_t(count)));
      at->Remove(false, false);
    } else if (op < 8 && count > 0) {
      ASSERT_TRUE(at->GoToIndex(Next(state) % uint32_t(count)));
      at->MoveToIndex(Next(state) % uint32_t(count + 2), false);
    } else if (count > 0) {
      const uint32_t i = Next(state) % uint32_t(count);
      ASSERT_TRUE(at->GoToIndex(i));
      const bool refused = unique && taken && before[i] != name->Text();
      try {
        at->RenameCurrent(*name);
        EXPECT_FALSE(refused) << "step " << step;
      } catch (const error_type& e) {
        EXPECT_TRUE(refused) << "step " << step;
        EXPECT_EQ(e.code, kErrExists);
      }
    }
    const std::vector<std::string> names = NamesOf(container);
    for (const std::string& n : alphabet) {
      for (bool bound : {false, true}) {
        ASSERT_EQ(FoundAt(container, n, bound), FirstIn(names, n))
            << "step " << step << ", name " << n << (bound ? " (bound)" : " (free)");
      }
    }
    if (container.Children().HasNameIndex()) ++indexed_checks;
  }
  EXPECT_GT(indexed_checks, 1000) << "the lookups went through the index";
}

TEST_F(NameIndexTest, MultinameLookupsAgreeWithAWalkOfTheList) {
  // Few names, many repeats; "a|b" and "$v" keep their own texts.
  CheckAgainstAWalk<T_MultiNameNode>({"a", "b", "c", "dd", "e", "a|b", "$v"}, false);
}

TEST_F(NameIndexTest, DirLookupsAgreeWithAWalkOfTheList) {
  std::vector<std::string> alphabet;
  for (int i = 0; i < 90; ++i) alphabet.push_back("n" + std::to_string(i));
  alphabet.push_back("x|y");
  CheckAgainstAWalk<T_DirNode>(alphabet, true);
}

TEST_F(NameIndexTest, RenamesKeepEveryNameFindable) {
  // A rename looks its new name up (missing), takes the old name out of the
  // table and puts the new one in: each step on a table about half full,
  // where probe runs pass through the slots of other names.
  T_DirNode dir;
  PositionHolder at(dir.OpenPosition(nullptr));
  constexpr int kChildren = 1000;
  for (int i = 0; i < kChildren; ++i) {
    AtomRef name(NewFreeAtom(("c" + std::to_string(i)).c_str()));
    ASSERT_EQ(at->Insert(name.Get(), nullptr, false), kErrNone);
  }
  ASSERT_TRUE(dir.Children().HasNameIndex());
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < kChildren; ++i) {
      const std::string to = "r" + std::to_string(round) + "." + std::to_string(i);
      ASSERT_TRUE(at->GoToIndex(uint32_t(i)));
      AtomRef name(NewFreeAtom(to.c_str()));
      at->RenameCurrent(*name);
      ASSERT_EQ(FoundAt(dir, to, true), i) << to;
    }
    const std::vector<std::string> names = NamesOf(dir);
    for (int i = 0; i < kChildren; ++i) ASSERT_EQ(FoundAt(dir, names[size_t(i)], true), i) << names[size_t(i)];
  }
}

TEST_F(NameIndexTest, MultinameFindsTheFirstOfRepeatedNames) {
  T_MultiNameNode multi;
  PositionHolder at(multi.OpenPosition(nullptr));
  const char* cycle[] = {"x", "a", "y", "z"};
  for (int i = 0; i < 100; ++i) {
    AtomRef name(NewFreeAtom(cycle[i % 4]));
    ASSERT_EQ(at->Insert(name.Get(), nullptr, false), kErrNone);
  }
  // Repeated finds visit the children of the name in order, then none.
  PositionHolder find(multi.OpenPosition(nullptr));
  AtomRef a(NewFreeAtom("a"));
  std::vector<uint32_t> visited;
  while (find->Find(*a)) visited.push_back(find->CurrentIndex());
  ASSERT_EQ(visited.size(), 25u);
  EXPECT_EQ(visited.front(), 1u);
  EXPECT_EQ(visited.back(), 97u);
  EXPECT_TRUE(multi.Children().HasNameIndex());
  // Removing the first "a" makes the next one first; moving a later one to
  // the front makes that one first.
  ASSERT_TRUE(at->GoToIndex(1));
  at->Remove(false, false);
  EXPECT_EQ(FoundAt(multi, "a", true), 4);
  ASSERT_TRUE(at->GoToIndex(92));
  at->MoveToIndex(0, false);
  EXPECT_EQ(FoundAt(multi, "a", true), 0);
  EXPECT_EQ(FoundAt(multi, "b", true), -1);
}

}  // namespace
}  // namespace database
