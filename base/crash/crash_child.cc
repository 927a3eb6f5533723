// The child side of the crash scenarios.
#include "crash_child.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/crashreport.h"
#include "base/handles.h"
#include "base/protocol.h"
#include "base/seh.h"
#include "base/seh/seh_fault.h"
#include "crash_internal.h"

namespace {

std::mutex g_results_lock;
std::string g_results_path;

// Set when a report's text is complete: its closing line went out.
const T_Handle g_report_written(CreateEventA(nullptr, TRUE, FALSE, nullptr));

// The reporter's text into the protocol, as SetCrashReportOutput has it,
// telling when a report's text is complete.
void ReportToProtocol(const char* text) {
  ProtocolPrintfClose(TheProtocol(), nullptr, "", "%s", text);
  if (strcmp(text, "---\n\n") == 0) SetEvent(g_report_written.get());
}

// Each line goes out at once, so a child that had to be stopped still
// shows how far it came.
void Record(const std::string& line) {
  std::lock_guard<std::mutex> hold(g_results_lock);
  // whole-file: the crash tests' child appends its results to a log of the test's own
  FILE* out = fopen(g_results_path.c_str(), "ab");
  if (!out) return;
  fprintf(out, "%s\n", line.c_str());
  fclose(out);
}

std::string Hex(DWORD value) {
  char text[16];
  snprintf(text, sizeof(text), "0x%lx", static_cast<unsigned long>(value));
  return text;
}

// Presses the buttons of the reporter's windows in the order of a script
// such as "ok,save,cancel": one answer per window, taken as the windows
// appear. The overwrite question of the save dialog is always answered yes.
class WindowAnswerer {
 public:
  explicit WindowAnswerer(const char* script) {
    for (const char* at = script; *at;) {
      const char* comma = strchr(at, ',');
      answers_.emplace_back(at, comma ? comma - at : strlen(at));
      at = comma ? comma + 1 : at + strlen(at);
    }
    thread_ = std::thread([this] { Run(); });
  }

  // Holds the thread in a plain wait while the next report walks its stack.
  // Under Wine, a walk that catches this thread inside the window manager's
  // calls can stall or fault; a waiting thread shows a stack that stays
  // put. The hold ends when the report's text is written (three seconds at
  // most), and the windows that follow it wait for their answer.
  void HoldForReport() {
    ResetEvent(g_report_written.get());
    SetEvent(hold_requested_.get());
    WaitForSingleObject(holding_.get(), 5000);
  }

  ~WindowAnswerer() {
    stop_ = true;
    thread_.join();
  }

 private:
  struct Found {
    DWORD process;
    HWND window;
  };

  static BOOL CALLBACK Visit(HWND window, LPARAM context) {
    auto* found = reinterpret_cast<Found*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char title[128];
    if (process != found->process || !IsWindowVisible(window) || !GetWindowTextA(window, title, sizeof(title))) {
      return TRUE;
    }
    if (strcmp(title, crash_internal::kBoxTitle) && strcmp(title, crash_internal::kSaveDialogTitle)) return TRUE;
    found->window = window;
    return FALSE;
  }

  static void Press(HWND window, int button) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
  }

  static std::string FileNameText(HWND dialog) {
    char text[MAX_PATH] = "";
    // The explorer-style dialog's file name box, in either of its forms.
    if (!GetDlgItemTextA(dialog, 0x47C, text, sizeof(text))) GetDlgItemTextA(dialog, 0x480, text, sizeof(text));
    return text;
  }

  // The button to press, recorded with what the window showed.
  int Answer(HWND window) {
    char title[128] = "";
    GetWindowTextA(window, title, sizeof(title));
    if (GetDlgItem(window, IDYES)) {
      Record("window confirm yes");
      return IDYES;
    }
    const bool box = strcmp(title, crash_internal::kBoxTitle) == 0;
    const std::string answer = next_ < answers_.size() ? answers_[next_++] : "cancel";
    if (box) {
      char text[2000] = "";
      GetDlgItemTextA(window, 0xFFFF, text, sizeof(text));
      Record(std::string("window box ") + answer);
      Record(std::string("box-text ") + (strstr(text, "Exception 0xc0000005") ? "names-code" : text));
    } else {
      // Give the dialog a moment to fill in the proposal.
      Sleep(300);
      Record("window save " + answer + " " + FileNameText(window));
    }
    return answer == "cancel" ? IDCANCEL : IDOK;
  }

  void Run() {
    while (!stop_) {
      if (WaitForSingleObject(hold_requested_.get(), 0) == WAIT_OBJECT_0) {
        SetEvent(holding_.get());
        WaitForSingleObject(g_report_written.get(), 3000);
        continue;
      }
      Found found{GetCurrentProcessId(), nullptr};
      EnumWindows(Visit, reinterpret_cast<LPARAM>(&found));
      if (found.window) {
        Sleep(200);
        const int button = Answer(found.window);
        // Wait for this window to go before looking again: the next one
        // may well get the same handle. A press that got lost is repeated.
        for (int waited = 0; !stop_ && IsWindow(found.window) && IsWindowVisible(found.window); waited += 50) {
          if (waited % 2000 == 0) Press(found.window, button);
          Sleep(50);
        }
      }
      Sleep(50);
    }
  }

  std::vector<std::string> answers_;
  size_t next_ = 0;
  std::atomic<bool> stop_{false};
  T_Handle hold_requested_{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  T_Handle holding_{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  std::thread thread_;
};

uint32_t g_mode = 2;

LONG ReportInScriptedMode(EXCEPTION_POINTERS* pointers) { return crash_internal::ReportInMode(pointers, g_mode); }

void RecordShellOpen(const char* target) { Record(std::string("open ") + target); }

// A follow-up that faults: the reporter's own exception.
void FaultingShellOpen(const char* target) {
  Record(std::string("open ") + target + " faults");
  seh_test::WriteToLowMemory();
}

// Threads that only wait, so the report has other stacks to walk.
class IdleThreads {
 public:
  explicit IdleThreads(int count) : stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    for (int i = 0; i < count; ++i) {
      DWORD id = 0;
      threads_.push_back(CreateThread(nullptr, 0, Wait, stop_.get(), 0, &id));
      ids_.push_back(id);
    }
  }
  ~IdleThreads() {
    SetEvent(stop_.get());
    for (HANDLE thread : threads_) {
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
    }
  }
  const std::vector<DWORD>& ids() const { return ids_; }

 private:
  static DWORD WINAPI Wait(void* event) { return WaitForSingleObject(event, INFINITE); }

  T_Handle stop_;
  std::vector<HANDLE> threads_;
  std::vector<DWORD> ids_;
};

// One guarded access violation with the entry guard's own filter.
void GuardedFault() {
  IdleThreads idle(2);
  for (DWORD id : idle.ids()) Record("idle " + Hex(id));
  Record("crash " + Hex(GetCurrentThreadId()));
  const bool completed = seh_ns::Guarded([] { seh_test::WriteToLowMemory(); });
  Record(completed ? "guard completed" : "guard handled");
}

// Ten faults in a row; an outer guard catches what the reporter passes on.
void TenFaults() {
  for (int round = 1; round <= 10; ++round) {
    bool inner_handled = false;
    const bool outer_completed = seh_ns::Guarded(
        [&] {
          inner_handled = !seh_ns::Guarded([] { seh_test::WriteToLowMemory(); }, ReportFatalExceptionNoText);
        },
        [](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_EXECUTE_HANDLER; });
    Record("round " + std::to_string(round) + (outer_completed && inner_handled ? " reporter" : " passed-on"));
  }
}

// Loads a DLL (two copies of it by turns), lets its export fault and frees
// it, `cycles` times, under a guard of this program that takes whatever the
// DLL's reporter passes on. Records per cycle whether the DLL's reporter
// answered ("reported") or passed the fault on ("passed-on"), and the
// handles the process holds more than after the first cycle.
void DllCycles(const std::string& first, const std::string& second, int cycles) {
  DWORD handles_after_first = 0;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    HMODULE dll = LoadLibraryA((cycle % 2 ? first : second).c_str());
    if (!dll) {
      Record("cycle " + std::to_string(cycle) + " not loaded");
      return;
    }
    using Export = int (*)();
    const auto fault = reinterpret_cast<Export>(GetProcAddress(dll, "FaultInsideTheGuard"));
    int answer = 0;
    const bool completed = fault && seh_ns::Guarded([&] { answer = fault(); },
                                                    [](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_EXECUTE_HANDLER; });
    FreeLibrary(dll);
    Record("cycle " + std::to_string(cycle) + (completed && answer == -1 ? " reported" : " passed-on"));
    DWORD handles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    if (cycle == 1) handles_after_first = handles;
    if (cycle == cycles) Record("handles grown " + std::to_string(static_cast<long>(handles - handles_after_first)));
  }
}

// Faults one after the other in the given mode, the windows answered by
// the script.
void ScriptedFaults(uint32_t mode, const char* script, int faults, bool faulting_follow_up) {
  g_mode = mode;
  crash_internal::SetShellOpen(faulting_follow_up ? FaultingShellOpen : RecordShellOpen);
  WindowAnswerer answerer(script);
  for (int i = 0; i < faults; ++i) {
    // Dump names count whole seconds: keep each fault's name its own.
    if (i > 0) Sleep(1100);
    answerer.HoldForReport();
    const bool completed = seh_ns::Guarded([] { seh_test::WriteToLowMemory(); }, ReportInScriptedMode);
    Record(std::string("fault ") + (completed ? "completed" : "handled"));
    Record(std::string("dump ") + crash_internal::LatestDumpPath());
  }
}

// Two threads fault at the same moment, each under the entry guard.
void TwoFaults() {
  T_Handle go(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  auto fault = [&go] {
    Record("crash " + Hex(GetCurrentThreadId()));
    WaitForSingleObject(go.get(), INFINITE);
    const bool completed = seh_ns::Guarded([] { seh_test::WriteToLowMemory(); });
    Record(completed ? "guard completed" : "guard handled");
  };
  std::thread first(fault), second(fault);
  // Both are at the start line before it opens.
  Sleep(200);
  SetEvent(go.get());
  first.join();
  second.join();
}

// The bottom of the calling thread's stack (bound at run time: the call is
// newer than the system version the build targets).
ULONG_PTR StackBottom() {
  using StackLimitsFn = void(WINAPI*)(PULONG_PTR, PULONG_PTR);
  auto limits = reinterpret_cast<StackLimitsFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetCurrentThreadStackLimits")));
  ULONG_PTR low = 0, high = 0;
  if (limits) limits(&low, &high);
  return low;
}

ULONG_PTR g_stack_bottom = 0;
// An index the compiler cannot see, so that the frames keep their size.
volatile size_t g_index = 1;

// Probes its 32 KB from the top down and so runs into the guard page.
__attribute__((noinline)) int LastFrame() {
  volatile char block[32 * 1024];
  block[g_index] = 1;
  return block[0];
}

// Each level keeps a page of its own down to 20 KB above the bottom of the
// stack; there the last frame overflows it. Wine hands the exception only
// to a thread that still has a few KB beyond the guard page for its
// dispatch (it ends a thread that overflowed by a small frame without any
// handler): the last frame's probe faults while the stack pointer stands
// 12 to 16 KB above the end, room for the dispatch and the filter but not
// for a stack walk.
__attribute__((noinline)) int Recurse(int depth) {
  volatile char page[4096];
  page[g_index] = static_cast<char>(depth);
  if (reinterpret_cast<ULONG_PTR>(static_cast<const volatile void*>(page)) - g_stack_bottom < 20 * 1024) {
    return LastFrame() + page[0];
  }
  return Recurse(depth + 1) + page[0];
}

// Recursion until the stack overflows, under the entry guard.
void StackOverflow() {
  IdleThreads idle(1);
  Record("crash " + Hex(GetCurrentThreadId()));
  g_stack_bottom = StackBottom();
  if (!g_stack_bottom) return;  // no overflow without the bottom: the test sees no report
  const bool completed = seh_ns::Guarded([] { Recurse(0); });
  Record(completed ? "guard completed" : "guard handled");
}

}  // namespace

int RunCrashChild(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string scenario = argv[2];
  const std::string folder = argv[3];
  g_results_path = folder + "\\" + kChildResults;
  ProtocolSetOpenMode(TheProtocol(), "ab");
  TheProtocol()->debugger_output = false;
  ProtocolSetPath(TheProtocol(), (folder + "\\" + kChildReport).c_str());
  SetCrashReportOutputRoutine(ReportToProtocol);

  if (scenario == "guarded-fault") {
    GuardedFault();
  } else if (scenario == "unguarded-fault") {
    seh_test::WriteToLowMemory();
  } else if (scenario == "two-faults") {
    TwoFaults();
  } else if (scenario == "stack-overflow") {
    StackOverflow();
  } else if (scenario == "ten-faults") {
    TenFaults();
  } else if (scenario == "dll-cycles" && argc >= 7) {
    DllCycles(argv[4], argv[5], atoi(argv[6]));
  } else if ((scenario == "scripted" || scenario == "faulting-follow-up") && argc >= 7) {
    ScriptedFaults(static_cast<uint32_t>(strtoul(argv[4], nullptr, 16)), argv[5], atoi(argv[6]),
                   scenario == "faulting-follow-up");
  } else {
    return 3;
  }
  return 0;
}
