// The machine's logical drives of chosen types, in drive order, with their
// volume and space information. Freed with T_Listing::Delete.
#ifndef BASE_DRIVELIST_H
#define BASE_DRIVELIST_H

#include "base/list.h"
#include "base/reglist.h"

#include <cstdint>

// Drive type bits (from GetDriveTypeA); 0 for any other type.
enum : int32_t {
  DRIVETYPE_REMOVABLE = 1,
  DRIVETYPE_FIXED = 2,
  DRIVETYPE_REMOTE = 4,
  DRIVETYPE_CDROM = 8,
  DRIVETYPE_RAMDISK = 16,
};

// The caller's copy of a drive's information.
struct T_DriveInfo {
  uint16_t size;        // set by the caller; nothing reads it
  char root[4];         // "X:\"
  char volumeName[256];
  char deviceName[256]; // QueryDosDeviceA target of "X:"
  char fileSystem[64];
  int32_t type;         // drive type bits
  uint64_t freeBytes;
  uint64_t totalBytes;
};

struct T_DriveEntry {
  T_ListNode node;
  T_DriveInfo info;
};

struct T_DriveList : T_Listing {
  T_List drives; // T_DriveEntry nodes in the order added

  // A new empty listing, or null.
  static T_DriveList *Create();

  // Appends every logical drive whose type bits meet the mask. Always true.
  int32_t Fill(int32_t mask);

  // The first drive whose root matches the first two characters of `text`
  // (without regard to case). With a record, the drive is queried (unless
  // `noQuery`) and copied into it; null when that fails.
  T_DriveEntry *FindRoot(const char *text, T_DriveInfo *info, int32_t noQuery);

  // The first drive whose volume name matches the pattern list; every drive
  // tried is queried first. With a record, filled as by FindRoot.
  T_DriveEntry *FindByPattern(const char *patterns, T_DriveInfo *info,
                              int32_t noQuery);

  // Refreshes the entry's space, volume and device information (unless
  // `noQuery`) and copies it into the record when one is given. False when
  // the drive's space cannot be read (no media, for example).
  int32_t Query(T_DriveEntry *entry, T_DriveInfo *info, int32_t noQuery);
};

#endif
