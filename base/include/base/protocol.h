// The setup's protocol: one log file to which every part of the setup writes
// lines tagged with a level and a channel.
//
// The writer opens the file for each message and closes it again, so the file
// is complete whatever happens to the process. It finds a writable folder for
// the file, keeps it below a size limit by cutting old runs away at a form
// feed (each run of the setup begins its protocol with a line that starts with
// one), copies it elsewhere on request, writes a report of the machine and can
// receive the crash reporter's text.
//
// Levels are texts of letters: "e" error, "i" init, "w" warn; a null or empty
// level is a plain message. A message with a level and a channel begins with
// "<level word><<channel>>: ", or with a line feed in front of that when the
// previous message did not end its line.
#ifndef BASE_PROTOCOL_H
#define BASE_PROTOCOL_H

#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>

// The encoding value that asks for UTF-8 with a byte-order mark.
constexpr uint32_t kProtocolUtf8Bom = 2;

struct T_Protocol {
  char path[2048];          // the file's path; empty: no file output
  char working_path[2048];  // where the file is opened; copied into path after the first open
  char open_mode[32];       // fopen mode of the first open of the process
  uint32_t encoding;        // kProtocolUtf8Bom or anything else (no mark)
  uint64_t size_limit;      // file size from which a cut is tried
  uint64_t kept_size;       // bytes that a cut keeps at least
  FILE* file;               // the open file, if any
  CRITICAL_SECTION* lock;   // serialises every writer
  bool opened;              // the file was opened once in this process
  bool continue_line;       // the next message continues the line: no prefix
  bool debugger_output;     // also send each message to the debugger
  bool file_output;         // write messages to the file
  bool cut_pending;         // the size check still has to run
  bool at_line_start;       // the last message's format ended with a line feed
  bool held_open;           // ProtocolHoldOpen: open between messages, each flushed
};

// The process-wide filter settings. They are read without the lock; nothing
// in the product changes them (all levels on, both channel lists empty).
struct T_ProtocolFilter {
  bool error_enabled;
  bool init_enabled;
  bool warn_enabled;
  const char* exclude_channels;  // wildcard pattern list (pattern.h); null or empty: none
  const char* include_channels;  // null or empty: every channel
};
T_ProtocolFilter& ProtocolFilter();

// The process's protocol, initialised at static start-up.
T_Protocol* TheProtocol();

// Sets the defaults (no path, open mode "w", no mark, 16,000,000 / 10,000,000
// bytes, debugger and file output on, cut pending) and makes the lock.
void ProtocolInit(T_Protocol* protocol);
// Closes an open file and frees the lock.
void ProtocolFree(T_Protocol* protocol);

// Copies the setting into the protocol (cut to its field).
void ProtocolSetPath(T_Protocol* protocol, const char* path);
void ProtocolSetOpenMode(T_Protocol* protocol, const char* mode);

// While held, the file stays open between messages (a run that writes many
// lines pays no open and close for each); every message is flushed, so the
// file is whole at every moment. Releasing closes it.
void ProtocolHoldOpen(T_Protocol* protocol, bool hold);

// Writes one message; keep_open leaves the file open until the next message
// that closes it.
void WriteProtocol(T_Protocol* protocol, const char* level, const char* channel,
                   const char* format, va_list args, bool keep_open);

// Messages to the process's protocol; the file is closed afterwards.
void ProtocolPrint(const char* channel, const char* format, ...);
void ProtocolPrintError(const char* channel, const char* format, ...);
void ProtocolPrintInit(const char* channel, const char* format, ...);
void ProtocolPrintWarn(const char* channel, const char* format, ...);
// Keeps the file open afterwards (used for the reports).
void ProtocolPrintf(T_Protocol* protocol, const char* level, const char* channel,
                    const char* format, ...);
void ProtocolPrintfClose(T_Protocol* protocol, const char* level, const char* channel,
                         const char* format, ...);

// Writes the current UTC time as "%A %d-%b-%Y %H:%M" (a plain message, file
// kept open); the next message continues that line.
void ProtocolTimeStamp();

// The machine report: memory on every call; operating system, processor,
// display, monitors and language only on the first call of the process.
void ProtocolSystemReport();

// Opens the file when it is not open; the stream, or null when there is no
// path or no folder takes the file.
FILE* ProtocolOpenFile(T_Protocol* protocol);
// Closes the file when it is open (the next message opens it again), so
// that another reader sees it whole.
void ProtocolCloseFile(T_Protocol* protocol);

// Cuts the file at `path` when it has reached the size limit: it then keeps
// the part from the last form feed that leaves at least the kept size behind
// it, under a "--- Trunced at ... ---" line, provided that part is shorter
// than the mean of the limit and the kept size.
void ProtocolCut(T_Protocol* protocol, const char* path);

// Copies the protocol file to the target (appending when asked). True on
// success, also when the target is the file itself.
bool ProtocolCopyTo(T_Protocol* protocol, const char* target, bool append);

// Video memory through DirectDraw 7: total and free local, total and free
// non-local bytes. Every output may be null and is zeroed first. False when
// DirectDraw cannot be created.
bool QueryVideoMemory(uint32_t* local_total, uint32_t* local_free, uint32_t* nonlocal_total,
                      uint32_t* nonlocal_free);

// On: the crash reporter's text goes into the process's protocol as plain
// messages; off: to the debugger.
void SetCrashReportOutput(bool on);

// Text pieces of the report, exposed for their own checks.
// "Win10", "WinXP", ...: the name of an NT-platform version.
const char* NtVersionName(DWORD major, DWORD minor, DWORD build);
// The architecture name of GetSystemInfo's processor architecture.
const char* ArchitectureName(WORD architecture);
// The used share of memory in percent: used / (max(total, 100) / 100).
int MemoryPercent(uint64_t total, uint64_t used);

#endif  // BASE_PROTOCOL_H
