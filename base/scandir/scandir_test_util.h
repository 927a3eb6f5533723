// A small directory tree in a fresh temporary folder for the scanner's tests.
#ifndef BASE_SCANDIR_SCANDIR_TEST_UTIL_H_
#define BASE_SCANDIR_SCANDIR_TEST_UTIL_H_

#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "base/files.h"
#include "base/scandir.h"
#include "base/testing/test_tree.h"

// The scandir_error_type value that `call` throws, or 0 when it throws none.
template <class F>
int ThrownValue(F&& call) {
  try {
    call();
  } catch (scandir_ns::scandir_error_type error) {
    return error;
  }
  return 0;
}

// Walks the tree below `root` as the setup does, descending into every
// directory it may; answers the paths below the root (directories with a
// trailing "\").
inline std::set<std::string> WalkTree(const std::string& root, const char* file_patterns) {
  using scandir_ns::T_ScanStack;
  std::set<std::string> paths;
  scandir_ns::ScanStackHolder stack;
  scandir_ns::NewScanStack(stack);
  scandir_ns::ScanDirHolder top;
  scandir_ns::NewScanDirPatterns(top, root.c_str(), file_patterns, nullptr);
  bool more = T_ScanStack::Enter(*stack, std::move(top));
  while (more) {
    scandir_ns::IDC_ScanDirInterface* entry = stack->IteratorAt(-1);
    char full[2048];
    entry->FullPath(full, sizeof(full));
    const bool directory = stack->IsDirectory();
    paths.insert(std::string(full).substr(root.size() + 1) + (directory ? "\\" : ""));
    if (directory) {
      scandir_ns::ScanDirHolder sub;
      entry->OpenSubdir(sub);
      EXPECT_TRUE(sub);
      if (T_ScanStack::Enter(*stack, std::move(sub))) continue;
    }
    more = T_ScanStack::Advance(*stack);
  }
  EXPECT_TRUE(stack->IsEmpty());
  return paths;
}

// The tree under the root folder:
//   a.txt (5 bytes), b.TXT, c.dat
//   sub1 (directory) with d.txt, e.log
//   sub2.txt (a directory)
//   empty (an empty directory)
class ScanTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tree_.root();
    MakeFile("a.txt", "hello");
    MakeFile("b.TXT", "");
    MakeFile("c.dat", "data");
    MakeDir("sub1");
    MakeFile("sub1\\d.txt", "d");
    MakeFile("sub1\\e.log", "e");
    MakeDir("sub2.txt");
    MakeDir("empty");
  }

  std::string Path(const std::string& relative) const { return tree_.Path(relative); }
  void MakeDir(const std::string& relative) { tree_.MakeDir(relative); }
  void MakeFile(const std::string& relative, const std::string& bytes) {
    tree_.Write(relative, bytes);
  }

  // The names an iterator delivers, directories marked with a trailing "\".
  static std::set<std::string> Entries(scandir_ns::IDC_ScanDirInterface& iterator) {
    std::set<std::string> names;
    for (bool more = iterator.First(); more; more = iterator.Next()) {
      char name[256];
      iterator.Name(name, sizeof(name));
      names.insert(std::string(name) + (iterator.IsDirectory() ? "\\" : ""));
    }
    return names;
  }

  TestTree tree_;
  std::string root_;
};

#endif  // BASE_SCANDIR_SCANDIR_TEST_UTIL_H_
