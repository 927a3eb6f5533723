// The framework's trace: messages of one level each, printed when the level
// is in the process-wide mask of the trace observer, as prefixed lines on the
// debugger output (the framework's only log sink).
#ifndef TESSARK_TRACE_H_
#define TESSARK_TRACE_H_

#include <windows.h>
#include <unknwn.h>

#include <cstdarg>
#include <cstdint>

#include "tessark/exception.h"

namespace Korval::Tessark {

// Trace levels: bits of the mask. A message of level 0 is always printed.
constexpr uint32_t kTraceVerbose = 0x01;
constexpr uint32_t kTraceInfo = 0x04;
constexpr uint32_t kTraceWarning = 0x10;
constexpr uint32_t kTraceError = 0x40;

// The registry value that selects the mask: REG_DWORD under HKCU\zw.
constexpr char kObserverTypeKey[] = "zw";
constexpr char kObserverTypeValue[] = "TessarkObserverType";

#define TESSARK_PRINTF(format_index, first_arg) \
  __attribute__((format(__MINGW_PRINTF_FORMAT, format_index, first_arg)))

// {24F3D8D8-5B16-4A00-8F5B-04DD47B47FD9}
struct IObserverPrint : public IUnknown {
  static constexpr GUID kIid = {0x24F3D8D8, 0x5B16, 0x4A00, {0x8F, 0x5B, 0x04, 0xDD, 0x47, 0xB4, 0x7F, 0xD9}};
  virtual uint32_t STDMETHODCALLTYPE GetLevel() = 0;
  // The new mask is value | (old & ~mask).
  virtual HRESULT STDMETHODCALLTYPE SetLevel(uint32_t value, uint32_t mask) = 0;
  virtual HRESULT STDMETHODCALLTYPE VPrintF(uint32_t level, const SourceLocation* location, const char* format,
                                            va_list arguments) = 0;
};

// {86B24C4B-FE4D-4361-9986-E40DCAAA0D0F}, "DebugOutputObserverPrint"
constexpr GUID CLSID_DebugOutputObserverPrint = {
    0x86B24C4B, 0xFE4D, 0x4361, {0x99, 0x86, 0xE4, 0x0D, 0xCA, 0xAA, 0x0D, 0x0F}};

// Without observer the message goes out bare, whatever its level.
void TracePrint(uint32_t level, const SourceLocation* location, const char* format, ...) TESSARK_PRINTF(3, 4);

// The observer's mask, 0 without observer.
uint32_t GetGlobalObserverLevel();
// Replaces the low eight bits of the mask; answers the old mask (0 without
// observer). The level is remembered for an observer made later.
uint32_t SetGlobalObserverLevel(uint32_t level);
// From the registry value: 1 -> 0x50, 2 -> 0x54, 3 -> 0x55, other -> 0x40,
// unreadable -> 0x50.
void SetGlobalObserverLevelFromSystem();

// One text to the debugger output: no prefix, no level check.
void DebugOutputF(const char* format, ...) TESSARK_PRINTF(1, 2);
void VDebugOutputF(const char* format, va_list arguments);

// The trace observer of the process: made by CreateComServer, released by
// ReleaseComServer. Answers a new reference, or null.
IObserverPrint* AcquireGlobalObserver();

}  // namespace Korval::Tessark

#endif  // TESSARK_TRACE_H_
