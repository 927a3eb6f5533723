// The DOS-style error code that every file, directory and path function of
// the library leaves behind when it fails.
//
// The code lives in the run time's per-thread `errno`, so a failing run-time
// file call (fopen, remove) that sets `errno` itself reports through the same
// place. Beside it one process-wide variable keeps the Win32 code from which
// the code was last derived; it is not guarded, so callers that read it from
// several threads must serialise.
#ifndef BASE_DOSERROR_H
#define BASE_DOSERROR_H

#include <cstdint>

// The codes the library sets. Any other value reads "undefined error-code".
enum : int {
  DOSERR_NONE = 0,
  DOSERR_NOT_ALLOWED = 1,  // IDL_Delete: a file while deleting files is off
  DOSERR_NOT_FOUND = 2,
  DOSERR_NO_MEMORY = 12,
  DOSERR_PERMISSION = 13,
  DOSERR_IS_DIRECTORY = 21,  // a folder where a file must be
  DOSERR_INVALID_NAME = 22,
  DOSERR_DISK_FULL = 28,
  DOSERR_NAME_TOO_LONG = 38,  // a path longer than the narrow calls take
  DOSERR_QUOTA = 69,
  DOSERR_UNKNOWN = 201,
  DOSERR_WRITE_PROTECTED = 202,
  DOSERR_IN_USE = 203,
};

// Win32's ERROR_DIRECTORY_NOT_SUPPORTED, which not every SDK's headers
// name: a file's operation met a folder.
constexpr uint32_t IDL_ERROR_DIRECTORY_NOT_SUPPORTED = 336;

// Sets `errno` to the DOS-style code mapped from the Win32 code and keeps the
// Win32 code for IDL_LastWin32Error.
void IDL_SetIoErr(uint32_t win32_code);
// IDL_SetIoErr(GetLastError()).
void IDL_SetIoErrFromLastError();
// The current DOS-style code (`errno`).
int IDL_IoErr();
// The text of the current code.
const char* IDL_IoErrText();
// The constant text of a code.
const char* DosErrorText(int code);
// The Win32 code kept by the last IDL_SetIoErr (0 before any).
uint32_t IDL_LastWin32Error();

#endif  // BASE_DOSERROR_H
