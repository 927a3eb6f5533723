/*
 * Formats log lines and appends them to one record list, which DllMain creates when the DLL is
 * loaded into a process and deletes on detach. Writing, reading and clearing hold the same
 * critical section, so threads take turns on the list.
 */
#include "canvaslogger/canvas_logger_controls.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "standin/call_record.h"

namespace {

CRITICAL_SECTION g_lock;
standin_bytes::T_CallRecord* g_records = nullptr;

// Holds g_lock until the end of the scope, so a returned value is computed before the lock is
// released.
class T_Locked {
 public:
  T_Locked() { EnterCriticalSection(&g_lock); }
  ~T_Locked() { LeaveCriticalSection(&g_lock); }
};

}  // namespace

CANVASLOGGER_API int32_t Logger_Log(const char* tag, const char* format, ...) {
  char text[1024];
  va_list values;
  va_start(values, format);
  // Text beyond 1023 characters is cut to fit the buffer with its terminator.
  vsnprintf(text, sizeof text, format ? format : "", values);
  va_end(values);
  // Taken after formatting, which uses only local storage. Tag "net" with text "up" is recorded as
  // "net: up".
  T_Locked lock;
  g_records->Add(std::string(tag ? tag : "") + ": " + text);
  return 0;
}

CANVASLOGGER_API int32_t Logger_ReadRecords(char* buffer, int32_t size) {
  T_Locked lock;
  return g_records->Read(buffer, size);
}

CANVASLOGGER_API void Logger_ClearRecords() {
  T_Locked lock;
  g_records->Clear();
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    InitializeCriticalSection(&g_lock);
    g_records = new standin_bytes::T_CallRecord;
    g_records->UseFileOf("CANVASLOGGER_FILE");
  } else if (reason == DLL_PROCESS_DETACH) {
    delete g_records;
    g_records = nullptr;
    DeleteCriticalSection(&g_lock);
  }
  return TRUE;
}
