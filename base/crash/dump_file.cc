// The minidump file and the executable's file version.
#include <windows.h>
#include <dbghelp.h>

#include "base/crashreport.h"
#include "base/entry_point.h"
#include "base/files.h"
#include "base/format.h"
#include "base/handles.h"
#include "base/mempool.h"
#include "crash_internal.h"

void WriteMiniDump(const char* path, EXCEPTION_POINTERS* pointers) {
  crash_internal::WriteThreadMiniDump(path, pointers, GetCurrentThreadId());
}

void crash_internal::WriteThreadMiniDump(const char* path, EXCEPTION_POINTERS* pointers, DWORD crash_thread) {
  T_ModuleHandle dbghelp(LoadLibraryA("DBGHELP.DLL"));
  auto write_dump = BIND_ENTRY_POINT(dbghelp.get(), MiniDumpWriteDump);
  if (!write_dump) return;
  // Written under the dump's temporary name and placed whole: a process
  // ended while it writes (a second fault, the user) leaves no dump that
  // the debugger or the support mail would take for one.
  char temp[MAX_PATH * 2];
  if (!IDL_WholeFileTempPath(path, temp, sizeof(temp))) return;
  bool written;
  {
    // whole-file: the dump's temporary name, placed by IDL_PlaceWholeFile
    T_FileHandle file(CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return;
    MINIDUMP_EXCEPTION_INFORMATION exception = {};
    MINIDUMP_EXCEPTION_INFORMATION* info = nullptr;
    if (pointers && pointers->ContextRecord) {
      exception.ThreadId = crash_thread;
      exception.ExceptionPointers = pointers;
      exception.ClientPointers = TRUE;
      info = &exception;
    }
    written = write_dump(GetCurrentProcess(), GetCurrentProcessId(), file.get(), MiniDumpNormal, info, nullptr,
                         nullptr) &&
              FlushFileBuffers(file.get());
  }
  if (!written || !IDL_PlaceWholeFile(temp, path)) DeleteFileA(temp);
}

uint64_t GetModuleFileVersion(const char* path) {
  // Bound at run time like the reporter's other system calls.
  HMODULE version_dll = crash_internal::SystemDll("version.dll");
  auto info_size = BIND_ENTRY_POINT(version_dll, GetFileVersionInfoSizeA);
  auto info = BIND_ENTRY_POINT(version_dll, GetFileVersionInfoA);
  auto query = BIND_ENTRY_POINT(version_dll, VerQueryValueA);
  if (!info_size || !info || !query) return 0;
  DWORD ignored = 0;
  const DWORD size = info_size(path, &ignored);
  if (size == 0) return 0;
  void* block = IDL_AllocVec(size, 0);
  if (!block) return 0;
  uint64_t version = 0;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (info(path, 0, size, block) && query(block, "\\", reinterpret_cast<void**>(&fixed), &length) && fixed &&
      length >= sizeof(VS_FIXEDFILEINFO)) {
    version = (static_cast<uint64_t>(fixed->dwFileVersionMS) << 32) | fixed->dwFileVersionLS;
  }
  IDL_FreeVec(block);
  return version;
}

void FormatModuleVersion(uint64_t version, char* buffer, size_t size) {
  if (size == 0) return;
  buffer[0] = '\0';
  if (version == 0) return;
  FormatStringN(buffer, size, "-%d_%d_%d_%d-", static_cast<int>((version >> 48) & 0xFFFF),
           static_cast<int>((version >> 32) & 0xFFFF), static_cast<int>((version >> 16) & 0xFFFF),
           static_cast<int>(version & 0xFFFF));
}
