// The icon bank: the program's own icon resources loaded once into three
// image lists (16, 32 and 48 pixels), handed out by small key numbers so
// that pages never load a resource themselves.
#ifndef SETUP_ICON_BANK_H_
#define SETUP_ICON_BANK_H_

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

namespace setup_ns {

struct IconBankEntry {
  HIMAGELIST list;
  int32_t index;  // 0 when the icon resource is missing
};

// Loads the setup program's icon resource, appends it to the list and
// destroys the icon handle; the index is 0 when the icon is missing.
IconBankEntry LoadIconIntoImageList(HIMAGELIST list, int32_t resource_id);

// The entry of the 16-pixel list: keys 0 to 22 the entries in order, 23 to
// 250 the entries after the one no key reaches, 254 to 257 the last four;
// null for any other key or when the bank cannot be made.
const IconBankEntry* IconBank(int32_t key);

// The bank's list of 16, 32 or 48 pixels (made on first use); null for any
// other size.
HIMAGELIST IconBankList(int32_t pixels);

}  // namespace setup_ns

#endif  // SETUP_ICON_BANK_H_
