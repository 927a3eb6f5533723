/*
 * Keeps the reason of a failed I/O operation in two forms: a small code in errno and the raw Win32
 * code beside it. IDL_SetIoErr writes both, and the readers return one or the other. Code that
 * sets errno directly leaves the Win32 code as it was, so the two can describe different failures.
 */
#include "base/doserror.h"

#include <windows.h>

#include <cerrno>

namespace {

// Not guarded: the kept code is advisory, read by the thread that just failed.
uint32_t g_last_win32_error = 0;

// Several Win32 codes share one result, so the cause cannot be recovered from errno alone: an
// existing target and a sharing violation both read as in use.
int DosCodeOf(uint32_t win32_code) {
  switch (win32_code) {
    case ERROR_SUCCESS:
      return DOSERR_NONE;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return DOSERR_NOT_FOUND;
    case ERROR_ACCESS_DENIED:
      return DOSERR_PERMISSION;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return DOSERR_NO_MEMORY;
    case ERROR_WRITE_PROTECT:
      return DOSERR_WRITE_PROTECTED;
    case ERROR_SHARING_VIOLATION:
    case ERROR_ALREADY_EXISTS:
    case ERROR_USER_MAPPED_FILE:
      return DOSERR_IN_USE;
    case ERROR_INVALID_NAME:
      return DOSERR_INVALID_NAME;
    case ERROR_NOT_ENOUGH_QUOTA:
      return DOSERR_QUOTA;
    // The run time's own codes for these, so that a failing run-time call
    // that sets errno itself reads the same.
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return DOSERR_DISK_FULL;
    case IDL_ERROR_DIRECTORY_NOT_SUPPORTED:
      return DOSERR_IS_DIRECTORY;
    case ERROR_FILENAME_EXCED_RANGE:
      return DOSERR_NAME_TOO_LONG;
    default:
      return DOSERR_UNKNOWN;
  }
}

}  // namespace

void IDL_SetIoErr(uint32_t win32_code) {
  g_last_win32_error = win32_code;
  errno = DosCodeOf(win32_code);
}

// Call it straight after the failing call, before another Win32 call can replace the last error.
void IDL_SetIoErrFromLastError() { IDL_SetIoErr(GetLastError()); }

int IDL_IoErr() { return errno; }

const char* IDL_IoErrText() { return DosErrorText(errno); }

// Returns string literals, which the caller must not free or change.
const char* DosErrorText(int code) {
  switch (code) {
    case DOSERR_NONE:
      return "no error";
    case DOSERR_NOT_FOUND:
      return "No such file or directory";
    case DOSERR_NO_MEMORY:
      return "Not enough memory";
    case DOSERR_PERMISSION:
      return "Permission denied";
    case DOSERR_INVALID_NAME:
      return "Invalid argument or name";
    case DOSERR_IS_DIRECTORY:
      return "Is a directory, not a file";
    case DOSERR_DISK_FULL:
      return "There is not enough space on the disk";
    case DOSERR_NAME_TOO_LONG:
      return "The file name or path is too long";
    case DOSERR_QUOTA:
      return "Not enough quota is available to process this command";
    case DOSERR_UNKNOWN:
      return "unknown error";
    case DOSERR_WRITE_PROTECTED:
      return "write protected";
    case DOSERR_IN_USE:
      return "The process cannot access the file because it\n"
             "is being used by another process";
    // DOSERR_NOT_ALLOWED, set by IDL_Delete, has no text of its own and ends here, unlike
    // DOSERR_UNKNOWN.
    default:
      return "undefined error-code";
  }
}

// May be older than errno: IDL_Delete refusing a read-only path changes errno only.
uint32_t IDL_LastWin32Error() { return g_last_win32_error; }
