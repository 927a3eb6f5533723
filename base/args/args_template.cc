// Splitting the template into items and finding keywords among them.
#include <cstring>

#include "args_internal.h"
#include "base/string.h"

namespace {

// Splits the template into a list of items and looks words up in that list. For each entry
// ArgsReadTemplate runs ScanItem twice, first to check and measure it, then to fill a single pool
// block with the item, its name and its alias. An entry's position in the template is its slot
// index. ArgsFindKeyword walks the finished list in template order.
uint16_t ModifierBit(char letter) {
  switch (letter) {
    case 'a': case 'A': return kArgAlways;
    case 'b': case 'B': return kArgGroup;
    case 'f': case 'F': return kArgFinal;
    case 'k': case 'K': return kArgKeyword;
    case 'm': case 'M': return kArgMultiple;
    case 'n': case 'N': return kArgNumber;
    case 'r': case 'R': return kArgRaw;
    case 's': case 'S': return kArgSwitch;
    case 't': case 'T': return kArgToggle;
    default: return 0;
  }
}

bool EndsItem(char c) { return c == 0 || c == ' ' || c == ','; }

// Reads the item that starts at *pos. The first pass only measures, the second
// (with `item`) copies the name and alias into the item's own block.
bool ScanItem(const char** pos, uint16_t* flags, size_t* name_length,
              size_t* alias_length, T_ArgItem* item) {
  const char* p = *pos;
  bool in_alias = false;
  *flags = 0;
  *name_length = 0;
  *alias_length = 0;
  while (!EndsItem(*p)) {
    if (*p == '=') {
      if (in_alias) return false;
      in_alias = true;
      ++p;
    } else if (*p == '/') {
      const uint16_t bit = ModifierBit(p[1]);
      // Also catches a "/" at the very end, so the step of 2 cannot pass the terminator.
      if (bit == 0) return false;
      *flags |= bit;
      p += 2;
    } else {
      if (in_alias) {
        if (item) item->alias[*alias_length] = *p;
        ++*alias_length;
      } else {
        if (item) item->name[*name_length] = *p;
        ++*name_length;
      }
      ++p;
    }
  }
  *pos = p;
  return true;
}

}  // namespace

bool ArgsReadTemplate(T_ArgsResult* args) {
  const char* p = args->tmpl;
  unsigned count = 0;
  unsigned final_or_multiple = 0;
  for (;;) {
    while (*p == ' ' || *p == ',') ++p;
    if (*p == 0) break;

    const char* start = p;
    uint16_t flags;
    size_t name_length, alias_length;
    if (!ScanItem(&p, &flags, &name_length, &alias_length, nullptr)) return false;
    // Keeps every slot index below slot_count; without slots, any entry fails.
    if (count >= args->slot_count) return false;
    if (flags & (kArgFinal | kArgMultiple)) ++final_or_multiple;

    // For "NAME=N/K" the lengths are 4 and 1, so 7 bytes follow the item: both texts and their
    // terminators, which come from the clearing.
    auto* item = static_cast<T_ArgItem*>(PoolAllocMem(
        args->pool, sizeof(T_ArgItem) + name_length + alias_length + 2, kMemClear));
    if (item == nullptr) return false;
    item->name = reinterpret_cast<char*>(item + 1);
    item->alias = item->name + name_length + 1;
    ScanItem(&start, &flags, &name_length, &alias_length, item);
    item->slot = static_cast<uint16_t>(count++);
    item->flags = flags;
    args->items.AddTail(&item->node);
  }
  // At most one entry may carry /F or /M; one with both counts once.
  return final_or_multiple <= 1;
}

T_ArgItem* ArgsFindKeyword(const T_ArgsResult* args, const char* word) {
  // An empty word would otherwise match an entry without a name, such as "/S".
  if (*word == 0) return nullptr;
  for (T_ArgItem* item = ArgsFirstItem(args); item; item = ArgsNextItem(args, item)) {
    // A used item no longer matches, except /M, which can be named again.
    if ((item->flags & kArgUsed) && !(item->flags & kArgMultiple)) continue;
    if (IDL_StrCmpNoCase(item->name, word) == 0) return item;
    if (item->alias[0] && IDL_StrCmpNoCase(item->alias, word) == 0) return item;
  }
  return nullptr;
}
