// The crash reporter's pieces, open to its own tests.
#ifndef BASE_CRASH_CRASH_INTERNAL_H
#define BASE_CRASH_CRASH_INTERNAL_H

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace crash_internal {

constexpr char kBoxTitle[] = "Korval - Fatal Error (FrwVersion=42)";
constexpr char kSaveDialogTitle[] = "Save Crash Dump File ...";
constexpr char kDumpModeKey[] = "Software\\Korval";
constexpr size_t kDumpPathSize = 260;

// ReportFatalException with the mode given instead of read from the
// registry.
LONG ReportInMode(EXCEPTION_POINTERS* pointers, uint32_t dump_mode);

// The first line of the text report for an exception record.
void ExceptionHeader(const EXCEPTION_RECORD* record, char* buffer, size_t size);

// The dump file's path: the folder (null: none), "\\" and the executable's
// base name without extension ("\\Unkown" when its path has no backslash),
// the version (FormatModuleVersion), the time "-%Y-%m-%d--%H-%M-%S" of the
// local seconds and ".dmp"; every step cut to `size`.
void FormatDumpPath(char* path, size_t size, const char* folder, const char* executable,
                    uint64_t version, int64_t local_seconds);

// The box text for the executable's path, its version and the exception code.
void FormatBoxText(char* buffer, size_t size, const char* executable, uint64_t version, DWORD code);

// The path of the latest dump (written or proposed).
const char* LatestDumpPath();

// The follow-up's shell call; tests replace it so that no browser or folder
// window opens. Null restores ShellExecuteA("open").
using ShellOpenFunction = void (*)(const char* target);
void SetShellOpen(ShellOpenFunction open);

// A system DLL whose exports the reporter binds (BIND_ENTRY_POINT) only when
// a report needs them. The DLL stays loaded: unloading shell or dialog DLLs
// behind objects and threads they left would fault later. Null when missing.
inline HMODULE SystemDll(const char* dll) { return LoadLibraryA(dll); }

// The address the follow-up 1 opens.
extern const char kSupportToolAddress[];

}  // namespace crash_internal

#endif  // BASE_CRASH_CRASH_INTERNAL_H
