// Attribute word, size and time of one path; making and removing one folder.
#include <windows.h>

#include "base/doserror.h"
#include "base/files.h"
#include "dirwalk_internal.h"
#include "base/handles.h"

namespace {

// The 1970 epoch counted in FILETIME units, which are 100 nanoseconds long and start in 1601.
constexpr int64_t kFileTimeOf1970 = 116444736000000000LL;
constexpr int64_t kUnitsPerSecond = 10000000;

struct AttributeBit {
  uint32_t word_bit;
  DWORD win32_flag;
};

// The bits that are copied as they are; writable is the inverse of read-only.
constexpr AttributeBit kPlainBits[] = {
    {IDL_ATTR_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY},
    {IDL_ATTR_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE},
    {IDL_ATTR_COMPRESSED, FILE_ATTRIBUTE_COMPRESSED},
    {IDL_ATTR_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
    {IDL_ATTR_OFFLINE, FILE_ATTRIBUTE_OFFLINE},
    {IDL_ATTR_SYSTEM, FILE_ATTRIBUTE_SYSTEM},
    {IDL_ATTR_TEMPORARY, FILE_ATTRIBUTE_TEMPORARY},
    {IDL_ATTR_ENCRYPTED, FILE_ATTRIBUTE_ENCRYPTED},
};

// Win32 stores read-only and the word stores writable, so that bit is inverted; a read-only hidden
// file yields the hidden bit alone. The mask comes last, so it can also drop the writable bit.
uint32_t WordOf(DWORD win32, uint32_t considered) {
  uint32_t word = (win32 & FILE_ATTRIBUTE_READONLY) ? 0 : IDL_ATTR_WRITABLE;
  for (const AttributeBit& bit : kPlainBits) {
    if (win32 & bit.win32_flag) word |= bit.word_bit;
  }
  return word & considered;
}

}  // namespace

int32_t IDL_GetAttributes(const char* path) {
  DWORD win32 = GetFileAttributesA(path);
  if (win32 == INVALID_FILE_ATTRIBUTES) {
    IDL_SetIoErrFromLastError();
    return -1;
  }
  return static_cast<int32_t>(WordOf(win32, ~0u));
}

// Bits outside the mask keep their present state. With mask 0x30 and values 0x10, a current word
// of 0x20 becomes (0x20 & ~0x30) | (0x30 & 0x10) = 0x10.
bool IDL_SetAttributes(const char* path, uint32_t mask, uint32_t values) {
  DWORD win32 = GetFileAttributesA(path);
  if (win32 == INVALID_FILE_ATTRIBUTES) {
    IDL_SetIoErrFromLastError();
    return false;
  }
  // Compressed, offline and encrypted are not ours to change, so they count
  // as clear; offline is dropped from the request as well.
  const uint32_t current =
      WordOf(win32, IDL_ATTR_DIRECTORY | IDL_ATTR_ARCHIVE | IDL_ATTR_WRITABLE |
                        IDL_ATTR_HIDDEN | IDL_ATTR_SYSTEM | IDL_ATTR_TEMPORARY);
  mask &= ~IDL_ATTR_OFFLINE;
  values &= ~IDL_ATTR_OFFLINE;
  const uint32_t word = (current & ~mask) | (mask & values);

  // SetFileAttributesA replaces the whole set, so flags that should survive must be built up again
  // here. The directory bit takes part in the word but is not passed on.
  DWORD next = 0;
  if (word & IDL_ATTR_ARCHIVE) next |= FILE_ATTRIBUTE_ARCHIVE;
  if (!(word & IDL_ATTR_WRITABLE)) next |= FILE_ATTRIBUTE_READONLY;
  if (word & IDL_ATTR_HIDDEN) next |= FILE_ATTRIBUTE_HIDDEN;
  if (word & IDL_ATTR_SYSTEM) next |= FILE_ATTRIBUTE_SYSTEM;
  if (word & IDL_ATTR_TEMPORARY) next |= FILE_ATTRIBUTE_TEMPORARY;
  if (!SetFileAttributesA(path, next)) {
    IDL_SetIoErrFromLastError();
    return false;
  }
  return true;
}

bool IDL_FileSize(const char* path, uint64_t* size) {
  *size = 0;
  // Sharing for reading only makes the open fail while another handle has the file open for
  // writing.
  T_FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened, so it ends here; the type test
  // turns away devices and pipes. The size stays 0.
  if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK) return false;
  DWORD high = 0;
  DWORD low = GetFileSize(file.get(), &high);
  // INVALID_FILE_SIZE is also a possible low half, as in a file of exactly 0xFFFFFFFF bytes, so
  // only the last error tells the two apart.
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    IDL_SetIoErrFromLastError();
    return false;
  }
  *size = (static_cast<uint64_t>(high) << 32) | low;
  return true;
}

// Half a second is added before the division, which rounds to the nearest second: 4999999 units
// past a second stay in it, 5000000 go to the next.
int64_t LocalSecondsSince1970(const FILETIME& utc) {
  return (LocalTimeSince1970(utc) + kUnitsPerSecond / 2) / kUnitsPerSecond;
}

bool IDL_FileSizeAndTime(const char* path, uint64_t* size, int64_t* seconds, bool* is_directory) {
  *size = 0;
  *seconds = 0;
  if (is_directory != nullptr) *is_directory = false;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
    IDL_SetIoErrFromLastError();
    return false;
  }
  const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (is_directory != nullptr) *is_directory = directory;
  // A folder still reports its time, but its size stays 0.
  if (!directory) *size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  *seconds = LocalSecondsSince1970(data.ftLastWriteTime);
  return true;
}

bool IDL_FileTime(const char* path, int64_t* seconds) {
  *seconds = 0;
  // The attributes first: a search lists the whole folder on some systems,
  // which a copy of many files in one folder pays for every file. A name
  // they do not take (a wildcard) is left to the search.
  FILETIME written;
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  if (GetFileAttributesExA(path, GetFileExInfoStandard, &attributes)) {
    written = attributes.ftLastWriteTime;
  } else {
    WIN32_FIND_DATAA data;
    // If the search fails as well, its error is the one recorded, not that of the attribute query.
    T_FindHandle search(FindFirstFileA(path, &data));
    if (!search.valid()) {
      IDL_SetIoErrFromLastError();
      return false;
    }
    written = data.ftLastWriteTime;
  }
  *seconds = LocalSecondsSince1970(written);
  return true;
}

// The reverse of LocalSecondsSince1970, for whole seconds: scale to units, shift to the 1601
// epoch, then go from local time to UTC. The null arguments leave the creation and access times
// alone, and the handle needs the right to write attributes.
bool SetHandleTime(HANDLE file, int64_t seconds) {
  ULARGE_INTEGER value;
  value.QuadPart = static_cast<uint64_t>(seconds * kUnitsPerSecond + kFileTimeOf1970);
  FILETIME local = {value.LowPart, value.HighPart};
  FILETIME utc;
  if (!LocalFileTimeToFileTime(&local, &utc) || !SetFileTime(file, nullptr, nullptr, &utc)) {
    IDL_SetIoErrFromLastError();
    return false;
  }
  return true;
}

bool IDL_SetFileTime(const char* path, int64_t seconds) {
  // whole-file: the time only: no byte of the file is written
  T_FileHandle file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    IDL_SetIoErrFromLastError();
    return false;
  }
  return SetHandleTime(file.get(), seconds);
}

// Answers 1 for a new folder, 0 when the name is already there and -1 for other failures. A plain
// file of that name gives 0 too, and the error is recorded in that case as well.
int IDL_MakeDir(const char* path) {
  if (CreateDirectoryA(path, nullptr)) return 1;
  const DWORD error = GetLastError();
  IDL_SetIoErr(error);
  return error == ERROR_ALREADY_EXISTS ? 0 : -1;
}

// Success is 0 here, unlike in IDL_MakeDir, where 0 means the name existed. Windows removes a
// folder only when it is empty.
int IDL_RemoveDir(const char* path) {
  if (RemoveDirectoryA(path)) return 0;
  IDL_SetIoErrFromLastError();
  return -1;
}
