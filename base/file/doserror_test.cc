/*
 * Checks three parts of the error layer: the text given for a DOS code, the translation of Win32
 * codes into DOS codes, and the pickup of the calling thread's last Win32 error. The second and
 * third tests first store an error and then read it back as a DOS code, as the raw Win32 code and
 * as text, so the store has to come before the reads.
 */
#include "base/doserror.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(DosError, TextOfEveryCode) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {0, "no error"},
      {1, "undefined error-code"},
      {2, "No such file or directory"},
      {12, "Not enough memory"},
      {13, "Permission denied"},
      {21, "Is a directory, not a file"},
      {22, "Invalid argument or name"},
      {28, "There is not enough space on the disk"},
      {38, "The file name or path is too long"},
      {69, "Not enough quota is available to process this command"},
      {201, "unknown error"},
      {202, "write protected"},
      {203, "The process cannot access the file because it\nis being used by another process"},
      {3, "undefined error-code"},
      {-1, "undefined error-code"},
      {204, "undefined error-code"},
  };
  // Codes with no text of their own, such as 3, -1 and 204, must give the text of code 1.
  for (const Case& c : cases) {
    EXPECT_STREQ(c.text, DosErrorText(c.code)) << c.code;
  }
}

TEST(DosError, Win32CodesMapToDosCodes) {
  struct Case {
    uint32_t win32;
    int dos;
  };
  const Case cases[] = {
      {ERROR_SUCCESS, 0},
      {ERROR_FILE_NOT_FOUND, 2},
      {ERROR_PATH_NOT_FOUND, 2},
      {ERROR_ACCESS_DENIED, 13},
      {ERROR_NOT_ENOUGH_MEMORY, 12},
      {ERROR_OUTOFMEMORY, 12},
      {ERROR_WRITE_PROTECT, 202},
      {ERROR_SHARING_VIOLATION, 203},
      {ERROR_ALREADY_EXISTS, 203},
      {ERROR_USER_MAPPED_FILE, 203},
      {ERROR_INVALID_NAME, 22},
      {ERROR_NOT_ENOUGH_QUOTA, 69},
      {ERROR_NO_MORE_FILES, 201},  // 18: the end of a directory walk
      {ERROR_INVALID_HANDLE, 201},
      // A full disk and a folder met by a file's operation are named, not
      // "unknown".
      {ERROR_DISK_FULL, 28},
      {ERROR_HANDLE_DISK_FULL, 28},
      {IDL_ERROR_DIRECTORY_NOT_SUPPORTED, 21},
      // A path beyond what the narrow calls take.
      {ERROR_FILENAME_EXCED_RANGE, 38},
      {0xFFFFFFFFu, 201},
  };
  for (const Case& c : cases) {
    // ERROR_DISK_FULL, for instance, must come back as 28, as its own Win32 number and as the text
    // of 28.
    IDL_SetIoErr(c.win32);
    EXPECT_EQ(c.dos, IDL_IoErr()) << c.win32;
    EXPECT_EQ(c.win32, IDL_LastWin32Error()) << c.win32;
    EXPECT_STREQ(DosErrorText(c.dos), IDL_IoErrText()) << c.win32;
  }
}

TEST(DosError, FromLastErrorTakesTheThreadsWin32Error) {
  // Nothing may stand between this call and the next, since another Win32 call could replace the
  // thread's error.
  SetLastError(ERROR_ALREADY_EXISTS);
  IDL_SetIoErrFromLastError();
  EXPECT_EQ(203, IDL_IoErr());
  EXPECT_EQ(uint32_t{ERROR_ALREADY_EXISTS}, IDL_LastWin32Error());
  EXPECT_STREQ("The process cannot access the file because it\nis being used by another process",
               IDL_IoErrText());
}

}  // namespace
