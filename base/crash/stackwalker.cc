// A small stack walker over dbghelp, loaded at run time: a crash report must
// still come out on a machine where the library is missing or old.
#include "base/stackwalker.h"

#include <windows.h>
#include <dbghelp.h>
#include <tlhelp32.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/crashreport.h"
#include "base/entry_point.h"
#include "base/handles.h"

namespace {

// Upper limit for one stack, so that endless recursion or a damaged stack cannot flood the report.
constexpr int kMaxFrames = 128;
constexpr size_t kLineSize = 2000;

// The file part of a path.
const char* FileName(const char* path) {
  const char* slash = strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

// Adds a folder to a semicolon-separated search path in place. An empty path gets no leading
// separator: "C:\a" and then "C:\b" give "C:\a;C:\b".
void AppendFolder(char* path, size_t size, const char* folder) {
  if (!folder || !*folder) return;
  const size_t used = strlen(path);
  snprintf(path + used, size - used, "%s%s", used ? ";" : "", folder);
}

}  // namespace

// The library and its entry points, null where the loaded version lacks one. Load insists on walk
// and initialize; the others are tested before use, so an old library costs names or lines, not
// the whole stack.
struct T_StackWalker::Dbghelp {
  T_ModuleHandle module;
  // Typed by dbghelp.h's declarations (entry_point.h).
  decltype(&::SymInitialize) initialize = nullptr;
  decltype(&::SymCleanup) cleanup = nullptr;
  decltype(&::SymGetOptions) get_options = nullptr;
  decltype(&::SymSetOptions) set_options = nullptr;
  decltype(&::StackWalk64) walk = nullptr;
  decltype(&::SymFunctionTableAccess64) function_table = nullptr;
  decltype(&::SymGetModuleBase64) module_base = nullptr;
  decltype(&::SymFromAddr) from_addr = nullptr;
  decltype(&::SymGetLineFromAddr64) line_from_addr = nullptr;
  decltype(&::SymGetModuleInfo64) module_info = nullptr;
  decltype(&::SymLoadModule64) load_module = nullptr;
  // Set only when SymInitialize succeeded; the destructor calls SymCleanup on no other condition
  // than this and a bound entry point.
  bool initialized = false;
};

// Only stores its arguments; the library is loaded by the first ShowCallstack. The symbol path is
// copied, while the process handle is kept as given and must stay valid until the destructor has
// run.
T_StackWalker::T_StackWalker(int options, const char* symbol_path, DWORD process_id, HANDLE process)
    : options_(options), process_id_(process_id), process_(process) {
  symbol_path_[0] = '\0';
  if (symbol_path) snprintf(symbol_path_, sizeof(symbol_path_), "%s", symbol_path);
}

T_StackWalker::~T_StackWalker() {
  if (!dbghelp_) return;
  // Must come before the delete, which gives up the module that cleanup points into.
  if (dbghelp_->initialized && dbghelp_->cleanup) dbghelp_->cleanup(process_);
  delete dbghelp_;
}

void T_StackWalker::OnOutput(const char* text) { OutputDebugStringA(text); }

void T_StackWalker::Write(const char* format, ...) {
  char line[kLineSize];
  va_list args;
  va_start(args, format);
  // Longer lines are cut to 1999 characters. The result goes on as finished text, so percent signs
  // in a path or symbol do no harm.
  vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  OnOutput(line);
}

bool T_StackWalker::Load() {
  // Loading is tried once per object. Later calls answer from walk, so a failure is reported a
  // single time and is final.
  if (load_tried_) return dbghelp_ && dbghelp_->walk;
  load_tried_ = true;
  dbghelp_ = new (std::nothrow) Dbghelp;
  if (!dbghelp_) return false;
  Dbghelp& d = *dbghelp_;
  d.module.reset(LoadLibraryA("dbghelp.dll"));
  if (!d.module) {
    Write("StackWalker: dbghelp.dll not found (error %lu)\n", GetLastError());
    return false;
  }
  HMODULE dbghelp = d.module.get();
  d.initialize = BIND_ENTRY_POINT(dbghelp, SymInitialize);
  d.cleanup = BIND_ENTRY_POINT(dbghelp, SymCleanup);
  d.get_options = BIND_ENTRY_POINT(dbghelp, SymGetOptions);
  d.set_options = BIND_ENTRY_POINT(dbghelp, SymSetOptions);
  d.walk = BIND_ENTRY_POINT(dbghelp, StackWalk64);
  d.function_table = BIND_ENTRY_POINT(dbghelp, SymFunctionTableAccess64);
  d.module_base = BIND_ENTRY_POINT(dbghelp, SymGetModuleBase64);
  d.from_addr = BIND_ENTRY_POINT(dbghelp, SymFromAddr);
  d.line_from_addr = BIND_ENTRY_POINT(dbghelp, SymGetLineFromAddr64);
  d.module_info = BIND_ENTRY_POINT(dbghelp, SymGetModuleInfo64);
  d.load_module = BIND_ENTRY_POINT(dbghelp, SymLoadModule64);
  if (!d.walk || !d.initialize) {
    Write("StackWalker: dbghelp.dll lacks StackWalk64 or SymInitialize\n");
    // dbghelp_ stays set after this failure, so clearing walk is what makes later calls return
    // false.
    d.walk = nullptr;
    return false;
  }

  // Room for the given path, two folders of MAX_PATH and the separators.
  char search[sizeof(symbol_path_) + 2 * MAX_PATH + 8];
  snprintf(search, sizeof(search), "%s", symbol_path_);
  if (options_ & kWalkerSearchPath) {
    char folder[MAX_PATH];
    if (GetCurrentDirectoryA(sizeof(folder), folder)) AppendFolder(search, sizeof(search), folder);
    DWORD n = GetModuleFileNameA(nullptr, folder, sizeof(folder));
    // A result equal to the buffer size means the path was cut, and a cut path would name a wrong
    // folder.
    if (n > 0 && n < sizeof(folder)) {
      char* slash = strrchr(folder, '\\');
      if (slash) *slash = '\0';
      AppendFolder(search, sizeof(search), folder);
    }
  }
  // A null path leaves dbghelp to its default search. FALSE keeps it from enumerating the
  // process's modules; ModuleBase adds them as addresses turn up. Failure here is not fatal: the
  // walk is still tried.
  d.initialized = d.initialize(process_, search[0] ? search : nullptr, FALSE) != FALSE;
  if (!d.initialized) {
    Write("StackWalker: SymInitialize failed (error %lu)\n", GetLastError());
  } else if (d.get_options && d.set_options) {
    // Reading every module's symbols up front costs seconds; a report
    // needs only those of the modules on the stacks.
    DWORD symbol_options = d.get_options() | SYMOPT_FAIL_CRITICAL_ERRORS;
    if (options_ & kWalkerLines) symbol_options |= SYMOPT_LOAD_LINES;
    if (options_ & kWalkerUndecorate) symbol_options |= SYMOPT_UNDNAME;
    d.set_options(symbol_options);
  }
  if (d.initialized && (options_ & kWalkerModuleList)) LoadModules();
  return true;
}

namespace {

// A module handle is the address where the image is mapped, so its size can be read from the
// headers there. This holds only for modules of the calling process.
DWORD ImageSize(HMODULE module) {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const char*>(module) + dos->e_lfanew);
  return nt->OptionalHeader.SizeOfImage;
}

}  // namespace

// Makes the module around an address known to dbghelp on first sight:
// reading the symbols of only the modules on the stacks keeps a report
// quick (reading all of them up front costs seconds).
T_StackWalker::Dbghelp* T_StackWalker::walking_ = nullptr;

// Callback of StackWalk64, which passes no user data; walking_ supplies the library instead. An
// unknown address is traced to its module, that module is loaded, and the question is asked again.
// 0 means that no module holds the address.
DWORD64 CALLBACK T_StackWalker::ModuleBase(HANDLE process, DWORD64 address) {
  Dbghelp* d = walking_;
  if (!d || !d->module_base) return 0;
  const DWORD64 known = d->module_base(process, address);
  if (known || !d->load_module) return known;
  HMODULE module = nullptr;
  // The flags make the second argument an address instead of a name and leave the reference count
  // alone, so there is no handle to free.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<const char*>(address), &module)) {
    return 0;
  }
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(module, path, sizeof(path));
  if (n == 0 || n >= sizeof(path)) return 0;
  d->load_module(process, nullptr, path, nullptr, reinterpret_cast<DWORD64>(module), ImageSize(module));
  return d->module_base(process, address);
}

void* CALLBACK T_StackWalker::FunctionTable(HANDLE process, DWORD64 address) {
  Dbghelp* d = walking_;
  if (!d || !d->function_table) return nullptr;
  // Called for its effect, not its result: dbghelp finds unwind data only in modules it knows, and
  // without that data the x64 walk cannot step past a function with its own stack frame.
  ModuleBase(process, address);
  return d->function_table(process, address);
}

// Only writes the list, one line per module; it loads no symbols. Runs inside Load, so the list
// appears once per object, ahead of the first stack.
void T_StackWalker::LoadModules() {
  T_FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process_id_));
  if (!snapshot.valid()) return;
  MODULEENTRY32 entry = {};
  // Module32First fails unless the size is set beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Module32First(snapshot.get(), &entry); more; more = Module32Next(snapshot.get(), &entry)) {
    const DWORD64 base = reinterpret_cast<DWORD64>(entry.modBaseAddr);
    char version[64] = "";
    if (options_ & kWalkerModuleVersions) {
      const uint64_t number = GetModuleFileVersion(entry.szExePath);
      if (number) {
        snprintf(version, sizeof(version), " (%u.%u.%u.%u)", static_cast<unsigned>(number >> 48),
                 static_cast<unsigned>((number >> 32) & 0xFFFF), static_cast<unsigned>((number >> 16) & 0xFFFF),
                 static_cast<unsigned>(number & 0xFFFF));
      }
    }
    Write("Module 0x%016llx %8lu %s%s\n", static_cast<unsigned long long>(base),
          static_cast<unsigned long>(entry.modBaseSize), entry.szExePath, version);
  }
}

// Takes the registers from the caller's context, from this very thread, or from another thread
// stopped for a moment. True means at least one frame was written.
bool T_StackWalker::ShowCallstack(HANDLE thread, const CONTEXT* context) {
  if (!Load()) return false;
  alignas(16) CONTEXT copy;
  if (context) {
    // StackWalk64 changes the context as it unwinds, so the caller's record, perhaps that of an
    // exception, is spared by the copy.
    copy = *context;
    return Walk(thread, &copy);
  }
  memset(&copy, 0, sizeof(copy));
  // A thread that suspended itself would never reach ResumeThread, so its own registers are
  // captured directly; the stack then starts in this function.
  if (GetThreadId(thread) == GetCurrentThreadId()) {
    RtlCaptureContext(&copy);
    return Walk(thread, &copy);
  }
  // The thread is held only while its registers are read: a thread
  // suspended inside the heap's lock would stall the walk, which allocates.
  // It runs on while its stack is walked, so a busy thread may show a
  // stack that has moved on; a waiting one (the usual case) shows its own.
  if (SuspendThread(thread) == static_cast<DWORD>(-1)) {
    Write("StackWalker: thread cannot be suspended (error %lu)\n", GetLastError());
    return false;
  }
  // Selects the register groups to fetch; the cleared structure would ask for none.
  copy.ContextFlags = CONTEXT_FULL;
  const bool have_context = GetThreadContext(thread, &copy) != FALSE;
  // Saved before ResumeThread, which may overwrite it. The thread is resumed whether or not its
  // context could be read.
  const DWORD error = GetLastError();
  ResumeThread(thread);
  if (!have_context) {
    Write("StackWalker: no context of the thread (error %lu)\n", error);
    return false;
  }
  return Walk(thread, &copy);
}

bool T_StackWalker::Walk(HANDLE thread, CONTEXT* context) {
  Dbghelp& d = *dbghelp_;
  // Publishes the library to the two callbacks and withdraws it on every way out. The pointer is
  // shared by all walkers, so walks must not overlap.
  struct Walking {
    explicit Walking(Dbghelp* d) { walking_ = d; }
    ~Walking() { walking_ = nullptr; }
  } walking(dbghelp_);
  STACKFRAME64 frame = {};
  frame.AddrPC.Offset = context->Rip;
  frame.AddrPC.Mode = AddrModeFlat;
  frame.AddrFrame.Offset = context->Rbp;
  frame.AddrFrame.Mode = AddrModeFlat;
  frame.AddrStack.Offset = context->Rsp;
  frame.AddrStack.Mode = AddrModeFlat;

  // The symbol's name is written behind the structure, hence the extra MAX_SYM_NAME bytes.
  alignas(SYMBOL_INFO) char symbol_space[sizeof(SYMBOL_INFO) + MAX_SYM_NAME];
  auto* symbol = reinterpret_cast<SYMBOL_INFO*>(symbol_space);
  int frames = 0;
  DWORD64 previous_pc = 0, previous_sp = 0;
  while (frames < kMaxFrames) {
    // Each call moves frame and context on to the caller; FALSE is also the normal end of a stack.
    if (!d.walk(IMAGE_FILE_MACHINE_AMD64, process_, thread, &frame, context, nullptr, FunctionTable,
                ModuleBase, nullptr)) {
      break;
    }
    const DWORD64 pc = frame.AddrPC.Offset;
    if (pc == 0) break;
    // A walker that makes no progress would print the same frame forever.
    if (frames > 0 && pc == previous_pc && frame.AddrStack.Offset == previous_sp) break;
    previous_pc = pc;
    previous_sp = frame.AddrStack.Offset;

    const char* module = "?";
    IMAGEHLP_MODULE64 module_info = {};
    module_info.SizeOfStruct = sizeof(module_info);
    if (d.module_info && d.module_info(process_, pc, &module_info)) module = module_info.ModuleName;

    char where[MAX_SYM_NAME + 64] = "";
    if ((options_ & kWalkerSymbols) && d.from_addr) {
      // The buffer serves every frame, so the previous name is wiped and the sizes are set again
      // before each lookup.
      memset(symbol_space, 0, sizeof(symbol_space));
      symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
      symbol->MaxNameLen = MAX_SYM_NAME;
      DWORD64 displacement = 0;
      if (d.from_addr(process_, pc, &displacement, symbol)) {
        snprintf(where, sizeof(where), " %s+0x%llx", symbol->Name,
                 static_cast<unsigned long long>(displacement));
      }
    }
    char line_text[MAX_PATH + 32] = "";
    if ((options_ & kWalkerLines) && d.line_from_addr) {
      IMAGEHLP_LINE64 line = {};
      line.SizeOfStruct = sizeof(line);
      DWORD column = 0;
      // Beyond the first frame pc is a return address, so the line shown can be the one after the
      // call.
      if (d.line_from_addr(process_, pc, &column, &line) && line.FileName) {
        snprintf(line_text, sizeof(line_text), " [%s:%lu]", line.FileName,
                 static_cast<unsigned long>(line.LineNumber));
      }
    }
    // where begins with a space, skipped here: " Run+0x1a" in module host prints as
    // "host!Run+0x1a". Whatever could not be resolved shows as "?", and the address is there in
    // any case.
    Write("  #%02d 0x%016llx %s!%s%s\n", frames, static_cast<unsigned long long>(pc), FileName(module),
          where[0] ? where + 1 : "?", line_text);
    ++frames;
  }
  if (frames == 0) Write("  (no frames)\n");
  return frames > 0;
}
