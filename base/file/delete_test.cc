#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/doserror.h"
#include "base/files.h"
#include "base/testing/directory_link.h"
#include "base/testing/test_tree.h"
#include "base/handles.h"

namespace {

// Every path below the root, relative, folders with a trailing "\\".
// Links are listed but not entered.
void Collect(const std::string& root, const std::string& relative, std::set<std::string>* out) {
  WIN32_FIND_DATAA data;
  T_FindHandle search(FindFirstFileA((root + "\\" + relative + "*").c_str(), &data));
  if (!search.valid()) return;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out->insert(relative + name + "\\");
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        Collect(root, relative + name + "\\", out);
      }
    } else {
      out->insert(relative + name);
    }
  } while (FindNextFileA(search.get(), &data));
}

std::set<std::string> Listing(const TestTree& tree, const std::string& folder) {
  std::set<std::string> out;
  Collect(tree.Path(folder), "", &out);
  return out;
}

TEST(Delete, PathItselfGivesTheCodes) {
  TestTree tree;
  errno = 0;
  EXPECT_EQ(0, IDL_Delete(tree.Path("missing").c_str(), 1, 1, 1, nullptr, nullptr, nullptr));
  EXPECT_EQ(2, IDL_IoErr());
  EXPECT_EQ(0, IDL_Delete(tree.Path("no\\such\\path").c_str(), 1, 1, 1, nullptr, nullptr, nullptr));
  EXPECT_EQ(2, IDL_IoErr());

  const std::string read_only = tree.Write("ro.txt", "x");
  SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(-1, IDL_Delete(read_only.c_str(), 1, 1, 1, nullptr, nullptr, nullptr));
  EXPECT_EQ(13, IDL_IoErr());
  EXPECT_TRUE(tree.Exists("ro.txt"));

  // A file while deleting files is off; the file patterns are not asked.
  const std::string file = tree.Write("f.txt", "x");
  EXPECT_EQ(-1, IDL_Delete(file.c_str(), 1, 0, 1, nullptr, nullptr, nullptr));
  EXPECT_EQ(1, IDL_IoErr());
  EXPECT_STREQ("undefined error-code", IDL_IoErrText());
  EXPECT_EQ(0, IDL_Delete(file.c_str(), 0, 1, 0, nullptr, "*.none", nullptr));
  EXPECT_FALSE(tree.Exists("f.txt"));
}

TEST(Delete, AllOfATree) {
  TestTree tree;
  tree.Write("t\\a.txt", "x");
  tree.Write("t\\sub\\b.bin", "x");
  tree.Write("t\\sub\\deeper\\c", "x");
  tree.MakeDir("t\\empty");
  EXPECT_EQ(0, IDL_DeleteAll(tree.Path("t").c_str()));
  EXPECT_EQ(0, IDL_IoErr());
  EXPECT_FALSE(tree.Exists("t"));
}

TEST(Delete, FilePatternKeepsExactlyTheFoldersThatStillHoldFiles) {
  TestTree tree;
  tree.Write("t\\keep.txt", "x");
  tree.Write("t\\a.tmp", "x");
  tree.Write("t\\s1\\b.tmp", "x");               // emptied: removed
  tree.Write("t\\s2\\c.txt", "x");               // keeps c.txt
  tree.Write("t\\s2\\d.TMP", "x");
  tree.Write("t\\s3\\s4\\e.tmp", "x");           // both removed
  tree.Write("t\\s5\\s6\\f.txt", "x");           // s6 keeps a file, so s5 stays
  tree.MakeDir("t\\s7");                         // empty: removed
  tree.Write("t\\z\\g.tmp", "x");                // after a kept sibling: still done
  EXPECT_EQ(0, IDL_Delete(tree.Path("t").c_str(), 1, 1, 1, nullptr, "*.tmp", nullptr));
  EXPECT_EQ(0, IDL_IoErr());
  const std::set<std::string> expected = {
      "keep.txt", "s2\\", "s2\\c.txt", "s5\\", "s5\\s6\\", "s5\\s6\\f.txt",
  };
  EXPECT_EQ(expected, Listing(tree, "t"));

  // The same tree once more from its deepest kept file: nothing but the
  // matching files goes when folders are not to be removed.
  tree.Write("u\\a.tmp", "x");
  tree.Write("u\\s1\\b.tmp", "x");
  tree.Write("u\\s1\\c.txt", "x");
  tree.MakeDir("u\\s2");
  EXPECT_EQ(0, IDL_Delete(tree.Path("u").c_str(), 0, 1, 1, nullptr, "*.tmp", nullptr));
  EXPECT_EQ((std::set<std::string>{"s1\\", "s1\\c.txt", "s2\\"}), Listing(tree, "u"));
}

TEST(Delete, FolderPatternsAndRecursion) {
  TestTree tree;
  tree.MakeDir("t\\empty_y");               // removed by the first try, name or not
  tree.Write("t\\full_x\\a", "x");          // emptied and matching: removed
  tree.Write("t\\full_y\\b", "x");          // emptied, not matching: stays
  tree.Write("t\\c", "x");
  EXPECT_EQ(0, IDL_Delete(tree.Path("t").c_str(), 1, 1, 1, "*_x", nullptr, nullptr));
  EXPECT_EQ((std::set<std::string>{"full_y\\"}), Listing(tree, "t"));

  // Without recursion the sub-folders are left alone and their parent stays.
  tree.Write("r\\a", "x");
  tree.Write("r\\sub\\b", "x");
  EXPECT_EQ(0, IDL_Delete(tree.Path("r").c_str(), 1, 1, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ((std::set<std::string>{"sub\\", "sub\\b"}), Listing(tree, "r"));

  // Files not to be deleted keep every folder.
  EXPECT_EQ(0, IDL_Delete(tree.Path("r").c_str(), 1, 0, 1, nullptr, nullptr, nullptr));
  EXPECT_EQ((std::set<std::string>{"sub\\", "sub\\b"}), Listing(tree, "r"));
}

TEST(Delete, FailingFileStopsTheDeleteWithItsCode) {
  TestTree tree;
  tree.Write("t\\a\\ro.txt", "x");
  SetFileAttributesA(tree.Path("t\\a\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(-1, IDL_DeleteAll(tree.Path("t").c_str()));
  EXPECT_EQ(13, IDL_IoErr());
  EXPECT_TRUE(tree.Exists("t\\a\\ro.txt"));

  // A file that another handle holds without delete sharing.
  tree.Write("u\\busy.txt", "x");
  T_FileHandle holder(CreateFileA(tree.Path("u\\busy.txt").c_str(), GENERIC_READ,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.valid());
  EXPECT_EQ(-1, IDL_DeleteAll(tree.Path("u").c_str()));
  EXPECT_EQ(13, IDL_IoErr());
  EXPECT_TRUE(tree.Exists("u\\busy.txt"));
}

// --- Junctions and directory links --------------------------------------

TEST(Delete, NeverEntersAJunctionOrDirectoryLink) {
  TestTree tree;
  base_testing::DirectoryLinks links;
  tree.Write("outside\\precious.txt", "keep me");
  tree.Write("outside\\deeper\\also.txt", "keep me too");
  tree.Write("t\\a.txt", "x");
  tree.Write("t\\sub\\b.txt", "x");
  if (!links.Make(tree.Path("t\\sub\\link"), tree.Path("outside"))) {
    GTEST_SKIP() << "no junction or directory link can be made here";
  }
  const std::set<std::string> outside = {"deeper\\", "deeper\\also.txt", "precious.txt"};

  // Files only: the link stays and nothing behind it is touched.
  EXPECT_EQ(0, IDL_Delete(tree.Path("t").c_str(), 0, 1, 1, nullptr, nullptr, nullptr));
  EXPECT_EQ((std::set<std::string>{"sub\\", "sub\\link\\"}), Listing(tree, "t"));
  EXPECT_EQ(outside, Listing(tree, "outside"));

  // Folders too: at most the link itself goes, whatever its name, like an
  // empty folder. (Windows removes a link with RemoveDirectoryA; Wine refuses
  // for a link to a folder that is not empty.)
  if (IDL_Delete(tree.Path("t").c_str(), 1, 1, 1, "nomatch", nullptr, nullptr) == 0) {
    EXPECT_EQ((std::set<std::string>{"sub\\"}), Listing(tree, "t"));
  }
  EXPECT_EQ(outside, Listing(tree, "outside"));
  const int result = IDL_DeleteAll(tree.Path("t").c_str());
  EXPECT_EQ(outside, Listing(tree, "outside"));
  if (result == 0) EXPECT_FALSE(tree.Exists("t"));

  // The link given as the path itself is not entered either.
  tree.Write("v\\c.txt", "x");
  if (links.Make(tree.Path("v\\link"), tree.Path("outside"))) {
    EXPECT_EQ(0, IDL_Delete(tree.Path("v\\link").c_str(), 0, 1, 1, nullptr, nullptr, nullptr));
    EXPECT_EQ(outside, Listing(tree, "outside"));
  }
}

}  // namespace
