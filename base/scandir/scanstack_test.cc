// The iterator stack and the tree walk built on it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "scandir_test_util.h"

using scandir_ns::IDC_ScanDirInterface;
using scandir_ns::IDC_ScanStackInterface;
using scandir_ns::ScanDirHolder;
using scandir_ns::ScanStackHolder;
using scandir_ns::T_ScanStack;

namespace {

// Checks the iterator stack by itself and then the whole walk that Enter and Advance make
// possible. The helpers return holders by value, so a test owns its stack and iterators until it
// moves an iterator into Push or Enter. Misuse of an empty stack is expected as the thrown value
// 4.
ScanStackHolder NewStack() {
  ScanStackHolder stack;
  scandir_ns::NewScanStack(stack);
  return stack;
}

ScanDirHolder NewIterator(const std::string& path, const char* file_patterns = nullptr) {
  ScanDirHolder iterator;
  scandir_ns::NewScanDirPatterns(iterator, path.c_str(), file_patterns, nullptr);
  return iterator;
}

TEST(ScanStack, EmptyStackThrows4) {
  ScanStackHolder stack = NewStack();
  ASSERT_TRUE(stack);
  EXPECT_EQ(0, stack->Depth());
  EXPECT_TRUE(stack->IsEmpty());
  ScanDirHolder out;
  EXPECT_EQ(4, ThrownValue([&] { stack->IsDirectory(); }));
  EXPECT_EQ(4, ThrownValue([&] { stack->Next(); }));
  EXPECT_EQ(4, ThrownValue([&] { stack->Pop(out); }));
  EXPECT_EQ(4, ThrownValue([&] { stack->IteratorAt(-1); }));
  EXPECT_EQ(4, ThrownValue([&] { stack->IteratorAt(0); }));
  // Advance has no check of its own; the throw comes from the Next it calls first.
  EXPECT_EQ(4, ThrownValue([&] { T_ScanStack::Advance(*stack); }));

  ScanStackHolder copy = NewStack();
  stack->Clone(copy);
  EXPECT_FALSE(copy);
}

TEST_F(ScanTreeTest, PushKeepsIteratorsInOrder) {
  ScanStackHolder stack = NewStack();
  ScanDirHolder first = NewIterator(root_);
  ScanDirHolder second = NewIterator(Path("sub1"));
  ScanDirHolder third = NewIterator(Path("empty"));
  // Taken before the moves, since Push empties the holders; the raw pointers then identify the
  // iterators on the stack.
  IDC_ScanDirInterface* pointers[] = {first.Get(), second.Get(), third.Get()};
  EXPECT_TRUE(stack->Push(std::move(first)));
  EXPECT_TRUE(stack->Push(std::move(second)));
  // An iterator without entries stays on the stack all the same.
  EXPECT_FALSE(stack->Push(std::move(third)));
  EXPECT_FALSE(first);
  ASSERT_EQ(3, stack->Depth());

  EXPECT_EQ(pointers[0], stack->IteratorAt(0));
  EXPECT_EQ(pointers[1], stack->IteratorAt(1));
  EXPECT_EQ(pointers[2], stack->IteratorAt(2));
  EXPECT_EQ(pointers[2], stack->IteratorAt(-1));
  // Depth 3 allows indexes 0 to 2, so 3 is the first one refused.
  EXPECT_EQ(4, ThrownValue([&] { stack->IteratorAt(3); }));

  ScanDirHolder popped;
  stack->Pop(popped);
  EXPECT_EQ(pointers[2], popped.Get());
  EXPECT_EQ(2, stack->Depth());
  EXPECT_EQ(pointers[1], stack->IteratorAt(-1));
  // The bottom keeps its index after a pop, because indexes count from there.
  EXPECT_EQ(pointers[0], stack->IteratorAt(0));
}

TEST_F(ScanTreeTest, EnterWithoutWantedEntriesLeavesTheStackAsItWas) {
  ScanStackHolder stack = NewStack();
  ASSERT_TRUE(T_ScanStack::Enter(*stack, NewIterator(root_)));
  IDC_ScanDirInterface* top = stack->IteratorAt(-1);

  EXPECT_FALSE(T_ScanStack::Enter(*stack, NewIterator(Path("empty"))));
  // sub1 holds files, but none that match, which must count the same as an empty directory.
  EXPECT_FALSE(T_ScanStack::Enter(*stack, NewIterator(Path("sub1"), "*.none")));
  // Push turns down an empty holder without growing the stack, so Enter must not pop here; doing
  // so would remove the root iterator.
  EXPECT_FALSE(T_ScanStack::Enter(*stack, ScanDirHolder()));
  EXPECT_EQ(1, stack->Depth());
  EXPECT_EQ(top, stack->IteratorAt(-1));
}

TEST_F(ScanTreeTest, TreeWalkYieldsEveryDirectoryAndOnlyWantedFiles) {
  // The file patterns apply at every level, so sub1\e.log is missing, while directories come
  // through unfiltered. sub2.txt carries the trailing backslash because it is a directory despite
  // its name.
  EXPECT_EQ((std::set<std::string>{"a.txt", "b.TXT", "empty\\", "sub1\\", "sub1\\d.txt",
                                   "sub2.txt\\"}),
            WalkTree(root_, "*.txt"));
  EXPECT_EQ((std::set<std::string>{"a.txt", "b.TXT", "c.dat", "empty\\", "sub1\\",
                                   "sub1\\d.txt", "sub1\\e.log", "sub2.txt\\"}),
            WalkTree(root_, nullptr));
}

}  // namespace
