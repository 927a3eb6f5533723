// The machine report of the protocol.
#include <windows.h>

#include "base/critsec.h"
#include "base/entry_point.h"
#include "base/protocol.h"
#include "protocol_internal.h"

namespace {

// Writes a report on the machine into the process's protocol: the memory table on every call, the
// system, processor, display and language parts only on the first. ProtocolSystemReport holds the
// lock, runs the parts in order and closes the file at the end. The parts query Windows and write
// through Line, which passes neither level nor channel, so no prefix appears, and adds no line
// feed, so several calls can build one line. The memory, system and display parts write nothing
// when their query fails.
void Line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteProtocol(TheProtocol(), nullptr, nullptr, format, args, true);
  va_end(args);
}

struct MemoryFigures {
  uint64_t phys_total, phys_avail, page_total, page_avail, virt_total, virt_avail;
};

bool ReadMemory(MemoryFigures* out) {
  // The entry point is looked up at run time; without it the older GlobalMemoryStatus below
  // supplies the figures.
  auto status_ex = BIND_ENTRY_POINT(GetModuleHandleA("kernel32.dll"), GlobalMemoryStatusEx);
  if (status_ex) {
    MEMORYSTATUSEX status = {};
    // Windows requires the structure's size to be filled in before the call.
    status.dwLength = sizeof(status);
    if (!status_ex(&status)) return false;
    *out = {status.ullTotalPhys, status.ullAvailPhys, status.ullTotalPageFile,
            status.ullAvailPageFile, status.ullTotalVirtual, status.ullAvailVirtual};
    return true;
  }
  MEMORYSTATUS status = {};
  status.dwLength = sizeof(status);
  GlobalMemoryStatus(&status);
  *out = {status.dwTotalPhys, status.dwAvailPhys, status.dwTotalPageFile,
          status.dwAvailPageFile, status.dwTotalVirtual, status.dwAvailVirtual};
  return true;
}

void MemoryTable() {
  MemoryFigures m = {};
  if (!ReadMemory(&m)) return;
  // Bytes become KB before the used amounts are subtracted, so every figure in a row has the same
  // unit.
  const uint64_t k[6] = {m.phys_total / 1024, m.phys_avail / 1024, m.page_total / 1024,
                         m.page_avail / 1024, m.virt_total / 1024, m.virt_avail / 1024};
  Line("-Type------------Total---------------Avail---------------Used-------%%-\n"
       "Phys:   %17LUk %17LUk %17LUk  %3d\n"
       "PgFile: %17LUk %17LUk %17LUk  %3d\n"
       "Virt:   %17LUk %17LUk %17LUk  %3d\n",
       k[0], k[1], k[0] - k[1], MemoryPercent(k[0], k[0] - k[1]),
       k[2], k[3], k[2] - k[3], MemoryPercent(k[2], k[2] - k[3]),
       k[4], k[5], k[4] - k[5], MemoryPercent(k[4], k[4] - k[5]));
}

void OperatingSystem() {
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExA(&info)) return;
#pragma clang diagnostic pop
  const int major = static_cast<int>(info.dwMajorVersion);
  const int minor = static_cast<int>(info.dwMinorVersion);
  const int build = static_cast<int>(info.dwBuildNumber);
  const char* patch = info.szCSDVersion;
  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
      if (major == 4) {
        if (minor == 0) Line("Win95-Version ");
        else if (minor == 10) Line("Win98-Version ");
        else if (minor == 90) Line("WinME-Version ");
        else Line("WinOS-Version : %d,%d", major, minor);
        // On this platform the low word holds the build and the high word repeats the version:
        // 0x040A08AE gives build 2222 and 0x40A.
        Line(" build %d (%#x)\nPatch - %s\n", build & 0xFFFF, (build >> 16) & 0xFFFF, patch);
      } else {
        Line("Win-Version : %d,%d build %d (%#x)\nPatch - %s\n", major, minor, build & 0xFFFF,
             (build >> 16) & 0xFFFF, patch);
      }
      break;
    case VER_PLATFORM_WIN32_NT:
      Line("%s-Version : %d,%d build %d\nPatch - %s\n",
           NtVersionName(info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber), major, minor,
           build, patch);
      break;
    default:
      Line("OS-Version : %d,%d build %d (%#x)\nPatch - %s\n", major, minor, build, build, patch);
      break;
  }
}

// The index is the feature number handed to IsProcessorFeaturePresent, so the order must stay: MMX
// is number 3. New names go at the end.
const char* const kFeatureNames[] = {
    "FLT-Prec-Err", "FLT-Emu", "Cmp-Exg-DBL", "MMX",  "PPC-m",        "Alpha",
    "XMMI",         "3DNOW",   "RDTSC",       "PAE",  "XMMI64",       "SSE",
    "NX",           "SSE3",    "Cmp-Exg-128", "Cmp64-Exg-128", "Channels",
};

void Processor() {
  SYSTEM_INFO info = {};
  GetSystemInfo(&info);
  Line("Architecture  : %s [%d] l=%d, r=%d\n", ArchitectureName(info.wProcessorArchitecture),
       info.wProcessorArchitecture, info.wProcessorLevel, info.wProcessorRevision);
  LARGE_INTEGER frequency = {};
  QueryPerformanceFrequency(&frequency);
  Line("PageSize      : %d\nProcessors    : %d [%#x]\nFrequency     : %LU\nFeatures      :",
       static_cast<int>(info.dwPageSize), static_cast<int>(info.dwNumberOfProcessors),
       static_cast<unsigned>(info.dwActiveProcessorMask), static_cast<uint64_t>(frequency.QuadPart));
  auto present = BIND_ENTRY_POINT(GetModuleHandleA("Kernel32.dll"), IsProcessorFeaturePresent);
  if (present) {
    for (DWORD feature = 0; feature < sizeof(kFeatureNames) / sizeof(kFeatureNames[0]); ++feature) {
      if (present(feature)) Line(" %s", kFeatureNames[feature]);
    }
  }
  // Ends the feature line even when the lookup failed and no names were written.
  Line("\n");
}

void Display() {
  HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  if (!dc) return;
  Line("Display       : %dx%d\n", GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
  DeleteDC(dc);
}

BOOL CALLBACK OneMonitor(HMONITOR monitor, HDC, RECT*, LPARAM) {
  MONITORINFOEXA info = {};
  info.cbSize = sizeof(info);
  // Returning TRUE keeps the enumeration going, so one monitor that cannot be queried does not
  // hide the rest.
  if (!GetMonitorInfoA(monitor, &info)) return TRUE;
  // Opened by the monitor's own device name, which only the MONITORINFOEXA form supplies, so the
  // figures belong to this monitor.
  HDC dc = CreateDCA(info.szDevice, info.szDevice, nullptr, nullptr);
  if (!dc) return TRUE;
  Line("%dx%d:%d[%d:%d] ; ", GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES),
       GetDeviceCaps(dc, BITSPIXEL), GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY));
  DeleteDC(dc);
  return TRUE;
}

void Monitors() {
  Line("Monitors      : ");
  EnumDisplayMonitors(nullptr, nullptr, OneMonitor, 0);
  Line("\n");
}

void Language() {
  const unsigned language = GetUserDefaultLangID();
  // The low 10 bits are the primary language, the bits above them the sublanguage: 0x0407 gives
  // Prim 0x7 and Sub 0x1.
  Line("SysLanguage   : Prim=%#x Sub=%#x\n", language & 0x3FF, language >> 10);
}

}  // namespace

const char* NtVersionName(DWORD major, DWORD minor, DWORD build) {
  switch (major) {
    case 4:
      return "WinNT4";
    case 5: {
      static const char* const names[] = {"Win2000", "WinXP", "Win2003"};
      // The bound protects the table: 5.1 gives "WinXP", while 5.3 falls back to "WinNT".
      return minor < 3 ? names[minor] : "WinNT";
    }
    case 6: {
      if (build > 9199) return "Win10";
      static const char* const names[] = {"Vista", "Win7", "Win8", "Win8.1"};
      return minor < 4 ? names[minor] : "WinNT";
    }
    case 10:
      return minor == 0 ? "Win10" : "WinNT";
    default:
      return "WinNT";
  }
}

const char* ArchitectureName(WORD architecture) {
  static const char* const names[] = {"Intel", "Mips",  "Alpha", "PPC",  "SHX",     "ARM",
                                      "IA64",  "Alpha64", "MSIL", "AMD64", "IA64-W64"};
  // Architecture numbers index the table directly, so 9 gives "AMD64"; numbers from 11 up get the
  // fallback text.
  return architecture < sizeof(names) / sizeof(names[0]) ? names[architecture] : "--unknown--";
}

int MemoryPercent(uint64_t total, uint64_t used) {
  // Dividing the total first avoids multiplying used by 100, which could overflow. Raising small
  // totals to 100 keeps the divisor at least 1, even for a total of 0. For 2000 and 500 the
  // hundredth is 20 and the result 25.
  const uint64_t hundredth = (total < 100 ? 100 : total) / 100;
  return static_cast<int>(used / hundredth);
}

void ProtocolSystemReport() {
  static bool reported_once = false;
  T_Protocol* protocol = TheProtocol();
  // Held until the function returns, so reported_once is tested and set under the lock, and
  // ProtocolCloseFile finds it held as it requires.
  T_BareCriticalSectionLock hold(protocol->lock);
  Line("\n");
  MemoryTable();
  if (!reported_once) {
    reported_once = true;
    OperatingSystem();
    Processor();
    Display();
    Monitors();
    Language();
  }
  ProtocolCloseFile(protocol);
}
