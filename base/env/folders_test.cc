/*
 * Tests the folder functions and IDL_CanonicalPath against real folders and fixed texts. Tests
 * that create files or folders do so in a TestTree of their own. Where a function reports errors
 * through IDL_IoErr, some tests check that code as well as the return value. The limits of buffer
 * sizes are tried on both sides, with the smallest size that works and the one just below it.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/testing/current_dir_keeper.h"
#include "base/testing/test_tree.h"
#include "base/doserror.h"
#include "base/env.h"

namespace {

TEST(Folders, CurrentDir) {
  TestTree tree;
  // Declared after the tree and so destroyed before it; Windows does not remove a folder that is
  // still a process's current one.
  CurrentDirKeeper keeper;
  EXPECT_TRUE(IDL_SetCurrentDir(tree.root().c_str()));
  char buffer[MAX_PATH];
  EXPECT_TRUE(IDL_CurrentDir(buffer, sizeof(buffer)));
  EXPECT_STREQ(tree.root().c_str(), buffer);

  char small[4];
  // Four bytes hold no more than a bare drive root such as "C:\", and the tree's path is longer.
  EXPECT_FALSE(IDL_CurrentDir(small, sizeof(small)));

  EXPECT_FALSE(IDL_SetCurrentDir(tree.Path("missing").c_str()));
  EXPECT_EQ(2, IDL_IoErr());
}

TEST(Folders, TempDir) {
  char expected[MAX_PATH];
  const DWORD length = GetTempPathA(sizeof(expected), expected);
  char buffer[MAX_PATH];
  EXPECT_EQ(buffer, IDL_TempDir(buffer, sizeof(buffer)));
  EXPECT_STREQ(expected, buffer);
  // With no buffer the size is ignored, so zero is fine here.
  char* fixed = IDL_TempDir(nullptr, 0);
  ASSERT_NE(nullptr, fixed);
  EXPECT_STREQ(expected, fixed);
  // The length leaves out the terminator: length + 1 is the smallest size that fits, and length is
  // one too few.
  EXPECT_EQ(buffer, IDL_TempDir(buffer, length + 1));
  EXPECT_EQ(nullptr, IDL_TempDir(buffer, length));
}

TEST(Folders, DriveRoot) {
  struct Case {
    const char* path;
    const char* root;  // null: none
  };
  const Case cases[] = {
      {"d:\\data\\x", "d:\\"},
      {"E:", "E:\\"},
      {"x:\\a:b", "a:\\"},
      {"relative\\path", nullptr},
      {":\\x", nullptr},
  };
  for (const Case& c : cases) {
    char root[8] = "junk";
    char* result = IDL_DriveRoot(c.path, root);
    if (c.root) {
      EXPECT_EQ(root, result) << c.path;
      EXPECT_STREQ(c.root, root) << c.path;
    } else {
      EXPECT_EQ(nullptr, result) << c.path;
    }
  }
  char current[MAX_PATH];
  GetCurrentDirectoryA(sizeof(current), current);
  char root[8];
  ASSERT_NE(nullptr, IDL_DriveRoot("", root));
  // The first two characters are the drive and its ':'. The test therefore has to run from a
  // folder on a lettered drive.
  EXPECT_EQ(std::string(current, 2) + "\\", root);
}

TEST(Folders, FileExists) {
  TestTree tree;
  tree.Write("f.txt", "x");
  EXPECT_TRUE(IDL_FileExists(tree.Path("f.txt").c_str()));
  EXPECT_TRUE(IDL_FileExists(tree.root().c_str()));
  // Cleared first, so that the zero read afterwards shows that a missing file leaves the error
  // alone.
  errno = 0;
  EXPECT_FALSE(IDL_FileExists(tree.Path("missing").c_str()));
  EXPECT_EQ(0, IDL_IoErr());
}

TEST(Folders, MakeDirPath) {
  TestTree tree;
  // Parents there: only the last folder is made.
  EXPECT_EQ(1, IDL_MakeDirPath(tree.Path("one").c_str()));
  EXPECT_TRUE(tree.Exists("one"));
  // Already there.
  EXPECT_EQ(0, IDL_MakeDirPath(tree.Path("one").c_str()));
  // A folder that exists counts as success with result 0, not 1, although an error code is set.
  EXPECT_EQ(203, IDL_IoErr());
  // Several missing parents, with either separator.
  EXPECT_EQ(1, IDL_MakeDirPath(tree.Path("a\\b/c\\d").c_str()));
  EXPECT_TRUE(tree.Exists("a\\b\\c\\d"));
  // A parent that is a file stops it.
  tree.Write("file", "x");
  EXPECT_EQ(-1, IDL_MakeDirPath(tree.Path("file\\sub\\x").c_str()));
  EXPECT_FALSE(tree.Exists("file\\sub"));
}

TEST(Folders, CanonicalPath) {
  struct Case {
    const char* path;
    const char* result;
  };
  // "/c" is no drive form, since that needs a separator behind the letter, so it becomes "\c".
  // Three leading separators shrink to the two of a network path, and a ':' gains a "\" unless one
  // follows.
  const Case cases[] = {
      {"/c/tmp//a/b", "c:\\tmp\\a\\b"},
      {"//server/share", "\\\\server\\share"},
      {"\\\\\\server\\\\share\\", "\\\\server\\share\\"},
      {"c:dir", "c:\\dir"},
      {"c:", "c:\\"},
      {"C:\\a\\\\b//c/", "C:\\a\\b\\c\\"},
      {"relative/x", "relative\\x"},
      {"/c", "\\c"},
      {"/", "\\"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char buffer[64] = "junk";
    EXPECT_EQ(buffer, IDL_CanonicalPath(c.path, buffer, sizeof(buffer))) << c.path;
    EXPECT_STREQ(c.result, buffer) << c.path;
  }
}

TEST(Folders, CanonicalPathLimits) {
  char buffer[4096];
  // The result must be shorter than the size...
  EXPECT_EQ(nullptr, IDL_CanonicalPath("c:", buffer, 3));
  EXPECT_EQ(buffer, IDL_CanonicalPath("c:", buffer, 4));
  // ... and at most 2045 characters long.
  const std::string longest(2045, 'a');
  EXPECT_EQ(buffer, IDL_CanonicalPath(longest.c_str(), buffer, sizeof(buffer)));
  EXPECT_EQ(longest, buffer);
  EXPECT_EQ(nullptr, IDL_CanonicalPath((longest + "a").c_str(), buffer, sizeof(buffer)));
  // The input has 2043 + 2 = 2045 characters and would fit, but the "\" added behind the ':' makes
  // the result 2046.
  EXPECT_EQ(nullptr, IDL_CanonicalPath((longest.substr(2) + "c:").c_str(), buffer,
                                       sizeof(buffer)));

  // The static buffer, and the static buffer handed back.
  char* fixed = IDL_CanonicalPath("a//b", nullptr, 0);
  ASSERT_NE(nullptr, fixed);
  EXPECT_STREQ("a\\b", fixed);
  // The static buffer passed as the path comes straight back, without being normalised again.
  EXPECT_EQ(fixed, IDL_CanonicalPath(fixed, nullptr, 0));
  EXPECT_STREQ("a\\b", fixed);
}

}  // namespace
