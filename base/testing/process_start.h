#ifndef BASE_TESTING_PROCESS_START_H_
#define BASE_TESTING_PROCESS_START_H_

#include <windows.h>

#include <cstdio>

// Starts a test's child process. Under load Wine now and then fails a start
// with an internal error (the new process ends before its first
// instruction); such a start is tried again, twice at most, and said on
// stderr, so that a run's log shows how often Wine lost a start. Any other
// failure is answered at once, with the last error set as CreateProcessA set
// it.
inline BOOL StartTestProcess(const char* application, char* command, BOOL inherit_handles, DWORD flags,
                             const char* folder, STARTUPINFOA* startup, PROCESS_INFORMATION* process) {
  for (int attempt = 0;; ++attempt) {
    if (CreateProcessA(application, command, nullptr, nullptr, inherit_handles, flags, nullptr, folder, startup,
                       process)) {
      return TRUE;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_INTERNAL_ERROR || attempt == 2) return FALSE;
    fprintf(stderr, "StartTestProcess: Wine lost the start of %s (error %lu), starting it once more\n",
            command != nullptr ? command : application, static_cast<unsigned long>(error));
    Sleep(200);
  }
}

#endif  // BASE_TESTING_PROCESS_START_H_
