// The icon bank over this test program's own icon resources, the setup's:
// every id of the bank has an icon, so each entry shows an image of its own.
#include "setup/icon_bank.h"

#include <gtest/gtest.h>

#include <set>

namespace setup_ns {
namespace {

TEST(IconBank, KeysReachTheSmallListsEntries) {
  HIMAGELIST small = IconBankList(16);
  ASSERT_NE(nullptr, small);
  // 23 keyed ids, id 71 that no key reaches, ids 23 to 250 and the last four.
  EXPECT_EQ(256, ImageList_GetImageCount(small));
  EXPECT_EQ(0x7F7F7Fu, ImageList_GetBkColor(small));
  int width = 0, height = 0;
  ImageList_GetIconSize(small, &width, &height);
  EXPECT_EQ(16, width);
  struct Case {
    int32_t key;
    int32_t index;  // -1: no entry
  };
  const Case cases[] = {
      {0, 0},    {1, 1},     {2, 2},     {3, 3},     {4, 4},  // ids 1, 14, 254, 2, 3
      {22, 22},                                               // id 21
      {23, 24},  {250, 251},                                  // ids 23 and 250, after id 71
      {254, 252}, {257, 255},                                 // the last four
      {251, -1}, {253, -1},  {258, -1},  {-1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const IconBankEntry* entry = IconBank(c.key);
    if (c.index < 0) {
      EXPECT_EQ(nullptr, entry);
      continue;
    }
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(small, entry->list);
    EXPECT_EQ(c.index, entry->index);
  }
  // No key shows another key's image.
  std::set<int32_t> indexes;
  for (int32_t key = -1; key <= 260; ++key) {
    if (const IconBankEntry* entry = IconBank(key)) EXPECT_TRUE(indexes.insert(entry->index).second) << key;
  }
  EXPECT_EQ(255u, indexes.size());
  // The same entries on every use: the bank is made once.
  EXPECT_EQ(IconBank(3), IconBank(3));
  EXPECT_EQ(256, ImageList_GetImageCount(small));
}

TEST(IconBank, LargerListsHoldTheirOwnSizes) {
  struct Case {
    int32_t pixels;
    int images;  // the ids 1, 14 and 254, and the 32-pixel list's 40, 10, 45, 46, 47
  };
  for (const Case& c : {Case{32, 8}, Case{48, 3}}) {
    HIMAGELIST list = IconBankList(c.pixels);
    ASSERT_NE(nullptr, list);
    int width = 0, height = 0;
    ImageList_GetIconSize(list, &width, &height);
    EXPECT_EQ(c.pixels, width);
    EXPECT_EQ(c.images, ImageList_GetImageCount(list));
  }
  EXPECT_EQ(nullptr, IconBankList(24));
}

TEST(IconBank, LoadIconIntoImageListAppends) {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 8);
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(0, LoadIconIntoImageList(list, 14).index);
  EXPECT_EQ(1, LoadIconIntoImageList(list, 254).index);
  const IconBankEntry missing = LoadIconIntoImageList(list, 999);
  EXPECT_EQ(list, missing.list);
  EXPECT_EQ(0, missing.index);
  EXPECT_EQ(2, ImageList_GetImageCount(list));
  ImageList_Destroy(list);
}

}  // namespace
}  // namespace setup_ns
