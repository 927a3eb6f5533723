// The icon bank over this test program's own icon resources (ids 1, 2, 3,
// 14 and 254; every other id of the bank has none).
#include "setup/icon_bank.h"

#include <gtest/gtest.h>

namespace setup_ns {
namespace {

TEST(IconBank, KeysReachTheSmallListAndMissingIconsGiveIndexZero) {
  HIMAGELIST small = IconBankList(16);
  ASSERT_NE(nullptr, small);
  // Ids 1, 14, 254, 2 and 3 are there and fill the first five images.
  EXPECT_EQ(5, ImageList_GetImageCount(small));
  EXPECT_EQ(0x7F7F7Fu, ImageList_GetBkColor(small));
  int width = 0, height = 0;
  ImageList_GetIconSize(small, &width, &height);
  EXPECT_EQ(16, width);
  struct Case {
    int32_t key;
    int32_t index;  // -1: no entry
  };
  const Case cases[] = {
      {0, 0},    {1, 1},     {2, 2},    {3, 3},  {4, 4},  // ids 1, 14, 254, 2, 3
      {5, 0},                                              // id 4: no icon
      {22, 0},   {23, 0},    {250, 0},                     // ids 22, 23, 250: no icon
      {254, 0},  {257, 0},                                 // the last four
      {251, -1}, {253, -1},  {258, -1}, {-1, -1},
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
  // The same entries on every use: the bank is made once.
  EXPECT_EQ(IconBank(3), IconBank(3));
  EXPECT_EQ(5, ImageList_GetImageCount(small));
}

TEST(IconBank, LargerListsHoldTheirOwnSizes) {
  struct Case {
    int32_t pixels;
    int images;  // of the ids 1, 14 and 254 (and the 32-pixel list's others)
  };
  for (const Case& c : {Case{32, 3}, Case{48, 3}}) {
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
