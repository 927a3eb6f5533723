/*
 * Builds three image lists of 16, 32 and 48 pixels from the program's icon resources and gives
 * access to them by key or by size. IconBank and IconBankList both go through MadeBank, which
 * makes the whole bank on first use. IconBank serves the 16-pixel list only, and its key
 * arithmetic depends on the exact order in IdsOfList. If a list cannot be created, all are dropped
 * and the next call tries again.
 */
#include "setup/icon_bank.h"

#include <vector>

namespace setup_ns {
namespace {

constexpr COLORREF kBackground = 0x7F7F7F;
constexpr int kGrowBy = 8;
// Keys 254 to 257 reach the last four entries of the 16-pixel list.
constexpr int32_t kLastKeys = 254;
constexpr int32_t kLastKeyCount = 4;
constexpr int32_t kPlainKeys = 23;
constexpr int32_t kShiftedKeysEnd = 250;

struct ListShape {
  int pixels;
  int initial;
};
constexpr ListShape kLists[3] = {{16, 250}, {32, 45}, {48, 4}};

// The resource ids in the order of each list's entries.
std::vector<int32_t> IdsOfList(int list) {
  // In the 16-pixel list ids 1, 14 and 254 take positions 0 to 2, ids 2 to 13 and 15 to 22
  // positions 3 to 22, id 71 position 23, ids 23 to 250 positions 24 to 251, and the last four 252
  // to 255. Inserting an id shifts all keys behind it.
  std::vector<int32_t> ids = {1, 14, 254};
  if (list == 0) {
    for (int32_t id = 2; id <= 13; ++id) ids.push_back(id);
    for (int32_t id = 15; id <= 22; ++id) ids.push_back(id);
    ids.push_back(71);  // no key reaches it
    for (int32_t id = 23; id <= kShiftedKeysEnd; ++id) ids.push_back(id);
    for (int32_t id = 255; id <= 258; ++id) ids.push_back(id);
  } else if (list == 1) {
    for (int32_t id : {40, 10, 45, 46, 47}) ids.push_back(id);
  }
  return ids;
}

struct Bank {
  bool made = false;
  HIMAGELIST lists[3] = {};
  std::vector<IconBankEntry> entries[3];
};

Bank& TheBank() {
  // Made on first use and kept to the end of the process.
  static Bank bank;
  return bank;
}

// Also works on a half-made bank, where lists not yet created are null. The entries hold list
// handles, so they go together with the lists.
void Unmake(Bank& bank) {
  for (int list = 0; list < 3; ++list) {
    if (bank.lists[list] != nullptr) ImageList_Destroy(bank.lists[list]);
    bank.lists[list] = nullptr;
    bank.entries[list].clear();
  }
}

bool MakeBank(Bank& bank) {
  static bool controls_ready = false;
  if (!controls_ready) {
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&init);
    controls_ready = true;
  }
  for (int list = 0; list < 3; ++list) {
    const ListShape& shape = kLists[list];
    bank.lists[list] = ImageList_Create(shape.pixels, shape.pixels, ILC_COLOR32 | ILC_MASK, shape.initial, kGrowBy);
    if (bank.lists[list] == nullptr) {
      // A retry has to start empty, or it would append the entries of the finished lists a second
      // time.
      Unmake(bank);
      return false;
    }
    ImageList_SetBkColor(bank.lists[list], kBackground);
    for (int32_t id : IdsOfList(list)) {
      // An entry is added even when its icon fails to load, so the positions behind it keep
      // matching their keys.
      bank.entries[list].push_back(LoadIconIntoImageList(bank.lists[list], id));
    }
  }
  bank.made = true;
  return true;
}

Bank* MadeBank() {
  Bank& bank = TheBank();
  if (!bank.made && !MakeBank(bank)) return nullptr;
  return &bank;
}

}  // namespace

IconBankEntry LoadIconIntoImageList(HIMAGELIST list, int32_t resource_id) {
  IconBankEntry entry{list, 0};
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(resource_id));
  if (icon == nullptr) return entry;
  // Index -1 appends the icon instead of replacing an image.
  const int index = ImageList_ReplaceIcon(list, -1, icon);
  DestroyIcon(icon);
  // A failure gives -1 and leaves the index at 0, so such an entry shows the list's first image.
  if (index > 0) entry.index = index;
  return entry;
}

const IconBankEntry* IconBank(int32_t key) {
  Bank* bank = MadeBank();
  if (bank == nullptr) return nullptr;
  const std::vector<IconBankEntry>& small = bank->entries[0];
  const int32_t count = static_cast<int32_t>(small.size());
  int32_t at = -1;
  if (key >= 0 && key < kPlainKeys) {
    at = key;
  } else if (key >= kPlainKeys && key <= kShiftedKeysEnd) {
    // Steps over id 71 at position 23: key 23 reads position 24 and key 250 position 251.
    at = key + 1;
  } else if (key >= kLastKeys && key < kLastKeys + kLastKeyCount) {
    // Counted from the end: with 256 entries key 254 reads position 252 and key 257 position 255.
    at = count - kLastKeyCount + (key - kLastKeys);
  }
  // The pointer stays valid because the entries are not changed once the bank is made.
  return at >= 0 && at < count ? &small[at] : nullptr;
}

// Only the exact sizes 16, 32 and 48 match; 24, for example, gives null.
HIMAGELIST IconBankList(int32_t pixels) {
  Bank* bank = MadeBank();
  if (bank == nullptr) return nullptr;
  for (int list = 0; list < 3; ++list) {
    if (kLists[list].pixels == pixels) return bank->lists[list];
  }
  return nullptr;
}

}  // namespace setup_ns
