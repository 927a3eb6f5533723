#ifndef BASE_TESTING_PROCESS_START_H_
#define BASE_TESTING_PROCESS_START_H_

#include <windows.h>

// Starts a test's child process. Under load Wine now and then fails a start
// with an internal error (the new process ends before its first
// instruction); such a start is tried again, twice at most. Any other failure
// is answered at once, with the last error set as CreateProcessA set it.
inline BOOL StartTestProcess(const char* application, char* command, BOOL inherit_handles, DWORD flags,
                             const char* folder, STARTUPINFOA* startup, PROCESS_INFORMATION* process) {
  for (int attempt = 0;; ++attempt) {
    if (CreateProcessA(application, command, nullptr, nullptr, inherit_handles, flags, nullptr, folder, startup,
                       process)) {
      return TRUE;
    }
    if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == 2) return FALSE;
    Sleep(200);
  }
}

#endif  // BASE_TESTING_PROCESS_START_H_
