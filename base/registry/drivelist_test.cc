/*
 * Checks the drive list against the drives Windows itself reports, so the expectations on order
 * and figures follow the machine. Each test fills its own list with a type mask and then looks
 * drives up by root or by volume name. The lookups also show when a drive's figures are read,
 * since a freshly filled entry holds only its type and root.
 */
#include "base/drivelist.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Joins the roots in list order, for example "C:\Z:\".
std::string Roots(T_DriveList *list) {
  std::string roots;
  for (T_ListNode *node = list->drives.Next(nullptr); node != nullptr;
       node = list->drives.Next(node))
    roots += reinterpret_cast<T_DriveEntry *>(node)->info.root;
  return roots;
}

TEST(DriveListTest, FillListsTheDrivesOfTheMaskInDriveOrder) {
  ListingPtr<T_DriveList> list(T_DriveList::Create());
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->Fill(0x1F));
  // Wine's system drive and its drive for the host's root.
  const std::string all = Roots(list.get());
  EXPECT_NE(std::string::npos, all.find("C:\\")) << all;
  EXPECT_NE(std::string::npos, all.find("Z:\\")) << all;

  char expected[256] = {};
  // The zeroed buffer and the byte held back keep the list of roots terminated.
  ASSERT_NE(0u, GetLogicalDriveStringsA(sizeof(expected) - 1, expected));
  std::string inOrder;
  for (const char *root = expected; *root; root += strlen(root) + 1)
    inOrder += std::string(root, 3);
  EXPECT_EQ(inOrder, all);

  ListingPtr<T_DriveList> none(T_DriveList::Create());
  // A mask of 0 selects no drive, yet the call succeeds.
  EXPECT_TRUE(none->Fill(0));
  EXPECT_EQ("", Roots(none.get()));
}

TEST(DriveListTest, FindRootMatchesTheFirstTwoCharacters) {
  ListingPtr<T_DriveList> list(T_DriveList::Create());
  list->Fill(DRIVETYPE_FIXED | DRIVETYPE_REMOTE);
  for (const char *text : {"c:", "C:\\x", "C:"}) {
    SCOPED_TRACE(text);
    T_DriveEntry *entry = list->FindRoot(text, nullptr, 0);
    ASSERT_NE(nullptr, entry);
    EXPECT_STREQ("C:\\", entry->info.root);
  }
  // A single letter has no colon to compare, so it matches nothing.
  EXPECT_EQ(nullptr, list->FindRoot("c", nullptr, 0));
  EXPECT_EQ(nullptr, list->FindRoot("", nullptr, 0));

  T_DriveInfo info;
  // The filler shows which fields get written, and the size set after it must survive the lookups.
  memset(&info, 0x55, sizeof(info));
  info.size = sizeof(info);
  // Not queried yet: the record gets the entry as it is.
  ASSERT_NE(nullptr, list->FindRoot("c:", &info, 1));
  EXPECT_STREQ("C:\\", info.root);
  EXPECT_EQ(DRIVETYPE_FIXED, info.type);
  // The loop above passed no record, so nothing has refreshed the entry and its total is still
  // zero.
  EXPECT_EQ(0u, info.totalBytes);
  EXPECT_EQ(sizeof(info), info.size);

  ASSERT_NE(nullptr, list->FindRoot("c:", &info, 0));
  EXPECT_GT(info.totalBytes, 0u);
  EXPECT_LE(info.freeBytes, info.totalBytes);
  EXPECT_STRNE("", info.fileSystem);
  EXPECT_STRNE("", info.deviceName);
}

TEST(DriveListTest, FindByPatternQueriesEveryDriveTried) {
  ListingPtr<T_DriveList> list(T_DriveList::Create());
  list->Fill(DRIVETYPE_FIXED);
  T_DriveInfo info = {};
  // The total is filled despite noQuery 1, because the search refreshes each drive before matching
  // its volume name.
  T_DriveEntry *first = list->FindByPattern("*", &info, 1);
  ASSERT_NE(nullptr, first);
  EXPECT_GT(info.totalBytes, 0u);
  EXPECT_EQ(nullptr, list->FindByPattern("no such volume?", &info, 0));
}

} // namespace
