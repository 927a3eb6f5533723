/*
 * Runs directory walks over small trees and over a drive root, comparing the delivered entries
 * with known content or a separate FindFirstFileA listing. WalkAll does the walking for the tests
 * that succeed in opening, and also checks how each such walk ended.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/doserror.h"
#include "base/files.h"
#include "base/testing/test_tree.h"

namespace {

struct Seen {
  int32_t kind;
  uint64_t length;
  int64_t time;
};

std::map<std::string, Seen> WalkAll(const std::string& path) {
  std::map<std::string, Seen> seen;
  DirWalkPtr walk(DirWalkOpen(path.c_str()));
  EXPECT_NE(nullptr, walk.get()) << path;
  if (!walk) return seen;
  T_EntryInfo entry;
  entry.size = sizeof(entry);
  while (DirWalkNext(walk.get(), &entry)) {
    seen[entry.name] = {entry.kind, entry.length, entry.time};
  }
  // ERROR_NO_MORE_FILES has no case of its own in the code mapping, so a normal end reads as the
  // unknown code. Both are checked while the walk is still open, because closing it may set the
  // I/O error again.
  EXPECT_EQ(201, IDL_IoErr());
  EXPECT_EQ(uint32_t{ERROR_NO_MORE_FILES}, IDL_LastWin32Error());
  return seen;
}

TEST(DirWalk, DeliversEveryEntryButDotAndDotDot) {
  TestTree tree;
  tree.Write("a.txt", "12345");
  tree.Write("b", std::string(70000, 'b'));
  tree.MakeDir("sub");
  tree.Write("sub\\inner", "x");

  // No separator, a backslash and a slash at the end must all give the same listing.
  for (const std::string& path : {tree.root(), tree.root() + "\\", tree.root() + "/"}) {
    const std::map<std::string, Seen> seen = WalkAll(path);
    // Three, not four: the walk stays on one level, so "sub\\inner" is not delivered.
    ASSERT_EQ(3u, seen.size()) << path;
    EXPECT_EQ(0, seen.at("a.txt").kind);
    EXPECT_EQ(5u, seen.at("a.txt").length);
    EXPECT_EQ(70000u, seen.at("b").length);
    EXPECT_EQ(1, seen.at("sub").kind);
  }

  // The record's time is local 100-ns units since 1970, IDL_FileTime's
  // seconds before rounding.
  int64_t seconds = 0;
  ASSERT_TRUE(IDL_FileTime(tree.Path("a.txt").c_str(), &seconds));
  const int64_t units = WalkAll(tree.root()).at("a.txt").time;
  // Adding half a second before the division rounds to the nearest: 14999999 units give 1 second,
  // 15000000 give 2.
  EXPECT_EQ(seconds, (units + 5000000) / 10000000);
}

TEST(DirWalk, EmptyDirectoryEndsAtOnce) {
  TestTree tree;
  EXPECT_TRUE(WalkAll(tree.root()).empty());
}

// A drive root has no "." entry, so the entry found while opening is a real one and would be
// missing if the walk dropped it.
TEST(DirWalk, DriveRootIncludesTheFirstEntryFound) {
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof(windows));
  const std::string root = std::string(windows, 3);  // "C:\"

  size_t expected = 0;
  WIN32_FIND_DATAA data;
  T_FindHandle search(FindFirstFileA((root + "*.*").c_str(), &data));
  ASSERT_TRUE(search.valid());
  std::string first = data.cFileName;
  do {
    std::string name = data.cFileName;
    if (name != "." && name != "..") ++expected;
  } while (FindNextFileA(search.get(), &data));

  const std::map<std::string, Seen> seen = WalkAll(root);
  // The listings are taken one after the other; an entry created or removed in between makes the
  // counts differ.
  EXPECT_EQ(expected, seen.size());
  if (first != "." && first != "..") EXPECT_EQ(1u, seen.count(first));
  EXPECT_EQ(0u, seen.count("."));
  EXPECT_EQ(0u, seen.count(".."));
}

TEST(DirWalk, RefusesMissingAndOverlongPaths) {
  TestTree tree;
  EXPECT_EQ(nullptr, DirWalkOpen(tree.Path("missing").c_str()));
  EXPECT_EQ(2, IDL_IoErr());
  // One character above the longest path accepted, so it is refused before any search starts.
  EXPECT_EQ(nullptr, DirWalkOpen(std::string(2044, 'a').c_str()));
  EXPECT_NE(0, IDL_IoErr());
  DirWalkClose(nullptr);
}

}  // namespace
