/*
 * Runs the sorted directory listing against a real folder that the fixture builds and removes
 * around each test. Most checks add the folder with some suffix, flags or pattern list and compare
 * the text from Walk, which joins the entries in listing order as name and kind. Other checks
 * cover the folder stored with an entry, adding one folder twice, and a folder that does not
 * exist.
 */
#include "base/dirlist.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

const char *const kFiles[] = {"b.txt", "A.TXT", "c.dat"};
const char *const kDirs[] = {"sub", "Dir2", "x.txt"};

// A fresh folder of three files and three folders, removed afterwards.
class DirListTest : public ::testing::Test {
protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_NE(0u, GetTempPathA(sizeof(temp), temp));
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = std::string(temp) + "KorvalDirList" +
           std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr));
    // The temporary stream closes the file at the end of each statement, so no open handle hinders
    // the later deletion.
    for (const char *name : kFiles)
      std::ofstream(dir_ + "\\" + name) << name;
    for (const char *name : kDirs)
      ASSERT_TRUE(CreateDirectoryA((dir_ + "\\" + name).c_str(), nullptr));
  }
  void TearDown() override {
    for (const char *name : kFiles)
      DeleteFileA((dir_ + "\\" + name).c_str());
    for (const char *name : kDirs)
      RemoveDirectoryA((dir_ + "\\" + name).c_str());
    // RemoveDirectoryA takes only empty folders, so the files and subfolders have to go first.
    RemoveDirectoryA(dir_.c_str());
  }

  // The listing walked in order as "name/kind".
  static std::string Walk(T_DirList *list) {
    std::string walked;
    T_EntryInfo info;
    info.size = sizeof(info);
    // Passing the last entry back in moves the walk on, and a null entry starts it.
    for (T_DirEntry *entry = list->Next(nullptr, &info); entry != nullptr;
         entry = list->Next(entry, &info)) {
      EXPECT_STREQ(entry->name, info.name);
      if (!walked.empty())
        walked += ' ';
      walked += std::string(info.name) + "/" + std::to_string(info.kind);
    }
    return walked;
  }

  std::string dir_;
};

TEST_F(DirListTest, ListsByNameWithoutRegardToCase) {
  // Flags of 3 select files and folders. In "[s-z]*;c*" the first pattern takes sub and x.txt and
  // the second takes c.dat. A pattern that matches nothing still succeeds, with an empty walk.
  const struct {
    const char *suffix;
    int32_t flags;
    const char *walk;
  } cases[] = {
      {"", 3, "A.TXT/0 b.txt/0 c.dat/0 Dir2/1 sub/1 x.txt/1"},
      {"\\", 3, "A.TXT/0 b.txt/0 c.dat/0 Dir2/1 sub/1 x.txt/1"},
      {"", DIRLIST_FILES, "A.TXT/0 b.txt/0 c.dat/0"},
      {"", DIRLIST_DIRS, "Dir2/1 sub/1 x.txt/1"},
      // A wildcard last part selects files and folders alike.
      {"\\*.txt", 3, "A.TXT/0 b.txt/0 x.txt/1"},
      {"\\*.txt", DIRLIST_FILES, "A.TXT/0 b.txt/0"},
      {"\\[s-z]*;c*", 3, "c.dat/0 sub/1 x.txt/1"},
      {"\\*.none", 3, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.suffix);
    ListingPtr<T_DirList> list(T_DirList::Create());
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->AddDir((dir_ + c.suffix).c_str(), c.flags));
    EXPECT_EQ(c.walk, Walk(list.get()));
  }
}

TEST_F(DirListTest, EntriesKeepTheirFolder) {
  ListingPtr<T_DirList> list(T_DirList::Create());
  ASSERT_TRUE(list->AddDir((dir_ + "\\*.dat").c_str(), 3));
  T_DirEntry *entry = list->Next(nullptr, nullptr);
  ASSERT_NE(nullptr, entry);
  // The folder keeps its trailing separator once the pattern is cut off.
  EXPECT_EQ(dir_ + "\\", entry->dir);
  EXPECT_STREQ(entry->dir, list->currentDir);
  EXPECT_EQ(0, entry->kind);
}

// With usePattern 0 the list "s*;c*" is ignored although it is passed, and all six names appear.
TEST_F(DirListTest, PatternListOnlyWhenAsked) {
  ListingPtr<T_DirList> list(T_DirList::Create());
  EXPECT_TRUE(list->AddDirPattern(dir_.c_str(), 3, "s*;c*", 1));
  EXPECT_EQ("c.dat/0 sub/1", Walk(list.get()));
  ListingPtr<T_DirList> all(T_DirList::Create());
  EXPECT_TRUE(all->AddDirPattern(dir_.c_str(), 3, "s*;c*", 0));
  EXPECT_EQ("A.TXT/0 b.txt/0 c.dat/0 Dir2/1 sub/1 x.txt/1", Walk(all.get()));
}

TEST_F(DirListTest, SameFolderTwiceListsEachNameOnceButCountsTwice) {
  ListingPtr<T_DirList> list(T_DirList::Create());
  ASSERT_TRUE(list->AddDir(dir_.c_str(), 3));
  ASSERT_TRUE(list->AddDir(dir_.c_str(), 3));
  EXPECT_EQ("A.TXT/0 b.txt/0 c.dat/0 Dir2/1 sub/1 x.txt/1", Walk(list.get()));
  // Three files met twice make 6, while the walk above still shows each name once.
  EXPECT_EQ(6, list->files);
  EXPECT_EQ(6, list->dirs);
}

TEST_F(DirListTest, MissingFolderFails) {
  ListingPtr<T_DirList> list(T_DirList::Create());
  EXPECT_FALSE(list->AddDir((dir_ + "\\none").c_str(), 3));
  // A failed add must leave the list usable and empty.
  EXPECT_EQ(nullptr, list->Next(nullptr, nullptr));
}

} // namespace
