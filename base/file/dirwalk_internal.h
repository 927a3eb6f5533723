// What the tree delete needs of a walk beyond T_EntryInfo.
#ifndef BASE_FILE_DIRWALK_INTERNAL_H
#define BASE_FILE_DIRWALK_INTERNAL_H

#include <windows.h>

#include "base/files.h"

// DirWalkNext that also hands out the entry's Win32 attribute flags, which
// tell a junction or directory link (FILE_ATTRIBUTE_REPARSE_POINT) apart from
// a real directory.
bool DirWalkNextRaw(DirWalk* walk, T_EntryInfo* entry, DWORD* win32_attributes);

// Local 100-nanosecond units since 1970 of a Win32 file time.
int64_t LocalTimeSince1970(const FILETIME& utc);
// The same in whole seconds, rounded to the nearest (as IDL_FileTime).
int64_t LocalSecondsSince1970(const FILETIME& utc);

// IDL_SetFileTime on a file open for writing (the error kept as the I/O
// error when it fails).
bool SetHandleTime(HANDLE file, int64_t seconds);

#endif  // BASE_FILE_DIRWALK_INTERNAL_H
