// The logical drives of the machine.
#include "base/drivelist.h"

#include <windows.h>

#include "base/pattern.h"
#include "base/string.h"
#include "listpool.h"

#include <cstring>

namespace {

// Types without a case give 0, which no mask can select, so Fill leaves such drives out.
int32_t DriveTypeBits(UINT win32Type) {
  switch (win32Type) {
  case DRIVE_REMOVABLE:
    return DRIVETYPE_REMOVABLE;
  case DRIVE_FIXED:
    return DRIVETYPE_FIXED;
  case DRIVE_REMOTE:
    return DRIVETYPE_REMOTE;
  case DRIVE_CDROM:
    return DRIVETYPE_CDROM;
  case DRIVE_RAMDISK:
    return DRIVETYPE_RAMDISK;
  default:
    return 0;
  }
}

// Valid only while the list node is the first member of T_DriveEntry.
T_DriveEntry *AsEntry(T_ListNode *node) {
  return reinterpret_cast<T_DriveEntry *>(node);
}

// Compares the drive letter and the colon without regard to case, so "c:" and "C:\x" both match
// "C:\". A lone "c" fails because its second character is the terminator.
bool SameRoot(const char *root, const char *text) {
  if (text == nullptr || text[0] == '\0')
    return false;
  return LowerCaseByte(static_cast<unsigned char>(root[0])) ==
             LowerCaseByte(static_cast<unsigned char>(text[0])) &&
         LowerCaseByte(static_cast<unsigned char>(root[1])) ==
             LowerCaseByte(static_cast<unsigned char>(text[1]));
}

// Refreshes space, volume and device information; false when the drive's
// space cannot be read.
bool Refresh(T_DriveInfo &drive) {
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0,
        totalClusters = 0;
  // Failing here leaves the stored figures and names as they were.
  if (!GetDiskFreeSpaceA(drive.root, &sectorsPerCluster, &bytesPerSector,
                         &freeClusters, &totalClusters))
    return false;
  // Widened before multiplying because byte counts outgrow 32 bits: 8 sectors of 512 bytes make
  // 4096, and 2,000,000 such clusters make 8,192,000,000 bytes.
  const uint64_t bytesPerCluster =
      static_cast<uint64_t>(sectorsPerCluster) * bytesPerSector;
  drive.freeBytes = freeClusters * bytesPerCluster;
  drive.totalBytes = totalClusters * bytesPerCluster;
  // Missing volume information is no failure; the names are emptied so that none from an earlier
  // refresh remain.
  if (!GetVolumeInformationA(drive.root, drive.volumeName,
                             sizeof(drive.volumeName), nullptr, nullptr,
                             nullptr, drive.fileSystem,
                             sizeof(drive.fileSystem))) {
    drive.volumeName[0] = '\0';
    drive.fileSystem[0] = '\0';
  }
  // QueryDosDeviceA wants the device as "C:", without the backslash that the root carries.
  const char device[3] = {drive.root[0], ':', '\0'};
  if (!QueryDosDeviceA(device, drive.deviceName, sizeof(drive.deviceName)))
    drive.deviceName[0] = '\0';
  return true;
}

// Copies everything but the caller's size field.
void CopyInfo(const T_DriveInfo &from, T_DriveInfo *to) {
  memcpy(to->root, from.root, sizeof(to->root));
  memcpy(to->volumeName, from.volumeName, sizeof(to->volumeName));
  memcpy(to->deviceName, from.deviceName, sizeof(to->deviceName));
  memcpy(to->fileSystem, from.fileSystem, sizeof(to->fileSystem));
  to->type = from.type;
  to->freeBytes = from.freeBytes;
  to->totalBytes = from.totalBytes;
}

} // namespace

T_DriveList *T_DriveList::Create() {
  T_DriveList *list =
      static_cast<T_DriveList *>(NewListing(sizeof(T_DriveList), 1024));
  if (list != nullptr)
    list->drives.Init();
  return list;
}

// Appends to the list without emptying it, so a second call adds the same drives again. The result
// is 1 on every path, even when no drive strings could be read.
int32_t T_DriveList::Fill(int32_t mask) {
  char roots[2000];
  // One byte is held back for the terminator written at roots[length]. A result above 1999 would
  // be the size needed, not a length stored.
  const DWORD length = GetLogicalDriveStringsA(1999, roots);
  if (length == 0 || length > 1999)
    return 1;
  roots[length] = '\0';
  // The roots lie one behind the other, each with its terminator, and an empty string ends them:
  // "C:\" is passed in 3 + 1 bytes.
  for (const char *root = roots; *root != '\0'; root += strlen(root) + 1) {
    const int32_t type = DriveTypeBits(GetDriveTypeA(root));
    if (!(type & mask))
      continue;
    T_DriveEntry *entry = static_cast<T_DriveEntry *>(
        PoolAllocMem(pool, sizeof(T_DriveEntry), kMemClear));
    if (entry == nullptr)
      continue;
    entry->info.type = type;
    // Three characters are copied without a terminator, which the zero-filled block already
    // supplies.
    strncpy(entry->info.root, root, 3);
    drives.AddTail(&entry->node);
  }
  return 1;
}

// A non-zero noQuery copies the stored figures as they are. If a refresh fails, the caller's
// record is not touched.
int32_t T_DriveList::Query(T_DriveEntry *entry, T_DriveInfo *info,
                           int32_t noQuery) {
  if (!noQuery && !Refresh(entry->info))
    return 0;
  if (info != nullptr)
    CopyInfo(entry->info, info);
  return 1;
}

T_DriveEntry *T_DriveList::FindRoot(const char *text, T_DriveInfo *info,
                                    int32_t noQuery) {
  for (T_ListNode *node = drives.Next(nullptr); node != nullptr;
       node = drives.Next(node)) {
    T_DriveEntry *entry = AsEntry(node);
    if (!SameRoot(entry->info.root, text))
      continue;
    // Without a record nothing is refreshed, whatever noQuery says. If the matching drive cannot
    // be read, the search ends with null.
    if (info != nullptr && !Query(entry, info, noQuery))
      return nullptr;
    return entry;
  }
  return nullptr;
}

T_DriveEntry *T_DriveList::FindByPattern(const char *patterns,
                                         T_DriveInfo *info, int32_t noQuery) {
  for (T_ListNode *node = drives.Next(nullptr); node != nullptr;
       node = drives.Next(node)) {
    T_DriveEntry *entry = AsEntry(node);
    // The result is not tested: an unreadable drive is still matched by the volume name it holds,
    // empty if it was never read.
    Refresh(entry->info);
    if (!IDL_MatchPatternList(patterns, entry->info.volumeName, 0))
      continue;
    // The figures are fresh already, so noQuery 1 merely copies them, while 0 reads the drive a
    // second time.
    if (info != nullptr && !Query(entry, info, noQuery))
      return nullptr;
    return entry;
  }
  return nullptr;
}
